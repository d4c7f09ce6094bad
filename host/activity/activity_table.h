#pragma once

#include "host/channels/activity_detector.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace qorvel::host {

// An executable's file name in lower case without a final ".exe".
QString normalizeProcessName(const QString& fileName);

// The best known game, music player or application among the running
// processes' file names (in the order the system lists them), or none.
std::optional<DetectedActivity> matchActivity(const QStringList& processFileNames);

// Detects the activity from the process list; none when it cannot be read.
class ProcessActivityDetector : public ActivityDetector {
 public:
  using ProcessList = std::function<std::optional<QStringList>()>;
  explicit ProcessActivityDetector(ProcessList processes) : processes_(std::move(processes)) {}
  std::optional<DetectedActivity> detectActivity() override;

 private:
  ProcessList processes_;
};

}  // namespace qorvel::host
