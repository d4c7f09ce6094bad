#pragma once

#include "platform/channels/method_channel.h"

#include <QCoroTask>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace qorvel {

class ApiClient;

// What the host says the user is doing; both texts non-empty.
struct DetectedActivity {
  QString type;
  QString name;
};

struct PresenceDeps {
  std::shared_ptr<ApiClient> api;
  channels::Messenger* messenger = nullptr;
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
  QCoro::Task<void> _tick();

 private:
  QCoro::Task<std::optional<DetectedActivity>> detect();

  PresenceDeps deps_;
  channels::MethodChannel activity_;
  std::unique_ptr<QTimer> timer_;
};

}  // namespace qorvel
