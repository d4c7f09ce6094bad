#pragma once

#include <QString>

#include <optional>

namespace qorvel {

// One member of the voice room as the screens show it.
struct ParticipantView {
  QString identity{};
  QString name{};
  bool isLocal = false;
  bool speaking = false;
  bool muted = true;           // the first audio publication is muted, or there is none
  bool screenSharing = false;  // an unmuted screen-share video publication
  double volume = 1.0;         // receive volume 0..2; 1 for the local user
  double audioLevel = 0.0;     // the level shown, 0..1
  std::optional<QString> avatarUrl{};
  std::optional<QString> role{};

  bool operator==(const ParticipantView&) const = default;
};

}  // namespace qorvel
