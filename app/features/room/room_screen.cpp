#include "features/room/room_screen.h"

#include "base/async/detached.h"
#include "features/room/hide_global_voice_bar.h"
#include "features/room/voice_room_controller.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace qorvel {

RoomScreen::RoomScreen(state::Container& container, Channel channel, QWidget* parent)
    : QWidget(parent),
      container_(container),
      channel_(std::move(channel)),
      voiceRoom_(container.notifier(voiceRoomProvider)) {
  setObjectName(QStringLiteral("RoomScreen"));
  auto* layout = new QVBoxLayout(this);
  layout->addStretch();
  auto* title = new QLabel(channel_.name, this);
  title->setObjectName(QStringLiteral("RoomTitle"));
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("RoomStatus"));
  error_ = new QLabel(this);
  error_->setObjectName(QStringLiteral("RoomError"));
  error_->setWordWrap(true);
  for (QLabel* label : {title, status_, error_}) {
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
  }
  layout->addStretch();
  roomSubscription_ = container_.listen(voiceRoomProvider, [this](const auto&) { render(); });
  render();
}

RoomScreen::~RoomScreen() {
  roomSubscription_.close();
  // The voice connection goes on; only the global voice bar comes back.
  if (joined_) container_.notifier(hideGlobalVoiceBarProvider).set(false);
}

QString RoomScreen::statusText(const VoiceRoomState& state) {
  switch (state.status) {
    case VoiceConnectionStatus::idle:
      return QStringLiteral("尚未连接");
    case VoiceConnectionStatus::connecting:
      return QStringLiteral("正在连接…");
    case VoiceConnectionStatus::connected:
      return QStringLiteral("已连接");
    case VoiceConnectionStatus::reconnecting:
      return QStringLiteral("正在重新连接…");
    case VoiceConnectionStatus::disconnected:
      return QStringLiteral("连接已断开");
    case VoiceConnectionStatus::error:
      return QStringLiteral("连接失败");
  }
  return {};
}

void RoomScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (joined_) return;
  joined_ = true;
  // After the first frame, and only while the page is still shown.
  QTimer::singleShot(0, this, [this] {
    if (!isVisible()) return;
    container_.notifier(hideGlobalVoiceBarProvider).set(true);
    // A password channel asks for its password once the room dialogs exist; until then the
    // server's refusal shows as the error.
    detached(voiceRoom_.connect(channel_), "room join");
  });
}

void RoomScreen::render() {
  const VoiceRoomState& state = container_.read(voiceRoomProvider);
  const bool ours = state.channel && state.channel->id == channel_.id;
  status_->setText(ours ? statusText(state) : statusText(VoiceRoomState{}));
  error_->setText(ours ? state.error.value_or(QString()) : QString());
  error_->setVisible(!error_->text().isEmpty());
}

}  // namespace qorvel
