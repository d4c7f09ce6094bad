#pragma once

namespace qorvel::pusher {

// What the client does after the server closed the socket with a code.
enum class CloseAction {
  stop,       // 4000-4099: the server refuses this connection; do not reconnect
  backOff,    // 4100-4199: the server is over capacity; reconnect after a growing delay
  immediate,  // 4200-4299: reconnect at once
  retry,      // anything else (network loss, 1000, 1006, 4300+): reconnect after the usual delay
};

constexpr CloseAction closeActionFor(int code) {
  if (code >= 4000 && code <= 4099) return CloseAction::stop;
  if (code >= 4100 && code <= 4199) return CloseAction::backOff;
  if (code >= 4200 && code <= 4299) return CloseAction::immediate;
  return CloseAction::retry;
}

constexpr bool isPusherCode(int code) { return code >= 4000 && code <= 4999; }

}  // namespace qorvel::pusher
