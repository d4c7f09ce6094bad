#include "host/activity/activity_table.h"

#include <gtest/gtest.h>

namespace qorvel::host {
namespace {

QString describe(const std::optional<DetectedActivity>& found) {
  return found ? found->type + QStringLiteral(" ") + found->name : QStringLiteral("none");
}

TEST(ActivityTable, NormalizesExecutableNames) {
  const std::vector<std::pair<QString, QString>> cases{
      {"QQMusic.exe", "qqmusic"},
      {"Steam.EXE", "steam"},
      {"cs2", "cs2"},
      {".exe", ".exe"},  // not longer than the suffix: kept
      {"a.exe", "a"},
      {"game.exe.exe", "game.exe"},
      {"原神.EXE", "原神"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(normalizeProcessName(in), out) << in.toStdString();
}

TEST(ActivityTable, ScoresByKindThenExactnessThenLength) {
  const std::vector<std::pair<QStringList, QString>> cases{
      // Exact row 13 (score 1031) beats the partial "client-win64-shipping".
      {{"DeltaForceClient-Win64-Shipping.exe"}, "game 三角洲行动"},
      {{"FortniteClient-Win64-Shipping.exe"}, "game Fortnite"},
      {{"Client-Win64-Shipping.exe"}, "game 鸣潮"},
      {{"steamwebhelper.exe"}, "app Steam"},
      {{"steamwebhelper.exe", "cs2.exe"}, "game Counter-Strike 2"},
      {{"cs2.exe", "steamwebhelper.exe"}, "game Counter-Strike 2"},
      {{"QQMusic.exe", "Discord.exe"}, "music QQ音乐"},
      {{"Discord.exe", "QQMusic.exe"}, "music QQ音乐"},
      {{"x264encoder"}, "app Visual Studio Code"},
      // Within a kind: exact beats partial, then the longer pattern, whichever comes first.
      {{"cloudmusic-helper", "spotify"}, "music Spotify"},
      {{"spotify-launcher", "cloudmusic-helper"}, "music 网易云音乐"},
      // Equal scores: the earlier process, then the earlier row.
      {{"obs64", "steam"}, "app OBS Studio"},
      {{"steam", "obs64"}, "app Steam"},
      {{"obs64steam"}, "app Steam"},
      {{"leagueclientuxrender"}, "game 英雄联盟"},
      {{"Soda Music.exe"}, "music 汽水音乐"},
      {{"bash", "systemd", "kworker/0:1"}, "none"},
      {{}, "none"},
      {{"cs"}, "none"},  // shorter than every pattern it starts
  };
  for (const auto& [names, expected] : cases)
    EXPECT_EQ(describe(matchActivity(names)), expected) << names.join(',').toStdString();
}

TEST(ActivityTable, UnreadableProcessListIsNoActivity) {
  int calls = 0;
  ProcessActivityDetector unreadable([&]() -> std::optional<QStringList> {
    ++calls;
    return std::nullopt;
  });
  EXPECT_EQ(describe(unreadable.detectActivity()), "none");
  ProcessActivityDetector playing([] {
    return std::optional<QStringList>({"bash", "r5apex.exe"});
  });
  EXPECT_EQ(describe(playing.detectActivity()), "game Apex Legends");
  EXPECT_EQ(describe(unreadable.detectActivity()), "none");
  EXPECT_EQ(calls, 2);  // read again on every call
}

}  // namespace
}  // namespace qorvel::host
