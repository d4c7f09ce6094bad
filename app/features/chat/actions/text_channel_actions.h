#pragma once

#include "core/models/chat_message.h"
#include "platform/state/state.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

class QWidget;

namespace qorvel {

class TextChannelController;

// The text channel screen's dialogs: one message's actions sheet and what its choices open
// (edit, delete confirmation, report), and the search sheet. They decide who may do what,
// collect the input and hand the work on; results arrive only while the screen still shows.
class TextChannelActions : public QObject {
  Q_OBJECT

 public:
  TextChannelActions(state::Container& container, TextChannelController& controller, QString communityRole,
                     QWidget* screen);

  // A confirmed message of the open channel, by id; unknown ids do nothing.
  void showMessageActions(const QString& messageId);
  void showSearch();

  // Each awaits its dialog and what follows from the answer.
  QCoro::Task<void> runMessageActions(ChatMessage message);
  QCoro::Task<void> editMessage(ChatMessage message);
  QCoro::Task<void> reportMessage(ChatMessage message);
  // Carries out one code of the actions sheet for `message` as it was when the sheet opened.
  QCoro::Task<void> carryOut(QString code, ChatMessage message);

 private:
  state::Container& container_;
  TextChannelController& controller_;
  QString communityRole_;  // of the screen's channel
  QPointer<QWidget> screen_;
};

}  // namespace qorvel
