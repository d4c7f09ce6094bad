#pragma once

#include "core/models/chat_message.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;

namespace qorvel {

class AppDialog;
class TextChannelController;

// The search sheet's content: a query field with its button, then one of a spinner, the
// error, "未找到相关消息", the results, or "输入关键词开始搜索". Its state lives only as long as
// it does.
class MessageSearchPanel : public QWidget {
  Q_OBJECT

 public:
  using Search = std::function<QCoro::Task<QList<ChatMessage>>(QString query)>;

  explicit MessageSearchPanel(Search search, QWidget* parent = nullptr);

  QLineEdit* queryField() const { return query_; }
  QAbstractButton* searchButton() const { return button_; }
  // Which view shows: "searching", "error", "none", "results" or "idle".
  QString viewShown() const;
  QString errorText() const;
  const QList<ChatMessage>& results() const { return results_; }
  QList<QWidget*> resultEntries() const;
  bool searching() const { return searching_; }

  void runSearch();

 signals:
  void resultChosen(const QString& messageId);

 private:
  QCoro::Task<void> search(QString query);
  void render();
  void fillResults();

  Search search_;
  QList<ChatMessage> results_;
  bool searching_ = false;
  bool searched_ = false;
  std::optional<QString> error_;

  QLineEdit* query_;
  QAbstractButton* button_;
  QStackedWidget* views_;
  QWidget* spinner_;
  QLabel* errorLabel_;
  QLabel* none_;
  QLabel* idle_;
  QWidget* resultsView_;
  QWidget* list_;
  QVBoxLayout* listColumn_;
};

// The search sheet over the channel open in `controller`, 72 % of the window tall. A tapped
// result closes it.
AppDialog* showMessageSearchSheet(QWidget* context, TextChannelController& controller);

}  // namespace qorvel
