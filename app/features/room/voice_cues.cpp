#include "features/room/voice_cues.h"

#include "core/audio/cue_player.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QPointer>
#include <QTimer>

#include <array>
#include <chrono>
#include <coroutine>
#include <optional>
#include <utility>

namespace qorvel {
namespace {

constexpr std::array kCues{VoiceCue::join,   VoiceCue::leave,    VoiceCue::micOn,
                           VoiceCue::micOff, VoiceCue::deafenOn, VoiceCue::deafenOff};
constexpr double kVolume = 0.7;
constexpr std::chrono::milliseconds kWaitLimit{800};

struct CueState {
  QString folder = QStringLiteral(":/assets/sounds");
  bool ready = false;
  QHash<VoiceCue, QByteArray> sounds;
  QPointer<CuePlayer> player;
  std::optional<VoiceCue> current;
};

CueState& cueState() {
  static CueState state;
  return state;
}

// Made on first use and kept with the application.
CuePlayer* sharedPlayer() {
  CueState& state = cueState();
  if (!state.player) {
    state.player = new CuePlayer(QCoreApplication::instance());
    state.player->setVolume(kVolume);
    QObject::connect(state.player, &CuePlayer::completed, [] { cueState().current.reset(); });
  }
  return state.player;
}

// Wakes the cue's caller when the player's sound has played to its end, after
// the limit, or when the player goes (at exit, when no timer fires again),
// whichever comes first. Armed before the sound starts, so a very short one
// cannot be missed.
class PlayerWait {
 public:
  PlayerWait(CuePlayer* player, std::chrono::milliseconds limit) {
    const auto end = [this] { _end(); };
    completed_ = QObject::connect(player, &CuePlayer::completed, end);
    destroyed_ = QObject::connect(player, &QObject::destroyed, end);
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, end);
    timer_.start(limit);
  }
  ~PlayerWait() { _disarm(); }
  PlayerWait(const PlayerWait&) = delete;
  PlayerWait& operator=(const PlayerWait&) = delete;

  // Awaited through a plain pointer: GCC copies an awaited lvalue.
  struct Awaiter {
    PlayerWait* wait;
    bool await_ready() const noexcept { return wait->ended_; }
    void await_suspend(std::coroutine_handle<> waiting) const noexcept { wait->waiting_ = waiting; }
    void await_resume() const noexcept {}
  };
  Awaiter operator co_await() { return {this}; }

 private:
  void _disarm() {
    QObject::disconnect(completed_);
    QObject::disconnect(destroyed_);
    timer_.stop();
  }
  void _end() {
    if (ended_) return;
    ended_ = true;
    _disarm();
    if (waiting_) std::exchange(waiting_, {}).resume();
  }

  QMetaObject::Connection completed_;
  QMetaObject::Connection destroyed_;
  QTimer timer_;
  bool ended_ = false;
  std::coroutine_handle<> waiting_;
};

using Loaded = std::array<QByteArray, kCues.size()>;

// All six or nothing.
std::optional<Loaded> loadAll(const QString& folder) {
  Loaded loaded;
  for (std::size_t i = 0; i < kCues.size(); ++i) {
    QFile file(folder + QLatin1Char('/') + VoiceCues::fileName(kCues[i]));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    loaded[i] = file.readAll();
    if (loaded[i].isEmpty()) return std::nullopt;
  }
  return loaded;
}

// The files are small and mostly built in, so they are read in place.
void makeReady() {
  CueState& state = cueState();
  const std::optional<Loaded> loaded = loadAll(state.folder);
  // Unset on a failed load, so the next play tries again.
  if (!loaded) return;
  state.sounds.clear();
  for (std::size_t i = 0; i < kCues.size(); ++i) state.sounds.insert(kCues[i], (*loaded)[i]);
  state.ready = true;
}

}  // namespace

QString VoiceCues::fileName(VoiceCue cue) {
  switch (cue) {
    case VoiceCue::join:
      return QStringLiteral("join.wav");
    case VoiceCue::leave:
      return QStringLiteral("leave.wav");
    case VoiceCue::micOn:
      return QStringLiteral("mic_on.wav");
    case VoiceCue::micOff:
      return QStringLiteral("mic_off.wav");
    case VoiceCue::deafenOn:
      return QStringLiteral("deafen_on.wav");
    case VoiceCue::deafenOff:
      return QStringLiteral("deafen_off.wav");
  }
  return {};
}

void VoiceCues::setAssetFolder(const QString& folder) {
  CueState& state = cueState();
  state.folder = folder;
  state.ready = false;
  state.sounds.clear();
  if (state.player) state.player->stop();
  state.current.reset();
}

std::optional<VoiceCue> VoiceCues::sounding() {
  const CueState& state = cueState();
  return state.player && state.player->playing() ? state.current : std::nullopt;
}

QCoro::Task<void> VoiceCues::play(VoiceCue cue, VoiceCuePlayOptions options) {
  try {
    CueState& state = cueState();
    if (!state.player) {
      // The first cue starts the audio back-end, which connects to the sound server
      // on this thread; the screen that comes with it (the sign-in screen after the
      // start-up leave) paints first.
      const QPointer<CuePlayer> made = sharedPlayer();
      PlayerWait painted(made, std::chrono::milliseconds(0));
      co_await painted;
      if (!made) co_return;  // gone with the application
    }
    if (!state.ready) makeReady();
    const QByteArray bytes = state.sounds.value(cue);
    if (bytes.isEmpty()) co_return;
    CuePlayer* player = sharedPlayer();
    player->stop();
    state.current.reset();
    std::optional<PlayerWait> done;
    if (options.waitUntilDone) done.emplace(player, kWaitLimit);
    if (!player->play(bytes)) co_return;
    state.current = cue;
    if (done) co_await *done;
  } catch (...) {
    // A cue is never worth a failure.
  }
}

QCoro::Task<void> VoiceCues::unlock() {
  co_return;
}

}  // namespace qorvel
