/*
 * Builds and shows the dialog for editing one message's text: a text area seeded with the old
 * body, a cancel action that dismisses with no answer and a save action that finishes with the
 * trimmed text.
 */
#include "features/chat/actions/message_edit_dialog.h"

#include "design_system/overlay/app_dialog.h"
#include "design_system/overlay/app_dialog_layer.h"
#include "design_system/widgets/app_button.h"
#include "design_system/widgets/app_text_area.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

namespace qorvel {

AppDialog* makeMessageEditDialog(const QString& body) {
  auto* dialog = new AppDialog(QStringLiteral("编辑消息"));
  dialog->setObjectName(QStringLiteral("messageEditDialog"));
  auto* field = new AppTextArea;
  field->setObjectName(QStringLiteral("editField"));
  field->setHint(QStringLiteral("修改消息内容"));
  field->setLines(1, 5);
  // Caps the field at kMessageMaxLength, 2000 characters.
  field->setMaxLength(kMessageMaxLength, true);
  field->setText(body);
  dialog->setBody(field);
  dialog->addAction(new AppTextButton(QStringLiteral("取消"), [dialog] { dialog->dismiss(); }));
  auto* save = new AppButton(QStringLiteral("保存"),
                             [dialog, field] { dialog->finish(field->text().trimmed()); });
  save->setObjectName(QStringLiteral("saveButton"));
  dialog->addAction(save);
  // Focused once the dialog is on its layer.
  QPointer<AppTextArea> guard(field);
  // A zero-delay timer sets focus once the dialog is on its layer; the QPointer skips it if the
  // field is destroyed first.
  QTimer::singleShot(0, field, [guard] {
    if (guard) guard->editor()->setFocus(Qt::OtherFocusReason);
  });
  return dialog;
}

QCoro::Task<std::optional<QString>> showMessageEditDialog(QWidget* context, QString body) {
  co_return co_await showAppDialog<QString>(context, makeMessageEditDialog(body));
}

}  // namespace qorvel
