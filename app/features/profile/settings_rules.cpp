/*
 * Pure functions behind the settings screen, kept apart from its widgets: input checks that return
 * a refusal message or nothing, version and update-check texts, the screen-share tiers offered and
 * the one shown, and the push-to-talk keys. Each result comes only from its arguments, apart from
 * the tier list, which comes from the share code's own tiers.
 */
#include "features/profile/settings_rules.h"

#include "features/room/screen_share_quality.h"

#include <cmath>

namespace qorvel {

// Examples: 0.125 gives 12.5, rounded to 13, so "13%"; -0.005 gives -0.5, rounded to -1, so "-1%".
QString percentText(double value) {
  // std::round rounds halves away from zero.
  return QString::number(static_cast<long long>(std::round(value * 100))) + QLatin1Char('%');
}

std::optional<QString> nicknameProblem(const QString& nickname) {
  // Spaces do not count: " a " trims to one character and is refused, and so is a name of spaces
  // only.
  if (nickname.trimmed().size() < 2) return QStringLiteral("用户名至少需要 2 个字符");
  return std::nullopt;
}

std::optional<QString> passwordProblem(const QString& current, const QString& next, const QString& confirmation) {
  if (current.isEmpty() || next.isEmpty()) return QStringLiteral("请填写当前密码和新密码");
  // size counts UTF-16 code units, so a character outside the basic plane counts as two.
  if (next.size() < 8) return QStringLiteral("新密码至少需要 8 位");
  // The confirmation is compared only after the new password has passed the length check.
  if (confirmation != next) return QStringLiteral("两次输入的密码不一致");
  return std::nullopt;
}

QString installedVersionText(const QString& version, const QString& buildNumber) {
  const QString build = buildNumber.trimmed();
  // The trimmed build is tested, but the build is appended as given: "1.2.0" with "34" gives
  // "1.2.0 (34)".
  if (build.isEmpty() || build == QLatin1String("0")) return version;
  return version + QStringLiteral(" (") + buildNumber + QLatin1Char(')');
}

QString updateCheckSubtitle(const UpdateCheckView& view) {
  // Checking wins over a failure, and a failure wins over an older result.
  if (view.checking) return QStringLiteral("检查中…");
  if (view.failed) return QStringLiteral("检查失败，可重试");
  if (!view.result) return QStringLiteral("点击检查");
  if (view.result->hasUpdate) return QStringLiteral("有新版本 ") + view.result->info.latestVersion;
  return QStringLiteral("已是最新（远端 ") + view.result->info.latestVersion + QStringLiteral("）");
}

UpdateCheckOutcome updateCheckOutcome(const std::optional<UpdateCheckResult>& result) {
  // No result means the check could not be made at all.
  if (!result) return {QStringLiteral("暂时无法检查更新，请稍后重试"), false};
  const QString latest = result->info.latestVersion;
  if (!result->hasUpdate) return {QStringLiteral("已是最新版本 ") + result->currentVersion, false};
  // An empty download address counts as missing, so nothing is opened.
  const bool hasUrl = result->info.windowsDownloadUrl && !result->info.windowsDownloadUrl->isEmpty();
  if (hasUrl) {
    return {(result->mustUpdate ? QStringLiteral("需要更新到 ") : QStringLiteral("发现新版本 ")) + latest, true};
  }
  if (result->mustUpdate) return {QStringLiteral("需要更新到 ") + latest + QStringLiteral("，请联系管理员获取安装包"), false};
  return {QStringLiteral("发现新版本 ") + latest + QStringLiteral("，暂未配置本平台下载地址"), false};
}

QList<ScreenShareQualityChoice> screenShareQualityChoices(bool originalAllowed) {
  // The tiers and their texts are the share code's, so the picker and this list cannot drift.
  QList<ScreenShareQualityChoice> choices;
  for (const ScreenShareQuality tier : ScreenShareQualityX::available(originalAllowed))
    choices.append({tier, ScreenShareQualityX::choiceLabel(tier)});
  return choices;
}

ScreenShareQuality shownScreenShareQuality(const QString& storedName, bool originalAllowed) {
  const ScreenShareQuality stored = screenShareQualityFromName(storedName);
  for (const ScreenShareQualityChoice& choice : screenShareQualityChoices(originalAllowed)) {
    // A stored tier that is not offered, such as an original one for a user without the
    // permission, falls through to standard.
    if (choice.tier == stored) return stored;
  }
  return ScreenShareQuality::standard;
}

const QList<PttKeyChoice>& pttKeyChoices() {
  // Built once on the first call and shared by reference afterwards.
  static const QList<PttKeyChoice> keys{{QStringLiteral("V"), QStringLiteral("KeyV")},
                                        {QStringLiteral("B"), QStringLiteral("KeyB")},
                                        {QStringLiteral("T"), QStringLiteral("KeyT")},
                                        {QStringLiteral("空格"), QStringLiteral("Space")}};
  return keys;
}

}  // namespace qorvel
