/*
 * Drives TextChannelController against the fixture's scripted HTTP server and fake realtime
 * socket. It covers opening a channel, sending with optimistic rows, merging live events,
 * reacting, reconnecting and paging back. Each test scripts replies with http.on before the call
 * that needs them, runs the controller's coroutines with awaitTask and reads results from state().
 * Live input arrives through pusher.sendEvent on private-channels.<id>, or directly through
 * applyRealtimeEvent. waitFor polls until an asynchronous effect shows.
 */
#include "features/chat/text_channel_controller.h"
#include "platform/pusher/pusher_frame.h"

#include "tests/app/support/text_channel_fixture.h"
#include "tests/support/await_task.h"

#include <gtest/gtest.h>

namespace qorvel {
namespace {

using namespace std::chrono_literals;
using qorvel::testing::awaitTask;
using test::ScriptedReply;

// Builds the message JSON the server answers with. client_id is added only when given, so a test
// can mirror the server echoing an optimistic row's id.
Json messageJson(const QString& id, const QString& channel, const QString& body,
                 std::optional<QString> clientId = std::nullopt) {
  Json m{{"id", id.toStdString()},
         {"channel_id", channel.toStdString()},
         {"body", body.toStdString()},
         {"created_at", "2026-01-02T03:04:05Z"}};
  if (clientId) m["client_id"] = clientId->toStdString();
  return m;
}

Channel channelWithId(const QString& id) {
  Channel c;
  c.id = id;
  c.type = "text";
  c.name = "chan-" + id;
  return c;
}

class TextChannelControllerTest : public test::TextChannelFixture {
 protected:
  TextChannelControllerTest() {
    // Every build of the channel list after the first is a refetch asked for by the read marker.
    channelsWatch = container.listen(channelsProvider, [](const auto&) {});
    // Both channels are served, so a test can switch from c1 to c2.
    for (const char* id : {"c1", "c2"}) serveChannel(id);
  }

  QStringList ids() { return state().messages.ids(); }

  // Ids are given oldest first. cursor becomes the page's next-older marker, and delay holds the
  // reply back so a test can race it.
  void scriptPage(const QString& channel, const QStringList& idsOldestFirst,
                  std::optional<QString> cursor = std::nullopt,
                  std::chrono::milliseconds delay = 0ms) {
    std::vector<Json> page;
    for (const QString& id : idsOldestFirst) page.push_back(messageJson(id, channel, "body " + id));
    scriptMessages(channel, page, cursor, delay);
  }

  // Waits for the subscription after opening, so events sent afterwards reach the controller.
  void openSubscribed(const QString& channel, const QStringList& messageIds) {
    scriptPage(channel, messageIds);
    awaitTask(controller().open(channelWithId(channel)));
    waitSubscribed(channel);
  }

  int readMarkerMoves() const { return channelListFetches - 1; }

  state::Subscription channelsWatch;
};

TEST_F(TextChannelControllerTest, OpenShowsTheFirstPageMarksReadAndSubscribes) {
  scriptPage("c1", {"m1", "m2"}, "older");
  // The pinned list is fetched separately from the message page.
  http.on("GET", "/api/v1/channels/c1/messages/pinned",
          ScriptedReply::json({{"data", Json::array({messageJson("m1", "c1", "pinned")})}}));
  awaitTask(controller().open(channelWithId("c1")));
  const TextChannelState s = state();
  EXPECT_EQ(ids(), QStringList({"m1", "m2"}));
  ASSERT_EQ(s.pinnedMessages.size(), 1);
  EXPECT_EQ(s.nextCursor, "older");
  EXPECT_FALSE(s.loading);
  EXPECT_FALSE(s.error);
  ASSERT_EQ(requestsTo("PUT", "/api/v1/channels/c1/read"), 1);
  // The read mark sent after opening names the newest message on the page, m2.
  EXPECT_TRUE(http.lastRequest().json().dump().find("m2") != std::string::npos);
  EXPECT_EQ(readMarkerMoves(), 1);
  EXPECT_TRUE(waitFor([&] {
    return pusher.connectionCount() == 1 &&
           pusher.connection(0).channels.contains("private-channels.c1");
  }));
}

// A 500 on the first page leaves an error and no messages, and no socket connection is opened.
TEST_F(TextChannelControllerTest, FailedOpenShowsTheErrorAndNoMessages) {
  http.on("GET", "/api/v1/channels/c1/messages",
          ScriptedReply::json(500, {{"message", "服务器错误"}}));
  awaitTask(controller().open(channelWithId("c1")));
  EXPECT_FALSE(state().loading);
  EXPECT_TRUE(state().messages.isEmpty());
  EXPECT_TRUE(state().error.has_value());
  EXPECT_EQ(pusher.connectionCount(), 0);
}

TEST_F(TextChannelControllerTest, ALatePageOfThePreviousChannelNeverLandsInTheNextOne) {
  // The c1 page is delayed by 150 ms, so c2 opens and loads while c1's request is still pending.
  scriptPage("c1", {"a1", "a2"}, std::nullopt, 150ms);
  scriptPage("c2", {"b1"});
  auto first = controller().open(channelWithId("c1"));
  awaitTask(controller().open(channelWithId("c2")));
  awaitTask(std::move(first));  // returns after the late page arrived
  EXPECT_EQ(state().channel->id, "c2");
  EXPECT_EQ(ids(), QStringList({"b1"}));
  // The stale page is dropped entirely: c1 is not even marked read.
  EXPECT_EQ(requestsTo("PUT", "/api/v1/channels/c1/read"), 0);
}

TEST_F(TextChannelControllerTest, OptimisticMessageShowsOnceWhenTheSocketAnswersFirst) {
  openSubscribed("c1", {"m1"});
  // The optimistic row appears as soon as send is called, with its text trimmed. Until it is
  // confirmed, its id equals its client id.
  auto sending = controller().send("  你好  ");
  ASSERT_EQ(state().messages.size(), 2);
  const ChatMessage local = state().messages.at(1);
  EXPECT_TRUE(local.pending);
  EXPECT_EQ(local.id, local.clientId.value_or(""));
  EXPECT_EQ(local.body, "你好");
  EXPECT_EQ(local.authorName, "Ann");
  const QString clientId = *local.clientId;
  // The 150 ms delay lets the socket echo arrive before the POST answer.
  http.on(
      "POST", "/api/v1/channels/c1/messages",
      ScriptedReply::json({{"data", messageJson("s1", "c1", "你好", clientId)}}).withDelay(150ms));
  // This event wraps the message under a message key. Its matching client id makes the controller
  // replace the optimistic row instead of adding a second one.
  pusher.sendEvent("private-channels.c1", "message.sent",
                   {{"message", messageJson("s1", "c1", "你好", clientId)}});
  ASSERT_TRUE(waitFor([&] { return !state().messages.at(1).pending; }));
  EXPECT_EQ(ids(), QStringList({"m1", "s1"}));
  EXPECT_TRUE(awaitTask(std::move(sending)));
  // The POST answer arriving later does not add a second s1.
  EXPECT_EQ(ids(), QStringList({"m1", "s1"}));
  EXPECT_FALSE(state().sending);
  const QByteArray post = http.requests()[http.requestCount() - 2].body;  // before the read mark
  // The posted body carries the optimistic row's client id.
  EXPECT_TRUE(post.contains(clientId.toUtf8()));
}

TEST_F(TextChannelControllerTest, OptimisticMessageShowsOnceWhenThePostAnswersFirst) {
  openSubscribed("c1", {"m1"});
  auto sending = controller().send("hi");
  const QString clientId = *state().messages.at(1).clientId;
  http.on("POST", "/api/v1/channels/c1/messages",
          ScriptedReply::json({{"data", messageJson("s1", "c1", "hi", clientId)}}));
  EXPECT_TRUE(awaitTask(std::move(sending)));
  EXPECT_EQ(ids(), QStringList({"m1", "s1"}));
  // Here the payload is the bare message without a wrapper; both shapes are accepted. Being the
  // same s1 with the same client id, it adds nothing.
  pusher.sendEvent("private-channels.c1", "message.sent", messageJson("s1", "c1", "hi", clientId));
  pusher.sendEvent("private-channels.c1", "message.sent", messageJson("s2", "c1", "next"));
  ASSERT_TRUE(waitFor([&] { return state().messages.size() == 3; }));
  EXPECT_EQ(ids(), QStringList({"m1", "s1", "s2"}));
  // The confirmed row keeps the client id it was sent with.
  EXPECT_EQ(state().messages.at(1).clientId, clientId);
}

TEST_F(TextChannelControllerTest, FailedPostAfterTheSocketDeliveredCountsAsSent) {
  openSubscribed("c1", {});
  auto sending = controller().send("hi");
  const QString clientId = *state().messages.at(0).clientId;
  http.on("POST", "/api/v1/channels/c1/messages",
          ScriptedReply::json(500, {{"message", "超时"}}).withDelay(150ms));
  pusher.sendEvent("private-channels.c1", "message.sent", messageJson("s1", "c1", "hi", clientId));
  ASSERT_TRUE(waitFor([&] { return !state().messages.at(0).pending; }));
  // Send still reports success and sets no error, because the message is known to be stored.
  EXPECT_TRUE(awaitTask(std::move(sending)));
  EXPECT_EQ(ids(), QStringList({"s1"}));
  EXPECT_FALSE(state().error);
}

TEST_F(TextChannelControllerTest, FailedSendStaysForRetryWithItsOwnReplyTarget) {
  openSubscribed("c1", {"m1"});
  // The reply target is set before the send that fails.
  controller().setReply(state().messages.at(0));
  http.on("POST", "/api/v1/channels/c1/messages", ScriptedReply::json(422, {{"message", "太长"}}));
  // A 422 answer makes send return false.
  EXPECT_FALSE(awaitTask(controller().send("hello")));
  ASSERT_EQ(state().messages.size(), 2);
  const ChatMessage failed = state().messages.at(1);
  EXPECT_TRUE(failed.failed);
  EXPECT_EQ(state().error, "太长");
  // The composer's reply target is cleared even though the send failed. The failed row keeps its
  // own copy for the retry.
  EXPECT_FALSE(state().replyToId);

  http.on("POST", "/api/v1/channels/c1/messages",
          ScriptedReply::json({{"data", messageJson("s9", "c1", "hello", *failed.clientId)}}));
  EXPECT_TRUE(awaitTask(controller().retry(failed.id)));
  EXPECT_EQ(ids(), QStringList({"m1", "s9"}));
  // The second-to-last request, because a read mark follows the successful post.
  const Json posted = http.requests()[http.requestCount() - 2].json();
  EXPECT_EQ(posted.value("client_id", ""), failed.clientId->toStdString());
  EXPECT_EQ(posted.value("reply_to_id", ""), "m1");
}

// Three refusals: no channel open, blank text, and a second send while the first is still in
// flight. The channel opens empty, so the single row left is the first send's.
TEST_F(TextChannelControllerTest, SendRefusesBlankTextNoChannelAndASendInFlight) {
  EXPECT_FALSE(awaitTask(controller().send("hello")));  // nothing open
  openSubscribed("c1", {});
  EXPECT_FALSE(awaitTask(controller().send("   ")));
  http.on("POST", "/api/v1/channels/c1/messages",
          ScriptedReply::json({{"data", messageJson("s1", "c1", "a")}}).withDelay(100ms));
  auto first = controller().send("a");
  EXPECT_FALSE(awaitTask(controller().send("b")));
  EXPECT_TRUE(awaitTask(std::move(first)));
  EXPECT_EQ(state().messages.size(), 1);
}

TEST_F(TextChannelControllerTest, LiveEventsMergeEditDeleteAndPin) {
  openSubscribed("c1", {"m1", "m2"});
  Json edited = messageJson("m1", "c1", "edited");
  edited["pinned_at"] = "2026-01-02T05:00:00Z";
  const QString ch = "private-channels.c1";
  pusher.sendEvent(ch, "message.updated", edited);
  // The events between the edit and the deletion must all be ignored: a top-level array, a wrapped
  // array, a message for channel c9, an empty id, an image url that is a number, and a client-
  // event.
  pusher.sendEvent(ch, "message.sent", Json::array({messageJson("x", "c1", "list")}));
  pusher.sendEvent(ch, "message.sent", {{"message", Json::array({1})}});
  pusher.sendEvent(ch, "message.sent", messageJson("other", "c9", "elsewhere"));
  pusher.sendEvent(ch, "message.sent", messageJson("", "c1", "no id"));
  pusher.sendEvent(ch, "message.sent",
                   {{"message", {{"id", "bad"}, {"channel_id", "c1"}, {"image", {{"url", 5}}}}}});
  pusher.sendEvent(ch, "client-message.sent", messageJson("forged", "c1", "forged"));
  // Deletion accepts the id under message_id here and under id below.
  pusher.sendEvent(ch, "message.deleted", {{"message_id", "m2"}});
  pusher.sendEvent(ch, "message.sent", messageJson("m3", "c1", "new"));
  // m3 comes last, so seeing it together with the deletion means every earlier event has been
  // handled.
  ASSERT_TRUE(waitFor([&] { return state().messages.size() == 2 && ids().contains("m3"); }))
      << ids().join(",").toStdString();
  EXPECT_EQ(ids(), QStringList({"m1", "m3"}));
  EXPECT_EQ(state().messages.at(0).body, "edited");
  ASSERT_EQ(state().pinnedMessages.size(), 1);
  EXPECT_EQ(state().pinnedMessages[0].id, "m1");

  // A reaction event carries the whole message. With no pinned_at, m1 drops out of the pinned
  // list.
  pusher.sendEvent(ch, "message.reaction", messageJson("m1", "c1", "edited"));  // no pin time
  ASSERT_TRUE(waitFor([&] { return state().pinnedMessages.isEmpty(); }));
  pusher.sendEvent(ch, "message.deleted", {{"id", "m3"}});
  ASSERT_TRUE(waitFor([&] { return state().messages.size() == 1; }));
}

// A realtime record is one payload for everyone: its "me" never takes over the user's own
// mark, while a REST answer's does.
TEST_F(TextChannelControllerTest, OwnReactionMarksSurviveOtherPeoplesReactions) {
  openSubscribed("c1", {"m1"});
  const auto withReactions = [](Json reactions) {
    Json m = messageJson("m1", "c1", "body m1");
    m["reactions"] = std::move(reactions);
    return m;
  };
  const auto marks = [&] {
    const ChatMessage message = state().messages.at(0);
    QStringList out;
    for (const MessageReaction& r : message.reactions)
      out << QStringLiteral("%1 %2 %3").arg(r.emoji).arg(r.count).arg(r.me ? QStringLiteral("me") : QStringLiteral("-"));
    return out.join(QStringLiteral(","));
  };
  // The REST answer's me true is taken as the user's own mark.
  http.on("POST", "/api/v1/messages/m1/reactions",
          ScriptedReply::json({{"data", withReactions({{{"emoji", "👍"}, {"count", 1}, {"me", true}}})}}));
  ASSERT_TRUE(awaitTask(controller().react("m1", "👍")));
  EXPECT_EQ(marks(), "👍 1 me");

  const QString ch = "private-channels.c1";
  // Someone else adds 👍 (a record without "me"), then ❤ (one claiming "me" for everyone).
  pusher.sendEvent(ch, "message.reaction", withReactions({{{"emoji", "👍"}, {"count", 2}}}));
  // The count follows the event, but me stays from the user's own earlier mark.
  ASSERT_TRUE(waitFor([&] { return marks() == "👍 2 me"; })) << marks().toStdString();
  pusher.sendEvent(ch, "message.reaction",
                   withReactions({{{"emoji", "👍"}, {"count", 2}, {"me", false}},
                                  {{"emoji", "❤"}, {"count", 1}, {"me", true}}}));
  // The heart's me true is not taken from a realtime record, so it shows as -.
  ASSERT_TRUE(waitFor([&] { return marks() == "👍 2 me,❤ 1 -"; })) << marks().toStdString();

  // One click takes it back: the REST answer decides.
  http.on("DELETE", "/api/v1/messages/m1/reactions",
          ScriptedReply::json({{"data", withReactions({{{"emoji", "👍"}, {"count", 1}, {"me", false}},
                                                      {{"emoji", "❤"}, {"count", 1}, {"me", false}}})}}));
  ASSERT_TRUE(awaitTask(controller().unreact("m1", "👍")));
  // The REST answer sets me false on both, which the realtime records could not do.
  EXPECT_EQ(marks(), "👍 1 -,❤ 1 -");
}

// Event names are matched in any case, and names that are not ASCII as well.
TEST_F(TextChannelControllerTest, EventNamesAreMatchedInAnyCase) {
  openSubscribed("c1", {"m1", "m2", "m3"});
  const auto apply = [&](const char* name, const Json& data) {
    // The call is synchronous, so each effect can be checked right after without waitFor.
    controller().applyRealtimeEvent(QString::fromUtf8(name), qorvel::pusher::FrameData{data.dump(), true});
  };
  Json pinned = messageJson("m1", "c1", "pinned");
  pinned["pinned_at"] = "2026-01-02T05:00:00Z";
  // The client- prefix is rejected in upper case as well.
  apply("CLIENT-message.sent", messageJson("forged", "c1", "forged"));
  apply("Message.UPDATED", pinned);
  EXPECT_EQ(ids(), QStringList({"m1", "m2", "m3"}));
  ASSERT_EQ(state().pinnedMessages.size(), 1);
  apply("MESSAGE.Reaction", messageJson("m1", "c1", "unpinned"));
  EXPECT_TRUE(state().pinnedMessages.isEmpty());
  EXPECT_EQ(state().messages.at(0).body, "unpinned");
  apply("Message.Deleted", {{"id", "m2"}});
  // Names with a non-ASCII first part still apply: after this deletion only m1 remains.
  apply("消息.DELETED", {{"id", "m3"}});
  apply("消息.Updated", pinned);
  EXPECT_EQ(ids(), QStringList({"m1"}));
  EXPECT_EQ(state().pinnedMessages.size(), 1);
  // A client- prefix rejects the event whatever follows it, and the genuine m4 after it still
  // lands.
  apply("Client-消息.sent", messageJson("forged2", "c1", "forged"));
  apply("message.sent", messageJson("m4", "c1", "new"));
  EXPECT_EQ(ids(), QStringList({"m1", "m4"}));
}

TEST_F(TextChannelControllerTest, ReconnectionResubscribesAndRefetchesWhatWasMissed) {
  openSubscribed("c1", {"m1", "m2"});
  // The page for the refetch is scripted before the connection drops, so it holds all five
  // messages.
  scriptPage("c1", {"m1", "m2", "m3", "m4", "m5"});
  // Closes every socket connection with code 4200.
  pusher.closeAll(4200);
  // A second connection must subscribe to the channel again on its own.
  ASSERT_TRUE(waitFor([&] {
    return pusher.connectionCount() == 2 &&
           pusher.connection(1).channels.contains("private-channels.c1");
  }));
  ASSERT_TRUE(waitFor([&] { return state().messages.size() == 5; }));
  EXPECT_EQ(ids(), QStringList({"m1", "m2", "m3", "m4", "m5"}));
  EXPECT_GE(requestsTo("GET", "/api/v1/channels/c1/messages"), 2);
  EXPECT_EQ(requestsTo("PUT", "/api/v1/channels/c1/read"), 1);  // the socket never moves it
}

// The first page holds m3 and m4, with cursor p2.
TEST_F(TextChannelControllerTest, OlderPagesSkipKnownIdsAndMoveTheCursor) {
  scriptPage("c1", {"m3", "m4"}, "p2");
  awaitTask(controller().open(channelWithId("c1")));
  scriptPage("c1", {"m1", "m2", "m3"}, "p3");
  // The older page repeats m3, which is skipped, so only m1 and m2 count: 2.
  EXPECT_EQ(awaitTask(controller().loadOlder()), 2);
  EXPECT_EQ(ids(), QStringList({"m1", "m2", "m3", "m4"}));
  EXPECT_EQ(http.lastRequest().queryItem("cursor"), "p2");
  scriptPage("c1", {"m1"});
  // A page without a cursor clears nextCursor.
  EXPECT_EQ(awaitTask(controller().loadOlder()), 0);
  EXPECT_FALSE(state().nextCursor);
  EXPECT_EQ(awaitTask(controller().loadOlder()), 0);  // no cursor: no request
}

TEST_F(TextChannelControllerTest, ReplyPreviewAndImageSend) {
  openSubscribed("c1", {"m1"});
  ChatMessage image = state().messages.at(0);
  // With its body cleared the message stands for an image-only one, whose reply preview shows a
  // fixed placeholder text.
  image.body.clear();
  controller().setReply(image);
  EXPECT_EQ(state().replyPreview->body, "图片消息");
  http.on("POST", "/api/v1/channels/c1/messages/images",
          ScriptedReply::json({{"data", messageJson("img", "c1", "")}}));
  PreparedImage prepared;
  prepared.bytes = "jpeg";
  prepared.filename = "a.jpg";
  // An image sent with an empty caption still succeeds, clears the reply target and appends its
  // row.
  EXPECT_TRUE(awaitTask(controller().sendImage(prepared, "")));
  EXPECT_FALSE(state().replyToId);
  EXPECT_EQ(ids(), QStringList({"m1", "img"}));
}

TEST_F(TextChannelControllerTest, BlankEditAndSearchSendNothing) {
  openSubscribed("c1", {"m1"});
  const int before = http.requestCount();
  EXPECT_FALSE(awaitTask(controller().edit("m1", "  ")));
  EXPECT_TRUE(awaitTask(controller().search(" ")).isEmpty());
  // Neither a blank edit nor a blank search sends any request.
  EXPECT_EQ(http.requestCount(), before);
}

}  // namespace
}  // namespace qorvel
