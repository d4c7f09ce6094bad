/*
 * Checks matchRoutes and parseLocation against a nested route table. A match is a chain with one
 * level per route, from the top pattern down to the deepest one, and each level holds the location
 * it matched. The deepest level also carries the joined pattern and the decoded path parameters.
 * Child patterns are relative to their parent, and one level may span several segments, as
 * threads/:threadId does.
 */
#include "platform/router/route_matcher.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace qorvel::router {
namespace {

PageBuilder page() {
  return [](const RouteState&, QWidget* parent) { return std::make_unique<QWidget>(parent); };
}

// /group has no page builder; the misses below show it matches only on the way to its child.
std::vector<Route> table() {
  return {
      {"/loading", page(), {}},
      {"/join/:code", page(), {}},
      {"/settings", page(), {{"profile", page(), {}}}},
      {"/channels", page(), {{":channelId", page(), {{"threads/:threadId", page(), {}}}}}},
      {"/group", nullptr, {{"inner", page(), {}}}},
  };
}

struct MatchRow {
  const char* location;
  std::vector<QString> matched;  // matched location per level
  QString fullPath;              // of the deepest level
  QMap<QString, QString> parameters;
};

class RouteMatching : public ::testing::TestWithParam<MatchRow> {};

TEST_P(RouteMatching, FindsTheChainOfRoutes) {
  const auto routes = table();
  const MatchRow& row = GetParam();
  auto chain = matchRoutes(routes, parseLocation(row.location));
  ASSERT_TRUE(chain.has_value()) << row.location;
  std::vector<QString> matched;
  for (const auto& level : *chain) matched.push_back(level.state.matchedLocation);
  EXPECT_EQ(matched, row.matched);
  EXPECT_EQ(chain->back().state.fullPath, row.fullPath);
  EXPECT_EQ(chain->back().state.pathParameters, row.parameters);
}

// A trailing slash is dropped and the query stays out of matched locations. A parameter is
// percent-decoded, while the matched location keeps the encoded text.
INSTANTIATE_TEST_SUITE_P(
    Table, RouteMatching,
    ::testing::Values(
        MatchRow{"/loading", {"/loading"}, "/loading", {}},
        MatchRow{"/loading/", {"/loading"}, "/loading", {}},
        MatchRow{"/join/ABCD", {"/join/ABCD"}, "/join/:code", {{"code", "ABCD"}}},
        MatchRow{"/join/a%2Fb%20c", {"/join/a%2Fb%20c"}, "/join/:code", {{"code", "a/b c"}}},
        MatchRow{"/settings/profile", {"/settings", "/settings/profile"}, "/settings/profile", {}},
        MatchRow{"/channels/42?x=1", {"/channels", "/channels/42"}, "/channels/:channelId", {{"channelId", "42"}}},
        MatchRow{"/channels/42/threads/7",
                 {"/channels", "/channels/42", "/channels/42/threads/7"},
                 "/channels/:channelId/threads/:threadId",
                 {{"channelId", "42"}, {"threadId", "7"}}},
        MatchRow{"/group/inner", {"/group", "/group/inner"}, "/group/inner", {}}));

// Matching is case-sensitive, a parameter takes exactly one segment, and a path that ends on a
// route without a page matches nothing.
TEST(RouteMatchingMisses, UnknownOrPartialPathsMatchNothing) {
  const auto routes = table();
  for (const char* location : {"/", "/nowhere", "/join", "/join/a/b", "/group", "/Loading"})
    EXPECT_FALSE(matchRoutes(routes, parseLocation(location)).has_value()) << location;
}

// A key with no value is present, a repeated key keeps its last value, + reads as a space, and the
// fragment is dropped. An empty path becomes /, and repeated slashes collapse.
TEST(LocationParsing, SplitsPathAndDecodesTheQuery) {
  const ParsedLocation parsed = parseLocation("/auth?redirect=%2Fchannels%2F42%3Fx%3D1&empty&a=1&a=2&sp=x+y#frag");
  EXPECT_EQ(parsed.path, "/auth");
  EXPECT_EQ(parsed.location, "/auth?redirect=%2Fchannels%2F42%3Fx%3D1&empty&a=1&a=2&sp=x+y");
  EXPECT_EQ(parsed.query.value("redirect"), "/channels/42?x=1");
  EXPECT_TRUE(parsed.query.contains("empty"));
  EXPECT_EQ(parsed.query.value("a"), "2");
  EXPECT_EQ(parsed.query.value("sp"), "x y");
  EXPECT_EQ(parseLocation("").path, "/");
  EXPECT_EQ(parseLocation("//a//b/").path, "/a/b");
}

}  // namespace
}  // namespace qorvel::router
