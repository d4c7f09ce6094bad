/*
 * Checks the pure settings rules: percent labels, nickname and password checks, the installed
 * version label, the update-check subtitle and toast, and the screen-share quality tiers a user
 * may pick. Table rows print their input on failure so a broken case can be found.
 */
#include "features/profile/settings_rules.h"

#include <gtest/gtest.h>

namespace qorvel {
namespace {

TEST(SettingsRules, PercentTextRoundsHalvesAwayFromZero) {
  const struct {
    double value;
    const char* text;
  } rows[] = {{0, "0%"}, {1, "100%"}, {0.355, "36%"}, {0.125, "13%"}, {0.4, "40%"}, {2, "200%"}, {0.004, "0%"},
              {0.005, "1%"}};
  // Halves go away from zero: 0.005 becomes 0.5 and shows "1%", while 0.004 becomes 0.4 and shows
  // "0%". Values above 1 are not capped, so 2 shows "200%".
  for (const auto& row : rows) EXPECT_EQ(percentText(row.value), row.text) << row.value;
}

TEST(SettingsRules, NicknameNeedsTwoCharactersAfterTrimming) {
  // " a " trims to one character and fails. "  ab " trims to two and passes. The two-character
  // Chinese name passes, so length is counted in characters, not bytes.
  EXPECT_EQ(nicknameProblem(" a "), QString("用户名至少需要 2 个字符"));
  EXPECT_EQ(nicknameProblem(""), QString("用户名至少需要 2 个字符"));
  EXPECT_EQ(nicknameProblem("  ab "), std::nullopt);
  EXPECT_EQ(nicknameProblem("小明"), std::nullopt);
}

// The first failing check wins. An empty current or new password is reported before length, and
// length (under 8) before the confirmation mismatch.
TEST(SettingsRules, PasswordChecksRunInTheirOrder) {
  const struct {
    const char* current;
    const char* next;
    const char* confirmation;
    std::optional<QString> problem;
  } rows[] = {
      {"", "short", "other", "请填写当前密码和新密码"},
      {"old", "", "", "请填写当前密码和新密码"},
      // Seven characters are refused before the confirmation is compared.
      {"old", "1234567", "different", "新密码至少需要 8 位"},
      {"old", "12345678", "12345679", "两次输入的密码不一致"},
      // As typed: blanks count.
      {"old", " 1234567", " 1234567", std::nullopt},
      {"old", "12345678", "12345678", std::nullopt},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(passwordProblem(row.current, row.next, row.confirmation), row.problem) << row.next;
  }
}

// The build number is dropped when it is empty or "0" after trimming, so " 0 " and blanks give the
// bare version.
TEST(SettingsRules, TheVersionShowsItsBuildUnlessEmptyOrZero) {
  EXPECT_EQ(installedVersionText("1.0.6", "16"), "1.0.6 (16)");
  EXPECT_EQ(installedVersionText("1.0.6", ""), "1.0.6");
  EXPECT_EQ(installedVersionText("1.0.6", "0"), "1.0.6");
  EXPECT_EQ(installedVersionText("1.0.6", " 0 "), "1.0.6");
  EXPECT_EQ(installedVersionText("1.0.6", "  "), "1.0.6");
}

// Builds a result that is installed at 1.0.3 with remote 1.2.0. Only the update flags and the
// Windows download URL vary between rows.
UpdateCheckResult result(bool has, bool must, std::optional<QString> url) {
  UpdateCheckResult r;
  r.currentVersion = "1.0.3";
  r.info.latestVersion = "1.2.0";
  r.info.windowsDownloadUrl = std::move(url);
  r.hasUpdate = has;
  r.mustUpdate = must;
  return r;
}

// The subtitle's cases are tried in this order: checking, then failed, then no result, then
// whether an update exists.
TEST(SettingsRules, UpdateSubtitleAndOutcome) {
  const auto view = [](bool checking, bool failed, std::optional<UpdateCheckResult> r) {
    UpdateCheckView v;
    v.checking = checking;
    v.failed = failed;
    v.result = std::move(r);
    return v;
  };
  EXPECT_EQ(updateCheckSubtitle(view(true, false, std::nullopt)), "检查中…");
  EXPECT_EQ(updateCheckSubtitle(view(false, true, std::nullopt)), "检查失败，可重试");
  EXPECT_EQ(updateCheckSubtitle(view(false, false, std::nullopt)), "点击检查");
  EXPECT_EQ(updateCheckSubtitle(view(false, false, result(true, false, {}))), "有新版本 1.2.0");
  EXPECT_EQ(updateCheckSubtitle(view(false, false, result(false, false, {}))), "已是最新（远端 1.2.0）");

  const struct {
    std::optional<UpdateCheckResult> result;
    const char* toast;
    bool opens;
  } rows[] = {
      {std::nullopt, "暂时无法检查更新，请稍后重试", false},
      {result(true, true, "https://dl/x.exe"), "需要更新到 1.2.0", true},
      {result(true, false, "https://dl/x.exe"), "发现新版本 1.2.0", true},
      {result(true, true, ""), "需要更新到 1.2.0，请联系管理员获取安装包", false},
      {result(true, false, std::nullopt), "发现新版本 1.2.0，暂未配置本平台下载地址", false},
      {result(false, false, "https://dl/x.exe"), "已是最新版本 1.0.3", false},
  };
  // A URL opens only when an update exists and the URL is non-empty; "" counts as missing. A
  // forced update without a URL asks the user to contact an administrator. With no update, the
  // toast names the installed version, 1.0.3, not the remote one.
  for (const auto& row : rows) {
    const UpdateCheckOutcome outcome = updateCheckOutcome(row.result);
    EXPECT_EQ(outcome.toast, row.toast);
    EXPECT_EQ(outcome.openDownload, row.opens) << row.toast;
  }
}

// Without the permission, only the four plain tiers are offered. With it, two original tiers
// follow at indexes 4 and 5.
TEST(SettingsRules, QualityChoicesFollowThePermission) {
  QStringList plain;
  for (const auto& c : screenShareQualityChoices(false)) plain << c.label;
  EXPECT_EQ(plain, QStringList({"流畅（720p · 15 FPS）", "标准（720p · 30 FPS）", "高清（1080p · 30 FPS）",
                                "高帧率（1080p · 60 FPS）"}));
  const auto all = screenShareQualityChoices(true);
  ASSERT_EQ(all.size(), 6);
  EXPECT_EQ(all[4].label, "原画 10M（原画 · 60 FPS · 10 Mbps）");
  EXPECT_EQ(all[5].tier, ScreenShareQuality::original20k);

  // A stored tier the user may not use, or a name that is no tier such as "ultra", shows as
  // standard. A plain tier such as highFps shows as stored.
  EXPECT_EQ(shownScreenShareQuality("original20k", false), ScreenShareQuality::standard);
  EXPECT_EQ(shownScreenShareQuality("original20k", true), ScreenShareQuality::original20k);
  EXPECT_EQ(shownScreenShareQuality("ultra", true), ScreenShareQuality::standard);
  EXPECT_EQ(shownScreenShareQuality("highFps", false), ScreenShareQuality::highFps);
}

}  // namespace
}  // namespace qorvel
