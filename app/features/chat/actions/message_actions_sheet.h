#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace qorvel {

class AppDialog;

// The sheet of one message's actions, rising from the bottom: a row per entry of `codes`
// (see messageActionCodes), then the quick reactions. Answers the chosen code, or
// "react:" and an emoji; nothing when it closes without a choice.
AppDialog* makeMessageActionsSheet(const QStringList& codes);
QCoro::Task<std::optional<QString>> showMessageActionsSheet(QWidget* context, QStringList codes);

}  // namespace qorvel
