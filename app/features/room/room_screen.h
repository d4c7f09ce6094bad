#pragma once

#include "core/models/channel.h"
#include "platform/livekit/types.h"
#include "platform/state/state.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QFrame;
class QLabel;
class QStackedWidget;
class QVariantAnimation;

namespace qorvel {

class AppIconButton;
class ChatPanel;
class DisconnectedDock;
class HoldToTalkButton;
class HoverVolumeControl;
class RoomControlButton;
class SpeakingMicControlButton;
class VoiceRoomController;
struct VoiceRoomState;

// The page of one voice channel. Opening it joins the channel (asking for the password of a
// password channel first); it shows the connection and link in its title bar, the members
// area, the room chat and a dock of controls. It owns no voice state: it renders the voice
// state and calls the controller. Closing it leaves the session running; only the dock's
// leave button leaves.
class RoomScreen : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kChatWidth = 360;
  static constexpr int kChatCollapsedWidth = 48;

  // `onExit` runs when the page has to close and no route of its own can be popped.
  RoomScreen(state::Container& container, Channel channel, std::function<void()> onExit = {},
             QWidget* parent = nullptr);
  ~RoomScreen() override;

  // A page pushed as a route of its own closes through this; true when it popped.
  void setRoutePop(std::function<bool()> tryPop);

  const Channel& channel() const { return channel_; }
  VoiceRoomController& voiceRoom() const { return voiceRoom_; }

  // The status line under the channel name.
  static QString statusText(const VoiceRoomState& state);

  // What the page shows, for tests.
  bool wide() const { return wide_; }
  int narrowTab() const { return narrowTab_; }
  bool chatCollapsed() const { return chatCollapsed_; }
  ChatPanel* chatPanel() const { return chat_; }
  QWidget* chatColumn() const { return chatColumn_; }
  QWidget* membersArea() const { return members_; }
  QWidget* errorBanner() const { return banner_; }
  QAbstractButton* reconnectButton() const { return reconnect_; }
  QWidget* tabSwitch() const { return tabs_; }
  QAbstractButton* voiceTab() const { return voiceTab_; }
  QAbstractButton* chatTab() const { return chatTab_; }
  QLabel* rttLabel() const { return rtt_; }
  QAbstractButton* titleBackButton() const { return back_; }
  AppIconButton* chatToggleButton() const { return chatToggle_; }
  AppIconButton* lockButton() const { return lock_; }
  AppIconButton* passwordButton() const { return password_; }
  AppIconButton* inputMenuButton() const { return inputMenu_; }
  AppIconButton* outputMenuButton() const { return outputMenu_; }
  AppIconButton* moreButton() const { return more_; }
  QWidget* controlDock() const { return controls_; }
  DisconnectedDock* disconnectedDock() const { return disconnected_; }
  SpeakingMicControlButton* micButton() const { return mic_; }
  HoldToTalkButton* pttButton() const { return ptt_; }
  RoomControlButton* deafenButton() const { return deafen_; }
  RoomControlButton* shareButton() const { return share_; }
  RoomControlButton* audioSettingsButton() const { return audio_; }
  RoomControlButton* leaveButton() const { return leave_; }
  HoverVolumeControl* micVolume() const { return micVolume_; }
  HoverVolumeControl* outputVolume() const { return outputVolume_; }
  // The entries the narrow "更多" menu would offer now, as codes.
  QStringList moreMenuCodes() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* buildTitleBar();
  QWidget* buildErrorBanner();
  QWidget* buildTabs();
  QWidget* buildContent();
  QWidget* buildDock();
  void render();
  void renderTitleBar(const VoiceRoomState& s);
  void renderDock(const VoiceRoomState& s);
  void applyLayout();
  void setNarrowTab(int tab);
  void toggleChat();
  bool manager(const VoiceRoomState& s) const;

  // Joining, with the password prompt of a password channel.
  QCoro::Task<void> _connect();
  QCoro::Task<void> _leaveRoom();
  QCoro::Task<void> _send();
  QCoro::Task<void> _showDevicePicker(bool input);
  QCoro::Task<void> _pickAudioDevice(QList<livekit::MediaDevice> devices, bool input,
                                     std::optional<livekit::MediaDevice> selected, QString title);
  void _showDeviceMenu(bool input);
  void _openMoreMenu();
  void _toggleLock();
  // Pops the page's route, else runs the exit action (after the current event).
  void _close();

  // Parts built in files of their own plug in here.
  QWidget* _buildMembersArea();
  void _manageChannelPassword();
  void _showAudioSettings();
  void _toggleScreenShare();

  state::Container& container_;
  Channel channel_;
  bool onPageChannel_ = false;  // the room was last seen on the page's channel
  VoiceRoomController& voiceRoom_;
  std::function<void()> onExit_;
  std::function<bool()> tryPop_;
  state::Subscription roomSubscription_;
  bool started_ = false;
  bool wide_ = true;
  int narrowTab_ = 0;
  bool chatCollapsed_ = false;

  QAbstractButton* back_ = nullptr;
  QWidget* link_ = nullptr;
  QLabel* speed_ = nullptr;
  QLabel* rtt_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* statusDot_ = nullptr;
  QLabel* status_ = nullptr;
  AppIconButton* chatToggle_ = nullptr;
  AppIconButton* lock_ = nullptr;
  AppIconButton* password_ = nullptr;
  AppIconButton* inputMenu_ = nullptr;
  AppIconButton* outputMenu_ = nullptr;
  AppIconButton* more_ = nullptr;

  QWidget* banner_ = nullptr;
  QLabel* bannerText_ = nullptr;
  QAbstractButton* reconnect_ = nullptr;

  QWidget* tabs_ = nullptr;
  QAbstractButton* voiceTab_ = nullptr;
  QAbstractButton* chatTab_ = nullptr;

  QWidget* members_ = nullptr;
  QFrame* divider_ = nullptr;
  QWidget* chatColumn_ = nullptr;
  ChatPanel* chat_ = nullptr;
  QVariantAnimation* chatWidth_ = nullptr;

  QStackedWidget* dockFaces_ = nullptr;
  QWidget* controls_ = nullptr;
  DisconnectedDock* disconnected_ = nullptr;
  SpeakingMicControlButton* mic_ = nullptr;
  HoldToTalkButton* ptt_ = nullptr;
  RoomControlButton* deafen_ = nullptr;
  RoomControlButton* share_ = nullptr;
  RoomControlButton* audio_ = nullptr;
  RoomControlButton* leave_ = nullptr;
  HoverVolumeControl* micVolume_ = nullptr;
  HoverVolumeControl* outputVolume_ = nullptr;
};

}  // namespace qorvel
