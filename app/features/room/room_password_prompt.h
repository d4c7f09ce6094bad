#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace qorvel {

// Asks for a voice channel's password; `error` shows under the field. The password as typed
// (never empty), or none when cancelled. A click outside does not close it.
QCoro::Task<std::optional<QString>> promptForVoicePassword(QWidget* context,
                                                           std::optional<QString> error);

}  // namespace qorvel
