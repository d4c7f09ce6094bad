#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace qorvel {

class AppDialog;

inline constexpr int kMessageMaxLength = 2000;

// "编辑消息": one field holding `body`. "保存" answers the field's text trimmed; "取消"
// and a tap outside answer nothing.
AppDialog* makeMessageEditDialog(const QString& body);
QCoro::Task<std::optional<QString>> showMessageEditDialog(QWidget* context, QString body);

}  // namespace qorvel
