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
// Shown when nothing on the system could open the download page.
inline const QString kDownloadUnopenedText =
    QStringLiteral("无法打开下载页面，请在浏览器中访问官网下载");

bool openAppDownload(UrlLauncher& launcher, const std::optional<QString>& url,
                     const QString& webUrl);

// The same with the container's launcher and the configured web host.
bool openAppDownload(state::Container& container, const std::optional<QString>& url);

}  // namespace qorvel
