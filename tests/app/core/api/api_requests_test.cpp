// The exact request every endpoint sends: verb, path, query, headers and JSON body.
#include "tests/app/core/api/api_test_fixture.h"

#include <QSet>

#include <nlohmann/json.hpp>

#include <cctype>
#include <string>
#include <vector>

namespace qorvel::test {
namespace {

// Wraps a task of any result type as a Task<void>, so every case's call has one signature. The
// result is awaited and dropped, and a thrown failure still leaves through the co_await.
template <typename T>
QCoro::Task<void> discard(QCoro::Task<T> task) {
  co_await std::move(task);
}

// One row of the table: the call to make, and the exact request it must produce.
struct EndpointCase {
  std::string name;
  // Gets the fixture's client and returns the call's task, which the test then runs.
  std::function<QCoro::Task<void>(ApiClient&)> call;
  QByteArray verb;
  QByteArray path;                  // raw, below "/api/v1"
  std::optional<Json> body;         // nullopt: no body at all
  // Left empty for most cases, and the test then expects the raw query to be empty too.
  QByteArray query = QByteArray();  // raw query
};

// Lets gtest print a failing case by its name instead of a byte dump of the struct.
void PrintTo(const EndpointCase& c, std::ostream* os) {
  *os << c.name;
}

// Fits every result rule, so each call succeeds and only its request matters.
const Json kAnyReply = {{"data",
                         {{"id", "c1"},
                          {"token", "t"},
                          {"code", "ABCD"},
                          {"url", "wss://lk.example"},
                          {"destination_channel_id", "v2"},
                          {"community", {{"id", "c1"}}}}}};

// Each case pairs an input with the exact request it must send. The inputs carry deliberate blanks
// and odd values so the trimming and encoding rules show. For example, login trims the nickname "
// ann " to "ann" but sends the password "pw " unchanged, and register repeats the password as
// password_confirmation.
std::vector<EndpointCase> endpointCases() {
  using A = ApiClient;
  // Ids shared by the cases; the lambdas capture them by value, so each lambda keeps its own copy
  // after this function returns.
  const QString c1 = QStringLiteral("c1"), u2 = QStringLiteral("u2"), ch = QStringLiteral("7"),
                m1 = QStringLiteral("m1"), v1 = QStringLiteral("v1");
  // An empty JSON object: the case expects a body of {} with a JSON content type, unlike nullopt,
  // which expects no body and no content type.
  const Json none = Json::object();
  // Rules the table pins down. Names, descriptions, report details and edited bodies are trimmed,
  // while passwords, report reasons and sent message bodies are not. A blank optional field either
  // becomes null (presence, channel description) or is dropped (report details, read marker, reply
  // id). Query values are percent-encoded. Invite codes are trimmed and upper-cased: invitePreview
  // encodes the whole code, "../me" becoming "..%2FME", while joinCommunity keeps only the last
  // path segment, "../me" becoming "ME".
  return {
      // Sign-in, profile and presence.
      {"login", [](A& a) { return discard(a.authenticate(" ann ", "pw ", false)); }, "POST",
       "/auth/login",
       Json{{"nickname", "ann"}, {"password", "pw "}, {"device_name", "qorvel-client"}}},
      {"register", [](A& a) { return discard(a.authenticate("ann", " pw", true)); }, "POST",
       "/auth/register",
       Json{{"nickname", "ann"},
            {"password", " pw"},
            {"device_name", "qorvel-client"},
            {"password_confirmation", " pw"}}},
      {"logout", [](A& a) { return a.logout(); }, "POST", "/auth/logout", std::nullopt},
      {"me", [](A& a) { return discard(a.me()); }, "GET", "/me", std::nullopt},
      {"updateProfile", [](A& a) { return discard(a.updateProfile("  Bob ")); }, "PATCH", "/me",
       Json{{"nickname", "Bob"}}},
      {"updatePassword", [](A& a) { return a.updatePassword("old", "new"); }, "PUT", "/me/password",
       Json{{"current_password", "old"}, {"password", "new"}, {"password_confirmation", "new"}}},
      {"updatePresence",
       [](A& a) { return a.updatePresence(QStringLiteral("game"), QStringLiteral("Doom")); }, "PUT",
       "/me/presence", Json{{"activity_type", "game"}, {"activity_name", "Doom"}}},
      {"updatePresence cleared", [](A& a) { return a.updatePresence(std::nullopt, std::nullopt); },
       "PUT", "/me/presence", Json{{"activity_type", nullptr}, {"activity_name", nullptr}}},
      {"peekVoiceRelocation", [](A& a) { return discard(a.peekVoiceRelocation()); }, "GET",
       "/me/voice-relocation", std::nullopt},
      {"claimVoiceRelocation", [](A& a) { return discard(a.claimVoiceRelocation("t1")); }, "POST",
       "/me/voice-relocation/claim", Json{{"ticket", "t1"}}},
      // Communities and members.
      {"channels", [](A& a) { return discard(a.channels()); }, "GET", "/communities", std::nullopt},
      {"createCommunity", [](A& a) { return discard(a.createCommunity(" Den ")); }, "POST",
       "/communities", Json{{"name", "Den"}}},
      {"updateCommunity", [c1](A& a) { return a.updateCommunity(c1, " New "); }, "PATCH",
       "/communities/c1", Json{{"name", "New"}}},
      {"deleteCommunity", [c1](A& a) { return a.deleteCommunity(c1); }, "DELETE", "/communities/c1",
       std::nullopt},
      {"communityInvite", [c1](A& a) { return discard(a.communityInvite(c1)); }, "GET",
       "/communities/c1/invite", std::nullopt},
      {"leaveCommunity", [c1](A& a) { return a.leaveCommunity(c1); }, "DELETE",
       "/communities/c1/membership", std::nullopt},
      {"listMembers", [c1](A& a) { return discard(a.listMembers(c1)); }, "GET",
       "/communities/c1/members", std::nullopt},
      {"updateMembership", [c1, u2](A& a) { return a.updateMembership(c1, u2, "admin"); }, "PUT",
       "/communities/c1/memberships", Json{{"user_id", "u2"}, {"role", "admin"}}},
      {"kickMember", [c1, u2](A& a) { return a.kickMember(c1, u2); }, "DELETE",
       "/communities/c1/memberships/u2", std::nullopt},
      {"banMember", [c1, u2](A& a) { return a.banMember(c1, u2); }, "POST",
       "/communities/c1/bans/u2", none},
      {"createVoiceChannel", [c1](A& a) { return a.createVoiceChannel(c1, " Lobby "); }, "POST",
       "/communities/c1/channels", Json{{"name", "Lobby"}, {"type", "voice"}}},
      {"reorderVoiceChannels",
       [c1](A& a) {
         // Ids that are plain decimal integers go out as JSON numbers ("007" becomes 7, "-3"
         // becomes -3). Anything else, including "x9" and the 20-digit value, stays a string.
         return a.reorderVoiceChannels(c1, {"12", "x9", "-3", "007", "99999999999999999999"});
       },
       "PUT", "/communities/c1/channels/reorder",
       Json{{"channel_ids", {12, "x9", -3, 7, "99999999999999999999"}}}},
      // Channels and messages.
      {"updateChannel", [ch](A& a) { return a.updateChannel(ch, " General ", " about "); }, "PUT",
       "/channels/7", Json{{"name", "General"}, {"description", "about"}}},
      {"updateChannel blank description", [ch](A& a) { return a.updateChannel(ch, "G", "   "); },
       "PUT", "/channels/7", Json{{"name", "G"}, {"description", nullptr}}},
      {"deleteChannel", [ch](A& a) { return a.deleteChannel(ch); }, "DELETE", "/channels/7",
       std::nullopt},
      {"channelPreview", [ch](A& a) { return discard(a.channelPreview(ch)); }, "GET",
       "/channels/7/preview", std::nullopt},
      {"updateChannelNotification",
       [ch](A& a) { return discard(a.updateChannelNotification(ch, true, "mentions")); }, "PUT",
       "/channels/7/notification", Json{{"muted", true}, {"notify_level", "mentions"}}},
      {"markChannelRead", [ch](A& a) { return a.markChannelRead(ch, QStringLiteral("m9")); }, "PUT",
       "/channels/7/read", Json{{"message_id", "m9"}}},
      {"markChannelRead without message",
       [ch](A& a) { return a.markChannelRead(ch, std::nullopt); }, "PUT", "/channels/7/read", none},
      {"markChannelRead empty message", [ch](A& a) { return a.markChannelRead(ch, QString()); },
       "PUT", "/channels/7/read", none},
      {"messagePage", [ch](A& a) { return discard(a.messagePage(ch)); }, "GET",
       "/channels/7/messages", std::nullopt, "limit=50"},
      {"messagePage cursor",
       [ch](A& a) { return discard(a.messagePage(ch, QStringLiteral("a+b/c="))); }, "GET",
       "/channels/7/messages", std::nullopt, "limit=50&cursor=a%2Bb%2Fc%3D"},
      {"messagePage empty cursor", [ch](A& a) { return discard(a.messagePage(ch, QString())); },
       "GET", "/channels/7/messages", std::nullopt, "limit=50"},
      {"messages", [ch](A& a) { return discard(a.messages(ch)); }, "GET", "/channels/7/messages",
       std::nullopt, "limit=50"},
      {"pinnedMessages", [ch](A& a) { return discard(a.pinnedMessages(ch)); }, "GET",
       "/channels/7/messages/pinned", std::nullopt},
      {"searchMessages", [ch](A& a) { return discard(a.searchMessages(ch, "  hi there ")); }, "GET",
       "/channels/7/messages/search", std::nullopt, "q=hi%20there"},
      {"sendMessage",
       [ch](A& a) {
         // The message body goes out untrimmed as " hi ", unlike edited messages. client_id and
         // reply_to_id come from the options.
         return discard(a.sendMessage(
             ch, " hi ", {.clientId = QStringLiteral("cid"), .replyToId = QStringLiteral("m1")}));
       },
       "POST", "/channels/7/messages",
       Json{{"client_id", "cid"}, {"body", " hi "}, {"reply_to_id", "m1"}}},
      {"sendMessage empty reply",
       [ch](A& a) {
         // An empty reply id leaves reply_to_id out of the body entirely, rather than sending it
         // as empty or null.
         return discard(
             a.sendMessage(ch, "x", {.clientId = QStringLiteral("cid"), .replyToId = QString()}));
       },
       "POST", "/channels/7/messages", Json{{"client_id", "cid"}, {"body", "x"}}},
      {"liveKitCredentials",
       [ch](A& a) { return discard(a.liveKitCredentials(ch, QStringLiteral("pw"))); }, "POST",
       "/channels/7/voice-token", Json{{"password", "pw"}}},
      {"liveKitCredentials without password",
       [ch](A& a) { return discard(a.liveKitCredentials(ch, std::nullopt)); }, "POST",
       "/channels/7/voice-token", none},
      // Messages and reports.
      {"editMessage", [m1](A& a) { return discard(a.editMessage(m1, " fixed ")); }, "PATCH",
       "/messages/m1", Json{{"body", "fixed"}}},
      {"deleteMessage", [m1](A& a) { return a.deleteMessage(m1); }, "DELETE", "/messages/m1",
       std::nullopt},
      {"pinMessage", [m1](A& a) { return discard(a.pinMessage(m1)); }, "POST", "/messages/m1/pin",
       std::nullopt},
      {"unpinMessage", [m1](A& a) { return discard(a.unpinMessage(m1)); }, "DELETE",
       "/messages/m1/pin", std::nullopt},
      {"reactMessage", [m1](A& a) { return discard(a.reactMessage(m1, "👍")); }, "POST",
       "/messages/m1/reactions", Json{{"emoji", "👍"}}},
      {"unreactMessage", [m1](A& a) { return discard(a.unreactMessage(m1, "👍")); }, "DELETE",
       "/messages/m1/reactions", Json{{"emoji", "👍"}}},
      {"submitReport integer id",
       [](A& a) { return a.submitReport("42", " spam ", QStringLiteral(" more ")); }, "POST",
       "/reports",
       Json{{"target_type", "message"},
            {"target_id", 42},
            {"reason", " spam "},
            {"details", "more"}}},
      {"submitReport text id",
       [](A& a) { return a.submitReport("x9", "spam", QStringLiteral("  ")); }, "POST", "/reports",
       Json{{"target_type", "message"}, {"target_id", "x9"}, {"reason", "spam"}}},
      {"submitReport no id", [](A& a) { return a.submitReport("", "spam", std::nullopt); }, "POST",
       "/reports", Json{{"target_type", "message"}, {"reason", "spam"}}},
      // Voice channels.
      {"setVoiceChannelPassword", [v1](A& a) { return a.setVoiceChannelPassword(v1, " pw "); },
       "PUT", "/voice/channels/v1/password", Json{{"password", " pw "}}},
      {"removeVoiceChannelPassword", [v1](A& a) { return a.removeVoiceChannelPassword(v1); },
       "DELETE", "/voice/channels/v1/password", std::nullopt},
      {"lock", [v1](A& a) { return a.setVoiceChannelLocked(v1, true); }, "POST",
       "/voice/channels/v1/lock", std::nullopt},
      {"unlock", [v1](A& a) { return a.setVoiceChannelLocked(v1, false); }, "DELETE",
       "/voice/channels/v1/lock", std::nullopt},
      {"claimScreenShare", [v1](A& a) { return a.claimScreenShare(v1, "1080p"); }, "POST",
       "/voice/channels/v1/screen-share/claim", Json{{"quality", "1080p"}, {"force", false}}},
      {"releaseScreenShare", [v1](A& a) { return a.releaseScreenShare(v1); }, "DELETE",
       "/voice/channels/v1/screen-share/claim", std::nullopt},
      {"touchScreenShare", [v1](A& a) { return a.touchScreenShare(v1); }, "POST",
       "/voice/channels/v1/screen-share/touch", std::nullopt},
      {"muteVoiceMember", [v1, u2](A& a) { return a.muteVoiceMember(v1, u2); }, "POST",
       "/voice/channels/v1/members/u2/mute", std::nullopt},
      {"unmuteVoiceMember", [v1, u2](A& a) { return a.unmuteVoiceMember(v1, u2); }, "DELETE",
       "/voice/channels/v1/members/u2/mute", std::nullopt},
      {"removeVoiceMember", [v1, u2](A& a) { return a.removeVoiceMember(v1, u2); }, "DELETE",
       "/voice/channels/v1/members/u2", std::nullopt},
      {"stopMemberScreenShare", [v1, u2](A& a) { return a.stopMemberScreenShare(v1, u2); }, "POST",
       "/voice/channels/v1/members/u2/stop-screen-share", std::nullopt},
      {"moveVoiceMember", [v1, u2](A& a) { return a.moveVoiceMember(v1, u2, "v2"); }, "POST",
       "/voice/channels/v1/members/u2/move", Json{{"destination_channel_id", "v2"}}},
      // Invites and platform.
      {"invitePreview", [](A& a) { return discard(a.invitePreview(" abcd ")); }, "GET",
       "/invites/ABCD", std::nullopt},
      {"invitePreview odd code", [](A& a) { return discard(a.invitePreview("../me")); }, "GET",
       "/invites/..%2FME", std::nullopt},
      {"joinCommunity link",
       [](A& a) { return discard(a.joinCommunity(" https://qorvel.app/invite/abcd ")); }, "POST",
       "/invites/ABCD/join", std::nullopt},
      {"joinCommunity code with blanks", [](A& a) { return discard(a.joinCommunity("  abcd  ")); },
       "POST", "/invites/ABCD/join", std::nullopt},
      {"joinCommunity code with query", [](A& a) { return discard(a.joinCommunity("abcd?x=1")); },
       "POST", "/invites/ABCD%3FX%3D1/join", std::nullopt},
      {"joinCommunity relative path", [](A& a) { return discard(a.joinCommunity("../me")); },
       "POST", "/invites/ME/join", std::nullopt},
      {"activeAnnouncements", [](A& a) { return discard(a.activeAnnouncements()); }, "GET",
       "/announcements/active", std::nullopt},
      {"appVersion", [](A& a) { return discard(a.appVersion()); }, "GET", "/app/version",
       std::nullopt},
  };
}

// Runs every table row against the ApiTest fixture, which supplies server, api and the signed-in
// token that the authorization check expects.
class EndpointRequestTest : public ApiTest, public ::testing::WithParamInterface<EndpointCase> {};

// Queues one reply that satisfies every endpoint's result parsing and runs the call to completion.
// The test then checks that exactly one request went out and that it matches the case field by
// field.
TEST_P(EndpointRequestTest, SendsTheExactRequest) {
  const EndpointCase& c = GetParam();
  server.enqueue(ScriptedReply::json(kAnyReply));
  run(c.call(api));

  ASSERT_EQ(server.requestCount(), 1);
  const RecordedRequest& got = server.lastRequest();
  EXPECT_EQ(got.verb, c.verb);
  EXPECT_EQ(got.rawPath, "/api/v1" + c.path);
  // Compared raw, so the percent-encoding itself is under test and not just the decoded values;
  // for example, a cursor "a+b/c=" must arrive as "a%2Bb%2Fc%3D".
  EXPECT_EQ(got.rawQuery, c.query);
  EXPECT_EQ(got.header("accept"), "application/json");
  // Every endpoint, including logout and the public-looking invite and version calls, must send
  // the session token.
  EXPECT_EQ(got.header("authorization"), "Bearer secret-token");
  // A case with a body, even an empty object, must send JSON with a JSON content type. A case
  // without one must send no bytes and no content type.
  if (c.body) {
    EXPECT_EQ(got.header("content-type"), "application/json");
    // Compared without regard to key order: the server reads keys by name.
    EXPECT_EQ(nlohmann::json::parse(got.body.toStdString()), nlohmann::json::parse(c.body->dump()));
  } else {
    // Streams the body into the failure message, so a stray body shows what was sent.
    EXPECT_TRUE(got.body.isEmpty()) << got.body.toStdString();
    EXPECT_FALSE(got.hasHeader("content-type"));
  }
}

// Builds the gtest parameter name, which may hold only letters, digits and underscores. Each run
// of other characters is dropped and the next character is upper-cased, so "markChannelRead empty
// message" becomes "markChannelReadEmptyMessage". Every case name starts with a letter, so the
// flag begins false.
std::string caseName(const ::testing::TestParamInfo<EndpointCase>& info) {
  std::string name;
  bool upper = false;
  for (char ch : info.param.name) {
    // Cast to unsigned char because passing a negative char, such as a UTF-8 byte, to isalnum or
    // toupper is undefined behaviour.
    if (std::isalnum(static_cast<unsigned char>(ch))) {
      name += upper ? char(std::toupper(static_cast<unsigned char>(ch))) : ch;
      upper = false;
    } else {
      upper = true;
    }
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Endpoints, EndpointRequestTest, ::testing::ValuesIn(endpointCases()),
                         caseName);

// Counts distinct endpoints by the first word of each case name, so variants like "messagePage
// cursor" and "messagePage empty cursor" count once with "messagePage".
TEST_F(ApiTest, EveryEndpointHasARequestCase) {
  // 56 endpoints; the uploads are covered by the multipart tests.
  QSet<QString> covered;
  for (const EndpointCase& c : endpointCases()) {
    // find returns npos when the name has no space, and substr(0, npos) then keeps the whole name.
    const std::string first = c.name.substr(0, c.name.find(' '));
    covered.insert(QString::fromStdString(first));
  }
  // These four first words are not method names: login and register both call authenticate, and
  // lock and unlock both call setVoiceChannelLocked, so the two real names go in their place.
  covered.remove(QStringLiteral("login"));
  covered.remove(QStringLiteral("register"));
  covered.remove(QStringLiteral("lock"));
  covered.remove(QStringLiteral("unlock"));
  covered << QStringLiteral("authenticate") << QStringLiteral("setVoiceChannelLocked")
          << QStringLiteral("uploadAvatar") << QStringLiteral("uploadCommunityAvatar")
          << QStringLiteral("sendImageMessage");
  // 55 first words, minus the four aliases, plus the two real names and the three uploads, gives
  // 56. A new endpoint needs a case here and a higher count, while a new variant of an existing
  // endpoint changes neither.
  EXPECT_EQ(covered.size(), 56);
}

}  // namespace
}  // namespace qorvel::test
