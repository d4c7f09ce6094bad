/*
 * Builds a bottom sheet with a title and one text button per device, awaits the dialog and maps
 * the tapped row's index back to its device. Each row finishes the sheet with its own index, and
 * the selected device's row gets a check mark on its right. The result is checked against the
 * list's bounds before indexing, so a dismissal and an out-of-range index both give nullopt.
 */
#include "features/room/room_device_sheet.h"

#include "design_system/overlay/app_dialog.h"
#include "design_system/overlay/app_dialog_layer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qorvel {

QCoro::Task<std::optional<livekit::MediaDevice>> pickAudioDevice(
    QWidget* context, QList<livekit::MediaDevice> devices,
    std::optional<livekit::MediaDevice> selected, QString title) {
  auto* sheet = new AppDialog;
  sheet->setObjectName(QStringLiteral("AudioDeviceSheet"));
  sheet->setBottomSheet(true);
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* heading = new QLabel(title, body);
  heading->setObjectName(QStringLiteral("AudioDeviceTitle"));
  heading->setProperty("textStyle", QStringLiteral("titleMedium"));
  heading->setContentsMargins(16, 8, 16, 8);
  column->addWidget(heading);
  for (int i = 0; i < devices.size(); ++i) {
    const livekit::MediaDevice& device = devices[i];
    auto* row = new QPushButton(body);
    row->setObjectName(QStringLiteral("AudioDeviceRow"));
    row->setProperty("variant", QStringLiteral("text"));
    // A device with no label shows the sheet's title instead.
    row->setText(device.label.isEmpty() ? title : device.label);
    row->setCursor(Qt::PointingHandCursor);
    // Matching uses MediaDevice equality; with no selection, no row is checked.
    const bool chosen = selected && *selected == device;
    row->setProperty("selectedDevice", chosen);
    if (chosen) {
      auto* line = new QHBoxLayout(row);
      line->setContentsMargins(0, 0, 16, 0);
      line->addStretch(1);
      auto* check = new QLabel(QStringLiteral("✓"), row);
      check->setObjectName(QStringLiteral("AudioDeviceCheck"));
      check->setProperty("tone", QStringLiteral("primary"));
      check->setProperty("emphasis", QStringLiteral("bold"));
      line->addWidget(check);
    }
    row->setStyleSheet(QStringLiteral("text-align: left; padding: 10px 16px;"));
    // i is captured by value, so each row reports its own position in devices.
    QObject::connect(row, &QPushButton::clicked, sheet, [sheet, i] { sheet->finish(i); });
    column->addWidget(row);
  }
  sheet->setBody(body);
  const std::optional<int> picked = co_await showAppDialog<int>(context, sheet);
  if (!picked || *picked < 0 || *picked >= devices.size()) co_return std::nullopt;
  co_return devices[*picked];
}

}  // namespace qorvel
