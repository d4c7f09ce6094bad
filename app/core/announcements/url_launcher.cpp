#include "core/announcements/url_launcher.h"

#include <QDesktopServices>

namespace qorvel {

// Qt has one way to hand an address to the system, so both modes use it.
bool DesktopUrlLauncher::open(const QUrl& url, Mode) {
  return QDesktopServices::openUrl(url);
}

const state::Provider<std::shared_ptr<UrlLauncher>> urlLauncherProvider(
    [](state::Ref&) -> std::shared_ptr<UrlLauncher> {
      return std::make_shared<DesktopUrlLauncher>();
    });

}  // namespace qorvel
