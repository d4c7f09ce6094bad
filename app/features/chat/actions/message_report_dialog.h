#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace qorvel {

class AppDialog;

// What the report dialog collected, both texts trimmed.
struct MessageReportInput {
  QString reason;
  QString details;
};

// "举报消息": a reason (at most 255 characters) and optional details (at most 2000).
// "提交" answers true, "取消" false; the dialog checks nothing itself.
AppDialog* makeMessageReportDialog();
// The texts only when the dialog closed with "提交".
QCoro::Task<std::optional<MessageReportInput>> showMessageReportDialog(QWidget* context);

}  // namespace qorvel
