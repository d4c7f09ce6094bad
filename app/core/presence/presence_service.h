#pragma once

#include "platform/channels/messenger.h"
#include "platform/state/state.h"

#include <QCoroTask>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace qorvel {

class ApiClient;

struct PresenceDeps {
  std::shared_ptr<ApiClient> api;
  channels::Messenger* messenger = nullptr;  // null: no host, so no activity
  std::function<bool()> signedIn;
  // UserPreferences.shareActivityStatus, read at each tick.
  std::function<bool()> shareActivityStatus;
  std::chrono::milliseconds interval = std::chrono::seconds(25);
};

// While signed in, reports the activity the host detects (or explicitly none)
// at start and then every interval.
class PresenceService {
 public:
  explicit PresenceService(PresenceDeps deps);
  ~PresenceService();

  // (Re)starts the periodic report and reports at once.
  void start();
  void stop();
  bool running() const { return timer_ != nullptr; }

  // One report; does nothing unless signed in; failures are dropped.
  QCoro::Task<void> reportOnce();

 private:
  PresenceDeps deps_;
  std::unique_ptr<QTimer> timer_;
};

// Kept for the whole run: runs exactly while signed in, and reports at once
// when sharing is turned on or off.
extern const state::Provider<std::shared_ptr<PresenceService>> presenceServiceProvider;

}  // namespace qorvel
