/*
 * Checks how socket text becomes a Frame, and how client frames, close codes and the socket URL
 * are made. parseFrame gives an empty optional unless the text is a JSON object with a string
 * event. Otherwise its event, channel and data agree with a full parse of the same text, and data
 * that is a string of JSON is parsed a second time. An overload fills a caller's Frame and returns
 * a bool, and one Frame reused across parses must keep nothing of the earlier ones.
 */
#include "platform/pusher/close_codes.h"
#include "platform/pusher/pusher_frame.h"
#include "platform/pusher/socket_url.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace qorvel::pusher {
namespace {

TEST(PusherFrame, DecodesDoubleEncodedDataAndToleratesObjects) {
  struct Row {
    const char* text;
    Json data;
  };
  // A string holding JSON is parsed again, an object is taken as it is, a string that is not JSON
  // stays a string, and a frame with no data key gives a null Json.
  const Row rows[] = {
      {R"({"event":"e","data":"{\"id\":\"7\"}"})", Json{{"id", "7"}}},
      {R"({"event":"e","data":{"id":"7"}})", Json{{"id", "7"}}},
      {R"({"event":"e","data":"[1,2]"})", Json::array({1, 2})},
      {R"({"event":"e","data":"not json"})", Json("not json")},
      {R"({"event":"e","data":"{}"})", Json::object()},
      {R"({"event":"e"})", Json()},
  };
  for (const Row& row : rows) {
    const auto frame = parseFrame(QString::fromUtf8(row.text));
    ASSERT_TRUE(frame) << row.text;
    EXPECT_EQ(frame->data.json(), row.data) << row.text;
  }
}

TEST(PusherFrame, ReadsChannelAndRejectsNonFrames) {
  const auto frame = parseFrame(QStringLiteral(R"({"event":"x","channel":"private-a","data":"1"})"));
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->event, QStringLiteral("x"));
  EXPECT_EQ(frame->channel, QStringLiteral("private-a"));
  // Empty text, an array, a bare string, no event key, a numeric event and broken JSON all give an
  // empty optional.
  for (const char* bad : {"", "[]", "\"text\"", R"({"data":"{}"})", R"({"event":5})", "{oops"}) {
    EXPECT_FALSE(parseFrame(QString::fromUtf8(bad))) << bad;
  }
}

TEST(PusherFrame, ReadsTheFrameAsItsWholeDocumentWould) {
  // Key order, escapes, nested values under other keys, non-text event or channel.
  const char* texts[] = {
      R"({"data":"{\"a\":\"\\u00e9\\n\"}","channel":"c","event":"e"})",
      R"({"event":"e","extra":{"event":"inner","data":[1,{"x":"y"}]},"data":"{\"k\":1}"})",
      R"({"event":"e","channel":7,"data":"{}"})",
      R"({"event":"\u6d88\u606f","data":"\"text in text\""})",
      R"({"event":"e","data":null})",
      R"({"event":"e","data":"{\"k\":1}","data":"[2]"})",
      R"( { "event" : "e" , "data" : 12 } )",
  };
  for (const char* text : texts) {
    const auto frame = parseFrame(QString::fromUtf8(text));
    // The whole-document parse is the reference; for the repeated data key, the frame must hold
    // whichever value that parse keeps.
    const Json whole = Json::parse(text);
    ASSERT_TRUE(frame) << text;
    EXPECT_EQ(frame->event.toStdString(), whole["event"].get<std::string>()) << text;
    // (operator[] of a const document must not be asked for a missing key.)
    EXPECT_EQ(frame->channel.isEmpty(), !whole.value("channel", Json()).is_string()) << text;
    EXPECT_EQ(frame->data.json(), decodeData(whole.value("data", Json()))) << text;
  }
}

TEST(PusherFrame, AFrameReadIntoTheStorageOfAnotherIsReadAfresh) {
  Frame frame;
  ASSERT_TRUE(parseFrame(QStringLiteral(R"({"event":"long event","channel":"c","data":"{\"k\":\"a long value in it\"}"})"), frame));
  ASSERT_TRUE(parseFrame(QStringLiteral(R"({"event":"e","data":{"k":2}})"), frame));
  EXPECT_EQ(frame.event, QStringLiteral("e"));
  EXPECT_TRUE(frame.channel.isEmpty());
  // The previous data was a string of JSON; object data here must leave encoded false, not carry
  // the old flag over.
  EXPECT_FALSE(frame.data.encoded);
  EXPECT_EQ(frame.data.json(), (Json{{"k", 2}}));
  ASSERT_TRUE(parseFrame(QStringLiteral(R"({"event":"e","channel":"c"})"), frame));
  EXPECT_EQ(frame.data.json(), Json());
  EXPECT_FALSE(parseFrame(QStringLiteral("{oops"), frame));
  // A frame far larger than the kept buffers, then a small one.
  const QString large = QStringLiteral(R"({"event":"e","data":")") +
                        QString(200000, QLatin1Char('x')) + QStringLiteral(R"("})");
  ASSERT_TRUE(parseFrame(large, frame));
  // text holds the 200000 characters between the quotes; the small frame after it must still read
  // as itself in the same Frame.
  EXPECT_EQ(frame.data.text.size(), 200000u);
  ASSERT_TRUE(parseFrame(QStringLiteral(R"({"event":"e","data":"[1]"})"), frame));
  EXPECT_EQ(frame.data.json(), Json::array({1}));
}

// The reference parses text.toUtf8() with exceptions off, so parseFrame must fail exactly when
// that parse is discarded and otherwise agree on event and channel. The cases are an unpaired high
// surrogate in event, an unpaired low one, a high one after the closing brace, and a proper pair
// in channel.
TEST(PusherFrame, LoneSurrogatesReadAsTheirUtf8FormDoes) {
  // Text from the socket is UTF-16; one that is not well formed is read as toUtf8 makes it.
  const QChar high(char16_t(0xD83D));
  const QChar low(char16_t(0xDE00));
  const QString texts[] = {
      QStringLiteral(R"({"event":"a)") + high + QStringLiteral(R"(b","data":"1"})"),
      QStringLiteral(R"({"event":"a)") + low + QStringLiteral(R"(","data":"1"})"),
      QStringLiteral(R"({"event":"e","data":"1"})") + high,
      QStringLiteral(R"({"event":"e","channel":")") + high + low + QStringLiteral(R"("})"),
  };
  for (const QString& text : texts) {
    const QByteArray utf8 = text.toUtf8();
    const Json whole = Json::parse(utf8.begin(), utf8.end(), nullptr, false);
    const auto frame = parseFrame(text);
    ASSERT_EQ(frame.has_value(), !whole.is_discarded()) << utf8.toStdString();
    if (!frame) continue;
    EXPECT_EQ(frame->event.toStdString(), whole["event"].get<std::string>());
    EXPECT_EQ(frame->channel.toStdString(), whole.value("channel", std::string()));
  }
}

// Keys come out as event, data, then channel, with channel only when one is given, and data is
// written as a JSON value rather than as a string.
TEST(PusherFrame, EncodesClientFrames) {
  EXPECT_EQ(encodeFrame(QStringLiteral("pusher:ping"), Json::object()),
            QStringLiteral(R"({"event":"pusher:ping","data":{}})"));
  EXPECT_EQ(encodeFrame(QStringLiteral("e"), Json{{"a", 1}}, QStringLiteral("c")),
            QStringLiteral(R"({"event":"e","data":{"a":1},"channel":"c"})"));
}

TEST(PusherCloseCodes, MapRangesToActions) {
  struct Row {
    int code;
    CloseAction action;
  };
  // Rows sit on range edges: 4000–4099 stop, 4100–4199 backOff, 4200–4299 immediate, and 4300 or
  // codes below 4000 retry.
  const Row rows[] = {{4000, CloseAction::stop},      {4001, CloseAction::stop},
                      {4099, CloseAction::stop},      {4100, CloseAction::backOff},
                      {4199, CloseAction::backOff},   {4200, CloseAction::immediate},
                      {4201, CloseAction::immediate}, {4299, CloseAction::immediate},
                      {4300, CloseAction::retry},     {1000, CloseAction::retry},
                      {1006, CloseAction::retry},     {3999, CloseAction::retry}};
  for (const Row& row : rows) EXPECT_EQ(closeActionFor(row.code), row.action) << row.code;
}

// The key becomes one percent-encoded path segment, so its slash turns into %2F, and the query
// holds client, version and protocol=7 in that order.
TEST(PusherSocketUrl, CarriesKeyAndClientQuery) {
  const QUrl url = socketUrl(QUrl(QStringLiteral("wss://api.example.test:443")),
                             QStringLiteral("k/ey"), QStringLiteral("qorvel-pusher"),
                             QStringLiteral("1.2.2"));
  EXPECT_EQ(url.scheme(), QStringLiteral("wss"));
  EXPECT_EQ(url.host(), QStringLiteral("api.example.test"));
  EXPECT_EQ(url.port(), 443);
  EXPECT_EQ(url.path(QUrl::FullyEncoded), QStringLiteral("/app/k%2Fey"));
  EXPECT_EQ(url.query(), QStringLiteral("client=qorvel-pusher&version=1.2.2&protocol=7"));
}

}  // namespace
}  // namespace qorvel::pusher
