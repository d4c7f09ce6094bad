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

  // Linux window managers draw the frame themselves: the choice is kept, not applied.
  void setTitleBarTheme(bool dark) override { darkTitleBar_ = dark; }
  bool darkTitleBar() const { return darkTitleBar_; }

 private:
  QWidget* content_;
  bool darkTitleBar_ = true;
};

}  // namespace qorvel::host
