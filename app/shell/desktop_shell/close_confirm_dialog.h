#pragma once

#include "core/desktop_shell/close_choice.h"
#include "design_system/overlay/app_dialog.h"

#include <QCoroTask>

#include <optional>

class QCheckBox;

namespace qorvel {

// "关闭 Qorvel": hide to the tray (optionally for good) or quit.
class CloseConfirmDialog : public AppDialog {
  Q_OBJECT

 public:
  explicit CloseConfirmDialog(QWidget* parent = nullptr);

  QCheckBox* rememberBox() const { return remember_; }

 private:
  QCheckBox* remember_;
};

// Shows the dialog on context's window; nothing on "取消", a click outside or Escape.
QCoro::Task<std::optional<CloseDialogResult>> showCloseConfirmDialog(QWidget* context);

}  // namespace qorvel

Q_DECLARE_METATYPE(qorvel::CloseDialogResult)
