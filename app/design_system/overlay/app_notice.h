#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

#include <chrono>

class QLabel;

namespace qorvel {

// The transient notice of a window: one line of text in a floating bar at the
// bottom, without an action, gone after a few seconds. A new notice replaces
// the one shown.
class AppNoticeBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kDefaultDuration{4000};

  // The bar of `context`'s window, made on first use.
  static AppNoticeBar* forWindow(QWidget* context);

  void showText(const QString& text);
  QString text() const;
  // How long a notice stays; tests shorten it.
  void setDuration(std::chrono::milliseconds duration);
  std::chrono::milliseconds duration() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* event) override;

 private:
  explicit AppNoticeBar(QWidget* window);
  void place();
  void applyColors();

  QLabel* label_;
  QTimer timer_;
};

// Shows `text` as the transient notice of `context`'s window.
void showAppNotice(QWidget* context, const QString& text);

}  // namespace qorvel
