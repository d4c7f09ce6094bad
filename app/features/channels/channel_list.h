#pragma once

#include "core/models/channel.h"
#include "features/channels/channel_tile.h"
#include "features/channels/voice_presence.h"
#include "platform/state/state.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QScrollArea>

#include <optional>

class QVBoxLayout;

namespace qorvel {

class ChannelSection;

// The selected community's channels as the channel pane and the mobile layout show them:
// its states (loading, error with retry, no channels, no community), the sections, the
// rows with their badges and menus and the members of the joined voice channel. It reads
// the channel list and the voice room itself, updates rows in place by channel id, and
// hands clicks to the workspace through its signals.
class ChannelList : public QScrollArea {
  Q_OBJECT

 public:
  enum class View { loading, error, emptyCommunity, noCommunity, channels };

  // `navigateToRoute`: entering a channel by a double click pushes its route (the compact
  // pane); narrower windows than desktop always push.
  ChannelList(state::Container& container, ChannelListForm form, bool navigateToRoute = false,
              QWidget* parent = nullptr);
  ~ChannelList() override;

  // The community whose channels are listed; none lists every community.
  void setCommunityId(const std::optional<QString>& communityId);
  // The workspace's focused channel (its raw id), highlighted in the pane form.
  void setFocusedChannelId(const std::optional<QString>& channelId);

  ChannelListForm form() const { return form_; }
  bool navigateToRoute() const { return navigateToRoute_; }
  View view() const { return view_; }
  ChannelTile* tile(const QString& channelId) const { return tiles_.value(channelId); }
  QList<ChannelSection*> sections() const;
  QWidget* stateView() const { return stateView_; }
  const VoicePresence& room() const { return room_; }

 signals:
  // A click on a row (`_focusChannel`).
  void focusRequested(const qorvel::Channel& channel);
  // A double click on a voice row (`_enterChannel`).
  void enterRequested(const qorvel::Channel& channel, bool navigate);
  // A channel menu entry: "mute", "unmute", "rename" or "delete".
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
  void onRoom();
  void showState(View view, QWidget* widget);
  void showBlocks(const QList<Channel>& channels);
  ChannelTile* tileFor(const Channel& channel);
  QWidget* communityCard(Block& block, const QString& name, const QString& subtitle,
                         const QString& role, const std::optional<QString>& avatarUrl);
  void reorder(const QString& communityId, const QList<Channel>& section, int oldIndex,
               int reportedIndex);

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
  state::Subscription listSubscription_;
  state::Subscription roomSubscription_;
};

}  // namespace qorvel
