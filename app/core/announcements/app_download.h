#pragma once

#include "core/announcements/url_launcher.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace qorvel {

// Where the download button leads: the given address trimmed when it is an http or https
// address with a host; otherwise (none, blank, another scheme) the web host's "/downloads/".
QUrl appDownloadTarget(const std::optional<QString>& url, const QString& webUrl);

// Opens the download page in the browser, asking again in the platform's default mode when
// the first attempt fails. Returns whether either attempt succeeded.
bool openAppDownload(UrlLauncher& launcher, const std::optional<QString>& url,
                     const QString& webUrl);

// The same with the container's launcher and the configured web host.
bool openAppDownload(state::Container& container, const std::optional<QString>& url);

}  // namespace qorvel
