#pragma once

#include <QFrame>
#include <QString>
#include <QVariant>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace qorvel {

// The panel of a dialog drawn on the window's dialog layer: a title, a body
// and a row of actions at the end. It closes once, with a result (finish) or
// without (dismiss: a click outside, Escape); then it is deleted, and with it
// every editor it holds.
class AppDialog : public QFrame {
  Q_OBJECT

 public:
  explicit AppDialog(QString title = {}, QWidget* parent = nullptr);

  void setMessage(const QString& message);
  // Content under the title (taken over by the dialog).
  void setBody(QWidget* body);
  // Appends one action at the end of the row (taken over by the dialog).
  void addAction(QWidget* action);
  // Whether a click outside or Escape closes the dialog; true unless a screen says otherwise.
  void setDismissible(bool dismissible) { dismissible_ = dismissible; }
  bool dismissible() const { return dismissible_; }
  void setPreferredWidth(int width) { preferredWidth_ = width; }
  // A bottom sheet spans the window's width and rises from its bottom edge, up to its
  // whole height; its body scrolls when taller. With a height fraction (0..1) it is that
  // part of the window tall whatever its content; without one, as tall as its content.
  void setBottomSheet(bool bottomSheet, double heightFraction = 0);
  bool bottomSheet() const { return bottomSheet_; }
  double sheetHeightFraction() const { return sheetHeightFraction_; }
  int preferredWidth() const { return preferredWidth_; }

  QString title() const;
  QString message() const;
  bool isClosed() const { return closed_; }

  void finish(const QVariant& result);
  void dismiss();

 signals:
  // Once per dialog. `hasResult` is false when it closed without a result.
  void closed(const QVariant& result, bool hasResult);

 protected:
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent* event) override;
  // Clicks on the panel stay there; only the scrim around it dismisses.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void changeEvent(QEvent* event) override;

 private:
  void close(const QVariant& result, bool hasResult);
  void applyColors();

  QVBoxLayout* layout_;
  QLabel* title_;
  QLabel* message_ = nullptr;
  QWidget* body_ = nullptr;
  QHBoxLayout* actions_;
  bool dismissible_ = true;
  bool closed_ = false;
  int preferredWidth_ = 420;
  bool bottomSheet_ = false;
  double sheetHeightFraction_ = 0;
};

}  // namespace qorvel
