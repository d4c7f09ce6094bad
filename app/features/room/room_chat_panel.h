#pragma once

#include "features/room/voice_room_state.h"

#include <QFrame>
#include <QStringList>

#include <functional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace qorvel {

class AppIconButton;
class AppProgressSpinner;

// The voice room's text chat beside the room: the messages of the room (oldest first) and a
// one-line composer; on wide windows it can collapse to a strip with the message count. It
// keeps no state of its own: the room page renders it from the voice state and keeps the
// composer's text across layout changes (the panel moves, it is not rebuilt).
class ChatPanel : public QFrame {
  Q_OBJECT

 public:
  explicit ChatPanel(std::function<void()> onSend, QWidget* parent = nullptr);

  void render(const VoiceRoomState& state);
  void setCollapsed(bool collapsed);
  // Wide layout: a collapse toggle; narrow layout: a back action. Absent: no button.
  void setOnToggle(std::function<void()> onToggle);
  void setOnBack(std::function<void()> onBack);
  // Scrolls the list to its end over 250 ms, when it is on screen.
  void scrollToEnd();

  bool collapsed() const { return collapsed_; }
  QLineEdit* field() const { return field_; }
  QToolButton* sendButton() const { return send_; }
  bool sendBusy() const;
  QString badgeText() const;
  QString countText() const;
  QScrollArea* list() const { return list_; }
  // The messages shown, as "author|body|time" rows (tests).
  QStringList shownRows() const;
  bool emptyShown() const;
  AppIconButton* headerButton() const { return headerButton_; }
  AppIconButton* expandChatButton() const { return stripChat_; }
  AppIconButton* expandButton() const { return stripExpand_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* buildStrip();
  QWidget* buildExpanded();
  void renderMessages(const QList<ChatMessage>& messages);
  void syncHeaderButton();
  bool canSend() const;

  std::function<void()> onSend_;
  std::function<void()> onToggle_;
  std::function<void()> onBack_;
  bool collapsed_ = false;
  bool connected_ = false;
  bool sending_ = false;

  QStackedWidget* faces_ = nullptr;
  AppIconButton* stripChat_ = nullptr;
  AppIconButton* stripExpand_ = nullptr;
  QLabel* badge_ = nullptr;
  QLabel* count_ = nullptr;
  AppIconButton* headerButton_ = nullptr;
  QStackedWidget* body_ = nullptr;
  QLabel* empty_ = nullptr;
  QScrollArea* list_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
  QStringList shownIds_;
  QLineEdit* field_ = nullptr;
  QToolButton* send_ = nullptr;
  AppProgressSpinner* spinner_ = nullptr;
};

}  // namespace qorvel
