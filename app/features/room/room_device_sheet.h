#pragma once

#include "platform/livekit/types.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class QWidget;

namespace qorvel {

// A bottom sheet listing audio devices under a title row, the selected one checked. The
// device tapped, or none when the sheet closed otherwise.
QCoro::Task<std::optional<livekit::MediaDevice>> pickAudioDevice(
    QWidget* context, QList<livekit::MediaDevice> devices,
    std::optional<livekit::MediaDevice> selected, QString title);

}  // namespace qorvel
