/*
 * Tests the streaming jsonreader Reader against boundedjson::parse into nlohmann::ordered_json as
 * the reference. Over a list of good and bad texts, both must accept and refuse the same ones and
 * stop at the same byte and depth limits. Reader must decode strings to the same UTF-8 and QString
 * as the reference, wherever escapes and multibyte sequences fall. TextCache must share repeated
 * short texts. After a failure, Reader stays failed.
 */
#include "platform/json/json_reader.h"
#include "platform/json/text_cache.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qorvel::jsonreader {
namespace {

using Json = nlohmann::ordered_json;

// Walks one whole value the way a record reader does.
bool readsWhole(std::string_view text, std::size_t maxBytes = boundedjson::kMaxBytes,
                int maxDepth = boundedjson::kMaxDepth) {
  Reader reader(text, maxBytes, maxDepth);
  // skip consumes one value and finish decides whether the rest of the text is acceptable, so
  // trailing text such as "[1]x" makes it false.
  return reader.skip() && reader.finish();
}

bool parserAccepts(std::string_view text, std::size_t maxBytes = boundedjson::kMaxBytes,
                   int maxDepth = boundedjson::kMaxDepth) {
  // A discarded result is how a refusal from the bounded parser shows up.
  return !boundedjson::parse<Json>(text, maxBytes, maxDepth).is_discarded();
}

// For example, nested(3) is "[[[]]]", three levels deep.
std::string nested(int depth) {
  return std::string(std::size_t(depth), '[') + std::string(std::size_t(depth), ']');
}

TEST(JsonReader, AcceptsExactlyWhatTheBoundedParserAccepts) {
  const std::string texts[] = {
      // well formed
      R"({"a":1,"b":[true,false,null],"c":{"d":"e"}})", R"([])", R"({})", R"( [ 1 , 2 ] )",
      R"("text")", "0", "-0", "12.5e-3", "1E+2", "18446744073709551616", "\xEF\xBB\xBF{}",
      R"("\"\\\/\b\f\n\r\t\u00e9")", R"("\ud83d\ude00")", "\"中文\"", "\"\xF0\x9F\x98\x80\"",
      R"({"a":1,"a":2})", R"({"\u0069d":1})",
      // malformed
      "", " ", "{", "}", "[1,]", R"({"a":1,})", "[,1]", R"({,"a":1})", "[1 2]", R"({"a" 1})",
      R"({"a":})", R"({1:2})", "01", "-", "1.", ".5", "1e", "+1", "tru", "nul", "[1]x", "{}{}",
      "'a'", R"("\x")", R"("\u12")", R"("\u12G4")", R"("\ud83d")", R"("\ude00")",
      R"("\ud83d\u0041")", R"("\ud83dx")", "\"a\tb\"", "\"a\nb\"", "\"\x01\"", "\"\xC0\x80\"",
      "\"\xED\xA0\x80\"", "\"\xF5\x80\x80\x80\"", "\"\xE4\xB8\"", "\"\x80\"", "\"open",
      "/* c */ 1", "NaN", std::string("[1]\0", 4), std::string("[1] \0 x", 7),
      std::string("[1]\0", 4) + nested(257), std::string("[1\0]", 4), std::string("\"a\0b\"", 5),
      // nesting around the limit, brackets inside strings not counted
      nested(256), nested(257), "[" + nested(255) + ",\"[[[[\"]", R"({"a":[{"b":[[]]}]})",
  };
  for (const std::string& text : texts) {
    // Each text must get the same verdict from both; only the first 60 bytes are printed on
    // failure.
    EXPECT_EQ(readsWhole(text), parserAccepts(text)) << text.substr(0, 60);
  }
}

TEST(JsonReader, RefusesTextPastTheLimitsAsTheBoundedParserDoes) {
  const std::string text = R"({"body":")" + std::string(100, 'x') + R"("})";
  // A byte limit equal to the text's length passes; one byte less is refused, by both readers.
  EXPECT_TRUE(readsWhole(text, text.size()));
  EXPECT_FALSE(readsWhole(text, text.size() - 1));
  EXPECT_FALSE(parserAccepts(text, text.size() - 1));
  // The object plus nine arrays is ten levels, so a depth limit of 10 passes and 9 fails.
  const std::string deep = R"({"a":)" + nested(9) + "}";
  EXPECT_TRUE(readsWhole(deep, boundedjson::kMaxBytes, 10));
  EXPECT_FALSE(readsWhole(deep, boundedjson::kMaxBytes, 9));
  EXPECT_FALSE(parserAccepts(deep, boundedjson::kMaxBytes, 9));
}

TEST(JsonReader, WalksMembersAndDecodesStringsAsTheDocumentDoes) {
  const std::string text =
      R"({"plain":"abc","esc":"a\"b\\c\/d\n\u00e9\u4e2d\ud83d\ude00","num":-12.5e1,)"
      R"("list":[1,"two",{"three":3}],"\u006bey":null,"cjk":"中文"})";
  const Json document = Json::parse(text);
  Reader reader(text);
  ASSERT_TRUE(reader.beginObject());
  std::string_view key;
  int members = 0;
  while (reader.nextMember(key)) {
    ++members;
    Raw value;
    ASSERT_TRUE(reader.read(value)) << key;
    const Json& expected = document.at(std::string(key));
    if (expected.is_string()) {
      ASSERT_EQ(value.type, Type::string);
      EXPECT_EQ(Reader::toUtf8(value), expected.get<std::string>()) << key;
      EXPECT_EQ(Reader::toQString(value), QString::fromStdString(expected.get<std::string>()));
    } else {
      // Values that are not strings are checked by parsing their raw text again and comparing the
      // result.
      EXPECT_EQ(Json::parse(value.text), expected) << key;
    }
  }
  EXPECT_TRUE(reader.finish());
  EXPECT_EQ(members, 6);
  EXPECT_EQ(document.count("key"), 1u);
}

// Strings are read sixteen bytes at a time: every special byte, good or bad, at every place
// in a block and across the edge of one, reads as the document parser reads it.
TEST(JsonReader, ReadsStringsTheSameWhereverTheirEscapesFallInABlock) {
  const std::string pieces[] = {
      R"(\")", R"(\\)", R"(\/)", R"(\n)", R"(\t)", R"(\u00e9)", R"(\u4e2d)", R"(\ud83d\ude00)",
      "\xC3\xA9", "\xE4\xB8\xAD", "\xE0\xA4\x85", "\xED\x9F\xBF", "\xF0\x9F\x98\x80",
      R"(\x)", R"(\u12G4)", R"(\ud83d)", R"(\ude00)", R"(\ud83d\u0041)", "\t", "\x01",
      "\xE4\xB8", "\xE4\x41\x80", "\xED\xA0\x80", "\xE0\x80\x80", "\xC0\x80", "\x80", "\xFF",
      R"(\")" "\xE4\xB8\xAD" R"(\\\")", R"(\)",
  };
  for (const std::string& piece : pieces) {
    // With the opening quote, before running from 0 to 33 moves the piece across every offset of
    // the first two 16-byte blocks and over their boundary.
    for (std::size_t before = 0; before < 34; ++before) {
      for (const std::size_t after : {0u, 1u, 5u, 17u}) {
        const std::string text =
            "\"" + std::string(before, 'a') + piece + std::string(after, 'b') + "\"";
        const Json document = boundedjson::parse<Json>(text);
        Reader reader(text);
        Raw raw;
        const bool read = reader.read(raw) && reader.finish();
        ASSERT_EQ(read, !document.is_discarded()) << text;
        if (!read) continue;
        ASSERT_EQ(Reader::toUtf8(raw), document.get<std::string>()) << text;
        // Starting with a longer string checks that decoding into a reused buffer leaves none of
        // the old text behind.
        std::string reused = "something longer than what is decoded into it, kept from before";
        Reader::toUtf8(raw, reused);
        ASSERT_EQ(reused, document.get<std::string>()) << text;
        ASSERT_EQ(Reader::toQString(raw), QString::fromStdString(document.get<std::string>()));
      }
    }
  }
  // A text cut off anywhere inside a piece is refused, never read past its end.
  const std::string whole = "\"" + std::string(20, 'a') + R"(\ud83d\ude00\u4e2d)" + "\"";
  // Every prefix from one byte up to one short of the whole must be refused.
  for (std::size_t length = 1; length < whole.size(); ++length) {
    const std::string cut(whole.data(), length);
    Reader reader(cut);
    EXPECT_FALSE(reader.skip() && reader.finish()) << cut;
  }
}

TEST(JsonReader, TextCacheSharesRepeatedTextsAndDecodesEachRight) {
  TextCache cache;
  std::vector<std::string> texts;
  // Two hundred distinct texts with an escape, plus one of 300 bytes, are looked up in two rounds.
  for (int i = 0; i < 200; ++i) texts.push_back("name " + std::to_string(i) + R"( \u4e2d)");
  texts.emplace_back(std::string(300, 'x'));  // longer than anything kept
  for (int round = 0; round < 2; ++round) {
    for (const std::string& text : texts) {
      const std::string quoted = "\"" + text + "\"";
      Reader reader(quoted);
      Raw raw;
      ASSERT_TRUE(reader.read(raw));
      const QString first = cache.text(raw);
      EXPECT_EQ(first, QString::fromStdString(Json::parse(quoted).get<std::string>()));
      const QString again = cache.text(raw);
      EXPECT_EQ(again, first);
      if (text.size() < 100) {
        // Below 100 bytes, a repeated lookup returns the very same shared string data, not just an
        // equal copy.
        EXPECT_EQ(again.constData(), first.constData()) << text;
      }
    }
  }
  Reader number("40");
  Raw raw;
  ASSERT_TRUE(number.read(raw));
  // A number token converts through the cache to its text as well.
  EXPECT_EQ(cache.text(raw), QStringLiteral("40"));
}

TEST(JsonReader, StaysFailedAfterAnError) {
  // The empty element between the two commas is what fails.
  Reader reader(R"([1,,2])");
  ASSERT_TRUE(reader.beginArray());
  ASSERT_TRUE(reader.nextElement());
  EXPECT_TRUE(reader.skip());
  EXPECT_FALSE(reader.nextElement());
  EXPECT_TRUE(reader.failed());
  // Once failed, peek reports none and finish refuses, however the reader is called afterwards.
  EXPECT_EQ(reader.peek(), Type::none);
  EXPECT_FALSE(reader.finish());
}

}  // namespace
}  // namespace qorvel::jsonreader
