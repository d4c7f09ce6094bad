#pragma once

#include <nlohmann/json.hpp>

namespace qorvel {
// Every wire and stored JSON keeps keys in the order received or written.
using Json = nlohmann::ordered_json;
}  // namespace qorvel
