/*
 * Maps a list of running process file names to at most one detected activity. Each name is
 * lowercased and stripped of ".exe", then scored against every pattern in a fixed table. The
 * winning row is chosen by kind first (game, then music, then application), then by score. An
 * exact match scores the name length plus 1000, and a partial match scores the pattern length. The
 * detector gets the list from its processes_ callable and reports nothing when no list comes back.
 */
#include "host/activity/activity_table.h"

#include "platform/channels/contracts/contracts.h"

#include <array>

namespace qorvel::host {
namespace {

namespace c = channels::contracts::activity;

// Enumerator order is the priority read by rank: game 0, music 1, app 2.
enum class Kind { game, music, app };

struct Row {
  // This is compared against the lowercased, ".exe"-stripped process name, so patterns are
  // lowercase.
  const char16_t* pattern;
  Kind kind;
  // The display name returned to callers, whatever the pattern was.
  const char16_t* name;
};

// Row order decides ties.
constexpr std::array<Row, 41> kRows{{
    {u"cloudmusic", Kind::music, u"网易云音乐"},
    {u"qqmusic", Kind::music, u"QQ音乐"},
    {u"kugou", Kind::music, u"酷狗音乐"},
    {u"kuwomusic", Kind::music, u"酷我音乐"},
    {u"qishuimusic", Kind::music, u"汽水音乐"},
    {u"qishui", Kind::music, u"汽水音乐"},
    {u"sodamusic", Kind::music, u"汽水音乐"},
    {u"soda music", Kind::music, u"汽水音乐"},
    {u"spotify", Kind::music, u"Spotify"},
    {u"applemusic", Kind::music, u"Apple Music"},
    {u"lyricease", Kind::music, u"LyricEase"},
    {u"foobar2000", Kind::music, u"foobar2000"},
    {u"deltaforceclient-win64-shipping", Kind::game, u"三角洲行动"},
    {u"deltaforceclient", Kind::game, u"三角洲行动"},
    {u"deltaforce", Kind::game, u"三角洲行动"},
    {u"cs2", Kind::game, u"Counter-Strike 2"},
    {u"csgo", Kind::game, u"CS:GO"},
    {u"valorant-win64-shipping", Kind::game, u"VALORANT"},
    {u"leagueclientux", Kind::game, u"英雄联盟"},
    {u"leagueclient", Kind::game, u"英雄联盟"},
    {u"genshinimpact", Kind::game, u"原神"},
    {u"yuanshen", Kind::game, u"原神"},
    {u"starrail", Kind::game, u"崩坏：星穹铁道"},
    {u"overwatch", Kind::game, u"Overwatch"},
    {u"fortniteclient-win64-shipping", Kind::game, u"Fortnite"},
    {u"r5apex", Kind::game, u"Apex Legends"},
    {u"pubg", Kind::game, u"PUBG"},
    {u"dota2", Kind::game, u"Dota 2"},
    {u"minecraft", Kind::game, u"Minecraft"},
    {u"robloxplayerbeta", Kind::game, u"Roblox"},
    {u"eldenring", Kind::game, u"Elden Ring"},
    {u"cyberpunk2077", Kind::game, u"Cyberpunk 2077"},
    {u"gta5", Kind::game, u"GTA V"},
    {u"client-win64-shipping", Kind::game, u"鸣潮"},
    {u"steam", Kind::app, u"Steam"},
    {u"epicgameslauncher", Kind::app, u"Epic Games"},
    {u"discord", Kind::app, u"Discord"},
    {u"obs64", Kind::app, u"OBS Studio"},
    {u"obs32", Kind::app, u"OBS Studio"},
    {u"code", Kind::app, u"Visual Studio Code"},
    {u"devenv", Kind::app, u"Visual Studio"},
}};

// A game beats music, music beats an application.
int rank(Kind kind) {
  // This relies on the enumerator order; a lower value wins in matchActivity.
  return static_cast<int>(kind);
}

// Kinds map to the contract's type strings; app falls out of the switch to the shared return.
QString kindText(Kind kind) {
  switch (kind) {
    case Kind::game:
      return c::kTypeGame;
    case Kind::music:
      return c::kTypeMusic;
    case Kind::app:
      break;
  }
  return c::kTypeApp;
}

// An exact match outranks any partial one; a longer pattern a shorter one.
std::optional<qsizetype> score(const QString& name, const QString& pattern) {
  // The +1000 lets an exact match beat any partial one with a pattern shorter than 1000; "cs2"
  // exact scores 1003.
  if (name == pattern) return name.size() + 1000;
  // A name shorter than the pattern cannot contain it, so the search is skipped.
  if (name.size() < pattern.size()) return std::nullopt;
  // "deltaforceclient-win64-shipping" partially matches "client-win64-shipping" (21),
  // "deltaforceclient" (16) and "deltaforce" (10). Its exact row still wins with 1031.
  if (name.contains(pattern)) return pattern.size();
  return std::nullopt;
}

}  // namespace

QString normalizeProcessName(const QString& fileName) {
  QString name = fileName.toLower();
  // The length check keeps a bare ".exe" from being chopped to an empty name.
  if (name.size() > 4 && name.endsWith(QLatin1String(".exe"))) name.chop(4);
  return name;
}

std::optional<DetectedActivity> matchActivity(const QStringList& processFileNames) {
  const Row* best = nullptr;
  // 99 lies above every rank and -1 below every score, so the first match is always taken.
  int bestRank = 99;
  qsizetype bestScore = -1;
  for (const QString& fileName : processFileNames) {
    const QString name = normalizeProcessName(fileName);
    for (const Row& row : kRows) {
      const std::optional<qsizetype> s = score(name, QString::fromUtf16(row.pattern));
      if (!s) continue;
      const int r = rank(row.kind);
      // Kind wins before score: for "steam.exe" and "cs2.exe", Steam ranks 2 and Counter-Strike 2
      // ranks 0, so the game is reported. Because the score must be strictly greater, an equal
      // match keeps the earlier process and the earlier row.
      if (r < bestRank || (r == bestRank && *s > bestScore)) {
        best = &row;
        bestRank = r;
        bestScore = *s;
      }
    }
  }
  // An empty list, or one where no name matches any row, yields no activity.
  if (!best) return std::nullopt;
  return DetectedActivity{kindText(best->kind), QString::fromUtf16(best->name)};
}

std::optional<DetectedActivity> ProcessActivityDetector::detectActivity() {
  const std::optional<QStringList> names = processes_();
  // When no process list comes back, there is no activity to report.
  if (!names) return std::nullopt;
  return matchActivity(*names);
}

}  // namespace qorvel::host
