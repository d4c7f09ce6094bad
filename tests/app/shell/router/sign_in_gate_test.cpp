/*
 * Table-driven test of signInGate, the redirect rule from auth state and location. A row's
 * expected value is the location to go to, or none to stay. The helper at() builds the RouteState
 * the gate reads from a location string.
 */
#include "shell/router/sign_in_gate.h"

#include "platform/router/route_matcher.h"

#include <gtest/gtest.h>

namespace qorvel {
namespace {

// Splits the location into path and query with the router's own parser, so the gate sees what a
// real match would produce.
router::RouteState at(const QString& location) {
  const auto parsed = router::parseLocation(location);
  router::RouteState state;
  state.location = parsed.location;
  state.matchedLocation = parsed.path;
  state.queryParameters = parsed.query;
  return state;
}

// signedOutByUser defaults to false, so most rows describe a sign-out the user did not ask for.
struct GateRow {
  AuthStatus status;
  const char* location;
  std::optional<QString> expected;
  bool signedOutByUser = false;
};

class SignInGate : public ::testing::TestWithParam<GateRow> {};

TEST_P(SignInGate, SendsEachLocationWhereItBelongs) {
  const GateRow& row = GetParam();
  AuthState auth;
  auth.status = row.status;
  auth.signedOutByUser = row.signedOutByUser;
  // On failure the row's location is streamed, to tell rows apart.
  EXPECT_EQ(signInGate(auth, at(row.location)), row.expected) << row.location;
}

const std::optional<QString> none;

// While loading, everything but /loading goes to /loading. When signed out, /auth and /join stay
// open and other pages go to /auth with an encoded redirect. When signed in, /auth follows its
// redirect or else goes to /channels, /loading goes to /channels, and other pages stay.
INSTANTIATE_TEST_SUITE_P(
    Table, SignInGate,
    ::testing::Values(
        GateRow{AuthStatus::loading, "/channels", "/loading"},
        GateRow{AuthStatus::loading, "/loading", none},
        GateRow{AuthStatus::signedOut, "/auth", none},
        GateRow{AuthStatus::signedOut, "/join/ABCD", none},
        GateRow{AuthStatus::signedOut, "/loading", "/auth?redirect=%2Floading"},
        GateRow{AuthStatus::signedOut, "/channels/42?x=1",
                "/auth?redirect=%2Fchannels%2F42%3Fx%3D1"},
        // A sign-out of the user's own drops the page it happened on.
        GateRow{AuthStatus::signedOut, "/settings", "/auth", true},
        GateRow{AuthStatus::signedOut, "/auth", none, true},
        GateRow{AuthStatus::signedOut, "/join/ABCD", none, true},
        GateRow{AuthStatus::signedIn, "/auth?redirect=%2Fchannels%2F42%3Fx%3D1",
                "/channels/42?x=1"},
        GateRow{AuthStatus::signedIn, "/auth", "/channels"},
        GateRow{AuthStatus::signedIn, "/auth?redirect=%2Floading", "/loading"},
        // Only this application's own pages, never the sign-in page again.
        GateRow{AuthStatus::signedIn, "/auth?redirect=https%3A%2F%2Fevil.example", "/channels"},
        GateRow{AuthStatus::signedIn, "/auth?redirect=%2Fauth%3Fredirect%3D%252Fx", "/channels"},
        GateRow{AuthStatus::signedIn, "/auth?redirect=", "/channels"},
        GateRow{AuthStatus::signedIn, "/loading", "/channels"},
        GateRow{AuthStatus::signedIn, "/channels/42", none},
        GateRow{AuthStatus::signedIn, "/join/ABCD", none}));

}  // namespace
}  // namespace qorvel
