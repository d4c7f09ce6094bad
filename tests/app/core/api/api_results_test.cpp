// The results endpoints build from their replies, and the values they insist on.
#include "tests/app/core/api/api_test_fixture.h"

#include <QRegularExpression>

namespace qorvel::test {
namespace {

// Matches only lowercase version-4 UUIDs, with the version digit 4 and a variant digit of 8, 9, a
// or b, which is the form generated client ids must take.
const QRegularExpression kUuid(
    QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));

class ApiResultTest : public ApiTest {
 protected:
  // Scripts a JSON reply for one verb and path under "/api/v1". The loops below script the same
  // route again and again and expect each call to see the latest reply.
  void reply(const char* verb, const char* path, const Json& body, int status = 200) {
    server.on(verb, QByteArray("/api/v1") + path, ScriptedReply::json(status, body));
  }
};

// ---- Sign-in, profile and presence ----

TEST_F(ApiResultTest, AuthenticateTakesTheUserObject) {
  reply("POST", "/auth/login",
        {{"data",
          {{"token", "tok"},
           {"user", {{"id", 5}, {"nickname", "Ann"}, {"avatar_url", "https://a/p.png"}}}}}});
  // The nickname is sent trimmed, but the result's user comes from the reply's user object.
  const AuthResult result = run(api.authenticate(" ann ", "pw", false));
  EXPECT_EQ(result.token, QStringLiteral("tok"));
  // The numeric id 5 comes back as the string "5"; ids are strings in every result, whatever JSON
  // type the server uses.
  EXPECT_EQ(result.user.id, QStringLiteral("5"));
  EXPECT_EQ(result.user.nickname, QStringLiteral("Ann"));
  EXPECT_EQ(result.user.avatarUrl, QStringLiteral("https://a/p.png"));
}

TEST_F(ApiResultTest, AuthenticateWithoutUserObjectBuildsTheUserFromTheRequest) {
  // No data envelope, and a user field that is not an object: token and user_id are read from the
  // top level, and the nickname falls back to the trimmed input, "  Ann  " becoming "Ann".
  reply("POST", "/auth/register", {{"token", "tok"}, {"user_id", 42}, {"user", "not an object"}});
  const AuthResult result = run(api.authenticate("  Ann  ", "pw", true));
  EXPECT_EQ(result.user.id, QStringLiteral("42"));
  EXPECT_EQ(result.user.nickname, QStringLiteral("Ann"));
  EXPECT_FALSE(result.user.avatarUrl.has_value());
  EXPECT_FALSE(result.user.canOriginalScreenShare);
}

TEST_F(ApiResultTest, AuthenticateWithoutTokenFails) {
  // An empty token counts as missing and fails the sign-in even when a user id is present.
  reply("POST", "/auth/login", {{"data", {{"token", ""}, {"user_id", 1}}}});
  const auto failure = failureOf(api.authenticate("a", "b", false));
  EXPECT_TRUE(isPlainApiException(failure));
  EXPECT_EQ(messageOf(failure), QStringLiteral("服务器未返回登录令牌"));
}

TEST_F(ApiResultTest, ATokenThatIsNotOneLineOfVisibleAsciiFailsTheSignIn) {
  // It would go into the Authorization header of every later request.
  const Json tokens[] = {"abc\r\nX-Injected: 1",
                         "abc\ndef",
                         std::string("ab\0c", 4),
                         "a b",
                         "tök",
                         42,
                         Json::array({"t"}),
                         Json::object({{"t", 1}})};
  // Every bad value, whether it is a string with a control character, space or non-ASCII letter,
  // or a number, array or object, must fail with the same message as an unreadable reply rather
  // than be stored.
  for (const Json& token : tokens) {
    reply("POST", "/auth/login", {{"data", {{"token", token}, {"user_id", 1}}}});
    const auto failure = failureOf(api.authenticate("a", "b", false));
    EXPECT_TRUE(isPlainApiException(failure)) << token.dump();
    EXPECT_EQ(messageOf(failure), QStringLiteral("请求失败")) << token.dump();
  }
  // Printable ASCII punctuation such as | - _ . ~ + / = passes unchanged, so only the refused
  // kinds above are filtered out.
  reply("POST", "/auth/login", {{"data", {{"token", "1|Ab-_.~+/="}, {"user_id", 1}}}});
  EXPECT_EQ(run(api.authenticate("a", "b", false)).token, QStringLiteral("1|Ab-_.~+/="));
}

// A 202 reply to registration is a failure, not a sign-in, even when it carries a token.
TEST_F(ApiResultTest, RegistrationAcceptedForReviewIsNoSignIn) {
  // With an empty 202 body, the client raises its own fixed message.
  server.on("POST", "/api/v1/auth/register", ScriptedReply::empty(202));
  const auto bare = failureOf(api.authenticate("a", "b", true));
  EXPECT_TRUE(isPlainApiException(bare));
  EXPECT_EQ(messageOf(bare), QStringLiteral("注册申请已提交，请等待审核"));

  // With a message in the body, that server text is raised instead, and the token in the same
  // reply is ignored.
  reply("POST", "/auth/register", {{"message", "请等待管理员审核"}, {"token", "ignored"}}, 202);
  EXPECT_EQ(messageOf(failureOf(api.authenticate("a", "b", true))),
            QStringLiteral("请等待管理员审核"));
}

// The user is read from a data envelope or from the bare body, and "name" is accepted when
// "nickname" is absent.
TEST_F(ApiResultTest, ProfileCallsBuildTheUserFromData) {
  reply("GET", "/me",
        {{"data", {{"id", "u1"}, {"name", "Ann"}, {"can_original_screen_share", true}}}});
  reply("PATCH", "/me", {{"id", "u1"}, {"nickname", "Bob"}});  // no envelope: the body itself
  const AppUser me = run(api.me());
  EXPECT_EQ(me.nickname, QStringLiteral("Ann"));
  EXPECT_TRUE(me.canOriginalScreenShare);
  EXPECT_EQ(run(api.updateProfile("Bob")).nickname, QStringLiteral("Bob"));
}

TEST_F(ApiResultTest, VoiceRelocationPeekAndClaim) {
  reply("GET", "/me/voice-relocation",
        {{"data", {{"community_id", 3}, {"destination_channel_id", "v9"}, {"ticket", nullptr}}}});
  const VoiceRelocation pending = run(api.peekVoiceRelocation());
  EXPECT_EQ(pending.communityId, QStringLiteral("3"));
  EXPECT_EQ(pending.destinationChannelId, QStringLiteral("v9"));
  // A null ticket becomes an empty string that is present rather than absent, and the numeric
  // community id 3 becomes "3".
  EXPECT_EQ(pending.ticket, QString());

  // data is an array, not an object, so nothing is pending and all three fields stay absent.
  reply("GET", "/me/voice-relocation", {{"data", Json::array()}});
  const VoiceRelocation none = run(api.peekVoiceRelocation());
  EXPECT_FALSE(none.communityId || none.destinationChannelId || none.ticket);

  // A numeric destination 12 comes back as "12". A claim reply without a destination fails rather
  // than returning an empty id.
  reply("POST", "/me/voice-relocation/claim", {{"data", {{"destination_channel_id", 12}}}});
  EXPECT_EQ(run(api.claimVoiceRelocation("t")), QStringLiteral("12"));
  reply("POST", "/me/voice-relocation/claim", {{"data", Json::object()}});
  EXPECT_EQ(messageOf(failureOf(api.claimVoiceRelocation("t"))), QStringLiteral("移动目标无效"));
}

// ---- Communities and members ----

TEST_F(ApiResultTest, ChannelsFlattensCommunitiesInOrder) {
  reply("GET", "/communities",
        {{"data",
          {{{"id", 1},
            {"name", "Den"},
            {"role", "owner"},
            {"avatar_url", "https://x/den.png"},
            {"channels",
             {{{"id", 11},
               {"name", "Lobby"},
               {"community_name", "stale"},
               {"community_role", "member"}},
              "not an object",
              {{"id", 12}, {"name", "Chat"}, {"type", "text"}, {"community_id", "own"}}}}},
           {{"id", 2}, {"name", "Empty"}, {"channels", Json::array()}},
           {{"id", 3}, {"name", "Broken"}, {"channels", "nope"}},
           "not a community",
           {{"id", 4}, {"channels", {{{"id", 41}}}}}}}});
  // Channels are flattened community by community, in reply order. The community with id 1 gives
  // 11 and 12, the empty and broken communities and the string entry give nothing, and the
  // community with id 4 gives 41, so three channels in all. Non-object channels are skipped too.
  const QList<Channel> channels = run(api.channels());
  ASSERT_EQ(channels.size(), 3);
  EXPECT_EQ(channels[0].id, QStringLiteral("11"));
  // The channel's own community_name "stale" and community_role "member" are overridden by its
  // parent's name and role.
  EXPECT_EQ(channels[0].communityName, QStringLiteral("Den"));
  EXPECT_EQ(channels[0].communityRole, QStringLiteral("owner"));
  EXPECT_EQ(channels[0].communityAvatarUrl, QStringLiteral("https://x/den.png"));
  EXPECT_EQ(channels[1].id, QStringLiteral("12"));
  EXPECT_EQ(channels[1].type, QStringLiteral("text"));
  EXPECT_EQ(channels[2].id, QStringLiteral("41"));
  // The community with id 4 has no name or avatar, so its channel gets an empty name and no avatar
  // URL.
  EXPECT_EQ(channels[2].communityName, QString());
  EXPECT_EQ(channels[2].communityRole, QStringLiteral("member"));  // absent role: the default
  EXPECT_FALSE(channels[2].communityAvatarUrl.has_value());
  // Channels are grouped by this id: without one of its own a channel takes its community's.
  EXPECT_EQ(channels[0].communityId, QStringLiteral("1"));
  EXPECT_EQ(channels[1].communityId, QStringLiteral("own"));
  EXPECT_EQ(channels[2].communityId, QStringLiteral("4"));
}

TEST_F(ApiResultTest, CommunityIdsInvitesAndAvatars) {
  reply("POST", "/communities", {{"data", {{"id", 77}}}});
  // The numeric id 77 becomes "77". A reply without an id fails, as the next call shows.
  EXPECT_EQ(run(api.createCommunity("Den")), QStringLiteral("77"));
  reply("POST", "/communities", {{"data", {{"name", "Den"}}}});
  EXPECT_EQ(messageOf(failureOf(api.createCommunity("Den"))),
            QStringLiteral("服务器未返回有效的社区编号"));

  reply("GET", "/communities/c1/invite",
        {{"data", {{"code", "ABCD"}, {"url", "https://q/i/ABCD"}}}});
  const CommunityInvite invite = run(api.communityInvite("c1"));
  EXPECT_EQ(invite.code, QStringLiteral("ABCD"));
  EXPECT_EQ(invite.url, QStringLiteral("https://q/i/ABCD"));
  // An invite needs both a code and a URL; a missing URL fails.
  reply("GET", "/communities/c1/invite", {{"data", {{"code", "ABCD"}}}});
  EXPECT_EQ(messageOf(failureOf(api.communityInvite("c1"))),
            QStringLiteral("服务器未返回有效的邀请码"));

  const PreparedImage image{QByteArray("\xff\xd8 jpeg", 7), QStringLiteral("den.jpg")};
  // An empty string, a non-string value and a missing avatar_url all give nullopt rather than a
  // failure.
  const std::pair<Json, std::optional<QString>> avatars[] = {
      {{{"data", {{"avatar_url", "https://x/a.jpg"}}}}, QStringLiteral("https://x/a.jpg")},
      {{{"data", {{"avatar_url", ""}}}}, std::nullopt},
      {{{"data", {{"avatar_url", 5}}}}, std::nullopt},
      {{{"data", Json::object()}}, std::nullopt},
  };
  for (const auto& [body, expected] : avatars) {
    reply("POST", "/communities/c1/avatar", body);
    EXPECT_EQ(run(api.uploadCommunityAvatar("c1", image)), expected) << body.dump();
  }
  // Checked on the last of the four uploads, each of which sends the same image, whose bytes and
  // file name must reach the avatar part unchanged.
  const auto part = server.lastRequest().part(QStringLiteral("avatar"));
  ASSERT_TRUE(part);
  EXPECT_EQ(part->fileName, QStringLiteral("den.jpg"));
  EXPECT_EQ(part->data, image.bytes);
}

TEST_F(ApiResultTest, ListMembersKeepsOnlyMemberObjects) {
  reply("GET", "/communities/c1/members",
        {{"data",
          {{"members",
            {{{"user_id", 1}, {"role", "admin"}, {"nickname", "Ann"}}, 5, {{"id", 2}}}}}}});
  // The non-object entry 5 is dropped, and "id" is read when "user_id" is absent, so two members
  // remain.
  const QList<CommunityMember> members = run(api.listMembers("c1"));
  ASSERT_EQ(members.size(), 2);
  EXPECT_EQ(members[0].userId, QStringLiteral("1"));
  EXPECT_EQ(members[0].role, QStringLiteral("admin"));
  EXPECT_EQ(members[1].userId, QStringLiteral("2"));
  // A members field that is not an array gives an empty list, not a failure.
  reply("GET", "/communities/c1/members", {{"data", {{"members", "none"}}}});
  EXPECT_TRUE(run(api.listMembers("c1")).isEmpty());
}

// ---- Channels and messages ----

TEST_F(ApiResultTest, ChannelPreviewAndPartialNotificationChannel) {
  reply("GET", "/channels/7/preview",
        {{"data", {{"community_name", "Den"}, {"member_count", "12"}}}});
  const ChannelPreview preview = run(api.channelPreview("7"));
  EXPECT_EQ(preview.communityName, QStringLiteral("Den"));
  // member_count sent as the string "12" is still read as the number 12.
  EXPECT_EQ(preview.memberCount, 12);

  reply("PUT", "/channels/7/notification", {{"data", {{"muted", true}}}});
  // The reply holds only muted, so the id falls back to the requested "7" and the other fields
  // take defaults. The notify level is "all" rather than the "none" that was sent, the type is
  // "voice" and the role is "member".
  const Channel partial = run(api.updateChannelNotification("7", true, "none"));
  EXPECT_EQ(partial.id, QStringLiteral("7"));
  EXPECT_TRUE(partial.muted);
  EXPECT_EQ(partial.notifyLevel, QStringLiteral("all"));
  EXPECT_EQ(partial.name, QString());
  EXPECT_EQ(partial.type, QStringLiteral("voice"));
  EXPECT_EQ(partial.communityRole, QStringLiteral("member"));
  EXPECT_FALSE(partial.onlineCount.has_value());

  reply("PUT", "/channels/7/notification",
        {{"data", {{"channel_id", 8}, {"muted", "true"}, {"notify_level", "mentions"}}}});
  const Channel other = run(api.updateChannelNotification("7", false, "mentions"));
  // A channel_id in the reply wins over the id that was requested.
  EXPECT_EQ(other.id, QStringLiteral("8"));
  EXPECT_FALSE(other.muted);  // only the JSON value true counts
  EXPECT_EQ(other.notifyLevel, QStringLiteral("mentions"));
}

// A minimal message whose body echoes its id, such as "m3" for 3.
Json messageJson(int id) {
  return {{"id", id}, {"body", "m" + std::to_string(id)}};
}

TEST_F(ApiResultTest, MessagePageIsOldestFirst) {
  reply("GET", "/channels/7/messages",
        {{"data", {messageJson(3), messageJson(2), "junk", messageJson(1)}}});
  // The reply lists the messages newest first (3, 2, 1). The page reverses them to oldest first
  // and drops the "junk" entry.
  const MessagePage page = run(api.messagePage("7"));
  ASSERT_EQ(page.messages.size(), 3);
  EXPECT_EQ(page.messages[0].id, QStringLiteral("1"));
  EXPECT_EQ(page.messages[2].id, QStringLiteral("3"));
  EXPECT_FALSE(page.nextCursor.has_value());
  // messages reads the same reply and gives the same oldest-first order.
  const QList<ChatMessage> plain = run(api.messages("7"));
  ASSERT_EQ(plain.size(), 3);
  EXPECT_EQ(plain[0].id, QStringLiteral("1"));
}

TEST_F(ApiResultTest, MessagePageCursorRules) {
  // A string next_cursor at the top level is used. A null one falls through to meta.next_cursor,
  // but an empty string gives no cursor even when meta has one. Numbers, a meta that is not an
  // object, and a bare array reply give no cursor.
  const std::pair<Json, std::optional<QString>> cases[] = {
      {{{"data", Json::array()}, {"next_cursor", "abc"}}, QStringLiteral("abc")},
      {{{"data", Json::array()}, {"meta", {{"next_cursor", "m1"}}}}, QStringLiteral("m1")},
      {{{"data", Json::array()}, {"next_cursor", nullptr}, {"meta", {{"next_cursor", "m1"}}}},
       QStringLiteral("m1")},
      {{{"data", Json::array()}, {"next_cursor", ""}, {"meta", {{"next_cursor", "m1"}}}},
       std::nullopt},
      {{{"data", Json::array()}, {"next_cursor", 0}}, std::nullopt},
      {{{"data", Json::array()}, {"meta", {{"next_cursor", 5}}}}, std::nullopt},
      {{{"data", Json::array()}, {"meta", "x"}}, std::nullopt},
      {Json::array({messageJson(1)}), std::nullopt},  // a bare list: messages, no cursor
  };
  for (const auto& [body, expected] : cases) {
    reply("GET", "/channels/7/messages", body);
    EXPECT_EQ(run(api.messagePage("7", QStringLiteral("prev"))).nextCursor, expected)
        << body.dump();
  }
  // The given cursor "prev" is sent on each call; the last request stands for all of them.
  EXPECT_EQ(server.lastRequest().queryItem(QStringLiteral("cursor")), QStringLiteral("prev"));
}

TEST_F(ApiResultTest, PinnedAndSearchKeepTheOrderReceived) {
  reply("GET", "/channels/7/messages/pinned", {{"data", {messageJson(1), messageJson(2)}}});
  // The search reply is a bare array rather than an envelope. The integer entry is dropped, and
  // order is kept as received (5 then 4), with no reversal as in message pages.
  reply("GET", "/channels/7/messages/search", {messageJson(5), 1, messageJson(4)});
  const QList<ChatMessage> pinned = run(api.pinnedMessages("7"));
  const QList<ChatMessage> found = run(api.searchMessages("7", "m"));
  ASSERT_EQ(pinned.size(), 2);
  EXPECT_EQ(pinned[0].id, QStringLiteral("1"));
  ASSERT_EQ(found.size(), 2);
  EXPECT_EQ(found[0].id, QStringLiteral("5"));
  // A success whose body is not JSON is unreadable, not an empty list.
  server.on("GET", "/api/v1/channels/7/messages/pinned", ScriptedReply::raw(200, "not json"));
  EXPECT_EQ(messageOf(failureOf(api.pinnedMessages("7"))), QStringLiteral("请求失败"));
}

TEST_F(ApiResultTest, SendMessageDrawsAClientIdWhenNoneIsGiven) {
  reply("POST", "/channels/7/messages",
        {{"data", {{"id", 9}, {"body", "hi"}, {"client_id", "x"}}}});
  // No options are given, so the client draws its own client_id, and reply_to_id is left out.
  const ChatMessage sent = run(api.sendMessage("7", "hi"));
  EXPECT_EQ(sent.id, QStringLiteral("9"));
  const QString clientId =
      QString::fromStdString(server.lastRequest().json()["client_id"].get<std::string>());
  EXPECT_TRUE(kUuid.match(clientId).hasMatch()) << clientId.toStdString();
  EXPECT_FALSE(server.lastRequest().json().contains("reply_to_id"));
}

TEST_F(ApiResultTest, SendImageMessageIsAMultipartForm) {
  reply("POST", "/channels/7/messages/images", {{"data", {{"id", 10}}}});
  // The bytes include a NUL, a CRLF and a "--", so the multipart encoding must carry them intact.
  // The length 13 is passed because the NUL would otherwise end the literal.
  const PreparedImage image{QByteArray("GIF89a\0\r\n--x", 13), QStringLiteral("cat.gif")};
  // The caption "  look  " is trimmed to "look" before it becomes the body part.
  EXPECT_EQ(run(api.sendImageMessage("7", image, "  look  ")).id, QStringLiteral("10"));
  const RecordedRequest& got = server.lastRequest();
  EXPECT_EQ(got.header("authorization"), "Bearer secret-token");
  EXPECT_TRUE(got.header("content-type").startsWith("multipart/form-data"));
  const auto parts = got.multipartParts();
  // The parts are client_id, then body, then image, each checked at its index.
  ASSERT_EQ(parts.size(), 3);
  EXPECT_EQ(parts[0].name, QStringLiteral("client_id"));
  EXPECT_TRUE(kUuid.match(QString::fromUtf8(parts[0].data)).hasMatch());
  EXPECT_EQ(parts[1].name, QStringLiteral("body"));
  EXPECT_EQ(parts[1].data, "look");
  EXPECT_EQ(parts[2].name, QStringLiteral("image"));
  EXPECT_EQ(parts[2].fileName, QStringLiteral("cat.gif"));
  EXPECT_EQ(parts[2].contentType, "image/gif");
  EXPECT_EQ(parts[2].data, image.bytes);

  // A caption of only blanks drops the body part entirely, leaving client_id and image.
  run(api.sendImageMessage("7", image, "   "));
  const auto blank = server.lastRequest().multipartParts();
  ASSERT_EQ(blank.size(), 2);
  EXPECT_EQ(blank[0].name, QStringLiteral("client_id"));
  EXPECT_NE(blank[0].data, parts[0].data);  // a new id per send
  EXPECT_EQ(blank[1].name, QStringLiteral("image"));
}

TEST_F(ApiResultTest, UploadAvatarSendsTheFilePartAndBuildsTheUser) {
  reply("POST", "/me/avatar", {{"data", {{"id", "u1"}, {"avatar_url", "https://x/me.jpg"}}}});
  // 1024 bytes, with a file name holding double quotes.
  const PreparedImage image{QByteArray(1024, 'j'), QStringLiteral("me \"1\".jpg")};
  EXPECT_EQ(run(api.uploadAvatar(image)).avatarUrl, QStringLiteral("https://x/me.jpg"));
  const auto parts = server.lastRequest().multipartParts();
  ASSERT_EQ(parts.size(), 1);
  EXPECT_EQ(parts[0].name, QStringLiteral("avatar"));
  EXPECT_EQ(parts[0].fileName, QStringLiteral("me 1.jpg"));  // quotes cannot end the header value
  EXPECT_EQ(parts[0].contentType, "image/jpeg");
  EXPECT_EQ(parts[0].data.size(), 1024);
}

TEST_F(ApiResultTest, LiveKitCredentialsMustHaveUrlAndToken) {
  reply("POST", "/channels/7/voice-token",
        {{"data", {{"livekit_url", "wss://lk"}, {"access_token", "jwt"}}}});
  const LiveKitCredentials credentials = run(api.liveKitCredentials("7", std::nullopt));
  EXPECT_EQ(credentials.url, QStringLiteral("wss://lk"));
  EXPECT_EQ(credentials.token, QStringLiteral("jwt"));
  // url is not the key read for the server address, so a reply with only url fails: both
  // livekit_url and access_token are required.
  reply("POST", "/channels/7/voice-token", {{"data", {{"url", "wss://lk"}}}});
  EXPECT_EQ(messageOf(failureOf(api.liveKitCredentials("7", std::nullopt))),
            QStringLiteral("服务器未返回有效的语音房间凭据"));
}

TEST_F(ApiResultTest, MessageActionsBuildTheMessage) {
  const Json pinned = {
      {"data", {{"id", "m1"}, {"body", "x"}, {"pinned_at", "2026-01-02T03:04:05Z"}}}};
  reply("POST", "/messages/m1/pin", pinned);
  reply("POST", "/messages/m1/reactions",
        {{"data", {{"id", "m1"}, {"reactions", {{{"emoji", "👍"}, {"count", 2}, {"me", true}}}}}}});
  // A present pinned_at is enough here, so the reply's timestamp is read into the optional field.
  EXPECT_TRUE(run(api.pinMessage("m1")).pinnedAt.has_value());
  const ChatMessage reacted = run(api.reactMessage("m1", "👍"));
  ASSERT_EQ(reacted.reactions.size(), 1);
  EXPECT_EQ(reacted.reactions[0].count, 2);
  EXPECT_TRUE(reacted.reactions[0].me);
}

// ---- Invites and platform ----

TEST_F(ApiResultTest, InvitePreviewNeedsACodeAndACommunity) {
  // An empty or blank code fails before anything is sent, as the request count of zero shows.
  for (const char* blank : {"", "   "}) {
    const auto failure = failureOf(api.invitePreview(blank));
    EXPECT_TRUE(isPlainApiException(failure));
    EXPECT_EQ(messageOf(failure), QStringLiteral("请输入频道码"));
  }
  EXPECT_EQ(server.requestCount(), 0);

  reply(
      "GET", "/invites/ABCD",
      {{"data",
        {{"code", "ABCD"}, {"is_usable", nullptr}, {"community", {{"id", 3}, {"name", "Den"}}}}}});
  const InvitePreview preview = run(api.invitePreview("abcd"));
  EXPECT_EQ(preview.communityId, QStringLiteral("3"));
  EXPECT_EQ(preview.communityName, QStringLiteral("Den"));
  // A null is_usable is treated as usable.
  EXPECT_TRUE(preview.isUsable);

  // The community must be an object. A string community, or a reply whose community has no name
  // and which has no code, fails with the same message.
  reply("GET", "/invites/ABCD", {{"data", {{"code", "ABCD"}, {"community", "gone"}}}});
  EXPECT_EQ(messageOf(failureOf(api.invitePreview("abcd"))), QStringLiteral("无法加载邀请信息"));
  reply("GET", "/invites/ABCD", {{"data", {{"community", {{"id", 3}}}}}});
  EXPECT_EQ(messageOf(failureOf(api.invitePreview("abcd"))), QStringLiteral("无法加载邀请信息"));
}

TEST_F(ApiResultTest, JoinCommunityNeedsACodeAndGivesTheCommunityId) {
  // A link with nothing after the invite path counts as blank too, as do tabs and spaces.
  for (const char* blank : {"", "  \t ", "https://qorvel.app/invite/"}) {
    const auto failure = failureOf(api.joinCommunity(blank));
    EXPECT_TRUE(isPlainApiException(failure)) << blank;
    EXPECT_EQ(messageOf(failure), QStringLiteral("请输入频道码")) << blank;
  }
  EXPECT_EQ(server.requestCount(), 0);

  reply("POST", "/invites/ABCD/join", {{"data", {{"id", 3}}}});
  // The link is cut down to the code "ABCD", and the numeric id 3 comes back as "3".
  EXPECT_EQ(run(api.joinCommunity("https://qorvel.app/invite/abcd")), QStringLiteral("3"));
  // An empty id fails like a missing one.
  reply("POST", "/invites/ABCD/join", {{"data", {{"id", ""}}}});
  EXPECT_EQ(messageOf(failureOf(api.joinCommunity("abcd"))),
            QStringLiteral("服务器未返回有效的社区编号"));
}

TEST_F(ApiResultTest, AnnouncementsAndVersion) {
  reply("GET", "/announcements/active",
        {{"data", {{{"id", 1}, {"title", "Hi"}, {"level", "urgent"}}, "x", {{"id", 2}}}}});
  // The string entry is dropped, while the entry with only an id is kept, so two announcements
  // remain.
  const QList<PlatformAnnouncement> announcements = run(api.activeAnnouncements());
  ASSERT_EQ(announcements.size(), 2);
  EXPECT_EQ(announcements[0].title, QStringLiteral("Hi"));
  // The level "urgent" makes isUrgent true.
  EXPECT_TRUE(announcements[0].isUrgent());
  // data is an object here, not an array, so the list is empty rather than the call failing.
  reply("GET", "/announcements/active", {{"data", {{"id", 1}}}});
  EXPECT_TRUE(run(api.activeAnnouncements()).isEmpty());

  reply("GET", "/app/version", {{"data", {{"latest_version", "2.0.0"}}}});
  EXPECT_EQ(run(api.appVersion()).latestVersion, QStringLiteral("2.0.0"));
}

}  // namespace
}  // namespace qorvel::test
