/*
 * Shows the voice room's members. A stacked layout switches between a joining spinner while the
 * room connects and a scroll area holding an optional stage, a member-count heading and a
 * VoiceMembersGrid. It listens to voiceRoomProvider and re-renders on each change, recomputing
 * whether the viewer may manage members. Tapping a member opens the member sheet; the action key
 * chosen there goes to manageParticipant, which confirms and then runs the matching RoomCalls
 * member, or to showMoveDialog for moves. Both coroutines guard with a QPointer and copy calls_,
 * since the widget can be destroyed while they await.
 */
#include "features/room/room_content.h"

#include "design_system/overlay/app_dialog.h"
#include "design_system/overlay/app_dialog_layer.h"
#include "design_system/overlay/app_notice.h"
#include "design_system/theme/app_theme.h"
#include "design_system/widgets/app_button.h"
#include "design_system/widgets/app_icons.h"
#include "design_system/widgets/app_states.h"
#include "design_system/widgets/element_colors.h"
#include "design_system/widgets/element_text.h"
#include "base/async/detached.h"
#include "features/room/voice_member_rules.h"
#include "features/room/voice_member_sheet.h"
#include "features/room/voice_members_grid.h"
#include "features/room/voice_room_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace qorvel {

namespace {

// Only owner and admin count as managers; any other role, including an empty one, cannot manage.
bool isManagerRole(const QString& role) { return role == QLatin1String("owner") || role == QLatin1String("admin"); }

// One destination of the move dialog: a speaker glyph, the channel's name and, when locked, "已锁定".
class MoveOptionRow : public QWidget {
 public:
  MoveOptionRow(const Channel& channel, std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("MoveOptionRow"));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(channel.name);
    setAccessibleDescription(QStringLiteral("button"));
    auto* glyph = new QLabel(this);
    glyph->setPixmap(tintedPixmap(appIcon(AppIconKind::speaker), 20, elementColors(parent).onSurfaceVariant,
                                  devicePixelRatioF()));
    auto* name = new QLabel(channel.name, this);
    name->setObjectName(QStringLiteral("MoveOptionName"));
    name->setTextFormat(Qt::PlainText);
    name->setProperty("textStyle", QStringLiteral("bodyLarge"));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(name);
    if (channel.voiceLocked) {
      auto* locked = new QLabel(QStringLiteral("已锁定"), this);
      locked->setObjectName(QStringLiteral("MoveOptionLocked"));
      locked->setProperty("textStyle", QStringLiteral("bodySmall"));
      locked->setProperty("tone", QStringLiteral("muted"));
      texts->addWidget(locked);
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(12);
    row->addWidget(glyph);
    row->addLayout(texts, 1);
    // The labels let mouse events pass through, so a press on the glyph or the text reaches the
    // row's mouseReleaseEvent.
    for (QLabel* label : findChildren<QLabel*>()) label->setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    QWidget::mouseReleaseEvent(event);
    // The tap fires only on a left-button release inside the row, so dragging out of the row
    // before releasing cancels it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
  }
  void enterEvent(QEnterEvent*) override {
    hover_ = true;
    update();
  }
  void leaveEvent(QEvent*) override {
    hover_ = false;
    update();
  }
  void paintEvent(QPaintEvent*) override {
    // Paints nothing unless hovered; the hover tint is onSurface at 8% alpha in a rounded rect
    // with 8 px corners.
    if (!hover_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QColor tint = elementColors(this).onSurface;
    tint.setAlphaF(0.08);
    p.setBrush(tint);
    p.drawRoundedRect(QRectF(rect()), 8, 8);
  }

 private:
  std::function<void()> onTap_;
  bool hover_ = false;
};

}  // namespace

RoomContent::RoomContent(state::Container& container, Channel pageChannel, RoomCalls calls, QWidget* parent)
    : QWidget(parent), container_(container), pageChannel_(std::move(pageChannel)), calls_(std::move(calls)) {
  setObjectName(QStringLiteral("RoomContent"));
  // joining_ is added first and scroll_ second; render switches pages by widget, not by index.
  pages_ = new QStackedLayout(this);

  joining_ = new AppLoadingState(QStringLiteral("正在加入语音房间…"), this);
  pages_->addWidget(joining_);

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("RoomContentScroll"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* list = new QWidget(scroll_);
  list->setObjectName(QStringLiteral("RoomContentList"));
  list->setAutoFillBackground(false);
  column_ = new QVBoxLayout(list);
  column_->setContentsMargins(16, 16, 16, 16);
  column_->setSpacing(12);
  heading_ = new QLabel(list);
  heading_->setObjectName(QStringLiteral("RoomMembersHeading"));
  heading_->setProperty("textStyle", QStringLiteral("titleSmall"));
  column_->addWidget(heading_);
  // Taps in the grid go to openSheet with the tapped member.
  grid_ = new VoiceMembersGrid([this](const ParticipantView& member) { openSheet(member); }, list);
  column_->addWidget(grid_);
  column_->addStretch(1);
  scroll_->setWidget(list);
  scroll_->viewport()->setAutoFillBackground(false);
  pages_->addWidget(scroll_);

  // The listener ignores the state it is given and re-reads it through render; the returned handle
  // is kept in room_.
  room_ = container_.listen(voiceRoomProvider, [this](const VoiceRoomState&) { render(); });
  render();
}

void RoomContent::setStage(QWidget* stage) {
  // The previous stage is deleted later and the new one is inserted at index 0, above the heading;
  // passing null only removes the old stage.
  if (stage_) stage_->deleteLater();
  stage_ = stage;
  if (stage_) column_->insertWidget(0, stage_);
}

QString RoomContent::viewerRole() const {
  const VoiceRoomState& state = container_.read(voiceRoomProvider);
  // With no channel in the room state the viewer counts as "member", whereas render falls back to
  // pageChannel_'s role, so the two can differ until the room has a channel.
  return state.channel ? state.channel->communityRole : QStringLiteral("member");
}

QString RoomContent::headingText() const { return heading_->text(); }

bool RoomContent::showsSpinner() const { return pages_->currentWidget() == joining_; }

void RoomContent::render() {
  const VoiceRoomState& state = container_.read(voiceRoomProvider);
  // canManage_ is updated before the early return for connecting, so it is current even while the
  // spinner shows.
  canManage_ = isManagerRole(state.channel ? state.channel->communityRole : pageChannel_.communityRole);
  if (state.status == VoiceConnectionStatus::connecting) {
    pages_->setCurrentWidget(joining_);
    return;
  }
  pages_->setCurrentWidget(scroll_);
  // The count in the heading is the size of the participant list, so 3 participants give "· 3".
  heading_->setText(QStringLiteral("房间成员 · ") + QString::number(state.participants.size()));
  grid_->setMembers(state.participants);
  updateColumns();
}

// The column count follows the window's width, not this widget's, which is why it is recomputed on
// resize and on show.
void RoomContent::updateColumns() { grid_->setColumns(voiceMembersGridColumns(window()->width())); }

void RoomContent::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  updateColumns();
}

void RoomContent::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  updateColumns();
}

void RoomContent::openSheet(const ParticipantView& member) {
  QPointer<RoomContent> self(this);
  // The sheet runs detached. Its callback holds a QPointer and a copy of the member, so a key
  // chosen after this widget is gone does nothing.
  detached(showVoiceMemberSheet(this, container_, member, canManage_, viewerRole(),
                                [self, member](QString key) -> QCoro::Task<void> {
                                  if (self) co_await self->manageParticipant(member, std::move(key));
                                }),
           "member sheet");
}

QCoro::Task<void> RoomContent::manageParticipant(ParticipantView participant, QString key) {
  QPointer<RoomContent> self(this);
  // A move uses its own dialog and gets no confirmation here.
  if (key == voice_member_action::move) {
    co_await showMoveDialog(std::move(participant));
    co_return;
  }
  const std::optional<QString> question = voiceModerationQuestion(key, participant.name);
  // A key that yields no question ends here without a dialog.
  if (!question) co_return;
  auto* dialog = new AppDialog(QStringLiteral("确认管理操作"));
  dialog->setObjectName(QStringLiteral("ModerationConfirmDialog"));
  dialog->setMessage(*question);
  dialog->addAction(new AppTextButton(QStringLiteral("取消"), [dialog] { dialog->finish(false); }));
  auto* confirm = new AppButton(QStringLiteral("确认"), [dialog] { dialog->finish(true); });
  confirm->setObjectName(QStringLiteral("confirmButton"));
  dialog->addAction(confirm);
  // A dialog closed without an answer counts as a cancel through value_or(false).
  const bool confirmed = (co_await showAppDialog<bool>(this, dialog)).value_or(false);
  if (!confirmed || !self) co_return;

  // Copied: the area may go while the call runs.
  const RoomCalls calls = calls_;
  // done stays false when the key matches none of the four actions or the needed call is empty,
  // which leads to the failure notice.
  bool done = false;
  if (key == voice_member_action::mute && calls.muteMember) done = co_await calls.muteMember(participant.identity, true);
  else if (key == voice_member_action::unmute && calls.muteMember)
    done = co_await calls.muteMember(participant.identity, false);
  else if (key == voice_member_action::stopShare && calls.stopMemberScreenShare)
    done = co_await calls.stopMemberScreenShare(participant.identity);
  else if (key == voice_member_action::remove && calls.removeMember)
    done = co_await calls.removeMember(participant.identity);
  if (!self) co_return;
  if (done) {
    showAppNotice(this, QStringLiteral("管理操作已执行"));
    co_return;
  }
  // The failure notice prefers the room state's error, written by the failed call; an absent or
  // empty error falls back to generic text.
  const std::optional<QString> error = container_.read(voiceRoomProvider).error;
  showAppNotice(this, error && !error->isEmpty() ? *error : QStringLiteral("管理操作失败"));
}

QCoro::Task<void> RoomContent::showMoveDialog(ParticipantView participant) {
  QPointer<RoomContent> self(this);
  const RoomCalls calls = calls_;
  QList<Channel> destinations;
  // loaded starts false if either call is missing and becomes false if moveDestinations throws;
  // both cases give the same load-failure notice.
  bool loaded = static_cast<bool>(calls.moveDestinations) && static_cast<bool>(calls.moveMember);
  try {
    if (loaded) destinations = co_await calls.moveDestinations();
  } catch (...) {
    loaded = false;
  }
  if (!self) co_return;
  if (!loaded) {
    showAppNotice(this, QStringLiteral("无法加载目标语音频道"));
    co_return;
  }
  if (destinations.isEmpty()) {
    showAppNotice(this, QStringLiteral("没有其他可用的语音频道"));
    co_return;
  }
  auto* dialog = new AppDialog(QStringLiteral("移动 ") + participant.name);
  dialog->setObjectName(QStringLiteral("MoveMemberDialog"));
  auto* body = new QWidget;
  auto* list = new QVBoxLayout(body);
  list->setContentsMargins(0, 0, 0, 0);
  list->setSpacing(2);
  for (int i = 0; i < destinations.size(); ++i)
    list->addWidget(new MoveOptionRow(destinations[i], [dialog, i] { dialog->finish(i); }, body));
  dialog->setBody(body);
  const std::optional<int> chosen = co_await showAppDialog<int>(this, dialog);
  // A dismissed dialog, a destroyed widget or an index out of range all end silently.
  if (!chosen || !self || *chosen < 0 || *chosen >= destinations.size()) co_return;
  // The destination is copied before the await, so its name is still at hand for the success
  // notice.
  const Channel destination = destinations[*chosen];
  const bool moved = co_await calls.moveMember(participant.identity, destination.id);
  if (!self) co_return;
  if (moved) {
    showAppNotice(this, QStringLiteral("已移动到 ") + destination.name);
    co_return;
  }
  const std::optional<QString> error = container_.read(voiceRoomProvider).error;
  showAppNotice(this, error && !error->isEmpty() ? *error : QStringLiteral("移动失败"));
}

}  // namespace qorvel
