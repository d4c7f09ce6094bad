/*
 * Resolves where the download button leads and opens it. An address from the server is used as is
 * only when it is http or https and has a host; anything else falls back to the configured web
 * host's downloads page. Opening tries the external-application mode first and retries once in
 * platform-default mode.
 */
#include "core/announcements/app_download.h"

#include "base/config/app_config.h"

namespace qorvel {

QUrl appDownloadTarget(const std::optional<QString>& url, const QString& webUrl) {
  if (url) {
    const QUrl given(url->trimmed(), QUrl::StrictMode);
    const QString scheme = given.scheme().toLower();
    if (given.isValid() &&
        (scheme == QStringLiteral("https") || scheme == QStringLiteral("http")) &&
        !given.host().isEmpty()) {
      return given;
    }
  }
  return QUrl(webUrl + QStringLiteral("/downloads/"));
}

bool openAppDownload(UrlLauncher& launcher, const std::optional<QString>& url,
                     const QString& webUrl) {
  const QUrl target = appDownloadTarget(url, webUrl);
  if (launcher.open(target, UrlLauncher::Mode::externalApplication)) return true;
  return launcher.open(target, UrlLauncher::Mode::platformDefault);
}

bool openAppDownload(state::Container& container, const std::optional<QString>& url) {
  const auto launcher = container.read(urlLauncherProvider);
  return openAppDownload(*launcher, url, AppConfig::webUrl());
}

}  // namespace qorvel
