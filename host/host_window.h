#pragma once

#include "host/channels/title_bar.h"

#include <QWidget>

namespace qorvel::host {

// The main window: a titled top-level window whose content area the
// application fills. Created hidden.
class HostWindow : public QWidget, public TitleBar {
  Q_OBJECT

 public:
  static constexpr int kX = 10;
  static constexpr int kY = 10;
  static constexpr int kWidth = 1280;
  static constexpr int kHeight = 720;

  explicit HostWindow(QWidget* parent = nullptr);

  QWidget* content() const { return content_; }

  // The window manager draws the frame: it is told the theme's variant, now and whenever the
  // window is made anew.
  bool setTitleBarTheme(bool dark) override;
  bool darkTitleBar() const { return darkTitleBar_; }

 protected:
  bool event(QEvent* event) override;

 private:
  void _applyTitleBarTheme();

  QWidget* content_;
  bool darkTitleBar_ = true;
};

}  // namespace qorvel::host
