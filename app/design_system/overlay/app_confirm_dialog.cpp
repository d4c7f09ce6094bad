/*
 * Builds a confirm dialog with a cancel action and a danger action, then awaits its result.
 */
#include "design_system/overlay/app_confirm_dialog.h"

#include "design_system/overlay/app_dialog.h"
#include "design_system/overlay/app_dialog_layer.h"
#include "design_system/widgets/app_button.h"

namespace qorvel {

QCoro::Task<bool> showAppConfirmDialog(QWidget* context, QString title, QString message,
                                       QString confirmLabel) {
  auto* dialog = new AppDialog(std::move(title));
  dialog->setMessage(message);
  // Both buttons finish the dialog with a bool, which becomes the awaited result.
  dialog->addAction(new AppTextButton(QStringLiteral("取消"), [dialog] { dialog->finish(false); }));
  auto* confirm = new AppButton(
      std::move(confirmLabel), [dialog] { dialog->finish(true); }, AppButtonVariant::danger);
  // The object name lets the confirm button be found by name.
  confirm->setObjectName(QStringLiteral("confirmButton"));
  dialog->addAction(confirm);
  const std::optional<bool> confirmed = co_await showAppDialog<bool>(context, dialog);
  // A dismissal yields nullopt, which value_or turns into false.
  co_return confirmed.value_or(false);
}

}  // namespace qorvel
