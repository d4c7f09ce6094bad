#pragma once

#include "soketi_peer.h"

#include <nlohmann/json.hpp>

namespace qorvel::peers {

// Triggers an event through soketi's HTTP API with a signed request, as a
// backend does; returns the HTTP status (0 when no reply came).
int triggerEvent(const SoketiPeer& peer, const QString& channel, const QString& event,
                 const nlohmann::ordered_json& data);

}  // namespace qorvel::peers
