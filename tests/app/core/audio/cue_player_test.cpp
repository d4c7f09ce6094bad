/*
 * Tests CuePlayer against a fake SoundPlayer that comes from a factory the test supplies. The
 * player makes its output only at the first play and keeps it for later sounds. It passes volume
 * and stop to that output and reports the output's completion through its completed signal. When
 * the factory gives no output, the player asks the factory again on the next play. The fake
 * records every call, so each test can check what the player asked of it.
 */
#include "core/audio/cue_player.h"

#include "core/media/sound_player.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace qorvel {
namespace {

// Records what the cue player asks of its output.
struct FakeOutput final : SoundPlayer {
  void setVolume(double v) override { volume = v; }
  // The fake counts as sounding only when it accepts the sound, so playing() follows the result of
  // play until stop is called.
  bool play(const QByteArray& wav) override {
    played.append(wav);
    sounding = accepts;
    return accepts;
  }
  void stop() override {
    ++stops;
    sounding = false;
  }
  bool playing() const override { return sounding; }
  // The handler is kept so a test can fire completion the way the output would.
  void setCompletedHandler(std::function<void()> handler) override { completed = std::move(handler); }

  bool accepts = true;
  bool sounding = false;
  double volume = -1;
  int stops = 0;
  QList<QByteArray> played;
  std::function<void()> completed;
};

TEST(CuePlayer, MakesItsOutputAtTheFirstSoundWithTheVolumeSetBefore) {
  int made = 0;
  FakeOutput* output = nullptr;
  CuePlayer player(nullptr, [&]() -> std::unique_ptr<SoundPlayer> {
    ++made;
    auto fake = std::make_unique<FakeOutput>();
    output = fake.get();
    return fake;
  });
  // 1.5 is above the range, and the test expects it to reach the output as 1.0 once the output
  // exists.
  player.setVolume(1.5);
  player.stop();
  EXPECT_FALSE(player.playing());
  EXPECT_EQ(made, 0);  // neither a volume nor a stop needs the output

  EXPECT_TRUE(player.play("first"));
  ASSERT_EQ(made, 1);
  EXPECT_EQ(output->volume, 1.0);  // clamped
  EXPECT_TRUE(player.playing());
  player.setVolume(0.25);
  EXPECT_EQ(output->volume, 0.25);
  EXPECT_TRUE(player.play("second"));
  // The output is reused, so the second play does not call the factory again.
  EXPECT_EQ(made, 1);
  EXPECT_EQ(output->played, (QList<QByteArray>{"first", "second"}));
  player.stop();
  // The earlier stop came before any output existed, so this is the first stop the fake counts.
  EXPECT_EQ(output->stops, 1);
  EXPECT_FALSE(player.playing());
}

TEST(CuePlayer, ReportsEachCompletedSound) {
  FakeOutput* output = nullptr;
  CuePlayer player(nullptr, [&]() -> std::unique_ptr<SoundPlayer> {
    auto fake = std::make_unique<FakeOutput>();
    output = fake.get();
    return fake;
  });
  QSignalSpy completed(&player, &CuePlayer::completed);
  ASSERT_TRUE(player.play("cue"));
  ASSERT_TRUE(output->completed);
  // Calling the stored handler stands in for the output finishing its sound.
  output->completed();
  EXPECT_EQ(completed.count(), 1);
}

TEST(CuePlayer, WithoutAnOutputNothingPlaysAndTheNextSoundAsksAgain) {
  int asked = 0;
  CuePlayer player(nullptr, [&]() -> std::unique_ptr<SoundPlayer> {
    ++asked;
    return nullptr;
  });
  EXPECT_FALSE(player.play("cue"));
  EXPECT_FALSE(player.play("cue"));
  EXPECT_FALSE(player.playing());
  // A null output is not remembered: each play asks the factory again, so two plays give two
  // calls.
  EXPECT_EQ(asked, 2);
}

TEST(CuePlayer, AnOutputThatRefusesTheSoundIsNotPlaying) {
  CuePlayer player(nullptr, [] {
    auto fake = std::make_unique<FakeOutput>();
    fake->accepts = false;
    return std::unique_ptr<SoundPlayer>(std::move(fake));
  });
  // play passes on the output's refusal, and playing() stays false because the fake never starts
  // sounding.
  EXPECT_FALSE(player.play("not a wav"));
  EXPECT_FALSE(player.playing());
}

}  // namespace
}  // namespace qorvel
