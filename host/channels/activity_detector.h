#pragma once

#include <QString>

#include <optional>

namespace qorvel::host {

struct DetectedActivity {
  QString type;  // "game", "music" or "app"
  QString name;  // display name
};

// What the user is running now; none when nothing matches or the process
// list cannot be read.
class ActivityDetector {
 public:
  virtual ~ActivityDetector() = default;
  virtual std::optional<DetectedActivity> detectActivity() = 0;
};

}  // namespace qorvel::host
