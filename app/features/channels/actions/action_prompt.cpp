/*
 * Builds the one-field prompt as an AppDialog and waits for it through showAppDialog. The confirm
 * button and Enter in the field share one confirm closure that finishes the dialog with the
 * trimmed text. The cancel button dismisses it.
 */
#include "features/channels/actions/action_prompt.h"

#include "design_system/overlay/app_dialog.h"
#include "design_system/overlay/app_dialog_layer.h"
#include "design_system/widgets/app_button.h"
#include "design_system/widgets/app_text_field.h"

#include <QPointer>

namespace qorvel {

QCoro::Task<std::optional<QString>> showActionPrompt(QWidget* context, QString title, QString label,
                                                     QString confirmLabel, QString initial) {
  auto* dialog = new AppDialog(std::move(title));
  dialog->setObjectName(QStringLiteral("actionPrompt"));
  auto* field = new AppTextField(std::move(label));
  field->setObjectName(QStringLiteral("promptField"));
  field->setText(initial);
  field->setTextInputAction(AppTextInputAction::done);
  // The guard turns null once the dialog is destroyed, and isClosed stops a finish after it has
  // closed, so a late Enter or click finishes nothing.
  QPointer<AppDialog> guard(dialog);
  auto confirm = [guard, field] {
    if (guard && !guard->isClosed()) guard->finish(field->text().trimmed());
  };
  field->setOnSubmitted([confirm](const QString&) { confirm(); });
  dialog->setBody(field);
  dialog->addAction(new AppTextButton(QStringLiteral("取消"), [dialog] { dialog->dismiss(); }));
  auto* button = new AppButton(std::move(confirmLabel), confirm, AppButtonVariant::primary);
  button->setObjectName(QStringLiteral("promptConfirm"));
  dialog->addAction(button);
  // The optional comes straight from showAppDialog: empty when the dialog was dismissed, otherwise
  // the trimmed string passed to finish.
  co_return co_await showAppDialog<QString>(context, dialog);
}

}  // namespace qorvel
