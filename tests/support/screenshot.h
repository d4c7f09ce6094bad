#pragma once

#include <QDir>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace qorvel::testing {

// Saves a grab of the widget as <name>.png in the build's screenshot folder, made if missing
// (a suite run alone may be the first to write there). False when it cannot be written.
inline bool saveScreenshot(QWidget& widget, const QString& name) {
  const QString dir = QStringLiteral(QORVEL_SCREENSHOT_DIR);
  QDir().mkpath(dir);
  return widget.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

}  // namespace qorvel::testing
