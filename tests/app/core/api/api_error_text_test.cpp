/*
 * Tests how _extractErrorMessage turns a server's JSON error reply into one user-facing line, and
 * how _localizeValidation maps known server texts to Chinese and shortens long ones. The table
 * traces the lookup. The errors object is tried first, and a known key such as nickname or
 * password wins over whatever key comes first. Otherwise the first entry in received order is
 * used. Unusable entries fall back to message, then to error, and finally to the generic failure
 * text. Every chosen text has a trailing "(and N more errors)" note removed, is trimmed, and is
 * passed through _localizeValidation.
 */
#include "core/api/api_error_text.h"

#include <gtest/gtest.h>

namespace qorvel {
namespace {

// One row: a label, the raw reply body, and the exact text the user should see.
struct ErrorTextCase {
  const char* name;
  const char* body;  // the reply body as sent; key order matters
  const char* expected;
};

void PrintTo(const ErrorTextCase& c, std::ostream* os) {
  *os << c.name;
}

class ExtractErrorMessageTest : public ::testing::TestWithParam<ErrorTextCase> {};

TEST_P(ExtractErrorMessageTest, GivesTheUserFacingText) {
  const ErrorTextCase& c = GetParam();
  // The non-throwing parse marks bad input as discarded; such input is swapped for a null Json, so
  // "not json" behaves like an empty reply.
  const Json body = Json::parse(c.body, nullptr, false);
  EXPECT_EQ(_extractErrorMessage(body.is_discarded() ? Json() : body).toStdString(),
            std::string(c.expected));
}

// Rows traced: nickname beats password ({password: min, nickname: regex} gives the regex text). An
// unusable entry under a chosen key falls to message, not to the next key ({password: [7], name:
// ["Too long"]} gives the generic text). Any text under email gives the "server not upgraded" text
// unless it is validation.email.
const ErrorTextCase kErrorTextCases[] = {
    {"not an object", R"j([1, 2])j", "请求失败"},
    {"not json", R"j(<html>)j", "请求失败"},
    {"empty object", R"j({})j", "请求失败"},
    {"nickname taken", R"j({"errors": {"nickname": ["validation.unique"]}})j", "该用户名已被占用"},
    {"email required text", R"j({"errors": {"email": ["The email field is required."]}})j",
     "服务器尚未升级为用户名注册，请先部署最新 API"},
    {"email required as plain value", R"j({"errors": {"email": "字段必须填写"}})j",
     "服务器尚未升级为用户名注册，请先部署最新 API"},
    {"email other error", R"j({"errors": {"email": ["validation.email"]}})j", "邮箱格式不正确"},
    {"empty list then server error", R"j({"errors": {"name": []}, "message": "Server Error"})j",
     "服务器暂时繁忙，请稍后重试"},
    {"known keys before the first key",
     R"j({"errors": {"name": ["validation.max.string"], "password": ["validation.confirmed"]}})j",
     "两次输入的密码不一致"},
    {"nickname before password",
     R"j({"errors": {"password": ["validation.min.string"], "nickname": ["validation.regex"]}})j",
     "用户名格式不正确"},
    {"first value in the order received (a, b)",
     R"j({"errors": {"title": ["validation.max.string"], "body": ["validation.required"]}})j",
     "内容过长"},
    {"first value in the order received (b, a)",
     R"j({"errors": {"body": ["validation.required"], "title": ["validation.max.string"]}})j",
     "请填写必填项"},
    {"first value a plain text", R"j({"errors": {"name": "Too long"}, "message": "x"})j",
     "Too long"},
    {"first value a number", R"j({"errors": {"name": 42}})j", "请求失败"},
    {"first value a number falls to message", R"j({"errors": {"name": 42}, "message": "m"})j",
     "m"},
    {"first list entry an object", R"j({"errors": {"name": [{"a": 1}]}, "message": "m"})j", "m"},
    {"known key entry a number", R"j({"errors": {"password": [7]}, "message": "m"})j", "m"},
    {"first value a list of numbers", R"j({"errors": {"password": [7], "name": ["Too long"]}})j",
     "请求失败"},
    {"email entry an object", R"j({"errors": {"email": {"required": 1}}})j", "请求失败"},
    {"first value null falls to message", R"j({"errors": {"name": null}, "message": "nope"})j",
     "nope"},
    {"unknown validation key", R"j({"errors": {"name": ["validation.between.numeric"]}})j",
     "输入有误，请检查后重试"},
    {"trailing note removed", R"j({"message": "The name field is required. (and 2 more errors)"})j",
     "The name field is required."},
    {"trailing note removed before lookup",
     R"j({"message": "The password field confirmation does not match. (and 1 more error)"})j",
     "两次输入的密码不一致"},
    {"field error only the note", R"j({"errors": {"password": ["(and 1 more error)"]}})j",
     "请求失败"},
    {"message only the note", R"j({"message": "  (and 2 more errors) "})j", "请求失败"},
    {"note not at the end stays", R"j({"message": "A (and 2 more errors) B"})j",
     "A (and 2 more errors) B"},
    {"error key when message is null", R"j({"message": null, "error": "Server Error"})j",
     "服务器暂时繁忙，请稍后重试"},
    {"blank message", R"j({"message": "   "})j", "请求失败"},
    {"message trimmed", R"j({"message": "  您已被封禁  "})j", "您已被封禁"},
    {"empty errors object uses message", R"j({"errors": {}, "message": "validation.required"})j",
     "请填写必填项"},
    {"errors not an object", R"j({"errors": ["x"], "message": "m"})j", "m"},
    {"message a number", R"j({"message": 500})j", "请求失败"},
    {"message an object", R"j({"message": {"text": "x"}})j", "请求失败"},
    {"message a list", R"j({"message": ["x", "y"]})j", "请求失败"},
    {"message true", R"j({"message": true})j", "请求失败"},
    {"message a number, error a text", R"j({"message": 5, "error": "Server Error"})j",
     "服务器暂时繁忙，请稍后重试"},
    {"error an object", R"j({"error": {"code": 1}})j", "请求失败"},
};

INSTANTIATE_TEST_SUITE_P(Table, ExtractErrorMessageTest, ::testing::ValuesIn(kErrorTextCases));

// Each known validation key or server phrase maps to a fixed Chinese text. Matching is exact and
// case-sensitive, so unknown text is returned as is, and an empty or whitespace-only input gives
// the generic failure text.
TEST(LocalizeValidationTest, LooksUpEveryKnownText) {
  const std::pair<const char*, const char*> table[] = {
      {"validation.required", "请填写必填项"},
      {"validation.confirmed", "两次输入的密码不一致"},
      {"validation.unique", "该用户名已被占用"},
      {"validation.min.string", "内容过短"},
      {"validation.max.string", "内容过长"},
      {"validation.regex", "用户名格式不正确"},
      {"validation.email", "邮箱格式不正确"},
      {"Server Error", "服务器暂时繁忙，请稍后重试"},
      {"The password field confirmation does not match.", "两次输入的密码不一致"},
      {"The email field is required.", "服务器尚未升级为用户名注册，请先部署最新 API"},
      {"server error", "server error"},  // case-sensitive
      {"", "请求失败"},
      {" \n ", "请求失败"},
  };
  for (const auto& [in, out] : table)
    EXPECT_EQ(_localizeValidation(QString::fromUtf8(in)).toStdString(), std::string(out)) << in;
}

// Texts over 300 UTF-16 units are cut to 299 units plus "…", so the result stays at most 300
// units.
TEST(LocalizeValidationTest, CutsLongTexts) {
  const QString ellipsis(QChar(0x2026));
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // two UTF-16 units
  struct Case {
    const char* name;
    QString in;
    QString out;
  };
  // Worked numbers: 301 'a' become 299 'a' plus the ellipsis, 300 units in all. With 298 'a'
  // followed by two emoji, unit 299 would split the first pair, so both emoji go and 299 units
  // remain.
  const Case table[] = {
      {"300 kept whole", QString(300, QLatin1Char('a')), QString(300, QLatin1Char('a'))},
      {"301 cut to 300", QString(301, QLatin1Char('a')), QString(299, QLatin1Char('a')) + ellipsis},
      {"megabytes cut", QString(2'200'000, QLatin1Char('x')),
       QString(299, QLatin1Char('x')) + ellipsis},
      {"cut keeps a surrogate pair whole", QString(298, QLatin1Char('a')) + emoji + emoji,
       QString(298, QLatin1Char('a')) + ellipsis},
      {"Chinese cut by characters", QString(400, QChar(0x4F60)), QString(299, QChar(0x4F60)) + ellipsis},
  };
  for (const Case& c : table) EXPECT_EQ(_localizeValidation(c.in), c.out) << c.name;
}

// A 2.2 million character message still goes through the same cut, ending at exactly 300 units
// with the ellipsis.
TEST(ExtractErrorMessageLongTest, HugeMessageReachesTheScreenCut) {
  const Json body = Json{{"message", std::string(2'200'000, 'm')}};
  const QString text = _extractErrorMessage(body);
  EXPECT_EQ(text.size(), 300);
  EXPECT_TRUE(text.endsWith(QChar(0x2026)));
}

}  // namespace
}  // namespace qorvel
