// Parsing cost of the two largest routine replies: a page of 50 messages and a
// community list with 100 channels, from the reply bytes to the records.
#include "base/json/json.h"
#include "core/api/api_client.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using qorvel::ApiClient;
using qorvel::Json;

// Builds a message page reply with ids running newest first, 1000+count down to 1001. Authors
// cycle through five ids (40 to 44), so names and avatar links repeat. Every message carries
// exactly one reaction.
std::string messagePageBody(int count) {
  Json data = Json::array();
  for (int i = count; i > 0; --i) {
    Json message = {
        {"id", 1000 + i},
        {"channel_id", 7},
        {"author",
         {{"id", 40 + i % 5},
          {"nickname", "用户" + std::to_string(i % 5)},
          {"avatar_url", "https://cdn.example/a/" + std::to_string(i % 5) + ".png"}}},
        {"body", "这是第 " + std::to_string(i) + " 条消息，带一点长度的正文 hello world"},
        {"created_at", "2026-12-15T10:" + std::to_string(10 + i % 50) + ":00Z"},
        {"client_id", "6f1c2a9e-3b4d-4e5f-8a7b-9c0d1e2f3a4b"},
        {"reactions", {{{"emoji", "👍"}, {"count", i % 3}, {"me", i % 2 == 0}}}}};
    // Every fourth message quotes another one, so a page of 50 has 12 replies (i = 4, 8, …, 48).
    if (i % 4 == 0)
      message["reply_to"] = {{"id", 900 + i}, {"body", "被引用的消息"}, {"author_name", "Ann"}};
    // Every tenth message carries an image, which is 5 in a page of 50.
    if (i % 10 == 0)
      message["image"] = {{"url", "https://cdn.example/i/" + std::to_string(i) + ".jpg"},
                          {"mime", "image/jpeg"},
                          {"width", 640},
                          {"height", 480}};
    data.push_back(message);
  }
  // The reply is serialized once here, so the benchmarks time parsing raw text rather than
  // building the Json.
  return Json{{"data", data}, {"meta", {{"next_cursor", "eyJpZCI6MTAwMH0"}}}}.dump();
}

// Channel ids are c*100+k, which stay unique while channelsEach is at most 100. With 5 communities
// of 20, the ids run 0–19, 100–119, …, 400–419. Every third channel (k = 0, 3, 6, …) is text and
// the rest are voice. Every seventh has a password.
std::string communityListBody(int communities, int channelsEach) {
  Json data = Json::array();
  for (int c = 0; c < communities; ++c) {
    Json channels = Json::array();
    for (int k = 0; k < channelsEach; ++k) {
      const int id = c * 100 + k;
      channels.push_back({{"id", id},
                          {"name", "频道 " + std::to_string(id)},
                          {"type", k % 3 == 0 ? "text" : "voice"},
                          {"description", "描述"},
                          {"community_id", c},
                          {"position", k},
                          {"voice_locked", false},
                          {"has_password", k % 7 == 0},
                          {"unread_count", k % 4},
                          {"online_count", k % 5},
                          {"last_message",
                           {{"body", "最后一条消息"},
                            {"sender_name", "Ann"},
                            {"created_at", "2026-12-15T09:05:00Z"}}}});
    }
    // Only community 0 has the owner role; the others have member.
    data.push_back({{"id", c},
                    {"name", "社区 " + std::to_string(c)},
                    {"role", c == 0 ? "owner" : "member"},
                    {"avatar_url", "https://cdn.example/c/" + std::to_string(c) + ".png"},
                    {"channels", channels}});
  }
  return Json{{"data", data}}.dump();
}

void BM_MessagePage50(benchmark::State& state) {
  // The body is built before the timed loop, so its cost is not counted.
  const std::string body = messagePageBody(50);
  for (auto _ : state) {
    // Each iteration times both steps: Json::parse of the bytes, then the conversion to records.
    auto page = ApiClient::parseMessagePage(Json::parse(body));
    // DoNotOptimize keeps the result observable, so the compiler cannot drop the parse as unused.
    benchmark::DoNotOptimize(page);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(body.size()));
  // The 50 must match the count passed to messagePageBody, or the items-per-second rate is wrong.
  state.SetItemsProcessed(int64_t(state.iterations()) * 50);
}
BENCHMARK(BM_MessagePage50);

void BM_CommunityList100Channels(benchmark::State& state) {
  // 5 communities of 20 channels give the 100 channels counted in SetItemsProcessed below.
  const std::string body = communityListBody(5, 20);
  for (auto _ : state) {
    auto channels = ApiClient::parseChannels(Json::parse(body));
    benchmark::DoNotOptimize(channels);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(body.size()));
  state.SetItemsProcessed(int64_t(state.iterations()) * 100);
}
BENCHMARK(BM_CommunityList100Channels);

}  // namespace

// BENCHMARK_MAIN supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
