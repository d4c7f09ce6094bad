#pragma once

#include "base/json/json.h"

#include <QString>

namespace qorvel {

// A short notice the service publishes to every client.
struct PlatformAnnouncement {
  QString id{};
  QString title{};
  QString body{};
  QString level = QStringLiteral("info");  // "info", "warning", "urgent"; others act as "info"

  static PlatformAnnouncement fromJson(const Json& json);
  bool operator==(const PlatformAnnouncement&) const = default;

  bool isUrgent() const { return level == QStringLiteral("urgent"); }
  bool isWarning() const { return level == QStringLiteral("warning"); }
  // Urgent and warning notices always show; every other level can be dismissed.
  bool isDismissible() const { return !isUrgent() && !isWarning(); }
  // Title and body trimmed, joined by " — " when both are present.
  QString displayText() const;
};

}  // namespace qorvel
