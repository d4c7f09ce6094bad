#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace qorvel {

// The one-field prompt of the workspace actions: a title, a text field with `label` holding
// `initial`, "取消" and a filled `confirmLabel` button. The button and Enter close it with the
// field's text trimmed (possibly empty); "取消", a click outside and Escape give nothing.
QCoro::Task<std::optional<QString>> showActionPrompt(QWidget* context, QString title, QString label,
                                                     QString confirmLabel, QString initial = {});

}  // namespace qorvel
