// The host's capture processors on real sample buffers, alone and in the capture chain's
// post-processing stage (16-bit frames in and out, as the microphone capture runs it).

#include "platform/livekit/capture_processing.h"
#include "host/audio/mic_gain_capture_processing.h"
#include "host/audio/rnnoise_capture_processing.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace qorvel::host {
namespace {

// Sawtooth repeating every 500 samples, starting at -0.25 and rising by step. With the default
// step, i=0 gives -0.25, i=250 gives 0.0 and i=500 gives -0.25 again. With step 0.004 the top is
// 499*0.004-0.25 = 1.746.
std::vector<float> ramp(int count, float step = 0.001f) {
  std::vector<float> v(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) v[size_t(i)] = float(i % 500) * step - 0.25f;
  return v;
}

// events, installs and failInstall are declared before gain, so they are constructed before gain's
// install callback can touch them. The callback counts successful installs, or throws while
// failInstall is set.
struct GainRig {
  QStringList events;
  int installs = 0;
  bool failInstall = false;
  MicGainCaptureProcessing gain{[this](livekit::CaptureProcessing*) {
    if (failInstall) throw std::runtime_error("no audio processing");
    ++installs;
  }};
  GainRig() {
    gain.setEventLog([this](const QString& line) { events << line; });
  }
};

// The rows run in order on one rig. 1.0005 is stored without an install. The first 1.5 installs
// once, and the repeated 1.5 does not install again. 3.0 is stored as 2.0 and -1.0 as 0.0, so the
// gain is clamped to [0, 2].
TEST(MicGainCaptureProcessing, GainIsClampedAndInstallsOnceAwayFromOne) {
  GainRig rig;
  struct Row {
    double given;
    float stored;
    int installs;
  };
  for (const Row& row : {Row{1.0005, 1.0005f, 0}, Row{1.5, 1.5f, 1}, Row{1.5, 1.5f, 1},
                         Row{3.0, 2.0f, 1}, Row{-1.0, 0.0f, 1}}) {
    rig.gain.setGain(row.given);
    EXPECT_FLOAT_EQ(rig.gain.gain(), row.stored) << row.given;
    EXPECT_EQ(rig.installs, row.installs) << row.given;
  }
  EXPECT_TRUE(rig.gain.installed());
  EXPECT_EQ(rig.events, QStringList{"mic_gain_post_processing_installed"});
}

TEST(MicGainCaptureProcessing, AFailedInstallIsLoggedAndTriedAgainAtTheNextGain) {
  GainRig rig;
  rig.failInstall = true;
  rig.gain.setGain(1.5);
  EXPECT_FALSE(rig.gain.installed());
  EXPECT_FLOAT_EQ(rig.gain.gain(), 1.5f);  // stored anyway
  rig.failInstall = false;
  rig.gain.setGain(1.0);  // at one nothing is tried
  EXPECT_EQ(rig.installs, 0);
  // Away from one again, with installing now succeeding, the second attempt installs, and the log
  // holds both outcomes in order.
  rig.gain.setGain(0.5);
  EXPECT_TRUE(rig.gain.installed());
  EXPECT_EQ(rig.events, (QStringList{"mic_gain_post_processing_install_failed",
                                     "mic_gain_post_processing_installed"}));
}

// Only the first min(frames, size) samples are scaled: (480, 960) scales 480, (2.0, 480, 240)
// scales 240, and a zero count or a gain of one scales none. The expected values are before * gain
// with no clamp, so float samples above 1 stay above 1.
TEST(MicGainCaptureProcessing, ScalesTheFirstFramesOfABlockWithoutClipping) {
  GainRig rig;
  struct Row {
    double gain;
    int frames, size;
    int scaled;  // samples multiplied; the rest untouched
  };
  for (const Row& row : {Row{1.5, 480, 480, 480}, Row{1.5, 480, 960, 480}, Row{1.5, 480, 0, 0},
                         Row{1.5, 0, 480, 0}, Row{1.0, 480, 480, 0}, Row{2.0, 480, 240, 240}}) {
    rig.gain.setGain(row.gain);
    std::vector<float> block = ramp(960, 0.004f);  // up to 1.75: beyond full scale
    const std::vector<float> before = block;
    rig.gain.process(1, row.frames, row.size, block.data());
    for (size_t i = 0; i < block.size(); ++i) {
      const float want = int(i) < row.scaled ? before[i] * float(row.gain) : before[i];
      ASSERT_FLOAT_EQ(block[i], want)
          << "gain " << row.gain << " frames " << row.frames << " size " << row.size << " at " << i;
    }
  }
  rig.gain.process(1, 480, 480, nullptr);  // no buffer: nothing to do
}

// A processor installed on a private chain stage, as the microphone capture runs it.
struct StageTest : ::testing::Test {
  // Ends the stage and clears the process-wide processor pointer, so the next test never reaches a
  // processor that belonged to this one.
  void TearDown() override {
    stage.end();
    livekit::setCapturePostProcessing(nullptr);
  }
  livekit::CapturePostProcessingStage stage;
};

TEST_F(StageTest, TheGainActsOn16BitFramesAndSaturatesAtFullScale) {
  MicGainCaptureProcessing gain;  // installs on the process's chain
  gain.setGain(2.0);
  // A gain set away from one installs the processor, and the process-wide pointer then names it.
  ASSERT_EQ(livekit::capturePostProcessing(), &gain);
  std::vector<qint16> frame(480);
  for (int i = 0; i < 480; ++i)
    frame[size_t(i)] = qint16(std::lrint(24000.0 * std::sin(2 * std::numbers::pi * i / 48.0)));
  const std::vector<qint16> before = frame;
  stage.process(frame.data(), 480, 1, 48000);
  int saturated = 0;
  for (size_t i = 0; i < frame.size(); ++i) {
    const int want = std::clamp(before[i] * 2, -32768, 32767);
    // A tolerance of 1 allows for rounding through the float stage.
    ASSERT_NEAR(frame[i], want, 1) << i;
    if (frame[i] == 32767 || frame[i] == -32768) ++saturated;
  }
  EXPECT_GT(saturated, 100);  // the peaks are cut, not wrapped

  gain.setGain(1.0);  // installed for good; at one the samples pass unchanged
  frame = before;
  stage.process(frame.data(), 480, 1, 48000);
  EXPECT_EQ(frame, before);
  gain.setGain(0.0);
  stage.process(frame.data(), 480, 1, 48000);
  EXPECT_EQ(frame, std::vector<qint16>(480, 0));
  stage.end();  // before the processor goes
}

// Records the calls the stage makes on a processor.
struct RecordingProcessing final : livekit::CaptureProcessing {
  QStringList calls;
  void initialize(int rate, int channels) override {
    calls << QStringLiteral("initialize(%1,%2)").arg(rate).arg(channels);
  }
  void process(int, int frames, int size, float* buffer) override {
    calls << QStringLiteral("process(%1,%2)").arg(frames).arg(size);
    // Loops over size, not frames: with 480 frames of 2 channels the buffer holds 960 interleaved
    // samples.
    for (int i = 0; i < size; ++i) buffer[i] = 5.0f * buffer[i];
  }
  void reset(int) override { calls << QStringLiteral("reset"); }
  void release() override { calls << QStringLiteral("release"); }
};

// The frame starts at 100, and two passes through first, each times 5, give 2500. first is
// initialised with the stream's rate and channels before its first process and released by the
// time the stage ends. second gets its own initialize for the 16 kHz mono stream.
TEST_F(StageTest, TheProcessorIsInitialisedForEachStreamAndReleasedAtItsEnd) {
  std::vector<qint16> frame(960, 100);
  stage.process(frame.data(), 480, 2, 48000);  // nothing installed: untouched
  EXPECT_EQ(frame, std::vector<qint16>(960, 100));

  RecordingProcessing first, second;
  livekit::setCapturePostProcessing(&first);
  stage.process(frame.data(), 480, 2, 48000);
  stage.process(frame.data(), 480, 2, 48000);
  EXPECT_EQ(frame, std::vector<qint16>(960, 2500));
  livekit::setCapturePostProcessing(&second);
  stage.process(frame.data(), 480, 1, 16000);
  stage.end();
  EXPECT_EQ(first.calls, (QStringList{"initialize(48000,2)", "process(480,960)", "process(480,960)",
                                      "release"}));
  EXPECT_EQ(second.calls, (QStringList{"initialize(16000,1)", "process(480,480)", "release"}));
}

// A stand-in denoiser that halves every sample and counts its frames.
struct HalvingDenoiser final : FrameDenoiser {
  explicit HalvingDenoiser(int* frames) : frames_(frames) {}
  void processFrame(float* out, const float* in) override {
    ++*frames_;
    for (int i = 0; i < kFrameSamples; ++i) out[i] = in[i] * 0.5f;
  }
  int* frames_;
};

// The factory counts each denoiser it builds in states; every denoiser shares the rig's frames
// counter.
struct DenoiseRig {
  int frames = 0;
  int states = 0;
  QStringList events;
  RnnoiseCaptureProcessing denoise{[this] {
    ++states;
    return std::make_unique<HalvingDenoiser>(&frames);
  }};
  DenoiseRig() {
    denoise.setEventLog([this](const QString& line) { events << line; });
  }
};

TEST(RnnoiseCaptureProcessing, AWholeFrameIsMixedByTheWetAmount) {
  DenoiseRig rig;
  for (double wet : {0.8, 0.55, 1.0}) {
    rig.denoise.setWet(wet);
    std::vector<float> block = ramp(480);
    const std::vector<float> before = block;
    rig.denoise.processSamples(block.data(), 480);
    for (size_t i = 0; i < block.size(); ++i)  // denoised is half: w/2 + (1 - w)
      ASSERT_NEAR(block[i], before[i] * (1.0f - float(wet) / 2.0f), 1e-6) << wet << " at " << i;
  }
  EXPECT_EQ(rig.frames, 3);
  // At wet 0 the denoiser is not run: the block is unchanged and the frame count stays at 3.
  rig.denoise.setWet(0.0);
  std::vector<float> block = ramp(480);
  rig.denoise.processSamples(block.data(), 480);
  EXPECT_EQ(block, ramp(480));
  EXPECT_EQ(rig.frames, 3);
  // Wet is clamped to [0, 1]: 7 becomes 1 and -1 becomes 0.
  rig.denoise.setWet(7);
  EXPECT_FLOAT_EQ(rig.denoise.wet(), 1.0f);
  rig.denoise.setWet(-1);
  EXPECT_FLOAT_EQ(rig.denoise.wet(), 0.0f);
}

TEST(RnnoiseCaptureProcessing, ShortBlocksPassUnchangedUntilAFrameIsFullThenComeDelayed) {
  DenoiseRig rig;
  rig.denoise.setWet(1.0);
  const std::vector<float> signal = ramp(256 * 4);
  std::vector<float> out;
  for (int b = 0; b < 4; ++b) {
    std::vector<float> block(signal.begin() + b * 256, signal.begin() + (b + 1) * 256);
    rig.denoise.processSamples(block.data(), 256);
    out.insert(out.end(), block.begin(), block.end());
  }
  // Block 1 stays as it was; block 2 completes the first frame, whose first 256 denoised samples
  // replace it; block 3 gets the frame's other 224 and keeps its last 32 samples, for which
  // nothing is ready; block 4 completes the second frame (from sample 480).
  const auto denoised = [&](size_t from) { return signal[from] * 0.5f; };
  for (size_t i = 0; i < 256; ++i) ASSERT_FLOAT_EQ(out[i], signal[i]) << i;
  // Output here is the first frame, delayed by 256 samples: out[256] is the denoised signal[0].
  for (size_t i = 256; i < 736; ++i) ASSERT_NEAR(out[i], denoised(i - 256), 1e-6) << i;
  for (size_t i = 736; i < 768; ++i) ASSERT_FLOAT_EQ(out[i], signal[i]) << i;
  // The shift is 288, that is 256 plus the 32 samples block 3 held back; out[768] is the denoised
  // signal[480], the start of the second frame.
  for (size_t i = 768; i < 1024; ++i) ASSERT_NEAR(out[i], denoised(i - 288), 1e-6) << i;
  EXPECT_EQ(rig.frames, 2);
}

// Enabling and disabling with the hook off only logs skip events. Processing then leaves the block
// untouched and runs no frames. release drops the denoiser, and reset(16000) records the new rate
// and builds one again.
TEST(RnnoiseCaptureProcessing, ConfiguringKeepsItOffAndTheSoundUnchanged) {
  DenoiseRig rig;
  rig.denoise.initialize(48000, 2);
  EXPECT_EQ(rig.denoise.sampleRate(), 48000);
  EXPECT_EQ(rig.denoise.channels(), 2);
  rig.denoise.setWet(0.55);
  rig.denoise.setEnabled(true);
  rig.denoise.setEnabled(false);
  EXPECT_FALSE(rig.denoise.enabled());
  EXPECT_EQ(rig.events,
            (QStringList{"rnnoise_skipped_hook_disabled", "rnnoise_disabled_hook_disabled"}));
  std::vector<float> block = ramp(480);
  rig.denoise.process(1, 480, 480, block.data());
  EXPECT_EQ(block, ramp(480));
  EXPECT_EQ(rig.frames, 0);
  rig.denoise.release();
  EXPECT_FALSE(rig.denoise.hasDenoiser());
  rig.denoise.reset(16000);
  EXPECT_EQ(rig.denoise.sampleRate(), 16000);
  EXPECT_TRUE(rig.denoise.hasDenoiser());
}

// No denoiser model is built in: there is no state and blocks pass through.
TEST(RnnoiseCaptureProcessing, WithoutAModelBlocksPassThrough) {
  // Built without a factory, so initialize creates no denoiser.
  RnnoiseCaptureProcessing denoise;
  denoise.initialize(48000, 1);
  EXPECT_FALSE(denoise.hasDenoiser());
  std::vector<float> block = ramp(480);
  denoise.processSamples(block.data(), 480);
  EXPECT_EQ(block, ramp(480));
}

}  // namespace
}  // namespace qorvel::host
