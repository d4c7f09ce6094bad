#pragma once

#include "core/models/channel.h"
#include "features/chat/text_channel_state.h"
#include "platform/state/state.h"

#include <QCoroTask>
#include <QFrame>
#include <QPointer>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QStackedWidget;
class QTextEdit;
class QToolButton;

namespace qorvel {

class AppButton;
class ImageLoader;
class MessageImages;
class MessageListModel;
class MessageListView;
class TextChannelActions;
class TextChannelController;

// One text channel: title bar with search, error banner, pinned banner, the message list
// with its scrolling rules and jump-to-latest button, and the composer. Everything it shows
// comes from the text channel state; every change goes through the controller. A screen
// shows one channel for its whole life.
class TextChannelScreen : public QFrame {
  Q_OBJECT

 public:
  // Scrolling thresholds, in logical pixels.
  static constexpr int kHideJumpWithin = 48;
  static constexpr int kFollowWithin = 120;
  static constexpr int kLoadOlderWithin = 160;
  static constexpr int kMaxImageDimension = 2048;

  TextChannelScreen(state::Container& container, Channel channel, QWidget* parent = nullptr);
  ~TextChannelScreen() override;

  const Channel& channel() const { return channel_; }
  // On a page of its own the title bar leads with a back button that runs `back`.
  void setBackAction(std::function<void()> back);
  // Pictures come from this loader instead of the shared one (tests).
  void setImageLoader(ImageLoader* loader);

  // Parts, for tests and the benchmark.
  MessageListView* messageList() const { return list_; }
  QTextEdit* composerField() const;
  QAbstractButton* sendButton() const;
  QAbstractButton* imageButton() const;
  QAbstractButton* jumpButton() const;
  QAbstractButton* backButton() const;
  bool jumpShown() const { return showJumpToLatest_; }
  QWidget* errorBanner() const { return errorBanner_; }
  QWidget* pinnedBanner() const { return pinnedBanner_; }
  QWidget* replyBar() const { return replyBar_; }
  QWidget* messageArea() const { return area_; }
  TextChannelActions* actions() const { return actions_; }
  // Which view the message area shows: "loading", "empty" or "list".
  QString areaShown() const;

 signals:
  // The search sheet and the message actions sheet belong to the screen's dialogs.
  void searchRequested();
  void messageActionsRequested(const QString& messageId);
  void imageViewerOpened(const QString& url);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QWidget* buildTitleBar();
  QWidget* buildErrorBanner();
  QWidget* buildPinnedBanner();
  QWidget* buildComposer();
  void render(const TextChannelState& state);
  void onStateChanged(const TextChannelState& previous, const TextChannelState& next);
  void onScrolled();
  void placeOverlays();
  void setJumpShown(bool shown);
  void applyColors();
  bool showsOwnChannel(const TextChannelState& state) const;

  void submit();
  QCoro::Task<void> sendText(QString text);
  QCoro::Task<void> pickImage();
  QCoro::Task<void> loadOlder(int maxExtent, int offset);
  void openImage(const QString& url, bool gif);

  state::Container& container_;
  TextChannelController& controller_;
  Channel channel_;
  state::Subscription subscription_;
  bool showJumpToLatest_ = false;
  // The distance to the end when rows were last about to be added, until the state says so.
  std::optional<int> distanceBeforeGrowth_;

  MessageImages* images_ = nullptr;
  MessageListModel* model_ = nullptr;
  MessageListView* list_ = nullptr;
  QLabel* title_ = nullptr;
  QToolButton* back_ = nullptr;
  std::function<void()> backAction_;
  QToolButton* search_ = nullptr;
  QFrame* errorBanner_ = nullptr;
  QLabel* errorText_ = nullptr;
  QFrame* pinnedBanner_ = nullptr;
  QLabel* pinnedText_ = nullptr;
  QLabel* pinnedCount_ = nullptr;
  QWidget* area_ = nullptr;
  QStackedWidget* areaStack_ = nullptr;
  QWidget* loadingView_ = nullptr;
  QWidget* emptyView_ = nullptr;
  QWidget* olderSpinner_ = nullptr;
  QAbstractButton* jump_ = nullptr;
  QFrame* replyBar_ = nullptr;
  QLabel* replyText_ = nullptr;
  QFrame* composerBar_ = nullptr;
  QTextEdit* field_ = nullptr;
  QToolButton* imageButton_ = nullptr;
  AppButton* sendButton_ = nullptr;
  TextChannelActions* actions_ = nullptr;
};

}  // namespace qorvel
