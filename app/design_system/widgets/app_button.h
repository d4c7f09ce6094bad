#pragma once

#include "design_system/widgets/text_line.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>

namespace qorvel {

enum class AppButtonVariant { primary, secondary, danger };

// The app's one button: filled (primary), outlined (secondary) or filled in the
// error colour (danger). Without an action, or while busy, it is disabled; busy
// shows only a small spinner in place of icon and label.
class AppButton : public QAbstractButton {
  Q_OBJECT

 public:
  AppButton(QString label, std::function<void()> onPressed,
            AppButtonVariant variant = AppButtonVariant::primary, QWidget* parent = nullptr);

  void setLabel(const QString& label);
  void setOnPressed(std::function<void()> onPressed);
  void setVariant(AppButtonVariant variant);
  void setBusy(bool busy);
  // Null icon: none.
  void setButtonIcon(const QIcon& icon);

  const QString& label() const { return labelLine_.text(); }
  AppButtonVariant variant() const { return variant_; }
  bool busy() const { return busy_; }
  // What the face shows: false while busy.
  bool labelShown() const { return !busy_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void refreshEnabled();
  bool keyboardFocus_ = false;

  TextLine labelLine_;
  std::function<void()> onPressed_;
  AppButtonVariant variant_;
  QIcon icon_;
  bool busy_ = false;
  QTimer spinnerFrame_;
  QElapsedTimer spinnerClock_;
};

// A borderless button in the primary colour, for the quieter action of a pair
// ("取消" next to a confirmation).
class AppTextButton : public QAbstractButton {
  Q_OBJECT

 public:
  AppTextButton(QString label, std::function<void()> onPressed, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  std::function<void()> onPressed_;
  bool keyboardFocus_ = false;
  mutable TextLine textLine_;  // follows text()
};

}  // namespace qorvel
