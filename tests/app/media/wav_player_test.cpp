/*
 * Tests parseWav on WAV bytes built in memory: wav puts a RIFF header and a 16-byte fmt chunk
 * around the samples and can add extra chunks or a false data size. The tests cover the format
 * read from the header, padding after odd-sized chunks, truncated data and the inputs parseWav
 * must refuse.
 */
#include "media/wav_player.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace qorvel {
namespace {

// Writes v little-endian, low byte first, across the given number of bytes: le(16, 4) gives 10 00
// 00 00.
QByteArray le(quint32 v, int bytes) {
  QByteArray out(bytes, '\0');
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<char>((v >> (8 * i)) & 0xff);
  return out;
}

// A WAV file with optional extra chunks before "data".
QByteArray wav(quint16 tag, quint16 channels, quint32 rate, quint16 bits, QByteArray samples,
               QByteArray before = {}, qint64 dataSize = -1) {
  // Byte rate and block align come from the other fields: 2 channels of 16 bits at 44100 give
  // 176400 bytes per second and 4 bytes per frame.
  QByteArray fmt = le(tag, 2) + le(channels, 2) + le(rate, 4) +
                   le(rate * channels * bits / 8, 4) + le(channels * bits / 8, 2) + le(bits, 2);
  // A non-negative dataSize goes into the header in place of the real sample count, so a test can
  // claim more data than is present.
  QByteArray body = "WAVE" + QByteArray("fmt ") + le(16, 4) + fmt + before + "data" +
                    le(static_cast<quint32>(dataSize < 0 ? samples.size() : dataSize), 4) +
                    samples;
  return "RIFF" + le(static_cast<quint32>(body.size()), 4) + body;
}

TEST(ParseWav, ReadsTheFormatAndTheSamples) {
  const auto sound = parseWav(wav(1, 2, 44100, 16, QByteArray(8, 'x')));
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->format.sampleRate(), 44100);
  EXPECT_EQ(sound->format.channelCount(), 2);
  EXPECT_EQ(sound->format.sampleFormat(), QAudioFormat::Int16);
  EXPECT_EQ(sound->samples.size(), 8);

  // Odd-sized chunks are padded to a word before the next one.
  const auto padded = parseWav(wav(3, 1, 48000, 32, QByteArray(4, 'y'),
                                   QByteArray("LIST") + le(3, 4) + "abc" + '\0'));
  ASSERT_TRUE(padded);
  EXPECT_EQ(padded->format.sampleFormat(), QAudioFormat::Float);
  EXPECT_EQ(padded->samples, QByteArray(4, 'y'));

  // A data chunk cut short keeps its whole frames.
  const auto cut = parseWav(wav(1, 2, 8000, 16, QByteArray(7, 'z'), {}, 100));
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->samples.size(), 4);
}

TEST(ParseWav, RefusesWhatItCannotPlay) {
  // In order: empty input, a wrong form type, tag 2, 24-bit samples, zero channels, zero rate,
  // data with no fmt before it, and an fmt claiming 40 bytes with only 5 present.
  const QByteArray cases[] = {
      {},
      "RIFF....WAVX",
      wav(2, 1, 8000, 4, QByteArray(4, 'x')),   // ADPCM
      wav(1, 1, 8000, 24, QByteArray(6, 'x')),  // 24-bit
      wav(1, 0, 8000, 16, QByteArray(4, 'x')),  // no channels
      wav(1, 1, 0, 16, QByteArray(4, 'x')),     // no rate
      QByteArray("RIFF") + le(20, 4) + "WAVE" + "data" + le(4, 4) + "abcd",  // data before fmt
      QByteArray("RIFF") + le(20, 4) + "WAVE" + "fmt " + le(40, 4) + "short",
  };
  // Prints the failing input as hex so the case can be identified.
  for (const QByteArray& bytes : cases) EXPECT_FALSE(parseWav(bytes)) << bytes.toHex().toStdString();
}

}  // namespace
}  // namespace qorvel
