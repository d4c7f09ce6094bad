#include "platform/json/json_reader.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>

namespace qorvel::jsonreader {
namespace {

using Json = nlohmann::ordered_json;

// Walks one whole value the way a record reader does.
bool readsWhole(std::string_view text, std::size_t maxBytes = boundedjson::kMaxBytes,
                int maxDepth = boundedjson::kMaxDepth) {
  Reader reader(text, maxBytes, maxDepth);
  return reader.skip() && reader.finish();
}

bool parserAccepts(std::string_view text, std::size_t maxBytes = boundedjson::kMaxBytes,
                   int maxDepth = boundedjson::kMaxDepth) {
  return !boundedjson::parse<Json>(text, maxBytes, maxDepth).is_discarded();
}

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
    EXPECT_EQ(readsWhole(text), parserAccepts(text)) << text.substr(0, 60);
  }
}

TEST(JsonReader, RefusesTextPastTheLimitsAsTheBoundedParserDoes) {
  const std::string text = R"({"body":")" + std::string(100, 'x') + R"("})";
  EXPECT_TRUE(readsWhole(text, text.size()));
  EXPECT_FALSE(readsWhole(text, text.size() - 1));
  EXPECT_FALSE(parserAccepts(text, text.size() - 1));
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
      EXPECT_EQ(Json::parse(value.text), expected) << key;
    }
  }
  EXPECT_TRUE(reader.finish());
  EXPECT_EQ(members, 6);
  EXPECT_EQ(document.count("key"), 1u);
}

TEST(JsonReader, StaysFailedAfterAnError) {
  Reader reader(R"([1,,2])");
  ASSERT_TRUE(reader.beginArray());
  ASSERT_TRUE(reader.nextElement());
  EXPECT_TRUE(reader.skip());
  EXPECT_FALSE(reader.nextElement());
  EXPECT_TRUE(reader.failed());
  EXPECT_EQ(reader.peek(), Type::none);
  EXPECT_FALSE(reader.finish());
}

}  // namespace
}  // namespace qorvel::jsonreader
