#pragma once

#include "core/models/channel.h"
#include "features/channels/channel_tile.h"
#include "features/channels/voice_presence.h"
#include "platform/state/state.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

#include <optional>

class QVBoxLayout;

namespace qorvel {

class AppDialog;
class ChannelSection;
class WorkspaceController;

// The selected community's channels as the channel pane and the mobile layout show them:
// its states (loading, error with retry, no channels, no community), the sections, the
// rows with their badges and menus and the members of the joined voice channel. It reads
// the list and the selection from the workspace and the voice room from its provider,
// updates rows in place by channel id, and runs the workspace's click rules: a click
// focuses (`focusChannel`), a double click on a voice row enters (`enterChannel`).
class ChannelList : public QScrollArea {
  Q_OBJECT

 public:
  enum class View { loading, error, emptyCommunity, noCommunity, channels };

  // `navigateToRoute`: entering a channel by a double click pushes its route (the compact
  // pane); narrower windows than desktop always push.
  ChannelList(WorkspaceController& workspace, ChannelListForm form, bool navigateToRoute,
              QWidget* parent = nullptr);
  ~ChannelList() override;

  ChannelListForm form() const { return form_; }
  bool navigateToRoute() const { return navigateToRoute_; }
  View view() const { return view_; }
  ChannelTile* tile(const QString& channelId) const { return tiles_.value(channelId); }
  QList<ChannelSection*> sections() const;
  QWidget* stateView() const { return stateView_; }
  const VoicePresence& room() const { return room_; }
  // The preview sheet this list opened, while it is open.
  AppDialog* previewSheet() const;

 signals:  // A channel menu entry: "mute", "unmute", "rename" or "delete".
  void channelMenuChosen(const QString& code, const qorvel::Channel& channel);
  // A community card menu entry: "invite", "rename", "avatar", "voice" or "delete".
  void communityMenuChosen(const QString& code, const QString& communityId);
  void joinRequested();
  void createRequested();
  // A reorder finished: its request succeeded and the list was refreshed.
  void reordered();

 private:
  struct Block;
  void onList();
  void onSelection();
  void onRoom();
  void doubleClicked(const Channel& channel);
  void openPreviewSheet(const Channel& channel);
  void showState(View view, QWidget* widget);
  void showBlocks(const QList<Channel>& channels);
  ChannelTile* tileFor(const Channel& channel);
  QWidget* communityCard(Block& block, const QString& name, const QString& subtitle,
                         const QString& role, const std::optional<QString>& avatarUrl);
  void reorder(const QString& communityId, const QList<Channel>& section, int oldIndex,
               int reportedIndex);

  WorkspaceController& workspace_;
  state::Container& container_;
  ChannelListForm form_;
  bool navigateToRoute_;
  std::optional<QString> communityId_;
  std::optional<QString> focusedId_;
  VoicePresence room_;
  View view_ = View::loading;
  QWidget* content_;
  QVBoxLayout* layout_;
  QPointer<QWidget> stateView_;
  QHash<QString, ChannelTile*> tiles_;
  QList<Block*> blocks_;
  state::Subscription roomSubscription_;
  QPointer<AppDialog> sheet_;
  // A click's preview sheet waits out the double-click interval, so the second click of a
  // double click enters instead of landing on the sheet.
  QTimer sheetDelay_;
  std::optional<Channel> pendingSheet_;
};

}  // namespace qorvel
