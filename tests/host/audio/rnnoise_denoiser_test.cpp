// The denoise capture processor with the real RNNoise behind it (the pinned build, translated
// to C at build time): a noisy tone comes out cleaner, silence stays silence.

#include "host/audio/rnnoise_denoiser.h"
#include "host/audio/rnnoise_capture_processing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <vector>

namespace qorvel::host {
namespace {

constexpr int kRate = 48000;
constexpr int kFrame = FrameDenoiser::kFrameSamples;
// In the range of a voice's pitch: this model takes a steady tone from about 430 to 600 Hz for
// noise and removes it whole.
constexpr double kToneHz = 220;

// The share of the signal's power at the tone's frequency against the rest, in dB: found by
// projecting onto the tone's sine and cosine, so a delay of the output does not matter.
double toneToRestDb(const std::vector<float>& x, size_t from) {
  double s = 0, c = 0, total = 0;
  const size_t n = x.size() - from;
  for (size_t i = from; i < x.size(); ++i) {
    const double phase = 2 * std::numbers::pi * kToneHz * double(i) / kRate;
    s += x[i] * std::sin(phase);
    c += x[i] * std::cos(phase);
    total += double(x[i]) * x[i];
  }
  const double tone = 2 * (s * s + c * c) / double(n);
  return 10 * std::log10(tone / std::max(total - tone, 1e-12));
}

std::vector<float> runThrough(RnnoiseCaptureProcessing& denoise, std::vector<float> signal,
                              int block) {
  for (size_t at = 0; at + size_t(block) <= signal.size(); at += size_t(block))
    denoise.processSamples(signal.data() + at, block);
  return signal;
}

TEST(RnnoiseDenoiser, ANoisyToneComesOutWithAFarBetterSignalToNoiseRatio) {
  RnnoiseCaptureProcessing denoise(&makeRnnoiseDenoiser);
  denoise.initialize(kRate, 1);
  ASSERT_TRUE(denoise.hasDenoiser());
  denoise.setWet(1.0);
  std::mt19937 random(7);
  std::normal_distribution<float> noise(0.0f, 0.05f);
  std::vector<float> signal(size_t(kRate) * 3);  // three seconds
  for (size_t i = 0; i < signal.size(); ++i)
    signal[i] =
        0.25f * float(std::sin(2 * std::numbers::pi * kToneHz * double(i) / kRate)) + noise(random);
  const size_t settled = size_t(kRate);  // past the model's first second
  const double before = toneToRestDb(signal, settled);
  const std::vector<float> out = runThrough(denoise, signal, kFrame);
  const double after = toneToRestDb(out, settled);
  std::printf("tone against the rest: %.1f dB in, %.1f dB out\n", before, after);
  EXPECT_NEAR(before, 10.5, 1.0);  // 0.25 amplitude against 0.05 deviation
  EXPECT_GT(after, before + 10);
}

TEST(RnnoiseDenoiser, SilenceStaysSilenceInWholeFramesAndInShortBlocks) {
  for (const int block : {kFrame, 256}) {
    RnnoiseCaptureProcessing denoise(&makeRnnoiseDenoiser);
    denoise.setWet(1.0);
    const std::vector<float> out =
        runThrough(denoise, std::vector<float>(size_t(kRate), 0.0f), block);
    ASSERT_TRUE(denoise.hasDenoiser());
    float peak = 0;
    for (const float v : out) peak = std::max(peak, std::abs(v));
    EXPECT_LT(peak, 1e-6f) << block;
  }
}

TEST(RnnoiseDenoiser, EachStateIsItsOwn) {
  // Two states fed the same frames give the same output: nothing is shared between them.
  auto first = makeRnnoiseDenoiser();
  auto second = makeRnnoiseDenoiser();
  ASSERT_TRUE(first && second);
  std::mt19937 random(3);
  std::uniform_real_distribution<float> sample(-8000.0f, 8000.0f);
  const size_t samples = static_cast<size_t>(kFrame);
  std::vector<float> in(samples), a(samples), b(samples);
  for (int frame = 0; frame < 20; ++frame) {
    for (float& v : in) v = sample(random);
    first->processFrame(a.data(), in.data());
    second->processFrame(b.data(), in.data());
    ASSERT_EQ(a, b) << frame;
  }
}

}  // namespace
}  // namespace qorvel::host
