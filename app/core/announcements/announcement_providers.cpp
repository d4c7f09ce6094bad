/*
 * Declares the state providers behind announcements and update checks. The announcement list and
 * version record come from the API client, and the installed version comes from the running
 * application. updateCheckProvider awaits both and compares them. All are created with
 * AutoDispose::no, and listenUpdateCheck flattens the async state into a plain optional for
 * callers.
 */
#include "core/announcements/announcement_providers.h"

#include <QCoreApplication>

#include "core/api/api_providers.h"

namespace qorvel {

using state::AutoDispose;
using state::Ref;

PackageInfo PackageInfo::fromVersionText(const QString& fullVersion) {
  // "2.1" has no '+', so the whole text is the version and the build is empty; "1+2+3" splits only
  // at the first '+' into "1" and "2+3".
  const qsizetype plus = fullVersion.indexOf(QLatin1Char('+'));
  if (plus < 0) return PackageInfo{.version = fullVersion, .buildNumber = {}};
  return PackageInfo{.version = fullVersion.left(plus), .buildNumber = fullVersion.mid(plus + 1)};
}

const state::FutureProvider<QList<PlatformAnnouncement>> activeAnnouncementsProvider(
    [](Ref ref) -> QCoro::Task<QList<PlatformAnnouncement>> {
      const auto api = ref.read(apiClientProvider);
      try {
        co_return co_await api->activeAnnouncements();
      } catch (...) {
        co_return QList<PlatformAnnouncement>{};  // no bar and no message
      }
    },
    AutoDispose::no);

const state::FutureProvider<AppVersionInfo> appVersionInfoProvider(
    [](Ref ref) -> QCoro::Task<AppVersionInfo> {
      const auto api = ref.read(apiClientProvider);
      co_return co_await api->appVersion();
    },
    AutoDispose::no);

const state::FutureProvider<PackageInfo> packageInfoProvider(
    [](Ref) -> QCoro::Task<PackageInfo> {
      // The running program's version, as the host set it; the build's own without a host.
      const QString running = QCoreApplication::applicationVersion();
      co_return PackageInfo::fromVersionText(running.isEmpty() ? QStringLiteral(QORVEL_VERSION)
                                                               : running);
    },
    AutoDispose::no);

const state::FutureProvider<std::optional<UpdateCheckResult>> updateCheckProvider(
    [](Ref ref) -> QCoro::Task<std::optional<UpdateCheckResult>> {
      try {
        // Awaited one after the other; a failure in either lands in the catch and gives nullopt
        // instead of an error state.
        const PackageInfo installed = co_await ref.future(packageInfoProvider);
        const AppVersionInfo info = co_await ref.future(appVersionInfoProvider);
        co_return UpdateCheckResult::compute(installed.version, info);
      } catch (...) {
        co_return std::nullopt;
      }
    },
    AutoDispose::no);

state::Subscription listenUpdateCheck(
    state::Container& container, std::function<void(std::optional<UpdateCheckResult>)> onResult) {
  return container.listen(
      updateCheckProvider,
      [onResult =
           std::move(onResult)](const state::AsyncValue<std::optional<UpdateCheckResult>>& value) {
        // Loading and error states carry no value, so both reach onResult as nullopt.
        const auto* result = value.valueOrNull();
        onResult(result ? *result : std::nullopt);
      },
      true);
}

}  // namespace qorvel
