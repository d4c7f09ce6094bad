#pragma once

#include "core/announcements/update_check.h"
#include "core/preferences/setting_enums.h"

#include <QList>
#include <QString>

#include <optional>

namespace qorvel {

// The settings screen's decisions, apart from its widgets.

// A value shown as a percentage: × 100, rounded half away from zero, then "%".
QString percentText(double value);

// Why a user name is refused, or nothing (the trimmed text is what gets saved).
std::optional<QString> nicknameProblem(const QString& nickname);

// Why a password change is refused before anything is sent, checked in this order.
std::optional<QString> passwordProblem(const QString& current, const QString& next, const QString& confirmation);

// "当前版本"'s subtitle: the version, and " (build)" unless the build is empty or "0".
QString installedVersionText(const QString& version, const QString& buildNumber);

// "检查更新"'s subtitle.
struct UpdateCheckView {
  bool checking = false;
  bool failed = false;
  std::optional<UpdateCheckResult> result{};
};
QString updateCheckSubtitle(const UpdateCheckView& view);

// What a finished check says, and whether it opens the download page.
struct UpdateCheckOutcome {
  QString toast;
  bool openDownload = false;
};
UpdateCheckOutcome updateCheckOutcome(const std::optional<UpdateCheckResult>& result);

// One entry of the default screen-share quality.
struct ScreenShareQualityChoice {
  ScreenShareQuality tier;
  QString label;   // "流畅（720p · 15 FPS）"
};
// The tiers the user may choose, in tier order; the original ones only when allowed.
QList<ScreenShareQualityChoice> screenShareQualityChoices(bool originalAllowed);
// The entry shown for a stored name: its tier when offered, else "standard".
ScreenShareQuality shownScreenShareQuality(const QString& storedName, bool originalAllowed);

// The push-to-talk keys offered: what is shown, and what is stored.
struct PttKeyChoice {
  QString label;
  QString key;
};
const QList<PttKeyChoice>& pttKeyChoices();

}  // namespace qorvel
