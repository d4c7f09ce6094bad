/*
 * Tests the audio helpers: the mapping from the UI volume to a track volume, applying that gain to
 * a remote track of a simulated LiveKit engine, the ducking call that reports false here, and
 * opening sound settings by starting the first known settings program found on PATH. The settings
 * tests replace PATH with a temporary folder of shell scripts that record their arguments.
 */
#include "core/native/audio_bridges.h"
#include "core/native/audio_ducking.h"
#include "platform/livekit/simulated/simulated_engine.h"
#include "tests/support/await_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace qorvel {
namespace {

// One UI volume and the track volume it must map to.
struct VolumeRow {
  double ui;
  double track;
};

class UiVolumeToTrack : public ::testing::TestWithParam<VolumeRow> {};

TEST_P(UiVolumeToTrack, ClampsAndAmplifiesTheUpperHalf) {
  EXPECT_DOUBLE_EQ(mapUiVolumeToWebRtc(GetParam().ui), GetParam().track);
}

// The rows expect values up to 1 to pass through, negatives to give 0, each UI step above 1 to add
// four times as much (1.25 gives 2, 1.5 gives 3) and anything from 2 up to give 5.
INSTANTIATE_TEST_SUITE_P(Values, UiVolumeToTrack,
                         ::testing::Values(VolumeRow{0.5, 0.5}, VolumeRow{1, 1}, VolumeRow{1.5, 3},
                                           VolumeRow{2, 5}, VolumeRow{3, 5}, VolumeRow{-1, 0},
                                           VolumeRow{0, 0}, VolumeRow{1.25, 2}));

// A remote participant publishes a microphone track whose volume the test reads back.
TEST(RemoteAudioGain, SetsTheMappedVolumeAndIgnoresFailures) {
  auto engine = std::make_shared<livekit::SimulatedEngine>();
  const auto room = testing::awaitTask(engine->createRoom({}));
  auto alice = engine->lastRoom()->addRemoteParticipant({.identity = "alice", .name = "Alice"});
  auto publication = alice->publishTrack(livekit::TrackKind::audio, livekit::TrackSource::microphone);
  auto track = std::dynamic_pointer_cast<livekit::AudioTrack>(publication->track());
  ASSERT_TRUE(track);
  // 1.5 maps to 3.0.
  testing::awaitTask(applyRemoteAudioGain(track, 1.5));
  EXPECT_DOUBLE_EQ(track->volume(), 3.0);
  // The next setVolume fails: the gain task still completes and the volume stays 3.0; a null track
  // is also accepted.
  engine->control().failNext("setVolume");
  testing::awaitTask(applyRemoteAudioGain(track, 0.5));
  EXPECT_DOUBLE_EQ(track->volume(), 3.0);
  testing::awaitTask(applyRemoteAudioGain(nullptr, 1.0));
}

TEST(AudioDucking, HasNoSystemSettingHere) {
  EXPECT_FALSE(testing::awaitTask(disableWindowsAudioDucking()));
}

// Swaps PATH for a folder of fake settings programs for one test.
class SoundSettings : public ::testing::Test {
 protected:
  // PATH holds only the temporary folder, so only the fake programs can be found; TearDown
  // restores it.
  void SetUp() override {
    ASSERT_TRUE(bin.isValid());
    savedPath = qgetenv("PATH");
    qputenv("PATH", bin.path().toUtf8());
  }
  void TearDown() override { qputenv("PATH", savedPath); }

  // A program that writes its arguments, one a line, to <name>.args.
  void addProgram(const QString& name) {
    const QString path = bin.filePath(name);
    QFile script(path);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script writes to a temporary file and then moves it into place, so the existence check
    // never sees a half-written file; sh and mv are called by absolute path because PATH holds
    // only the folder.
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.args.tmp'\n"
                                "/bin/mv '%1.args.tmp' '%1.args'\n")
                     .arg(path)
                     .toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  QString argumentsOf(const QString& name) {
    QFile args(bin.filePath(name + ".args"));
    // The program runs asynchronously, so this waits up to five seconds and reports "never ran" if
    // no file appears.
    if (!QTest::qWaitFor([&] { return args.exists(); }, 5000)) return QStringLiteral("never ran");
    args.open(QIODevice::ReadOnly);
    return QString::fromUtf8(args.readAll()).trimmed();
  }

  QTemporaryDir bin;
  QByteArray savedPath;
};

// With both present, gnome-control-center is chosen, gets "sound", and pavucontrol never runs.
TEST_F(SoundSettings, StartsTheFirstPanelOnThePathWithItsOwnArguments) {
  addProgram("pavucontrol");
  addProgram("gnome-control-center");
  openWindowsSoundSettings();
  EXPECT_EQ(argumentsOf("gnome-control-center"), "sound");
  EXPECT_FALSE(QFile::exists(bin.filePath("pavucontrol.args")));
}

TEST_F(SoundSettings, FallsBackToAMixerAndIsQuietWithoutAny) {
  addProgram("pavucontrol");
  openWindowsSoundSettings();
  // pavucontrol is started with no arguments, so its file trims to empty.
  EXPECT_EQ(argumentsOf("pavucontrol"), "");
  QFile::remove(bin.filePath("pavucontrol"));
  openWindowsSoundSettings();  // nothing to start: only a log line
}

}  // namespace
}  // namespace qorvel
