/*
 * Table-driven checks of the channel argument readers and UTF conversions. Readers return a value
 * only when it is stored under its own kind, and the default otherwise. The conversions replace
 * invalid UTF-8 and reject lone surrogates.
 */
#include "platform/channels/contracts/argument_readers.h"

#include <gtest/gtest.h>

namespace qorvel::channels::contracts {
namespace {

// One entry of each kind, plus a non-string key 7, so looking up the text "7" finds nothing.
const ValueMap kArgs{{"real", 0.5},          {"int32", 3},        {"int64", Value::int64(3)},
                     {"text", "文字"},       {"bool", true},      {"null", Value()},
                     {"list", ValueList{1}}, {"map", ValueMap{}}, {Value(7), 9.0}};

struct DoubleRow {
  const char* key;
  double expected;
};

class DoubleArg : public ::testing::TestWithParam<DoubleRow> {};

TEST_P(DoubleArg, ReadsRealsAndInt32OnlyElseDefault) {
  EXPECT_DOUBLE_EQ(getDoubleArg(kArgs, QString::fromLatin1(GetParam().key), -4.0),
                   GetParam().expected);
}

// Only "real" and "int32" yield values; every other row, int64 included, gets the default -4.0.
INSTANTIATE_TEST_SUITE_P(Kinds, DoubleArg,
                         ::testing::Values(DoubleRow{"real", 0.5}, DoubleRow{"int32", 3.0},
                                           DoubleRow{"int64", -4.0}, DoubleRow{"text", -4.0},
                                           DoubleRow{"bool", -4.0}, DoubleRow{"null", -4.0},
                                           DoubleRow{"list", -4.0}, DoubleRow{"map", -4.0},
                                           DoubleRow{"absent", -4.0}, DoubleRow{"7", -4.0}));

TEST(ArgumentReaders, BoolAndTextOnlyFromTheirOwnKind) {
  EXPECT_TRUE(getBoolArg(kArgs, "bool", false));
  EXPECT_FALSE(getBoolArg(kArgs, "int32", false));
  EXPECT_TRUE(getBoolArg(kArgs, "absent", true));
  EXPECT_EQ(getStringArg(kArgs, "text"), QStringLiteral("文字"));
  EXPECT_EQ(getStringArg(kArgs, "int32"), QString());
  EXPECT_EQ(getStringArgOr(kArgs, "null", "fallback"), QStringLiteral("fallback"));
  EXPECT_EQ(getStringArgOr(kArgs, "text", "fallback"), QStringLiteral("文字"));
}

// Empty input gives a null string; invalid bytes each become U+FFFD.
TEST(Utf16FromUtf8, InvalidSequencesBecomeReplacementCharacters) {
  EXPECT_EQ(utf16FromUtf8(""), QString());
  EXPECT_EQ(utf16FromUtf8("a\xffz"), QStringLiteral("a\uFFFDz"));
  const QString truncated = utf16FromUtf8("\xe4\xb8");
  EXPECT_FALSE(truncated.isEmpty());
  // A truncated multi-byte sequence turns into replacement characters only.
  EXPECT_EQ(truncated.count(QChar(0xFFFD)), truncated.size());
  // A leading UTF-8 byte order mark is kept as U+FEFF, not stripped.
  EXPECT_EQ(utf16FromUtf8("\xEF\xBB\xBFx"), QStringLiteral("\uFEFFx"));
  EXPECT_EQ(utf16FromUtf8("用户"), QStringLiteral("用户"));
}

TEST(Utf8FromUtf16, RejectsLoneSurrogatesAndCutsAtTheLimit) {
  EXPECT_EQ(utf8FromUtf16(QString()), QByteArray());
  EXPECT_EQ(utf8FromUtf16(QStringLiteral("用户😀")), QByteArray("用户😀"));
  const QChar high(0xD83D);
  const QChar low(0xDE00);
  EXPECT_EQ(utf8FromUtf16(QString("a") + high + "b"), QByteArray());
  EXPECT_EQ(utf8FromUtf16(QString("a") + low), QByteArray());
  // Output is capped at 32767 bytes: 40000 ASCII characters come back as 32767.
  EXPECT_EQ(utf8FromUtf16(QString(40000, 'x')).size(), 32767);
  // A pair split by the limit leaves a lone half: rejected, not damaged.
  EXPECT_EQ(utf8FromUtf16(QString(32766, 'x') + high + low), QByteArray());
}

}  // namespace
}  // namespace qorvel::channels::contracts
