#include "core/presence/presence_service.h"

#include "core/api/api_client.h"
#include "core/async/detached.h"
#include "platform/channels/contracts/contracts.h"

namespace qorvel {

namespace activity = channels::contracts::activity;

PresenceService::PresenceService(PresenceDeps deps)
    : deps_(std::move(deps)), activity_(deps_.messenger, activity::kChannel) {}

PresenceService::~PresenceService() = default;

void PresenceService::start() {
  stop();
  timer_ = std::make_unique<QTimer>();
  timer_->setInterval(deps_.interval);
  QObject::connect(timer_.get(), &QTimer::timeout, [this] { detached(_tick(), "presence tick"); });
  timer_->start();
  detached(_tick(), "presence tick");
}

void PresenceService::stop() {
  timer_.reset();
}

QCoro::Task<std::optional<DetectedActivity>> PresenceService::detect() {
  // A copy: the service may be gone when the reply arrives.
  const channels::MethodChannel channel = activity_;
  channels::Value reply;
  try {
    reply = co_await channel.invoke(activity::kDetect);
  } catch (const std::exception&) {
    co_return std::nullopt;  // no host or an error: no activity
  }
  const channels::ValueMap* map = reply.ifMap();
  if (!map) co_return std::nullopt;
  const auto text = [map](const QString& key) {
    const channels::Value* v = map->find(key);
    const QString* s = v ? v->ifString() : nullptr;
    return s ? *s : QString();
  };
  DetectedActivity found{text(activity::kType), text(activity::kName)};
  if (found.type.isEmpty() || found.name.isEmpty()) co_return std::nullopt;
  co_return found;
}

QCoro::Task<void> PresenceService::_tick() {
  if (!deps_.signedIn()) co_return;
  const std::shared_ptr<ApiClient> api = deps_.api;
  std::optional<DetectedActivity> found;
  if (deps_.shareActivityStatus()) found = co_await detect();
  std::optional<QString> type;
  std::optional<QString> name;
  if (found) {
    type = found->type;
    name = found->name;
  }
  try {
    co_await api->updatePresence(type, name);
  } catch (const std::exception&) {
    // Dropped: the next tick tries again.
  }
}

}  // namespace qorvel
