/*
 * Builds and shows the report dialog: a single-line reason above a three-line details area. Both
 * actions finish with the same three-item list, a submitted flag and the two trimmed texts, and
 * showMessageReportDialog unpacks that list into MessageReportInput, answering nothing for cancel,
 * a tap outside or a list of the wrong size.
 */
#include "features/chat/actions/message_report_dialog.h"

#include "design_system/overlay/app_dialog.h"
#include "design_system/overlay/app_dialog_layer.h"
#include "design_system/widgets/app_button.h"
#include "design_system/widgets/app_text_area.h"
#include "design_system/widgets/app_text_field.h"
#include "features/chat/actions/message_edit_dialog.h"

#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace qorvel {

namespace {
// The reason's limit; the details use kMessageMaxLength from the edit dialog's header.
constexpr int kReasonMaxLength = 255;
}

AppDialog* makeMessageReportDialog() {
  auto* dialog = new AppDialog(QStringLiteral("举报消息"));
  dialog->setObjectName(QStringLiteral("messageReportDialog"));
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  auto* reason = new AppTextField(QStringLiteral("原因"));
  reason->setObjectName(QStringLiteral("reasonField"));
  reason->setHint(QStringLiteral("例如：骚扰、垃圾信息"));
  reason->setMaxLength(kReasonMaxLength, false);
  column->addWidget(reason);
  auto* details = new AppTextArea(QStringLiteral("补充说明（可选）"));
  details->setObjectName(QStringLiteral("detailsField"));
  details->setLines(3, 3);
  details->setMaxLength(kMessageMaxLength, false);
  column->addWidget(details);
  dialog->setBody(body);

  // The texts travel with the result: the editors go with the dialog when it closes.
  const auto answer = [dialog, reason, details](bool submitted) {
    // Index 0 is the flag, 1 the reason, 2 the details, the order read back in
    // showMessageReportDialog.
    dialog->finish(QVariantList{submitted, reason->text().trimmed(), details->text().trimmed()});
  };
  dialog->addAction(new AppTextButton(QStringLiteral("取消"), [answer] { answer(false); }));
  auto* submit = new AppButton(QStringLiteral("提交"), [answer] { answer(true); });
  submit->setObjectName(QStringLiteral("submitButton"));
  dialog->addAction(submit);
  QPointer<AppTextField> guard(reason);
  // The reason field takes focus after the dialog is placed; the guard skips it if the field is
  // already gone.
  QTimer::singleShot(0, reason, [guard] {
    if (guard) guard->editor()->setFocus(Qt::OtherFocusReason);
  });
  return dialog;
}

QCoro::Task<std::optional<MessageReportInput>> showMessageReportDialog(QWidget* context) {
  const std::optional<QVariantList> result = co_await showAppDialog<QVariantList>(context, makeMessageReportDialog());
  // A dismissed dialog gives no result and a cancel gives a false flag; both end as nullopt. An
  // empty reason still passes here, so the caller must check it.
  if (!result || result->size() != 3 || !result->at(0).toBool()) co_return std::nullopt;
  co_return MessageReportInput{result->at(1).toString(), result->at(2).toString()};
}

}  // namespace qorvel
