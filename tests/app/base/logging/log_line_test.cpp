#include "base/logging/log_line.h"

#include <gtest/gtest.h>

namespace qorvel {
namespace {

TEST(LogLine, LocalIsoTimeBlankTextLineFeed) {
  const QDateTime at(QDate(2026, 3, 7), QTime(9, 5, 4, 21), Qt::LocalTime);
  EXPECT_EQ(formatLogLine(at, QStringLiteral("启动 ok")),
            QByteArray("2026-03-07T09:05:04.021 ") + QStringLiteral("启动 ok").toUtf8() + "\n");
}

TEST(LogLine, MultiLineTextStaysUnchanged) {
  const QDateTime at(QDate(2026, 1, 2), QTime(23, 59, 59, 999), Qt::LocalTime);
  EXPECT_EQ(formatLogLine(at, QStringLiteral("tag: boom\n  type: X\n  at: here")),
            QByteArray("2026-01-02T23:59:59.999 tag: boom\n  type: X\n  at: here\n"));
}

struct ScrubCase {
  const char* input;
  const char* expected;
};

void PrintTo(const ScrubCase& c, std::ostream* os) {
  *os << c.input;
}

class ScrubSecrets : public testing::TestWithParam<ScrubCase> {};

TEST_P(ScrubSecrets, RemovesCredentials) {
  EXPECT_EQ(scrubSecrets(QString::fromUtf8(GetParam().input)),
            QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScrubSecrets,
    testing::Values(
        ScrubCase{"Authorization: Bearer abc.DEF-12", "Authorization: [redacted]"},
        ScrubCase{"header authorization=Basic dXNlcjpwdw==; next",
                  "header authorization=[redacted]; next"},
        ScrubCase{R"({"Authorization":"Bearer 1|xyz","x":1})",
                  R"({"Authorization":"[redacted]","x":1})"},
        ScrubCase{"sent with bearer 12|tok_en/+= to host", "sent with bearer [redacted] to host"},
        ScrubCase{R"({"token":"1|secretvalue","user":"a"})",
                  R"({"token":"[redacted]","user":"a"})"},
        ScrubCase{"login password=hunter2&email=a@b.c", "login password=[redacted]&email=a@b.c"},
        ScrubCase{"access_token: abc123 ok", "access_token: [redacted] ok"},
        ScrubCase{"client_secret='s3' done", "client_secret='[redacted]' done"},
        ScrubCase{R"({"password":"a","password_confirmation":"b"})",
                  R"({"password":"[redacted]","password_confirmation":"[redacted]"})"},
        ScrubCase{R"({"passwordConfirmation":"b","accessToken":"c","apiKey":"d"})",
                  R"({"passwordConfirmation":"[redacted]","accessToken":"[redacted]",)"
                  R"("apiKey":"[redacted]"})"},
        ScrubCase{"GET /x?api_key=k1&page=2", "GET /x?api_key=[redacted]&page=2"},
        ScrubCase{"api-key: k2 sent", "api-key: [redacted] sent"},
        ScrubCase{"connect https://bob:pa:ss@example.org/path ok",
                  "connect https://bob:[redacted]@example.org/path ok"},
        ScrubCase{"wss://bob@example.org/ no password", "wss://bob@example.org/ no password"},
        ScrubCase{"Cookie: session=abc; theme=dark\nnext", "Cookie: [redacted]\nnext"},
        ScrubCase{"Set-Cookie: sid=xyz; Path=/; HttpOnly", "Set-Cookie: [redacted]"},
        ScrubCase{R"({"cookie":"a=b; c=d","n":1})", R"({"cookie":"[redacted]","n":1})"},
        ScrubCase{"reply eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOjF9.c2lnbmF0dXJl done",
                  "reply [redacted] done"},
        // Whole values even when the token holds a quote, a blank or percent-encoding.
        ScrubCase{R"({"token":"1|ab\"cd ef","user":"a"})", R"({"token":"[redacted]","user":"a"})"},
        ScrubCase{R"(body {\"password\":\"p\\\"w d\",\"u\":1})",
                  R"(body {\"password\":\"[redacted]\",\"u\":1})"},
        ScrubCase{"token=1%7Cab%22cd%20ef&x=1", "token=[redacted]&x=1"},
        ScrubCase{"next=%2Fhome%3Ftoken%3D1%7Cabc", "next=%2Fhome%3Ftoken%3D[redacted]"},
        ScrubCase{"Authorization: Bearer 1|ab\"cd", "Authorization: [redacted]"},
        ScrubCase{"Authorization: Bearer 1|ab cd\nnext", "Authorization: [redacted]\nnext"},
        ScrubCase{"with bearer 1|ab%22cd%20x then", "with bearer [redacted] then"},
        ScrubCase{"token: 1|ab\"cd next", "token: [redacted] next"},
        // A key that an earlier key took as its value keeps its own value secret; a key
        // ending a line has no value on the next.
        ScrubCase{R"(x_token= "password": "s3cret")", R"(x_token= "[redacted]": "[redacted]")"},
        ScrubCase{"x_token=\n\"password_confirmation\": \"s3cret\"\n",
                  "x_token=\n\"password_confirmation\": \"[redacted]\"\n"},
        ScrubCase{"Cookie:\n\"password\": \"s3cret\"", "Cookie:\n\"password\": \"[redacted]\""},
        // Every secret on a line, also when one value holds the next secret's key.
        ScrubCase{R"(Cookie: "password": "s3cret")", R"(Cookie: "[redacted]": "[redacted]")"},
        ScrubCase{R"(Cookie: a=b; "password": "x")", "Cookie: [redacted]"},
        ScrubCase{R"(Authorization: "token": "t1", ok)", R"(Authorization: "[redacted]": "[redacted]", ok)"},
        ScrubCase{R"(Set-Cookie: "sid=1" password=x)", R"(Set-Cookie: "[redacted]" password=[redacted])"},
        ScrubCase{"bearer abc, https://u:pw@h, token=t, eyJhbGciOiJ9.eyJzdWIiOjF9.c2ln",
                  "bearer [redacted], https://u:[redacted]@h, token=[redacted], [redacted]"},
        ScrubCase{"password=a password=b password=c", "password=[redacted] password=[redacted] password=[redacted]"},
        // Keys in any case, also where a letter's case partner lies outside ASCII (the Kelvin
        // sign for k, the long s for s).
        ScrubCase{"PASSWORD=a COOKIE: b", "PASSWORD=[redacted] COOKIE: [redacted]"},
        ScrubCase{"AUTHORIZATION: BEARER x, then BEARER y.z", "AUTHORIZATION: [redacted], then BEARER [redacted]"},
        ScrubCase{"HTTPS://u:pw@h", "HTTPS://u:[redacted]@h"},
        ScrubCase{"to\xE2\x84\xAA" "en=abc", "to\xE2\x84\xAA" "en=[redacted]"},
        ScrubCase{"pa\xC5\xBFsword=abc", "pa\xC5\xBFsword=[redacted]"},
        // Ordinary words that only contain the keys stay.
        ScrubCase{"tokens: 5, password_reset_sent: true", "tokens: 5, password_reset_sent: true"},
        ScrubCase{"nothing secret here", "nothing secret here"},
        ScrubCase{"cookies: 3, tokenizer=x, api keys", "cookies: 3, tokenizer=x, api keys"},
        ScrubCase{"version eyJ.not a jwt", "version eyJ.not a jwt"}));

TEST(LogLine, WrittenLineIsScrubbed) {
  const QDateTime at(QDate(2026, 1, 2), QTime(1, 2, 3), Qt::LocalTime);
  const QByteArray line = formatLogLine(at, QStringLiteral("GET /me Authorization: Bearer 42|abc"));
  EXPECT_FALSE(line.contains("42|abc")) << line.constData();
}

}  // namespace
}  // namespace qorvel
