/*
 * Pins down the JSON read helpers shared by the model parsers. These are text with a default or a
 * chain of keys, parseInt, optionalInt, flag, optionalText, parseIsoTime, and the time reader that
 * takes a Json pointer. Table tests pair inputs with expected results. The time tests check the
 * pointer-taking short path against parseIsoTime on hand-picked and generated strings, so a change
 * to either reader must keep the two agreeing on validity, instant and time spec.
 */
#include "core/models/json_read.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace qorvel {
namespace {

// expected is UTF-8 so rows can hold non-ASCII text.
struct TextCase {
  const char* json;
  const char* expected;
};

void PrintTo(const TextCase& c, std::ostream* os) {
  *os << c.json;
}

class TextOfTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextOfTest, FollowsTheTextOfRule) {
  const Json obj = Json::parse(GetParam().json);
  // Every row reads key "v" with default "dflt".
  EXPECT_EQ(json::text(obj, "v", QStringLiteral("dflt")), QString::fromUtf8(GetParam().expected));
}

// An absent or null value gives the default. An empty string is kept, and spaces are kept
// untrimmed. Numbers keep their JSON spelling: 42.0 keeps ".0", and the largest unsigned 64-bit
// integer keeps all its digits without overflow. Booleans become the words true and false.
INSTANTIATE_TEST_SUITE_P(
    Values, TextOfTest,
    ::testing::Values(TextCase{R"({})", "dflt"}, TextCase{R"({"v": null})", "dflt"},
                      TextCase{R"({"v": ""})", ""}, TextCase{R"({"v": " 中文 "})", " 中文 "},
                      TextCase{R"({"v": 42})", "42"}, TextCase{R"({"v": -7})", "-7"},
                      TextCase{R"({"v": 18446744073709551615})", "18446744073709551615"},
                      TextCase{R"({"v": 42.0})", "42.0"}, TextCase{R"({"v": 42.5})", "42.5"},
                      TextCase{R"({"v": true})", "true"}, TextCase{R"({"v": false})", "false"}),
    [](const auto& info) { return "row" + std::to_string(info.index); });

// Only null or absent keys are skipped. In the first call "a" is null, so "b" is taken even though
// it is an empty string, and "c" is never read. The second call skips "a" and gives "x". The third
// finds neither key and gives the default.
TEST(JsonReadTest, ElseChainSkipsOnlyNullOrAbsent) {
  const Json obj = Json::parse(R"({"a": null, "b": "", "c": "x"})");
  EXPECT_EQ(json::text(obj, {"a", "b", "c"}, QStringLiteral("d")), QString());
  EXPECT_EQ(json::text(obj, {"a", "c"}, QStringLiteral("d")), QStringLiteral("x"));
  EXPECT_EQ(json::text(obj, {"a", "zz"}, QStringLiteral("d")), QStringLiteral("d"));
}

// When the top-level value is not an object, each reader gives its empty answer. optionalText does
// not throw here, though it throws for a wrong-kind value under a key.
TEST(JsonReadTest, ReadersToleratesNonObjects) {
  for (const char* text : {"null", "[1,2]", "\"s\"", "3"}) {
    const Json value = Json::parse(text);
    EXPECT_EQ(json::text(value, "v", QStringLiteral("d")), QStringLiteral("d")) << text;
    EXPECT_EQ(json::parseInt(value, "v"), 0) << text;
    EXPECT_FALSE(json::flag(value, "v")) << text;
    EXPECT_EQ(json::optionalText(value, "v"), std::nullopt) << text;
  }
}

// expected is qint64 so the saturated maximum can be written exactly.
struct IntCase {
  const char* json;
  qint64 expected;
};

void PrintTo(const IntCase& c, std::ostream* os) {
  *os << c.json;
}

class ParseIntTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(ParseIntTest, ReadsEveryForm) {
  EXPECT_EQ(json::parseInt(Json::parse(GetParam().json), "v"), GetParam().expected)
      << GetParam().json;
}

// Doubles truncate toward zero (12.9 gives 12, -12.9 gives -12), and numbers beyond qint64
// saturate to its maximum. Text is trimmed and must be a whole integer; "12.5", "abc" and a text
// number too large for qint64 all give 0 rather than saturating. Booleans and arrays give 0.
INSTANTIATE_TEST_SUITE_P(
    Values, ParseIntTest,
    ::testing::Values(IntCase{R"({})", 0}, IntCase{R"({"v": null})", 0},
                      IntCase{R"({"v": 12})", 12}, IntCase{R"({"v": -3})", -3},
                      IntCase{R"({"v": 12.9})", 12}, IntCase{R"({"v": -12.9})", -12},
                      IntCase{R"({"v": 1e300})", std::numeric_limits<qint64>::max()},
                      IntCase{R"({"v": 18446744073709551615})", std::numeric_limits<qint64>::max()},
                      IntCase{R"({"v": "12"})", 12}, IntCase{R"({"v": " 12 "})", 12},
                      IntCase{R"({"v": "12.5"})", 0}, IntCase{R"({"v": "abc"})", 0},
                      IntCase{R"({"v": "99999999999999999999"})", 0}, IntCase{R"({"v": true})", 0},
                      IntCase{R"({"v": [1]})", 0}),
    [](const auto& info) { return "row" + std::to_string(info.index); });

// Only null or missing is absent. Unreadable text gives a present 0, so a caller cannot tell "abc"
// from a real 0.
TEST(JsonReadTest, OptionalIntIsAbsentOnlyForNullOrMissing) {
  EXPECT_EQ(json::optionalInt(Json::parse(R"({})"), "v"), std::nullopt);
  EXPECT_EQ(json::optionalInt(Json::parse(R"({"v": null})"), "v"), std::nullopt);
  EXPECT_EQ(json::optionalInt(Json::parse(R"({"v": "abc"})"), "v"), 0);
  EXPECT_EQ(json::optionalInt(Json::parse(R"({"v": 0})"), "v"), 0);
}

// Only the JSON literal true counts. The text "true" and the number 1 are false.
TEST(JsonReadTest, FlagIsTrueOnlyForJsonTrue) {
  EXPECT_TRUE(json::flag(Json::parse(R"({"v": true})"), "v"));
  for (const char* text :
       {R"({})", R"({"v": null})", R"({"v": false})", R"({"v": "true"})", R"({"v": 1})"}) {
    EXPECT_FALSE(json::flag(Json::parse(text), "v")) << text;
  }
}

// An empty string stays present. Numbers and objects throw, unlike text, which turns numbers into
// their spelling.
TEST(JsonReadTest, OptionalTextRejectsOtherKinds) {
  EXPECT_EQ(json::optionalText(Json::parse(R"({"v": "x"})"), "v"), QStringLiteral("x"));
  EXPECT_EQ(json::optionalText(Json::parse(R"({"v": ""})"), "v"), QString());
  EXPECT_EQ(json::optionalText(Json::parse(R"({"v": null})"), "v"), std::nullopt);
  EXPECT_THROW(json::optionalText(Json::parse(R"({"v": 5})"), "v"), json::JsonFormatError);
  EXPECT_THROW(json::optionalText(Json::parse(R"({"v": {}})"), "v"), json::JsonFormatError);
}

TEST(JsonReadTest, TimeWithZoneIsUtc) {
  // Every input names the same instant, 01:05:00.123 UTC. Offsets with or without a colon are
  // folded in, microseconds 123456 truncate to 123 ms, and a space separator or lowercase z is
  // accepted.
  const QDateTime expected(QDate(2024, 3, 2), QTime(1, 5, 0, 123), QTimeZone::utc());
  for (const char* text : {"2024-03-02T01:05:00.123Z", "2024-03-02T09:05:00.123+08:00",
                           "2024-03-02T09:05:00.123456+0800", "2024-03-01T20:05:00.123-05:00",
                           "2024-03-02 01:05:00.123z"}) {
    const auto time = json::parseIsoTime(QString::fromLatin1(text));
    ASSERT_TRUE(time.has_value()) << text;
    EXPECT_EQ(time->timeSpec(), Qt::UTC) << text;
    EXPECT_EQ(*time, expected) << text;
  }
}

TEST(JsonReadTest, TimeWithoutZoneIsLocal) {
  // Without a zone the result is local time with the fields exactly as written.
  const auto time = json::parseIsoTime(QStringLiteral("2024-03-02T09:05:07"));
  ASSERT_TRUE(time.has_value());
  EXPECT_EQ(time->timeSpec(), Qt::LocalTime);
  EXPECT_EQ(time->date(), QDate(2024, 3, 2));
  EXPECT_EQ(time->time(), QTime(9, 5, 7));
  // A date alone reads as midnight of that day.
  const auto dateOnly = json::parseIsoTime(QStringLiteral("2024-03-02"));
  ASSERT_TRUE(dateOnly.has_value());
  EXPECT_EQ(dateOnly->time(), QTime(0, 0));
}

TEST(JsonReadTest, UnparsableTimesGiveNone) {
  // The rejected inputs are a bad month, February 30, hour 25, offset +99:00 and trailing text
  // after a valid time.
  for (const char* text :
       {"", "42", "yesterday", "2024-13-01T00:00:00Z", "2024-02-30", "2024-03-02T25:00:00",
        "2024-03-02T09:05:00+99:00", "2024-03-02T09:05:00 garbage"}) {
    EXPECT_EQ(json::parseIsoTime(QString::fromLatin1(text)), std::nullopt) << text;
  }
  // A numeric epoch value is not read as a time; only text is parsed.
  EXPECT_EQ(json::time(Json::parse(R"({"t": 1700000000})"), {"t"}), std::nullopt);
}

// The common server form is read by a short path; it must agree with the general reader.
TEST(JsonReadTest, CommonTimeFormAgreesWithTheGeneralReader) {
  // Fixed cases cover the accepted variants and the near-misses: fractional digits, lowercase
  // letters, non-leap February 29, hour 24, offset +24:00, a bare dot, a minute-only time and a
  // leading plus.
  for (const char* text :
       {"2026-12-15T10:11:00Z", "2026-12-15T10:11:00.123Z", "2026-12-15t10:11:00.5z",
        "2026-12-15 10:11:00", "2026-12-15T10:11:00.123456+08:00", "2026-12-15T10:11:00-03:30",
        "2024-02-29T23:59:59Z", "2023-02-29T00:00:00Z", "2026-12-15T24:00:00Z",
        "2026-12-15T10:11:00+24:00", "2026-12-15T10:11:00.Z", "2026-12-15T10:11:00+0800",
        "2026-12-15T10:11Z", "+2026-12-15T10:11:00Z"}) {
    // Json is built from the C string and passed by pointer, which is the form the short path
    // takes.
    const Json value(text);
    EXPECT_EQ(json::time(&value), json::parseIsoTime(QString::fromLatin1(text))) << text;
  }
  // The instants the common form counts itself: month ends of leap and other years, the
  // first and last years, before 1970, offsets either way, fields out of range.
  std::vector<std::string> texts;
  // The grid is 11 years × 14 months × 7 days = 1078 strings. Months 0 and 13 and days 0 and 32
  // are always invalid. Using the last millisecond of the day shows any slip into the next day.
  for (const int year : {1, 4, 100, 1600, 1900, 1969, 1970, 2000, 2024, 2100, 9999}) {
    for (int month = 0; month <= 13; ++month) {
      for (const int day : {0, 1, 28, 29, 30, 31, 32}) {
        char text[40];
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT23:59:59.999Z", year, month, day);
        texts.emplace_back(text);
      }
    }
  }
  // The extra cases add year zero, the instant just before 1970, the largest offsets at both ends
  // of the range, minute or second 60, an offset minute of 60, and seven fractional digits.
  for (const char* text :
       {"0000-01-01T00:00:00Z", "1969-12-31T23:59:59.999Z", "1970-01-01T00:00:00+00:01",
        "9999-12-31T23:59:59.999-23:59", "0001-01-01T00:00:00+23:59", "2026-12-15T10:60:00Z",
        "2026-12-15T10:11:60Z", "2026-12-15T10:11:00+08:60", "2026-12-15T10:11:00.1234567Z"}) {
    texts.emplace_back(text);
  }
  for (const std::string& text : texts) {
    const Json value(text);
    const auto common = json::time(&value);
    const auto general = json::parseIsoTime(QString::fromStdString(text));
    // ASSERT ends this string's check when only one reader parsed it, before the values below are
    // dereferenced.
    ASSERT_EQ(common.has_value(), general.has_value()) << text;
    if (!common) continue;
    EXPECT_EQ(*common, *general) << text;
    // The time spec and epoch milliseconds are compared as well, because equal instants can still
    // differ in spec.
    EXPECT_EQ(common->timeSpec(), general->timeSpec()) << text;
    EXPECT_EQ(common->toMSecsSinceEpoch(), general->toMSecsSinceEpoch()) << text;
  }
}

}  // namespace
}  // namespace qorvel
