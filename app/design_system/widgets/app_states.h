#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace qorvel {

class AppButton;
class AppProgressSpinner;

// Centred spinner with a message, for a screen or panel that waits.
class AppLoadingState : public QWidget {
  Q_OBJECT

 public:
  explicit AppLoadingState(QString message, QWidget* parent = nullptr);
  void setMessage(const QString& message);
  QString message() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void applyColors();

  AppProgressSpinner* spinner_;
  QLabel* message_;
};

// Centred icon, title, message and an optional action, for a screen with nothing to show.
class AppEmptyState : public QWidget {
  Q_OBJECT

 public:
  // `action` (may be null) becomes a child of the empty state.
  AppEmptyState(QIcon icon, QString title, QString message, QWidget* action = nullptr,
                QWidget* parent = nullptr);

  QString title() const;
  QString message() const;
  QWidget* action() const { return action_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void applyColors();

  QIcon icon_;
  QLabel* iconLabel_;
  QLabel* title_;
  QLabel* message_;
  QWidget* action_;
};

// An empty state for a failed load, with a "重新加载" button that calls `onRetry`.
class AppErrorState : public AppEmptyState {
  Q_OBJECT

 public:
  AppErrorState(QString message, QString hint, std::function<void()> onRetry,
                QWidget* parent = nullptr);

  AppButton* retryButton() const;
};

// The hint every failed load shows under its message.
inline const QString kNetworkRetryHint = QStringLiteral("请检查网络连接后重试。");

}  // namespace qorvel
