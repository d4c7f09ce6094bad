/*
 * Builds a password dialog that a click outside cannot close, with an obscured field, a hint line
 * and cancel and enter buttons, then awaits it. Enter, from the button or from the field's submit,
 * finishes the dialog with the field's text. Cancel dismisses it, and the await then yields
 * nullopt. A previous error is shown by validating once against a validator that always returns
 * that error, then removing the validator again.
 */
#include "features/room/room_password_prompt.h"

#include "design_system/overlay/app_dialog.h"
#include "design_system/overlay/app_dialog_layer.h"
#include "design_system/widgets/app_button.h"
#include "design_system/widgets/app_text_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace qorvel {

namespace {

// Applied through QLineEdit::setMaxLength, so longer input is cut off as it is typed.
constexpr int kMaxLength = 64;

}  // namespace

QCoro::Task<std::optional<QString>> promptForVoicePassword(QWidget* context,
                                                           std::optional<QString> error) {
  auto* dialog = new AppDialog(QStringLiteral("输入语音频道密码"));
  dialog->setObjectName(QStringLiteral("VoicePasswordPrompt"));
  dialog->setDismissible(false);
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  auto* field = new AppTextField(QStringLiteral("频道密码"), {}, body);
  field->setObjectName(QStringLiteral("VoicePasswordField"));
  field->setObscure(true);
  field->editor()->setMaxLength(kMaxLength);
  field->editor()->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
  if (error && !error->isEmpty()) {
    // The error of the attempt before shows at once.
    const QString text = *error;
    // The text is copied into the validator, since the lambda may be called after error's scope
    // ends.
    field->setValidator([text](const QString&) { return std::optional<QString>(text); });
    field->validate();
    field->setValidator({});
  }
  column->addWidget(field);
  auto* hint = new QLabel(QStringLiteral("密码不会保存在设备上"), body);
  hint->setObjectName(QStringLiteral("VoicePasswordHint"));
  hint->setProperty("textStyle", QStringLiteral("bodySmall"));
  hint->setProperty("tone", QStringLiteral("muted"));
  column->addWidget(hint);
  dialog->setBody(body);

  // The text as typed, not trimmed; an empty field does nothing.
  const auto enter = [dialog, field] {
    // Reads the field again rather than taking the submitted argument, so button and keyboard
    // submit behave the same.
    if (!field->text().isEmpty()) dialog->finish(field->text());
  };
  field->setOnSubmitted([enter](const QString&) { enter(); });
  dialog->addAction(new AppTextButton(QStringLiteral("取消"), [dialog] { dialog->dismiss(); }));
  auto* confirm = new AppButton(QStringLiteral("进入频道"), enter);
  confirm->setObjectName(QStringLiteral("VoicePasswordEnter"));
  dialog->addAction(confirm);
  // Focus is deferred to the next event-loop turn, after showAppDialog below has put the dialog
  // up, so the field gets it.
  QTimer::singleShot(0, field->editor(), [editor = field->editor()] { editor->setFocus(Qt::OtherFocusReason); });
  co_return co_await showAppDialog<QString>(context, dialog);
}

}  // namespace qorvel
