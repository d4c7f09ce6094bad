// The sidetone monitor's signal path on real sample buffers: formats, mixing, resampling and
// the bounded queue.

#include "host/audio/sidetone_signal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace qorvel::host::sidetone {
namespace {

// Only rate, channel count and sample format are set; these three are all the tests vary.
QAudioFormat format(int rate, int channels, QAudioFormat::SampleFormat sample) {
  QAudioFormat f;
  f.setSampleRate(rate);
  f.setChannelCount(channels);
  f.setSampleFormat(sample);
  return f;
}

// The count passed is in frames, not samples, so three stereo Int16 frames add three values. Frame
// one averages 16384 and 0 to 8192, which is 0.25, and the volume halves it to 0.125. Frame two is
// full-scale negative, -1 halved. Frame three cancels to 0.
TEST(SidetoneSignal, CapturedFramesBecomeTheMeanOfTheirChannelsScaledByTheVolume) {
  const std::int16_t stereo16[] = {16384, 0, -32768, -32768, 100, -100};
  std::vector<float> queue{0.25f};  // earlier samples stay
  appendCaptured(queue, reinterpret_cast<const char*>(stereo16), 3,
                 format(48000, 2, QAudioFormat::Int16), 0.5f);
  ASSERT_EQ(queue.size(), 4u);
  EXPECT_FLOAT_EQ(queue[0], 0.25f);
  EXPECT_FLOAT_EQ(queue[1], 8192.0f / 32768.0f * 0.5f);
  EXPECT_FLOAT_EQ(queue[2], -0.5f);
  EXPECT_FLOAT_EQ(queue[3], 0.0f);

  const float monoFloat[] = {0.5f, -1.0f};
  queue.clear();
  appendCaptured(queue, reinterpret_cast<const char*>(monoFloat), 2,
                 format(44100, 1, QAudioFormat::Float), 1.0f);
  EXPECT_EQ(queue, (std::vector<float>{0.5f, -1.0f}));

  // Each 32-bit channel holds 2^30, half of 2^31, so the mean of the two equal channels is 0.5.
  const std::int32_t stereo32[] = {1 << 30, 1 << 30};
  queue.clear();
  appendCaptured(queue, reinterpret_cast<const char*>(stereo32), 1,
                 format(48000, 2, QAudioFormat::Int32), 1.0f);
  EXPECT_FLOAT_EQ(queue[0], 0.5f);

  // Silent packets and a volume of at most 0.0001 give zeros, still one per frame.
  for (float volume : {0.0f, 0.0001f}) {
    queue.clear();
    appendCaptured(queue, reinterpret_cast<const char*>(monoFloat), 2,
                   format(48000, 1, QAudioFormat::Float), volume);
    EXPECT_EQ(queue, (std::vector<float>{0.0f, 0.0f})) << volume;
  }
  queue.clear();
  // The trailing true argument silences the output even at full volume, again giving two zeros for
  // two frames.
  appendCaptured(queue, reinterpret_cast<const char*>(monoFloat), 2,
                 format(48000, 1, QAudioFormat::Float), 1.0f, true);
  EXPECT_EQ(queue, (std::vector<float>{0.0f, 0.0f}));
}

// When too few samples are queued for the request, the call returns false and leaves the queue
// untouched; a successful call consumes from the front.
TEST(SidetoneSignal, AtTheSameRateTheQueueIsCopiedAndShortPassesWait) {
  std::vector<float> queue{0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
  std::vector<float> out;
  EXPECT_FALSE(renderFromQueue(queue, 48000, 48000, 8, 9600, out));  // 8 needed, 5 queued
  EXPECT_EQ(queue.size(), 5u);
  ASSERT_TRUE(renderFromQueue(queue, 48000, 48000, 3, 9600, out));
  EXPECT_EQ(out, (std::vector<float>{0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(queue, (std::vector<float>{0.4f, 0.5f}));
  // A request for zero samples returns false even with samples queued.
  EXPECT_FALSE(renderFromQueue(queue, 48000, 48000, 0, 9600, out));  // output full
  // Fewer than two needed: what there is, then silence.
  queue = {0.7f};
  ASSERT_TRUE(renderFromQueue(queue, 48000, 48000, 1, 9600, out));
  EXPECT_EQ(out, std::vector<float>{0.7f});
  EXPECT_TRUE(queue.empty());
  EXPECT_FALSE(renderFromQueue(queue, 48000, 48000, 1, 9600, out));  // nothing queued
}

// The step through the queue is 48000/44100, about 1.0884 source samples per output sample, so
// output 440 lands near position 478.9. The share consumed is 441 × 48000 / 44100 = 480 exactly,
// so sample 480 becomes the new front.
TEST(SidetoneSignal, From48000To44100EachPassInterpolatesAndConsumesItsShare) {
  std::vector<float> queue(2000);
  for (size_t i = 0; i < queue.size(); ++i) queue[i] = float(i);  // a ramp shows the positions
  const std::vector<float> source = queue;
  std::vector<float> out;
  const int available = 441;
  ASSERT_TRUE(renderFromQueue(queue, 48000, 44100, available, 9600, out));
  ASSERT_EQ(out.size(), size_t(available));
  for (int i = 0; i < available; ++i)  // on a ramp, interpolation gives the position itself
    ASSERT_NEAR(out[size_t(i)], double(i) * 48000.0 / 44100.0, 1e-3) << i;
  EXPECT_EQ(queue.size(), source.size() - 480);  // floor(441 * 48000 / 44100)
  EXPECT_FLOAT_EQ(queue.front(), 480.0f);

  // Upsampling needs floor(available * rc / rr + 1) samples queued.
  queue.assign(5, 1.0f);
  // Six outputs from 44100 to 48000 need floor(6 × 44100 / 48000 + 1) = floor(6.51) = 6 queued
  // samples, so five fail and six succeed.
  EXPECT_FALSE(renderFromQueue(queue, 44100, 48000, 6, 9600, out));  // needs 6
  queue.assign(6, 1.0f);
  ASSERT_TRUE(renderFromQueue(queue, 44100, 48000, 6, 9600, out));
  EXPECT_EQ(out, std::vector<float>(6, 1.0f));
}

// After ten are rendered, 90 remain, above the limit of 80, so the queue is cut to half the limit:
// the newest 40 samples, values 60 through 99.
TEST(SidetoneSignal, MoreThanTheLimitQueuedIsCutBackToTheNewestHalf) {
  std::vector<float> queue(100);
  for (size_t i = 0; i < queue.size(); ++i) queue[i] = float(i);
  std::vector<float> out;
  ASSERT_TRUE(renderFromQueue(queue, 48000, 48000, 10, 80, out));  // 90 left, limit 80
  ASSERT_EQ(queue.size(), 40u);
  EXPECT_FLOAT_EQ(queue.front(), 60.0f);
  EXPECT_FLOAT_EQ(queue.back(), 99.0f);
  // Trimming happens only above the limit; a queue exactly at it is left alone.
  trimQueue(queue, 40);  // at the limit: kept
  EXPECT_EQ(queue.size(), 40u);
}

// The return value is bytes written: three stereo Int16 frames are 3 × 2 × 2 = 12 bytes, and three
// mono floats are 3 × 4 = 12.
TEST(SidetoneSignal, EachSampleGoesToEveryChannelClampedInTheOutputsFormat) {
  const std::vector<float> samples{0.5f, 2.0f, -3.0f};
  std::vector<std::int16_t> pcm(6);
  EXPECT_EQ(writeFrames(reinterpret_cast<char*>(pcm.data()), samples,
                        format(48000, 2, QAudioFormat::Int16)),
            12);
  // Each sample is copied to both channels. 2.0 clamps to 32767 and -3.0 to -32767, not -32768, so
  // the clamped range is symmetric.
  EXPECT_EQ(pcm, (std::vector<std::int16_t>{16384, 16384, 32767, 32767, -32767, -32767}));
  std::vector<float> floats(3);
  EXPECT_EQ(writeFrames(reinterpret_cast<char*>(floats.data()), samples,
                        format(44100, 1, QAudioFormat::Float)),
            12);
  // Float output is clamped to -1..1 as well.
  EXPECT_EQ(floats, (std::vector<float>{0.5f, 1.0f, -1.0f}));
}

}  // namespace
}  // namespace qorvel::host::sidetone
