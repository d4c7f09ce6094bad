#pragma once

#include "platform/state/state.h"

#include <QUrl>

#include <memory>

namespace qorvel {

// Opens addresses outside the program (the browser). Tests put a recorder in its place.
class UrlLauncher {
 public:
  enum class Mode { externalApplication, platformDefault };
  virtual ~UrlLauncher() = default;
  // False when the system reports that it could not open the address.
  virtual bool open(const QUrl& url, Mode mode) = 0;
};

// The system's own launcher (QDesktopServices).
class DesktopUrlLauncher final : public UrlLauncher {
 public:
  bool open(const QUrl& url, Mode mode) override;
};

extern const state::Provider<std::shared_ptr<UrlLauncher>> urlLauncherProvider;

}  // namespace qorvel
