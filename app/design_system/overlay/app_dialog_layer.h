#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <optional>

namespace qorvel {

class AppDialog;

// The layer over a window's content on which its dialogs are drawn: a dimmed
// scrim under the open dialogs. A click on the scrim dismisses the top dialog.
class AppDialogLayer : public QWidget {
  Q_OBJECT

 public:
  // The layer of `context`'s window, made on first use.
  static AppDialogLayer* forWindow(QWidget* context);
  // The layer of `context`'s window if one was made.
  static AppDialogLayer* existing(QWidget* context);
  ~AppDialogLayer() override;

  // Shows `dialog` on top (the layer takes it over).
  void push(AppDialog* dialog);
  AppDialog* topDialog() const;
  QList<AppDialog*> dialogs() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  explicit AppDialogLayer(QWidget* window);
  void layoutDialogs();
  void remove(AppDialog* dialog);

  QList<QPointer<AppDialog>> stack_;
  QPointer<QWidget> focusBefore_;
  bool pressedOnScrim_ = false;
};

// Puts `dialog` on the dialog layer of `context`'s window and resumes when it
// closes: its result, or none when it closed without one (also when the window
// went away). Without a context the dialog is discarded and there is no result.
QCoro::Task<std::optional<QVariant>> presentAppDialog(QWidget* context, AppDialog* dialog);

template <typename T>
QCoro::Task<std::optional<T>> showAppDialog(QWidget* context, AppDialog* dialog) {
  const std::optional<QVariant> result = co_await presentAppDialog(context, dialog);
  if (!result) co_return std::nullopt;
  co_return result->template value<T>();
}

}  // namespace qorvel
