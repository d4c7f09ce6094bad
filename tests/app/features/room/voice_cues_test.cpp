/*
 * Checks the voice cue sounds and the player that sounds them. It checks that the six built-in
 * sounds load and stay short, and, against a PulseAudio server started once for the suite, how
 * play, waiting and the sounding state behave. Tests that need long cues write tone files into a
 * temporary folder and point VoiceCues at it. Each test's teardown points VoiceCues back at the
 * built-in resources, so no test inherits another's folder.
 */
#include "features/room/voice_cues.h"

#include "core/audio/cue_player.h"
#include "media/wav_player.h"
#include "tests/support/await_task.h"
#include "tests/support/pulse_audio_service.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace qorvel {
namespace {

using testing::awaitTask;

// Every cue, in the order writeCues uses: only its first count entries get a file, so a count of 5
// leaves deafenOff without one.
constexpr VoiceCue kAll[] = {VoiceCue::join,   VoiceCue::leave,    VoiceCue::micOn,
                             VoiceCue::micOff, VoiceCue::deafenOn, VoiceCue::deafenOff};

// A 16-bit mono tone of the given length.
QByteArray toneWav(double seconds) {
  // Builds a plain RIFF/WAVE file holding a 440 Hz sine at amplitude 8000 sampled at 48 kHz; for
  // 3.0 seconds that is 144000 frames, 288000 sample bytes and a 288044-byte file.
  constexpr int rate = 48000;
  const int frames = static_cast<int>(seconds * rate);
  QByteArray samples(frames * 2, '\0');
  for (int i = 0; i < frames; ++i) {
    const auto v = static_cast<qint16>(8000 * std::sin(2 * M_PI * 440 * i / rate));
    samples[2 * i] = static_cast<char>(v & 0xff);
    samples[2 * i + 1] = static_cast<char>((v >> 8) & 0xff);
  }
  const auto le = [](quint32 v, int n) {
    QByteArray out(n, '\0');
    for (int i = 0; i < n; ++i) out[i] = static_cast<char>((v >> (8 * i)) & 0xff);
    return out;
  };
  // PCM format 1, one channel, 48000 frames per second, 96000 bytes per second, 2 bytes per frame,
  // 16 bits per sample.
  const QByteArray fmt = le(1, 2) + le(1, 2) + le(rate, 4) + le(rate * 2, 4) + le(2, 2) + le(16, 2);
  const QByteArray body =
      "WAVE" + QByteArray("fmt ") + le(16, 4) + fmt + "data" + le(samples.size(), 4) + samples;
  // The RIFF size counts everything after its own field, that is, the whole body.
  return "RIFF" + le(body.size(), 4) + body;
}

// The private server's open playback streams.
int playbackStreams() {
  QProcess pactl;
  pactl.start(QStringLiteral("pactl"),
              {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
  // A pactl that does not finish within 5 seconds yields -1, which never matches the count of 1
  // the tests look for.
  if (!pactl.waitForFinished(5000)) return -1;
  const QString out = QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
  return out.isEmpty() ? 0 : static_cast<int>(out.split('\n').size());
}

// Bytes over bytes per frame over rate: 288000 bytes of 16-bit mono at 48000 give 3.0 seconds.
double secondsOf(const WavSound& sound) {
  return static_cast<double>(sound.samples.size()) / sound.format.bytesPerFrame() /
         sound.format.sampleRate();
}

TEST(VoiceCueAssets, SixShortSoundsAreBuiltIn) {
  for (VoiceCue cue : kAll) {
    QFile file(":/assets/sounds/" + VoiceCues::fileName(cue));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const auto sound = parseWav(file.readAll());
    ASSERT_TRUE(sound) << file.fileName().toStdString();
    EXPECT_GT(secondsOf(*sound), 0.05);
    EXPECT_LT(secondsOf(*sound), 0.8);  // a cue never holds up what waits for it
  }
}

// Plays into a private null sink, so the sound goes nowhere at real pace.
class VoiceCuesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // One server serves the whole suite; if it fails to start, the reason is kept and the pointer
    // cleared, so every test skips in SetUp.
    pulse = new testing::PulseAudioService;
    if (!pulse->running()) {
      why = pulse->missing() ? QStringLiteral("pulseaudio is not installed") : pulse->error();
      delete pulse;
      pulse = nullptr;
    }
  }
  static void TearDownTestSuite() {
    VoiceCues::setAssetFolder(":/assets/sounds");
    delete pulse;
    pulse = nullptr;
  }
  void SetUp() override {
    if (!pulse) GTEST_SKIP() << "no PulseAudio for this test: " << why.toStdString();
    ASSERT_TRUE(folder.isValid());
  }
  // Points VoiceCues back at the built-in sounds before folder, this test's temporary directory,
  // is removed with the fixture.
  void TearDown() override { VoiceCues::setAssetFolder(":/assets/sounds"); }

  // Long cues in a folder of the test's own, so they still sound when checked.
  void writeCues(double seconds, int count = 6) {
    const QByteArray bytes = toneWav(seconds);
    for (int i = 0; i < count; ++i) {
      QFile file(folder.filePath(VoiceCues::fileName(kAll[i])));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(bytes);
    }
  }

  static inline testing::PulseAudioService* pulse = nullptr;
  static inline QString why;
  QTemporaryDir folder;
};

TEST_F(VoiceCuesTest, WaitingEndsWhenTheCueHasPlayed) {
  awaitTask(VoiceCues::play(VoiceCue::micOn, {.waitUntilDone = true}), 5000);
  EXPECT_EQ(VoiceCues::sounding(), std::nullopt);
  // Without waiting, the cue is still sounding when play returns.
  awaitTask(VoiceCues::play(VoiceCue::join));
  EXPECT_EQ(VoiceCues::sounding(), VoiceCue::join);
  EXPECT_TRUE(QTest::qWaitFor([] { return !VoiceCues::sounding(); }, 5000));
}

TEST_F(VoiceCuesTest, ASecondCueCutsTheFirst) {
  writeCues(3.0);
  VoiceCues::setAssetFolder(folder.path());
  awaitTask(VoiceCues::play(VoiceCue::join));
  EXPECT_EQ(VoiceCues::sounding(), VoiceCue::join);
  // Waits until the first cue's stream exists, so the later count of 1 means that stream was
  // replaced, not that it never opened.
  ASSERT_TRUE(QTest::qWaitFor([] { return playbackStreams() == 1; }, 5000));
  awaitTask(VoiceCues::play(VoiceCue::deafenOn));
  EXPECT_EQ(VoiceCues::sounding(), VoiceCue::deafenOn);
  QTest::qWait(300);
  EXPECT_EQ(playbackStreams(), 1);  // the first one's stream is gone
}

TEST_F(VoiceCuesTest, WaitingNeverLastsMuchBeyond800Milliseconds) {
  writeCues(3.0);
  VoiceCues::setAssetFolder(folder.path());
  QElapsedTimer clock;
  clock.start();
  awaitTask(VoiceCues::play(VoiceCue::leave, {.waitUntilDone = true}), 2500);
  // The wait ran at least 700 ms, yet the 3-second cue still outlasts it.
  EXPECT_GE(clock.elapsed(), 700);
  // The wait ended on its limit: the three-second cue is still sounding.
  EXPECT_EQ(VoiceCues::sounding(), VoiceCue::leave);
}

TEST_F(VoiceCuesTest, AWaitForTheEndReturnsAtOnceWhenThePlayerGoes) {
  // As at exit: the shared player goes with the application, and no timer fires again.
  writeCues(3.0);
  VoiceCues::setAssetFolder(folder.path());
  bool returned = false;
  // The flag is taken by reference, so the test sees the moment the co_await resumes.
  [](bool& done) -> QCoro::Task<void> {
    co_await VoiceCues::play(VoiceCue::leave, {.waitUntilDone = true});
    done = true;
  }(returned);
  ASSERT_TRUE(QTest::qWaitFor([] { return VoiceCues::sounding() == VoiceCue::leave; }, 2000));
  const QList<CuePlayer*> players =
      QCoreApplication::instance()->findChildren<CuePlayer*>(Qt::FindDirectChildrenOnly);
  ASSERT_EQ(players.size(), 1);
  EXPECT_FALSE(returned);
  // Deleting the application's only CuePlayer must resume the waiter at once, with no event
  // processing in between.
  delete players.first();
  EXPECT_TRUE(returned);
  EXPECT_EQ(VoiceCues::sounding(), std::nullopt);
  // The next cue gets a new player.
  awaitTask(VoiceCues::play(VoiceCue::join));
  EXPECT_EQ(VoiceCues::sounding(), VoiceCue::join);
}

TEST_F(VoiceCuesTest, AFailedLoadIsTriedAgainAtTheNextPlay) {
  writeCues(3.0, 5);  // one file missing: nothing is ready
  VoiceCues::setAssetFolder(folder.path());
  awaitTask(VoiceCues::play(VoiceCue::join));
  // The missing file keeps every cue from playing, even join, whose file exists.
  EXPECT_EQ(VoiceCues::sounding(), std::nullopt);
  writeCues(3.0);
  awaitTask(VoiceCues::play(VoiceCue::join));
  EXPECT_EQ(VoiceCues::sounding(), VoiceCue::join);
}

}  // namespace
}  // namespace qorvel
