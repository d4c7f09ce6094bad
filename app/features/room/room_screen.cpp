/*
 * Assembles the voice room page: a title bar with link quality, status and actions, an error
 * banner, tabs for narrow layout, the members area beside a collapsible chat column, and a dock of
 * controls that swaps for a disconnected face. render redraws all of it from the shared voice room
 * state, which it reads afresh on each change the container notifies. Buttons call the
 * VoiceRoomController, mostly as detached tasks. applyLayout switches, on show and resize, between
 * wide (members and chat side by side) and narrow (one tab at a time). The first show joins after
 * one event-loop turn, asking for a password when the channel has one; leaving and going back both
 * end in _close.
 */
#include "features/room/room_screen.h"

#include "base/async/detached.h"
#include "design_system/overlay/app_notice.h"
#include "design_system/theme/app_motion.h"
#include "design_system/theme/app_theme.h"
#include "design_system/theme/app_window_class.h"
#include "design_system/theme/color_utils.h"
#include "design_system/widgets/app_icon_button.h"
#include "design_system/widgets/app_menu.h"
#include "design_system/widgets/hold_to_talk_button.h"
#include "design_system/widgets/speaking_mic_control_button.h"
#include "features/room/audio_settings_dialog.h"
#include "features/room/channel_password_dialog.h"
#include "features/room/disconnected_dock.h"
#include "features/room/global_voice_bar_hold.h"
#include "features/room/hover_volume_control.h"
#include "features/room/room_calls.h"
#include "features/room/room_chat_panel.h"
#include "features/room/room_content.h"
#include "features/room/room_control_button.h"
#include "features/room/room_device_sheet.h"
#include "features/room/room_page_rules.h"
#include "features/room/room_password_prompt.h"
#include "features/room/screen_share_pip.h"
#include "features/room/screen_share_stage.h"
#include "features/room/screen_share_toggle.h"
#include "features/room/voice_room_controller.h"

#include <QButtonGroup>
#include <QEasingCurve>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace qorvel {

namespace {

using Status = VoiceConnectionStatus;

// Base length of the chat column's width slide, passed through AppMotion::duration.
constexpr int kChatSlideMs = 220;

// A checkable secondary button, used as one half of the narrow layout's tab bar.
QPushButton* segment(const QString& text, AppIconKind icon, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setCheckable(true);
  button->setProperty("variant", QStringLiteral("secondary"));
  button->setIcon(appIcon(icon));
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

// Menu codes are the device indices as text, which the menu callback parses back with toInt.
// Devices without a label show the fallback name.
QList<AppMenuItem> deviceItems(const QList<livekit::MediaDevice>& devices, const QString& fallback) {
  QList<AppMenuItem> items;
  for (int i = 0; i < devices.size(); ++i) {
    items.push_back({QString::number(i), devices[i].label.isEmpty() ? fallback : devices[i].label});
  }
  return items;
}

}  // namespace

RoomScreen::RoomScreen(state::Container& container, Channel channel, std::function<void()> onExit,
                       QWidget* parent)
    : QWidget(parent),
      container_(container),
      channel_(std::move(channel)),
      voiceRoom_(container.notifier(voiceRoomProvider)),
      onExit_(std::move(onExit)) {
  setObjectName(QStringLiteral("RoomScreen"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(buildTitleBar());
  column->addWidget(buildErrorBanner());
  column->addWidget(buildTabs());
  column->addWidget(buildContent(), 1);
  column->addWidget(buildDock());
  // Every change of the voice state re-renders the whole page.
  roomSubscription_ = container_.listen(voiceRoomProvider, [this](const auto&) { render(); });
  // Over the whole page; it shows the small player only while the user watches in it.
  new ScreenSharePipHost(container_, this);
  // applyLayout sets wide_ before the first render, which reads it for the title bar and the dock.
  applyLayout();
  render();
}

RoomScreen::~RoomScreen() {
  // Closed first, so no later state change calls render while the page's children are being torn
  // down.
  roomSubscription_.close();
  // The voice connection goes on; the bar hold, a child, gives the global voice bar back.
}

void RoomScreen::setRoutePop(std::function<bool()> tryPop) {
  // The back button shows only when a pop function is set, so setting one re-renders the page.
  tryPop_ = std::move(tryPop);
  render();
}

QString RoomScreen::statusText(const VoiceRoomState& state) {
  return room_rules::statusText(state.status);
}

bool RoomScreen::manager(const VoiceRoomState& s) const {
  return room_rules::isManager(s, channel_);
}

// ---- building -----------------------------------------------------------------------------------

QWidget* RoomScreen::buildTitleBar() {
  // A three-column grid: back and link quality on the left, title and status in the centre,
  // actions on the right.
  auto* bar = new QFrame(this);
  bar->setObjectName(QStringLiteral("RoomTitleBar"));
  bar->setProperty("topBar", true);
  bar->setFixedHeight(60);
  auto* grid = new QGridLayout(bar);
  grid->setContentsMargins(8, 0, 8, 0);
  grid->setHorizontalSpacing(8);
  // Equal side columns keep the title in the middle.
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(2, 1);

  auto* lead = new QWidget(bar);
  auto* leadRow = new QHBoxLayout(lead);
  leadRow->setContentsMargins(0, 0, 0, 0);
  leadRow->setSpacing(4);
  auto* back = new AppIconButton(AppIconKind::arrowBack, QStringLiteral("返回"), [this] { _close(); }, lead);
  back->setObjectName(QStringLiteral("RoomBack"));
  back_ = back;
  leadRow->addWidget(back_);
  link_ = new QWidget(lead);
  link_->setObjectName(QStringLiteral("RoomLink"));
  auto* linkRow = new QHBoxLayout(link_);
  linkRow->setContentsMargins(0, 0, 0, 0);
  linkRow->setSpacing(4);
  speed_ = new QLabel(link_);
  speed_->setObjectName(QStringLiteral("RoomSpeedGlyph"));
  speed_->setFixedSize(18, 18);
  rtt_ = new QLabel(link_);
  rtt_->setObjectName(QStringLiteral("RoomRtt"));
  rtt_->setProperty("textStyle", QStringLiteral("labelSmall"));
  rtt_->setProperty("emphasis", QStringLiteral("bold"));
  linkRow->addWidget(speed_);
  linkRow->addWidget(rtt_);
  leadRow->addWidget(link_);
  leadRow->addStretch(1);
  grid->addWidget(lead, 0, 0);

  auto* middle = new QWidget(bar);
  auto* titleColumn = new QVBoxLayout(middle);
  titleColumn->setContentsMargins(0, 0, 0, 0);
  titleColumn->setSpacing(2);
  title_ = new QLabel(middle);
  title_->setObjectName(QStringLiteral("RoomTitle"));
  title_->setProperty("textStyle", QStringLiteral("titleMedium"));
  title_->setProperty("emphasis", QStringLiteral("bold"));
  title_->setProperty("tone", QStringLiteral("primary"));
  title_->setTextFormat(Qt::PlainText);
  title_->setAlignment(Qt::AlignCenter);
  titleColumn->addWidget(title_);
  auto* statusRow = new QHBoxLayout;
  statusRow->setSpacing(6);
  statusRow->addStretch(1);
  statusDot_ = new QLabel(middle);
  statusDot_->setObjectName(QStringLiteral("RoomStatusDot"));
  statusDot_->setFixedSize(6, 6);
  status_ = new QLabel(middle);
  status_->setObjectName(QStringLiteral("RoomStatus"));
  status_->setProperty("textStyle", QStringLiteral("labelSmall"));
  status_->setProperty("tone", QStringLiteral("primary"));
  statusRow->addWidget(statusDot_, 0, Qt::AlignVCenter);
  statusRow->addWidget(status_);
  statusRow->addStretch(1);
  titleColumn->addLayout(statusRow);
  grid->addWidget(middle, 0, 1);

  auto* actions = new QWidget(bar);
  auto* actionRow = new QHBoxLayout(actions);
  actionRow->setContentsMargins(0, 0, 0, 0);
  actionRow->setSpacing(2);
  actionRow->addStretch(1);
  // These tooltips start empty. renderTitleBar fills them and copies each one into the accessible
  // name.
  chatToggle_ = new AppIconButton(AppIconKind::chat, QString(), [this] { toggleChat(); }, actions);
  chatToggle_->setObjectName(QStringLiteral("RoomChatToggle"));
  lock_ = new AppIconButton(AppIconKind::lock, QString(), [this] { _toggleLock(); }, actions);
  lock_->setObjectName(QStringLiteral("RoomLock"));
  password_ = new AppIconButton(AppIconKind::key, QString(), [this] { _manageChannelPassword(); }, actions);
  password_->setObjectName(QStringLiteral("RoomPassword"));
  inputMenu_ = new AppIconButton(AppIconKind::settings, QStringLiteral("选择麦克风"),
                                 [this] { _showDeviceMenu(true); }, actions);
  inputMenu_->setObjectName(QStringLiteral("RoomInputMenu"));
  outputMenu_ = new AppIconButton(AppIconKind::headphones, QStringLiteral("选择扬声器"),
                                  [this] { _showDeviceMenu(false); }, actions);
  outputMenu_->setObjectName(QStringLiteral("RoomOutputMenu"));
  more_ = new AppIconButton(AppIconKind::moreVert, QStringLiteral("更多"), [this] { _openMoreMenu(); }, actions);
  more_->setObjectName(QStringLiteral("RoomMore"));
  for (QWidget* w : std::initializer_list<QWidget*>{chatToggle_, lock_, password_, inputMenu_, outputMenu_, more_})
    actionRow->addWidget(w);
  grid->addWidget(actions, 0, 2);
  return bar;
}

QWidget* RoomScreen::buildErrorBanner() {
  auto* banner = new QFrame(this);
  banner_ = banner;
  banner_->setObjectName(QStringLiteral("RoomErrorBanner"));
  const AppTheme& t = AppTheme::current();
  // The banner's colours are read from the theme once, when it is built.
  banner_->setStyleSheet(QStringLiteral("#RoomErrorBanner { background: %1; }").arg(cssColor(t.colors.errorContainer)));
  banner->setAttribute(Qt::WA_StyledBackground);
  auto* row = new QHBoxLayout(banner_);
  row->setContentsMargins(16, 8, 12, 8);
  row->setSpacing(10);
  auto* glyph = new QLabel(banner_);
  glyph->setPixmap(tintedPixmap(appIcon(AppIconKind::warning), 18, t.colors.onErrorContainer, devicePixelRatioF()));
  row->addWidget(glyph, 0, Qt::AlignTop);
  bannerText_ = new QLabel(banner_);
  bannerText_->setObjectName(QStringLiteral("RoomError"));
  bannerText_->setWordWrap(true);
  bannerText_->setTextFormat(Qt::PlainText);
  bannerText_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(t.colors.onErrorContainer)));
  row->addWidget(bannerText_, 1);
  auto* reconnect = new QPushButton(QStringLiteral("重新连接"), banner_);
  reconnect->setObjectName(QStringLiteral("RoomReconnect"));
  reconnect->setProperty("variant", QStringLiteral("text"));
  reconnect->setCursor(Qt::PointingHandCursor);
  connect(reconnect, &QPushButton::clicked, this, [this] { detached(voiceRoom_.reconnect(), "room reconnect"); });
  reconnect_ = reconnect;
  row->addWidget(reconnect_);
  // Hidden until render finds an error in the state.
  banner_->hide();
  return banner_;
}

QWidget* RoomScreen::buildTabs() {
  tabs_ = new QWidget(this);
  tabs_->setObjectName(QStringLiteral("RoomTabs"));
  auto* row = new QHBoxLayout(tabs_);
  row->setContentsMargins(16, 8, 16, 4);
  row->setSpacing(0);
  auto* voice = segment(QStringLiteral("语音"), AppIconKind::soundWave, tabs_);
  voice->setObjectName(QStringLiteral("RoomVoiceTab"));
  auto* chat = segment(QStringLiteral("聊天"), AppIconKind::chat, tabs_);
  chat->setObjectName(QStringLiteral("RoomChatTab"));
  auto* group = new QButtonGroup(tabs_);
  // With an exclusive group only one tab can be checked. setNarrowTab keeps both buttons in step
  // when the tab changes without a click.
  group->setExclusive(true);
  group->addButton(voice, 0);
  group->addButton(chat, 1);
  voice->setChecked(true);
  connect(group, &QButtonGroup::idClicked, this, [this](int id) { setNarrowTab(id); });
  row->addWidget(voice, 1);
  row->addWidget(chat, 1);
  voiceTab_ = voice;
  chatTab_ = chat;
  return tabs_;
}

QWidget* RoomScreen::buildContent() {
  auto* content = new QWidget(this);
  content->setObjectName(QStringLiteral("RoomBody"));
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // The members area is created without a parent, so it is reparented into this row.
  members_ = _buildMembersArea();
  members_->setParent(content);
  row->addWidget(members_, 1);
  divider_ = new QFrame(content);
  divider_->setProperty("divider", QStringLiteral("vertical"));
  divider_->setFixedWidth(1);
  row->addWidget(divider_);
  chatColumn_ = new QWidget(content);
  chatColumn_->setObjectName(QStringLiteral("RoomChatColumn"));
  auto* chatLayout = new QVBoxLayout(chatColumn_);
  chatLayout->setContentsMargins(0, 0, 0, 0);
  // Sending runs detached, and _send reads the field's text itself.
  chat_ = new ChatPanel([this] { detached(_send(), "room chat send"); }, chatColumn_);
  chatLayout->addWidget(chat_);
  row->addWidget(chatColumn_);
  chatWidth_ = new QVariantAnimation(this);
  chatWidth_->setEasingCurve(QEasingCurve::OutCubic);
  // The animation drives the width only while wide. In narrow layout the column has no fixed
  // width, and a late frame would otherwise fix one.
  connect(chatWidth_, &QVariantAnimation::valueChanged, this, [this](const QVariant& width) {
    if (wide_) chatColumn_->setFixedWidth(width.toInt());
  });
  return content;
}

QWidget* RoomScreen::buildDock() {
  auto* holder = new QWidget(this);
  auto* outer = new QVBoxLayout(holder);
  outer->setContentsMargins(12, 6, 12, 12);
  auto* dock = new QFrame(holder);
  dock->setObjectName(QStringLiteral("RoomDock"));
  dock->setProperty("surface", QStringLiteral("panel"));
  dock->setStyleSheet(QStringLiteral("#RoomDock { border-radius: 20px; border: 1px solid %1; }")
                          .arg(cssColor(AppTheme::current().line)));
  outer->addWidget(dock);
  auto* dockLayout = new QVBoxLayout(dock);
  dockLayout->setContentsMargins(0, 0, 0, 0);
  dockFaces_ = new QStackedWidget(dock);
  dockLayout->addWidget(dockFaces_);

  auto* scroller = new QScrollArea(dockFaces_);
  scroller->setObjectName(QStringLiteral("RoomControls"));
  scroller->setFrameShape(QFrame::NoFrame);
  scroller->setWidgetResizable(true);
  scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroller->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  auto* row = new QWidget(scroller);
  auto* controls = new QHBoxLayout(row);
  controls->setContentsMargins(12, 10, 12, 10);
  controls->setSpacing(8);

  // The microphone: a toggle with its volume popup, or hold-to-talk.
  mic_ = new SpeakingMicControlButton(nullptr);
  mic_->setObjectName(QStringLiteral("RoomMic"));
  // The 2.0 here and the 1.0 for output below match the clamps renderDock applies to mic gain and
  // output volume. The last callback opens the device sheet.
  micVolume_ = new HoverVolumeControl(
      mic_, QStringLiteral("麦克风音量"), 2.0,
      [this](double gain) { detached(voiceRoom_.setMicGain(gain), "mic gain"); },
      [this] { detached(_showDevicePicker(true), "input picker"); }, row);
  ptt_ = new HoldToTalkButton(row);
  ptt_->setObjectName(QStringLiteral("RoomPtt"));
  ptt_->setOnChanged([this](bool held) { detached(voiceRoom_.setPttActive(held), "ptt"); });

  // Starts with no callback, so it is disabled; renderDock gives it one once connected.
  deafen_ = new RoomControlButton(AppIconKind::headphones, QStringLiteral("静音"), {}, nullptr);
  deafen_->setObjectName(QStringLiteral("RoomDeafen"));
  outputVolume_ = new HoverVolumeControl(
      deafen_, QStringLiteral("扬声器音量"), 1.0,
      [this](double volume) { detached(voiceRoom_.setOutputVolume(volume), "output volume"); },
      [this] { detached(_showDevicePicker(false), "output picker"); }, row);
  share_ = new RoomControlButton(AppIconKind::screenShare, QStringLiteral("共享屏幕"), {}, row);
  share_->setObjectName(QStringLiteral("RoomShare"));
  audio_ = new RoomControlButton(AppIconKind::settings, QStringLiteral("音频设置"), {}, row);
  audio_->setObjectName(QStringLiteral("RoomAudioSettings"));
  leave_ = new RoomControlButton(AppIconKind::callEnd, QStringLiteral("离开"),
                                 [this] { detached(_leaveRoom(), "leave room"); }, row);
  leave_->setObjectName(QStringLiteral("RoomLeave"));
  // Leave has its callback from the start, so it stays enabled while connecting, when renderDock
  // leaves deafen, share and audio without callbacks.
  leave_->setDanger(true);

  // One place for whichever microphone control the mode shows.
  auto* micSlot = new QWidget(row);
  auto* micRow = new QHBoxLayout(micSlot);
  micRow->setContentsMargins(0, 0, 0, 0);
  micVolume_->setParent(micSlot);
  ptt_->setParent(micSlot);
  micRow->addWidget(micVolume_);
  micRow->addWidget(ptt_);
  // A stretch before and after each control spreads them evenly across the dock.
  controls->addStretch(1);
  for (QWidget* w : std::initializer_list<QWidget*>{micSlot, outputVolume_, share_, audio_, leave_}) {
    controls->addWidget(w);
    controls->addStretch(1);
  }
  scroller->setWidget(row);
  controls_ = scroller;
  // The height is fixed to the row's natural height plus 4, because vertical scrolling is off.
  scroller->setFixedHeight(row->sizeHint().height() + 4);

  // The disconnected face offers a new join and closing the page.
  disconnected_ = new DisconnectedDock([this] { detached(_connect(), "room join"); }, [this] { _close(); },
                                       dockFaces_);
  dockFaces_->addWidget(controls_);
  dockFaces_->addWidget(disconnected_);
  return holder;
}

// ---- the page's own parts of other files --------------------------------------------------------

QWidget* RoomScreen::_buildMembersArea() {
  auto* content = new RoomContent(container_, channel_, roomCallsFor(voiceRoom_));
  // RoomContent takes the stage over and places it above its heading.
  content->setStage(new ScreenShareStage(container_, content));
  return content;
}

void RoomScreen::_manageChannelPassword() {
  // Copied, because the dialog runs on after this returns and the state read here is temporary.
  const Channel current = room_rules::currentChannel(container_.read(voiceRoomProvider), channel_);
  detached(manageChannelPassword(this, roomCallsFor(voiceRoom_), current), "channel password");
}

// With the state as it is now.
void RoomScreen::_showAudioSettings() {
  detached(showAudioSettings(this, container_, roomCallsFor(voiceRoom_), container_.read(voiceRoomProvider)),
           "audio settings");
}

// The screen-share picker, or stopping the running share.
void RoomScreen::_toggleScreenShare() {
  detached(toggleScreenShare(this, container_), "screen share toggle");
}

// ---- rendering ----------------------------------------------------------------------------------

void RoomScreen::render() {
  const VoiceRoomState& s = container_.read(voiceRoomProvider);
  // Moved by a moderator: the page goes on with the room's new channel.
  if (std::optional<Channel> moved = room_rules::movedToChannel(s, channel_, onPageChannel_)) channel_ = *moved;
  // Recorded after the move check, so the next render knows whether the room was on the page's
  // channel. With no channel in the state, the previous value stays.
  if (s.channel) onPageChannel_ = s.channel->id == channel_.id;
  renderTitleBar(s);

  // The banner follows the state's error. Reconnect is offered only when the connection failed or
  // ended.
  banner_->setVisible(s.error.has_value());
  bannerText_->setText(s.error.value_or(QString()));
  reconnect_->setVisible(s.status == Status::error || s.status == Status::disconnected);

  chat_->render(s);
  renderDock(s);
}

void RoomScreen::renderTitleBar(const VoiceRoomState& s) {
  const AppTheme& t = AppTheme::current();
  const bool connected = s.status == Status::connected;
  back_->setVisible(static_cast<bool>(tryPop_));
  // Link quality shows only while connected.
  link_->setVisible(connected);
  // One colour tints both the glyph and the round-trip text. The property keeps it readable from
  // the label.
  const QColor latency = room_rules::latencyColor(s, t.colors);
  speed_->setPixmap(tintedPixmap(appIcon(AppIconKind::clock), 18, latency, devicePixelRatioF()));
  rtt_->setText(room_rules::rttText(s));
  rtt_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(latency)));
  rtt_->setProperty("latencyColor", latency);

  title_->setText(channel_.name);
  status_->setText(statusText(s));
  // The dot is primary only when the tone is connected. Connecting, disconnected and error share
  // the muted colour.
  const bool toneConnected = room_rules::statusTone(s.status) == AppConnectionTone::connected;
  const QColor dot = toneConnected ? t.colors.primary : t.colors.onSurfaceVariant;
  statusDot_->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(cssColor(dot)));

  const Channel& current = room_rules::currentChannel(s, channel_);
  const bool canManage = manager(s);
  // Wide layout shows each action in the bar. Narrow layout hides them behind the more menu, whose
  // codes come from the same checks in moreMenuCodes.
  chatToggle_->setVisible(wide_);
  chatToggle_->setToolTip(chatCollapsed_ ? QStringLiteral("展开房间聊天") : QStringLiteral("收起房间聊天"));
  chatToggle_->setIconKind(chatCollapsed_ ? AppIconKind::chat : AppIconKind::forum);
  lock_->setVisible(wide_ && canManage);
  lock_->setToolTip(current.voiceLocked ? QStringLiteral("解锁频道") : QStringLiteral("锁定频道"));
  password_->setVisible(wide_ && canManage);
  password_->setToolTip(current.hasPassword ? QStringLiteral("修改或取消频道密码") : QStringLiteral("设置频道密码"));
  inputMenu_->setVisible(wide_ && !s.audioInputs.isEmpty());
  outputMenu_->setVisible(wide_ && !s.audioOutputs.isEmpty());
  more_->setVisible(!wide_);
  // The accessible names copy the tooltips just set, so screen readers hear the current action.
  for (AppIconButton* b : {chatToggle_, lock_, password_, inputMenu_, outputMenu_, more_})
    b->setAccessibleName(b->toolTip());
}

void RoomScreen::renderDock(const VoiceRoomState& s) {
  const bool active = room_rules::isActive(s.status);
  // Outside connecting, connected and reconnecting, only the disconnected face is updated.
  dockFaces_->setCurrentWidget(active ? controls_ : static_cast<QWidget*>(disconnected_));
  disconnected_->setStatus(statusText(s), s.error);
  if (!active) return;

  const bool connected = s.status == Status::connected;
  // Toggle mode shows the mic button with its volume popup; any other mode shows hold-to-talk.
  const bool toggleMode = s.transmissionMode == TransmissionMode::toggle;
  micVolume_->setVisible(toggleMode);
  ptt_->setVisible(!toggleMode);
  mic_->setMicOn(s.microphoneEnabled);
  mic_->setLevel(s.localAudioLevel);
  // Admin mute comes first in the label. The tap is removed both when not connected and when admin
  // muted, so reconnecting also disables the toggle.
  mic_->setLabel(s.adminMuted ? QStringLiteral("管理员静音")
                 : s.microphoneEnabled ? QStringLiteral("闭麦")
                                       : QStringLiteral("开麦"));
  mic_->setOnTap(connected && !s.adminMuted
                     ? std::function<void()>([this] { detached(voiceRoom_.toggleMicrophone(), "mic toggle"); })
                     : std::function<void()>());
  // Clamped to the controls' ranges: mic gain 0 to 2 here and output 0 to 1 below, so an output of
  // 1.4 shows as 1.
  micVolume_->setValue(std::clamp(s.micGain, 0.0, 2.0));
  ptt_->setPressed(s.pttActive);
  ptt_->setSpeaking(s.localSpeaking());
  ptt_->setLevel(s.localAudioLevel);
  ptt_->setTalkEnabled(connected && !s.adminMuted);

  deafen_->setIconKind(s.deafened ? AppIconKind::headsetOff : AppIconKind::headphones);
  deafen_->setLabel(s.deafened ? QStringLiteral("取消静音") : QStringLiteral("静音"));
  deafen_->setDanger(s.deafened);
  deafen_->setOnPressed(connected ? std::function<void()>([this] { detached(voiceRoom_.toggleDeafen(), "deafen"); })
                                  : std::function<void()>());
  outputVolume_->setValue(std::clamp(s.outputVolume, 0.0, 1.0));

  // Narrow layout hides share unless connected. Wide layout always shows it, disabled until
  // connected.
  share_->setVisible(wide_ || connected);
  share_->setIconKind(s.screenSharing ? AppIconKind::close : AppIconKind::screenShare);
  share_->setLabel(s.screenSharing ? QStringLiteral("停止共享") : QStringLiteral("共享屏幕"));
  share_->setActive(s.screenSharing);
  // Share and audio settings, like deafen, work only while connected; otherwise the empty callback
  // disables them.
  share_->setOnPressed(connected ? std::function<void()>([this] { _toggleScreenShare(); }) : std::function<void()>());

  audio_->setOnPressed(connected ? std::function<void()>([this] { _showAudioSettings(); }) : std::function<void()>());
}

// ---- layout -------------------------------------------------------------------------------------

void RoomScreen::applyLayout() {
  // The desktop width class decides wide. Only a change of class re-renders, so ordinary resizes
  // do not.
  const bool wide = ResponsiveContext::isDesktop(this);
  const bool changed = wide != wide_;
  wide_ = wide;
  tabs_->setVisible(!wide_);
  if (wide_) {
    members_->show();
    divider_->show();
    chatColumn_->show();
    // A running slide stops and the width snaps to the collapsed or full value, so a layout switch
    // mid-slide leaves no in-between width.
    chatWidth_->stop();
    chatColumn_->setFixedWidth(chatCollapsed_ ? kChatCollapsedWidth : kChatWidth);
    chat_->setCollapsed(chatCollapsed_);
    chat_->setOnBack({});
    chat_->setOnToggle([this] { toggleChat(); });
  } else {
    divider_->hide();
    members_->setVisible(narrowTab_ == 0);
    chatColumn_->setVisible(narrowTab_ == 1);
    // Removes the fixed width from wide layout, so the chat fills the narrow page.
    chatColumn_->setMinimumWidth(0);
    chatColumn_->setMaximumWidth(QWIDGETSIZE_MAX);
    // Narrow layout never shows the collapsed chat, and its back action returns to the voice tab.
    chat_->setCollapsed(false);
    chat_->setOnToggle({});
    chat_->setOnBack([this] { setNarrowTab(0); });
  }
  if (changed) render();
}

// Keeps the buttons in step when the tab changes without a click, as when the chat's back action
// sets tab 0.
void RoomScreen::setNarrowTab(int tab) {
  narrowTab_ = tab;
  voiceTab_->setChecked(tab == 0);
  chatTab_->setChecked(tab == 1);
  applyLayout();
}

void RoomScreen::toggleChat() {
  chatCollapsed_ = !chatCollapsed_;
  // The flag also flips in narrow layout, but the panel only shows it collapsed once wide, when
  // applyLayout applies the flag.
  chat_->setCollapsed(chatCollapsed_ && wide_);
  if (wide_) {
    chatWidth_->stop();
    chatWidth_->setDuration(AppMotion::duration(kChatSlideMs));
    // The slide starts from the current width, so toggling mid-slide turns back smoothly. With a
    // duration of zero or less, the width jumps instead.
    chatWidth_->setStartValue(chatColumn_->width());
    chatWidth_->setEndValue(chatCollapsed_ ? kChatCollapsedWidth : kChatWidth);
    if (chatWidth_->duration() > 0) {
      chatWidth_->start();
    } else {
      chatColumn_->setFixedWidth(chatCollapsed_ ? kChatCollapsedWidth : kChatWidth);
    }
  }
  // Re-rendering updates the toggle's icon and tooltip.
  render();
}

void RoomScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  applyLayout();
  // The join runs only on the first show; later shows only re-apply the layout.
  if (started_) return;
  started_ = true;
  // After the first frame, and only while the page is still shown.
  QTimer::singleShot(0, this, [this] {
    if (!isVisible()) return;
    // Only while the page is shown: pages opened over it keep the bar.
    new GlobalVoiceBarHold(container_, this);
    detached(_connect(), "room join");
  });
}

void RoomScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  applyLayout();
}

// ---- actions ------------------------------------------------------------------------------------

QCoro::Task<void> RoomScreen::_connect() {
  // A QPointer and local references let the coroutine check after each await that the page still
  // exists before it touches it. The channel is copied so that a move during the join does not
  // change which channel the join uses.
  const QPointer<RoomScreen> self(this);
  VoiceRoomController& room = voiceRoom_;
  state::Container& container = container_;
  const Channel channel = channel_;
  // Without a password the join is tried once, and its outcome shows through the state.
  if (!channel.hasPassword) {
    const std::optional<QString> noPassword;
    co_await room.connect(channel, noPassword);
    co_return;
  }
  std::optional<QString> error;
  while (self) {
    // The prompt shows the previous attempt's error, which is empty on the first round.
    const std::optional<QString> password = co_await promptForVoicePassword(this, error);
    if (!self) co_return;
    // Cancelling the prompt leaves the page.
    if (!password) {
      _close();
      co_return;
    }
    co_await room.connect(channel, *password);
    if (!self) co_return;
    const VoiceRoomState& s = container.read(voiceRoomProvider);
    if (s.status == Status::connected) co_return;
    // Connected ends the loop. An error containing 密码 prompts again with that error shown; any
    // other outcome ends the loop.
    if (!s.error || !s.error->contains(QStringLiteral("密码"))) co_return;
    error = s.error;
  }
}

QCoro::Task<void> RoomScreen::_leaveRoom() {
  const QPointer<RoomScreen> self(this);
  VoiceRoomController& room = voiceRoom_;
  // Closes only after leave has finished, and only if the page still exists.
  co_await room.leave();
  if (self) _close();
}

QCoro::Task<void> RoomScreen::_send() {
  const QPointer<RoomScreen> self(this);
  VoiceRoomController& room = voiceRoom_;
  const QString text = chat_->field()->text();
  // Whitespace-only text is not sent and stays in the field. Otherwise the field is cleared before
  // sending, and the untrimmed text is sent.
  if (text.trimmed().isEmpty()) co_return;
  chat_->field()->clear();
  co_await room.sendMessage(text);
  if (self) chat_->scrollToEnd();
}

void RoomScreen::_close() {
  // After the current event: closing may delete this page.
  QTimer::singleShot(0, this, [pop = tryPop_, exit = onExit_] {
    if (pop && pop()) return;
    if (exit) exit();
  });
}

void RoomScreen::_toggleLock() {
  // A copy: the state read here is a temporary, and the channel may be one of its members.
  const Channel current = room_rules::currentChannel(container_.read(voiceRoomProvider), channel_);
  detached(voiceRoom_.setChannelLocked(!current.voiceLocked), "channel lock");
}

void RoomScreen::_showDeviceMenu(bool input) {
  const VoiceRoomState& s = container_.read(voiceRoomProvider);
  // A copy, so the menu callback checks indices against the list the menu showed, even if the
  // devices change before the pick.
  const QList<livekit::MediaDevice> devices = input ? s.audioInputs : s.audioOutputs;
  if (devices.isEmpty()) return;
  QWidget* anchor = input ? inputMenu_ : outputMenu_;
  showAppMenu(anchor, deviceItems(devices, input ? QStringLiteral("麦克风") : QStringLiteral("扬声器")),
              [this, devices, input](const QString& code) {
                const int i = code.toInt();
                // Indices outside the copied list are ignored.
                if (i < 0 || i >= devices.size()) return;
                detached(input ? voiceRoom_.selectAudioInput(devices[i]) : voiceRoom_.selectAudioOutput(devices[i]),
                         "device select");
              });
}

// The same conditions the wide title bar uses for its buttons, in the same order.
QStringList RoomScreen::moreMenuCodes() const {
  const VoiceRoomState& s = container_.read(voiceRoomProvider);
  QStringList codes;
  if (manager(s)) codes << QStringLiteral("lock") << QStringLiteral("password");
  if (!s.audioInputs.isEmpty()) codes << QStringLiteral("input");
  if (!s.audioOutputs.isEmpty()) codes << QStringLiteral("output");
  return codes;
}

void RoomScreen::_openMoreMenu() {
  const VoiceRoomState& s = container_.read(voiceRoomProvider);
  const Channel& current = room_rules::currentChannel(s, channel_);
  QList<AppMenuItem> items;
  for (const QString& code : moreMenuCodes()) {
    if (code == QLatin1String("lock")) {
      items.push_back({code, current.voiceLocked ? QStringLiteral("解锁频道") : QStringLiteral("锁定频道")});
    } else if (code == QLatin1String("password")) {
      items.push_back({code, current.hasPassword ? QStringLiteral("管理频道密码") : QStringLiteral("设置频道密码")});
    } else if (code == QLatin1String("input")) {
      items.push_back({code, QStringLiteral("选择麦克风")});
    } else {
      items.push_back({code, QStringLiteral("选择扬声器")});
    }
  }
  // A non-manager with no devices gets no menu at all.
  if (items.isEmpty()) return;
  showAppMenu(more_, items, [this](const QString& code) {
    // The state is read again when an item is chosen, so the sheet lists the devices as they are
    // at that moment.
    const VoiceRoomState& now = container_.read(voiceRoomProvider);
    if (code == QLatin1String("lock")) {
      _toggleLock();
    } else if (code == QLatin1String("password")) {
      _manageChannelPassword();
    } else if (code == QLatin1String("input")) {
      detached(_pickAudioDevice(now.audioInputs, true, now.selectedAudioInput, QStringLiteral("选择麦克风")),
               "input sheet");
    } else {
      detached(_pickAudioDevice(now.audioOutputs, false, now.selectedAudioOutput, QStringLiteral("选择扬声器")),
               "output sheet");
    }
  });
}

QCoro::Task<void> RoomScreen::_pickAudioDevice(QList<livekit::MediaDevice> devices, bool input,
                                               std::optional<livekit::MediaDevice> selected, QString title) {
  // The controller is held by reference, so the selection reaches it even if the page is gone
  // after the sheet. A dismissed sheet selects nothing.
  const QPointer<RoomScreen> self(this);
  VoiceRoomController& room = voiceRoom_;
  const std::optional<livekit::MediaDevice> picked =
      co_await pickAudioDevice(this, std::move(devices), std::move(selected), std::move(title));
  if (!picked) co_return;
  if (input) {
    co_await room.selectAudioInput(*picked);
  } else {
    co_await room.selectAudioOutput(*picked);
  }
}

QCoro::Task<void> RoomScreen::_showDevicePicker(bool input) {
  // A copy, not a reference: the devices and selection must outlive the await below.
  const VoiceRoomState s = container_.read(voiceRoomProvider);
  const QList<livekit::MediaDevice>& devices = input ? s.audioInputs : s.audioOutputs;
  // With no devices, a notice shows instead of an empty sheet.
  if (devices.isEmpty()) {
    showAppNotice(this, input ? QStringLiteral("未检测到麦克风") : QStringLiteral("未检测到扬声器"));
    co_return;
  }
  const std::optional<livekit::MediaDevice> selected = input ? s.selectedAudioInput : s.selectedAudioOutput;
  const QString title = input ? QStringLiteral("选择麦克风") : QStringLiteral("选择扬声器");
  co_await _pickAudioDevice(devices, input, selected, title);
}

}  // namespace qorvel
