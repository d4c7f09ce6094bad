/*
 * Table-driven check of the app-side callers of native channels. For each row, a RecordingHost
 * attached to one end of a MessengerLink serves the listed channels and scripted replies, and the
 * caller runs against the other end. The test then compares a text outcome and the exact ordered
 * list of recorded calls. The rows fix what each caller sends (method, argument, key order, number
 * text) and how it reacts to a host error, a not-implemented reply, an unserved channel or input
 * it refuses. A second table checks how stored push-to-talk key names map to virtual-key codes.
 */
#include "core/native/activity_bridge.h"
#include "core/native/audio_bridges.h"
#include "core/native/desktop_shell_bridge.h"
#include "core/native/title_bar_theme.h"
#include "core/native/voice_overlay_bridge.h"
#include "core/native/windows_ptt.h"
#include "platform/channels/channel_errors.h"
#include "platform/channels/contracts/contracts.h"
#include "tests/support/await_task.h"
#include "tests/support/recording_host.h"

#include <gtest/gtest.h>

#include <functional>

namespace qorvel {
namespace {

using channels::Messenger;
using channels::MethodReply;
using channels::Value;
using channels::ValueList;
using channels::ValueMap;
namespace c = channels::contracts;

using Action = std::function<QCoro::Task<QString>(Messenger*)>;

// A canned reply for one method on one channel. Methods on a served channel without a script get
// whatever the host answers by default.
struct Script {
  QString channel;
  QString method;
  MethodReply reply;
};

// One contract case. Each entry in calls is "channel method argument", with the argument as JSON
// text or null. outcome is the caller's result as text, or the error it let through.
struct Row {
  const char* name;
  QStringList served;  // channels the fake host serves; others are a missing host
  std::vector<Script> scripts;
  Action action;
  QStringList calls;
  QString outcome;
};

void PrintTo(const Row& row, std::ostream* os) {
  *os << row.name;
}

// Turns bool results into text so they share the outcome column with "ok" and error names.
QString flag(bool v) {
  return v ? QStringLiteral("true") : QStringLiteral("false");
}

// Runs the caller and names its outcome, or the failure it let through.
QString outcomeOf(const Action& action, Messenger* messenger) {
  // MissingHostError is listed before ChannelError so it is reported by its own name. out_of_range
  // covers callers that refuse an argument before sending anything. Rows with "threw" outcomes
  // expect exceptions from the task to reach these handlers.
  try {
    return testing::awaitTask(action(messenger));
  } catch (const channels::MissingHostError&) {
    return QStringLiteral("threw MissingHostError");
  } catch (const channels::ChannelError& e) {
    return QStringLiteral("threw ChannelError ") + e.code;
  } catch (const std::out_of_range& e) {
    return QStringLiteral("threw out_of_range ") + e.what();
  }
}

// Channel names come from the contracts header, so the rows and the callers share one source for
// them.
const QString kStyle = c::window_style::kChannel;
const QString kShell = c::desktop_shell::kChannel;
const QString kActivity = c::activity::kChannel;
const QString kGain = c::mic_gain::kChannel;
const QString kDenoise = c::ai_denoise::kChannel;
const QString kOverlay = c::voice_overlay::kChannel;
const QString kPtt = c::push_to_talk::kMethodsChannel;

// A generic host failure. Its code "boom" shows up in an outcome only when a caller lets the error
// through.
const MethodReply kHostError = MethodReply::error("boom", "Host failed.");

// Title bar rows expect a send, "ok" even when the channel is not served, and a host error thrown
// as ChannelError.
Action titleBar(bool dark) {
  return [dark](Messenger* m) -> QCoro::Task<QString> {
    co_await setNativeTitleBarTheme(m, dark);
    co_return QStringLiteral("ok");
  };
}

// Takes a member pointer so ensureTray, hideToTray and quit share one factory. The bridge lives in
// the coroutine frame for the whole co_await. Rows expect a null argument and false for an
// unserved channel, a host error or a not-implemented reply.
Action shell(QCoro::Task<bool> (DesktopShellBridge::*op)() const) {
  return [op](Messenger* m) -> QCoro::Task<QString> {
    DesktopShellBridge bridge(m);
    co_return flag(co_await (bridge.*op)());
  };
}

// Rows expect "none" unless the reply is a map whose type and name are both non-empty text. Errors
// and an unserved channel also give "none".
Action detect() {
  return [](Messenger* m) -> QCoro::Task<QString> {
    const auto found = co_await detectNativeActivity(m);
    // Type and name are joined with '/' so one text captures both.
    co_return found ? found->type + '/' + found->name : QStringLiteral("none");
  };
}

// Rows expect the gain clamped to 0..2 (3 sends 2.0, -1 sends 0.0), sent with a decimal point, and
// errors ignored.
Action gain(double g) {
  return [g](Messenger* m) -> QCoro::Task<QString> {
    co_await applyNativeMicGain(m, g);
    co_return QStringLiteral("ok");
  };
}

// Rows expect off and basic both to send enabled false with wet 0.0, and the two AI modes to send
// their wet level at full double precision. A denoise error or an unserved channel still gives
// "ok".
Action denoise(NoiseSuppressionMode mode) {
  return [mode](Messenger* m) -> QCoro::Task<QString> {
    co_await applyNative(m, mode);
    co_return QStringLiteral("ok");
  };
}

// Rows expect key codes 0 and 255 rejected with out_of_range before any call. A missing reply or a
// false reply gives false, a host error is thrown, and an unserved channel throws
// MissingHostError.
Action pttStart(int vk) {
  return [vk](Messenger* m) -> QCoro::Task<QString> {
    co_return flag(co_await startWindowsPtt(m, vk));
  };
}

// Rows expect a null argument, and MissingHostError when the channel is not served.
Action pttStop() {
  return [](Messenger* m) -> QCoro::Task<QString> {
    co_await stopWindowsPtt(m);
    co_return QStringLiteral("ok");
  };
}

// Rows expect stop sent before start with the key name turned into its code (KeyB is 66, Space is
// 32). start still runs after stop fails. A start error or an unserved channel gives false instead
// of throwing.
Action pttRestart(QString key) {
  return [key](Messenger* m) -> QCoro::Task<QString> {
    co_return flag(co_await restartWindowsPtt(m, key));
  };
}

// Rows expect the size sent as a scale (small 0.9, medium 1.15, large 1.4) in the key order
// enabled, scale, opacity, position, with errors ignored.
Action overlayConfig(bool enabled, VoiceOverlaySize size, double opacity,
                     VoiceOverlayPosition position) {
  return [=](Messenger* m) -> QCoro::Task<QString> {
    co_await sendVoiceOverlayConfig(m, enabled, size, opacity, position);
    co_return QStringLiteral("ok");
  };
}

// Rows expect true even when the host errors, but false when the channel is not served.
Action overlaySession(bool active) {
  return [active](Messenger* m) -> QCoro::Task<QString> {
    co_return flag(co_await sendVoiceOverlaySession(m, active));
  };
}

// Each member is sent with keys name, speaking, muted and avatarUrl in that order, with errors and
// an unserved channel ignored.
Action overlayMembers(QList<VoiceOverlayMember> members) {
  return [members](Messenger* m) -> QCoro::Task<QString> {
    co_await sendVoiceOverlayMembers(m, members);
    co_return QStringLiteral("ok");
  };
}

// Rows are grouped by channel. An empty served list stands for an unserved channel, and the
// expected calls list is then empty because nothing reaches the host. Expected number texts such
// as 0.55000000000000004 are the JSON spelling the messenger records, so a change in number
// formatting shows up here as well as a change in the value sent.
const Row kRows[] = {
    // "zandrel/window_style": a missing host is ignored, other failures propagate.
    {"titleBarDark",
     {kStyle},
     {},
     titleBar(true),
     {"zandrel/window_style setTitleBarTheme true"},
     "ok"},
    {"titleBarLight",
     {kStyle},
     {},
     titleBar(false),
     {"zandrel/window_style setTitleBarTheme false"},
     "ok"},
    {"titleBarMissingHost", {}, {}, titleBar(true), {}, "ok"},
    {"titleBarError",
     {kStyle},
     {{kStyle, "setTitleBarTheme", kHostError}},
     titleBar(true),
     {"zandrel/window_style setTitleBarTheme true"},
     "threw ChannelError boom"},

    // "zandrel/desktop_shell": no argument; any failure is false so the caller falls back.
    {"ensureTray",
     {kShell},
     {{kShell, "ensureTray", MethodReply::success(true)}},
     shell(&DesktopShellBridge::ensureTray),
     {"zandrel/desktop_shell ensureTray null"},
     "true"},
    {"hideToTray",
     {kShell},
     {},
     shell(&DesktopShellBridge::hideToTray),
     {"zandrel/desktop_shell hideToTray null"},
     "true"},
    {"quit",
     {kShell},
     {},
     shell(&DesktopShellBridge::quit),
     {"zandrel/desktop_shell quit null"},
     "true"},
    {"ensureTrayMissingHost", {}, {}, shell(&DesktopShellBridge::ensureTray), {}, "false"},
    {"hideToTrayError",
     {kShell},
     {{kShell, "hideToTray", kHostError}},
     shell(&DesktopShellBridge::hideToTray),
     {"zandrel/desktop_shell hideToTray null"},
     "false"},
    {"quitNotImplemented",
     {kShell},
     {{kShell, "quit", MethodReply::notImplemented()}},
     shell(&DesktopShellBridge::quit),
     {"zandrel/desktop_shell quit null"},
     "false"},

    // "zandrel/activity": only a map with non-empty texts is an activity.
    {"activityFound",
     {kActivity},
     {{kActivity, "detect", MethodReply::success(ValueMap{{"type", "game"}, {"name", "原神"}})}},
     detect(),
     {"zandrel/activity detect null"},
     "game/原神"},
    {"activityNull", {kActivity}, {}, detect(), {"zandrel/activity detect null"}, "none"},
    {"activityNotMap",
     {kActivity},
     {{kActivity, "detect", MethodReply::success("game")}},
     detect(),
     {"zandrel/activity detect null"},
     "none"},
    {"activityEmptyName",
     {kActivity},
     {{kActivity, "detect", MethodReply::success(ValueMap{{"type", "app"}, {"name", ""}})}},
     detect(),
     {"zandrel/activity detect null"},
     "none"},
    {"activityNoType",
     {kActivity},
     {{kActivity, "detect", MethodReply::success(ValueMap{{"name", "x"}})}},
     detect(),
     {"zandrel/activity detect null"},
     "none"},
    {"activityTypeNotText",
     {kActivity},
     {{kActivity, "detect", MethodReply::success(ValueMap{{"type", 1}, {"name", "x"}})}},
     detect(),
     {"zandrel/activity detect null"},
     "none"},
    {"activityError",
     {kActivity},
     {{kActivity, "detect", kHostError}},
     detect(),
     {"zandrel/activity detect null"},
     "none"},
    {"activityMissingHost", {}, {}, detect(), {}, "none"},

    // "zandrel/mic_gain": clamped to 0..2, failures ignored.
    {"gainHigh", {kGain}, {}, gain(3), {R"(zandrel/mic_gain setGain {"gain": 2.0})"}, "ok"},
    {"gainLow", {kGain}, {}, gain(-1), {R"(zandrel/mic_gain setGain {"gain": 0.0})"}, "ok"},
    {"gainWithin", {kGain}, {}, gain(1.5), {R"(zandrel/mic_gain setGain {"gain": 1.5})"}, "ok"},
    {"gainError",
     {kGain},
     {{kGain, "setGain", kHostError}},
     gain(1),
     {R"(zandrel/mic_gain setGain {"gain": 1.0})"},
     "ok"},
    {"gainMissingHost", {}, {}, gain(1), {}, "ok"},

    // "zandrel/ai_denoise": by noise-suppression mode, failures ignored.
    {"denoiseOff",
     {kDenoise},
     {},
     denoise(NoiseSuppressionMode::off),
     {R"(zandrel/ai_denoise configure {"enabled": false, "wet": 0.0})"},
     "ok"},
    {"denoiseBasic",
     {kDenoise},
     {},
     denoise(NoiseSuppressionMode::basic),
     {R"(zandrel/ai_denoise configure {"enabled": false, "wet": 0.0})"},
     "ok"},
    {"denoiseAiSoft",
     {kDenoise},
     {},
     denoise(NoiseSuppressionMode::aiSoft),
     {R"(zandrel/ai_denoise configure {"enabled": true, "wet": 0.55000000000000004})"},
     "ok"},
    {"denoiseAiFull",
     {kDenoise},
     {},
     denoise(NoiseSuppressionMode::aiFull),
     {R"(zandrel/ai_denoise configure {"enabled": true, "wet": 0.80000000000000004})"},
     "ok"},
    {"denoiseError",
     {kDenoise},
     {{kDenoise, "configure",
       MethodReply::error("ai_denoise_failed", "Native denoise configure threw.")}},
     denoise(NoiseSuppressionMode::aiFull),
     {R"(zandrel/ai_denoise configure {"enabled": true, "wet": 0.80000000000000004})"},
     "ok"},
    {"denoiseMissingHost", {}, {}, denoise(NoiseSuppressionMode::aiSoft), {}, "ok"},

    // "zandrel/voice_overlay": keys in the given orders.
    {"overlayConfigSmall",
     {kOverlay},
     {},
     overlayConfig(true, VoiceOverlaySize::small, 0.5, VoiceOverlayPosition::rightTop),
     {R"(zandrel/voice_overlay setConfig {"enabled": true, "scale": 0.90000000000000002, "opacity": 0.5, "position": "rightTop"})"},
     "ok"},
    {"overlayConfigMedium",
     {kOverlay},
     {},
     overlayConfig(false, VoiceOverlaySize::medium, 0.4, VoiceOverlayPosition::leftCenter),
     {R"(zandrel/voice_overlay setConfig {"enabled": false, "scale": 1.1499999999999999, "opacity": 0.40000000000000002, "position": "leftCenter"})"},
     "ok"},
    {"overlayConfigLarge",
     {kOverlay},
     {},
     overlayConfig(true, VoiceOverlaySize::large, 1.0, VoiceOverlayPosition::leftBottom),
     {R"(zandrel/voice_overlay setConfig {"enabled": true, "scale": 1.3999999999999999, "opacity": 1.0, "position": "leftBottom"})"},
     "ok"},
    {"overlayConfigError",
     {kOverlay},
     {{kOverlay, "setConfig", kHostError}},
     overlayConfig(true, VoiceOverlaySize::large, 1.0, VoiceOverlayPosition::rightBottom),
     {R"(zandrel/voice_overlay setConfig {"enabled": true, "scale": 1.3999999999999999, "opacity": 1.0, "position": "rightBottom"})"},
     "ok"},
    {"overlaySession",
     {kOverlay},
     {},
     overlaySession(true),
     {R"(zandrel/voice_overlay setSession {"active": true})"},
     "true"},
    {"overlaySessionError",
     {kOverlay},
     {{kOverlay, "setSession", kHostError}},
     overlaySession(false),
     {R"(zandrel/voice_overlay setSession {"active": false})"},
     "true"},
    {"overlaySessionMissingHost", {}, {}, overlaySession(true), {}, "false"},
    {"overlayMembers",
     {kOverlay},
     {},
     overlayMembers({{"小明", true, false, "https://cdn/a.png"}, {"B", false, true, ""}}),
     {R"(zandrel/voice_overlay setMembers {"members": [{"name": "小明", "speaking": true, "muted": false, "avatarUrl": "https://cdn/a.png"}, {"name": "B", "speaking": false, "muted": true, "avatarUrl": ""}]})"},
     "ok"},
    {"overlayMembersMissingHost", {}, {}, overlayMembers({{"A", false, false, ""}}), {}, "ok"},

    // "app/windows_ptt/methods"
    {"pttStart",
     {kPtt},
     {{kPtt, "start", MethodReply::success(true)}},
     pttStart(86),
     {R"(app/windows_ptt/methods start {"virtualKey": 86})"},
     "true"},
    {"pttStartNoReply",
     {kPtt},
     {},
     pttStart(86),
     {R"(app/windows_ptt/methods start {"virtualKey": 86})"},
     "false"},
    {"pttStartFalse",
     {kPtt},
     {{kPtt, "start", MethodReply::success(false)}},
     pttStart(32),
     {R"(app/windows_ptt/methods start {"virtualKey": 32})"},
     "false"},
    {"pttStartZero",
     {kPtt},
     {},
     pttStart(0),
     {},
     "threw out_of_range virtualKey must be between 1 and 254"},
    {"pttStart255",
     {kPtt},
     {},
     pttStart(255),
     {},
     "threw out_of_range virtualKey must be between 1 and 254"},
    {"pttStartError",
     {kPtt},
     {{kPtt, "start",
       MethodReply::error("hook_install_failed", "Unable to install the Windows keyboard hook")}},
     pttStart(86),
     {R"(app/windows_ptt/methods start {"virtualKey": 86})"},
     "threw ChannelError hook_install_failed"},
    {"pttStartMissingHost", {}, {}, pttStart(86), {}, "threw MissingHostError"},
    {"pttStop", {kPtt}, {}, pttStop(), {"app/windows_ptt/methods stop null"}, "ok"},
    {"pttStopMissingHost", {}, {}, pttStop(), {}, "threw MissingHostError"},
    {"pttRestartSendsStopFirst",
     {kPtt},
     {{kPtt, "start", MethodReply::success(true)}},
     pttRestart("KeyB"),
     {"app/windows_ptt/methods stop null", R"(app/windows_ptt/methods start {"virtualKey": 66})"},
     "true"},
    {"pttRestartAfterFailedStop",
     {kPtt},
     {{kPtt, "stop", kHostError}, {kPtt, "start", MethodReply::success(true)}},
     pttRestart("Space"),
     {"app/windows_ptt/methods stop null", R"(app/windows_ptt/methods start {"virtualKey": 32})"},
     "true"},
    {"pttRestartStartError",
     {kPtt},
     {{kPtt, "start", kHostError}},
     pttRestart("KeyV"),
     {"app/windows_ptt/methods stop null", R"(app/windows_ptt/methods start {"virtualKey": 86})"},
     "false"},
    {"pttRestartMissingHost", {}, {}, pttRestart("KeyV"), {}, "false"},
};

// Each parameter is one Row, so every contract case runs as its own named test.
class CallerContract : public ::testing::TestWithParam<Row> {};

TEST_P(CallerContract, SendsWhatTheContractSays) {
  const Row& row = GetParam();
  // The host side goes to RecordingHost and the app side to the caller, so every send passes
  // through the recorder.
  channels::MessengerLink link;
  testing::RecordingHost host(link.host());
  // Channels left out are not served, which is how the rows simulate an absent host.
  for (const QString& channel : row.served) host.serve(channel);
  // Scripts are added after serving and override the default reply for one method each.
  for (const Script& s : row.scripts) host.script(s.channel, s.method, s.reply);
  EXPECT_EQ(outcomeOf(row.action, link.app()), row.outcome);
  // Compared after the outcome, and as an ordered list, so rows also prove that rejected input
  // sends nothing and that restart sends stop before start.
  EXPECT_EQ(host.calls, row.calls);
}

// Uses each row's name as the test name, so a failure points straight at the case.
INSTANTIATE_TEST_SUITE_P(AllChannels, CallerContract, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

struct KeyRow {
  const char* stored;
  int code;
};

void PrintTo(const KeyRow& row, std::ostream* os) {
  *os << row.stored;
}

class PttKeyNames : public ::testing::TestWithParam<KeyRow> {};

// Each case converts one stored key name and compares it with the expected virtual-key code.
TEST_P(PttKeyNames, MapToVirtualKeys) {
  EXPECT_EQ(pttVirtualKeyFor(QString::fromLatin1(GetParam().stored)), GetParam().code);
}

// KeyA through KeyZ map to their letter codes (65 to 90) and Space maps to 32. Every other text,
// including a lowercase letter, two letters, a digit name or an empty string, gets the same code
// as KeyV.
INSTANTIATE_TEST_SUITE_P(Stored, PttKeyNames,
                         ::testing::Values(KeyRow{"Space", 32}, KeyRow{"KeyA", 65},
                                           KeyRow{"KeyZ", 90}, KeyRow{"KeyV", 86},
                                           KeyRow{"KeyB", 66}, KeyRow{"KeyT", 84},
                                           KeyRow{"Keya", 86}, KeyRow{"KeyAB", 86},
                                           KeyRow{"Digit1", 86}, KeyRow{"", 86}));

}  // namespace
}  // namespace qorvel
