#pragma once

#include <QCoroTask>
#include <QString>

class QWidget;

namespace qorvel {

// Asks before a destructive action: `title`, `message`, "取消" and a danger
// button labelled `confirmLabel`. True only when the danger button is pressed;
// "取消", a click outside and Escape give false.
QCoro::Task<bool> showAppConfirmDialog(QWidget* context, QString title, QString message,
                                       QString confirmLabel);

}  // namespace qorvel
