/*
 * Builds the close dialog and shows it, waiting for its result. Each button ends it differently:
 * cancel dismisses it with no result, hide-to-tray finishes with the check box's state, and quit
 * finishes with remember set to false, so hiding is the only choice that can be remembered.
 */
#include "shell/desktop_shell/close_confirm_dialog.h"

#include "design_system/overlay/app_dialog_layer.h"
#include "design_system/widgets/app_button.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

namespace qorvel {

CloseConfirmDialog::CloseConfirmDialog(QWidget* parent)
    : AppDialog(QStringLiteral("关闭 Qorvel"), parent) {
  setMessage(QStringLiteral("要退出程序，还是隐藏到托盘继续运行？"));
  auto* body = new QWidget;
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  remember_ = new QCheckBox(QStringLiteral("下次不再提示"), body);
  remember_->setObjectName(QStringLiteral("rememberBox"));
  auto* hint = new QLabel(QStringLiteral("仅在勾选后，关闭才会直接隐藏到托盘"), body);
  hint->setProperty("textStyle", QStringLiteral("bodySmall"));
  hint->setProperty("tone", QStringLiteral("muted"));
  // Indents the hint by the check box's icon width plus 8 pixels so that it lines up under the
  // box's label text.
  hint->setContentsMargins(remember_->iconSize().width() + 8, 0, 0, 0);
  layout->addWidget(remember_);
  layout->addWidget(hint);
  setBody(body);

  auto* cancel = new AppTextButton(QStringLiteral("取消"), [this] { dismiss(); });
  cancel->setObjectName(QStringLiteral("cancelButton"));
  auto* hide = new AppButton(
      QStringLiteral("隐藏到托盘"),
      [this] {
        // The box is read at the click, so the result carries its state at that moment.
        finish(QVariant::fromValue(
            CloseDialogResult{CloseAction::hideToTray, remember_->isChecked()}));
      },
      AppButtonVariant::secondary);
  hide->setObjectName(QStringLiteral("hideButton"));
  auto* quit = new AppButton(
      QStringLiteral("直接退出"),
      [this] {
        finish(QVariant::fromValue(CloseDialogResult{CloseAction::quit, false}));
      },
      AppButtonVariant::primary);
  quit->setObjectName(QStringLiteral("quitButton"));
  addAction(cancel);
  addAction(hide);
  addAction(quit);
}

QCoro::Task<std::optional<CloseDialogResult>> showCloseConfirmDialog(QWidget* context) {
  co_return co_await showAppDialog<CloseDialogResult>(context, new CloseConfirmDialog);
}

}  // namespace qorvel
