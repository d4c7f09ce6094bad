/*
 * Drives every host channel through one table. Each row gives a channel, a method and an argument
 * value, the exact reply text expected and the ordered list of effects the fakes must record, with
 * an optional setup that reconfigures a fake first. Each row runs as its own parameterized test on
 * a fresh HostChannels, so no fake or handler state carries from one row to the next. Together the
 * rows fix how each channel types, defaults and clamps its arguments.
 */
#include "host_channels_fixture.h"

#include "platform/channels/contracts/contracts.h"

#include <gtest/gtest.h>

#include <functional>

namespace qorvel::host::testing {
namespace {

using channels::Value;
using channels::ValueList;
using channels::ValueMap;
namespace c = channels::contracts;

// One table entry. effects is compared as a whole list, so an empty list asserts that no fake was
// touched and no log line was written. setup defaults to empty so most rows can leave it out.
struct Row {
  const char* name;
  QString channel;
  QString method;
  Value args;
  QString reply;
  QStringList effects;
  std::function<void(HostChannels&)> setup = {};
};

// GoogleTest calls this to print a parameter; printing only the name keeps failure messages short
// instead of dumping the Value and the lambda.
void PrintTo(const Row& row, std::ostream* os) {
  *os << row.name;
}

// Reply strings as describe prints them: the outcome, then, for errors, the code, the message and
// the details.
const QString kNotImplemented = QStringLiteral("notImplemented");
const QString kTrue = QStringLiteral("success true");
const QString kNull = QStringLiteral("success null");
// The reply shared by every method that takes a map and is given anything else: a list, a scalar
// or nothing.
const QString kExpectedMap = QStringLiteral(R"(error invalid_argument "Expected a map." null)");

// Window style takes only a boolean theme; a map, a number or no value is rejected without
// touching the title bar. When the fake reports that the theme does not apply, the call still
// reaches it but the reply is notImplemented.
const QString kWindowStyle = c::window_style::kChannel;
// Desktop shell methods ignore their arguments and reply true after one effect each; showWindow
// with false still shows and activates.
const QString kShell = c::desktop_shell::kChannel;
// Activity detect asks the detector in both rows, replying null when nothing is found and a type
// and name map when something is.
const QString kActivity = c::activity::kChannel;
// Sidetone: missing or non-text device ids become empty text. A volume that is missing or given as
// a 64-bit integer or text falls back to 0.35. 32-bit integers and reals are clamped to 0..1, so
// 2.0 gives 1 and -1.0 gives 0. The reply is the monitor's start result.
const QString kSidetone = c::sidetone::kChannel;
// Mic gain: reals and 32-bit integers are clamped to 0..2, so 3.0 gives 2 and -1.0 gives 0. A
// missing gain, text, a 64-bit integer or a non-text key all give 1.
const QString kGain = c::mic_gain::kChannel;
// AI denoise: a non-boolean enabled turns denoise off, and a wet of 2.0 gives 1, as a missing one
// does. The configure log line comes before setWet and setEnabled comes last. A throwing processor
// yields ai_denoise_failed after an exception log line, with no setEnabled.
const QString kDenoise = c::ai_denoise::kChannel;
// Voice overlay: scale is clamped to 0.7..1.5 and opacity is raised to at least 0.15. Mistyped
// fields leave the state as it was, members past the first sixteen are dropped, and member entries
// that are not maps are skipped.
const QString kOverlay = c::voice_overlay::kChannel;
// Push to talk: virtualKey must be a 32-bit integer from 1 to 254; any other type or value gives
// invalid_virtual_key. A missing key or a non-map argument gives invalid_arguments. A failed hook
// install is still recorded as install, and the system error code comes back in the details.
const QString kPtt = c::push_to_talk::kMethodsChannel;

// Parses space-separated key=value pairs, so "scale=1.5 active=true" gives the default state with
// those two fields set. Fields not named and unknown keys keep their defaults. Only the exact text
// true sets a flag; any other value clears it.
QString overlayState(const QString& changes) {
  // The initial state with the given fields replaced, as the fake prints it.
  VoiceOverlayState s;
  for (const QString& part : changes.split(' ', Qt::SkipEmptyParts)) {
    const QString key = part.section('=', 0, 0);
    const QString value = part.section('=', 1);
    if (key == "enabled") s.enabled = value == "true";
    if (key == "scale") s.scale = value.toDouble();
    if (key == "opacity") s.opacity = value.toDouble();
    if (key == "position") s.position = value;
    if (key == "active") s.active = value == "true";
  }
  return describe(s);
}

// Builds count member maps named m0, m1 and so on, each holding only a name.
ValueList members(int count) {
  ValueList list;
  for (int i = 0; i < count; ++i) list.push_back(ValueMap{{"name", QString("m%1").arg(i)}});
  return list;
}

// The printed form of those members once the handler fills in defaults:
// name/speaking/muted/avatarUrl, with both flags false and no avatar, joined by commas. Pairing
// members(20) with memberNames(16) shows the list cut to sixteen.
QString memberNames(int count) {
  QStringList names;
  for (int i = 0; i < count; ++i) names << QString("m%1/false/false/").arg(i);
  return names.join(',');
}

// In the members-fields row, a missing or empty name takes the fallback name shown there and a
// speaking value of 1 counts as false. A non-text avatar URL becomes empty, and loadAvatars
// receives each non-empty URL, duplicates included, before the state is shown.
const Row kRows[] = {
    // "zandrel/window_style"
    {"themeDark", kWindowStyle, "setTitleBarTheme", true, kNull, {"setTitleBarTheme(true)"}},
    {"themeLight", kWindowStyle, "setTitleBarTheme", false, kNull, {"setTitleBarTheme(false)"}},
    // A window system that takes no theme for the title bar: kept, and said to be unserved.
    {"themeNoWindowManagerTheme",
     kWindowStyle,
     "setTitleBarTheme",
     true,
     kNotImplemented,
     {"setTitleBarTheme(true)"},
     [](HostChannels& h) { h.titleBar.applies = false; }},
    {"themeMap",
     kWindowStyle,
     "setTitleBarTheme",
     ValueMap{{"dark", true}},
     R"(error invalid_argument "Expected a boolean theme value." null)",
     {}},
    {"themeNumber",
     kWindowStyle,
     "setTitleBarTheme",
     1,
     R"(error invalid_argument "Expected a boolean theme value." null)",
     {}},
    {"themeNothing",
     kWindowStyle,
     "setTitleBarTheme",
     Value(),
     R"(error invalid_argument "Expected a boolean theme value." null)",
     {}},
    {"themeUnknown", kWindowStyle, "setTheme", true, kNotImplemented, {}},

    // "zandrel/desktop_shell"
    {"ensureTray", kShell, "ensureTray", Value(), kTrue, {"ensureTrayIcon"}},
    {"ensureTrayIgnoresArgs", kShell, "ensureTray", ValueMap{{"x", 1}}, kTrue, {"ensureTrayIcon"}},
    {"hideToTray", kShell, "hideToTray", Value(), kTrue, {"hideToTray"}},
    {"showWindow", kShell, "showWindow", false, kTrue, {"showAndActivate"}},
    {"quit", kShell, "quit", Value(), kTrue, {"quit"}},
    {"shellUnknown", kShell, "minimize", Value(), kNotImplemented, {}},

    // "zandrel/activity"
    {"detectFound",
     kActivity,
     "detect",
     Value(),
     R"(success {"type": "game", "name": "Counter-Strike 2"})",
     {"detectActivity"},
     [](HostChannels& h) {
       // The fake's detection result; without this setup it finds nothing and the reply is null.
       h.activity.found = DetectedActivity{"game", "Counter-Strike 2"};
     }},
    {"detectNothing", kActivity, "detect", ValueMap{{"ignored", true}}, kNull, {"detectActivity"}},
    {"activityUnknown", kActivity, "scan", Value(), kNotImplemented, {}},

    // "zandrel/sidetone"
    {"sidetoneStart",
     kSidetone,
     "start",
     ValueMap{{"inputDeviceId", "mic-1"}, {"outputDeviceId", "spk-1"}, {"volume", 0.5}},
     kTrue,
     {"start(mic-1,spk-1,0.5)"}},
    {"sidetoneStartDefaults", kSidetone, "start", ValueMap{}, kTrue, {"start(,,0.35)"}},
    {"sidetoneStartNonTextIds",
     kSidetone,
     "start",
     ValueMap{{"inputDeviceId", 5}, {"outputDeviceId", true}},
     kTrue,
     {"start(,,0.35)"}},
    {"sidetoneStartLoud", kSidetone, "start", ValueMap{{"volume", 2.0}}, kTrue, {"start(,,1)"}},
    {"sidetoneStartNegative",
     kSidetone,
     "start",
     ValueMap{{"volume", -1.0}},
     kTrue,
     {"start(,,0)"}},
    {"sidetoneStartInt32", kSidetone, "start", ValueMap{{"volume", 1}}, kTrue, {"start(,,1)"}},
    {"sidetoneStartInt64",
     kSidetone,
     "start",
     ValueMap{{"volume", Value::int64(1)}},
     kTrue,
     {"start(,,0.35)"}},
    {"sidetoneStartFails",
     kSidetone,
     "start",
     ValueMap{},
     "success false",
     {"start(,,0.35)"},
     [](HostChannels& h) { h.sidetone.startSucceeds = false; }},
    {"sidetoneStartNotMap", kSidetone, "start", ValueList{}, kExpectedMap, {}},
    {"sidetoneStartNothing", kSidetone, "start", Value(), kExpectedMap, {}},
    {"sidetoneSetVolume",
     kSidetone,
     "setVolume",
     ValueMap{{"volume", 2.0}},
     kTrue,
     {"setVolume(1)"}},
    {"sidetoneSetVolumeDefault",
     kSidetone,
     "setVolume",
     ValueMap{{"volume", "0.9"}},
     kTrue,
     {"setVolume(0.35)"}},
    {"sidetoneSetVolumeNotMap", kSidetone, "setVolume", 0.5, kExpectedMap, {}},
    {"sidetoneStop", kSidetone, "stop", Value(), kTrue, {"stop"}},
    {"sidetoneStopAnyArg", kSidetone, "stop", 5, kTrue, {"stop"}},
    {"sidetoneUnknown", kSidetone, "pause", ValueMap{}, kNotImplemented, {}},

    // "zandrel/mic_gain"
    {"gainClampedHigh", kGain, "setGain", ValueMap{{"gain", 3.0}}, kTrue, {"setGain(2)"}},
    {"gainClampedLow", kGain, "setGain", ValueMap{{"gain", -1.0}}, kTrue, {"setGain(0)"}},
    {"gainReal", kGain, "setGain", ValueMap{{"gain", 1.5}}, kTrue, {"setGain(1.5)"}},
    {"gainInt32", kGain, "setGain", ValueMap{{"gain", 2}}, kTrue, {"setGain(2)"}},
    {"gainInt64", kGain, "setGain", ValueMap{{"gain", Value::int64(3)}}, kTrue, {"setGain(1)"}},
    {"gainText", kGain, "setGain", ValueMap{{"gain", "2"}}, kTrue, {"setGain(1)"}},
    {"gainAbsent", kGain, "setGain", ValueMap{}, kTrue, {"setGain(1)"}},
    {"gainNonTextKey", kGain, "setGain", ValueMap{{Value(1), 2.0}}, kTrue, {"setGain(1)"}},
    {"gainNotMap", kGain, "setGain", ValueList{2.0}, kExpectedMap, {}},
    {"gainUnknown", kGain, "getGain", Value(), kNotImplemented, {}},

    // "zandrel/ai_denoise"
    {"denoiseOn",
     kDenoise,
     "configure",
     ValueMap{{"enabled", true}, {"wet", 0.55}},
     kTrue,
     {"log:ai_denoise_configure_on", "setWet(0.55)", "setEnabled(true)"}},
    {"denoiseDefaults",
     kDenoise,
     "configure",
     ValueMap{},
     kTrue,
     {"log:ai_denoise_configure_off", "setWet(1)", "setEnabled(false)"}},
    {"denoiseMistyped",
     kDenoise,
     "configure",
     ValueMap{{"enabled", "true"}, {"wet", 2.0}},
     kTrue,
     {"log:ai_denoise_configure_off", "setWet(1)", "setEnabled(false)"}},
    {"denoiseThrows",
     kDenoise,
     "configure",
     ValueMap{{"enabled", true}, {"wet", 0.8}},
     R"(error ai_denoise_failed "Native denoise configure threw." null)",
     {"log:ai_denoise_configure_on", "setWet(0.8)", "log:ai_denoise_configure_exception"},
     [](HostChannels& h) { h.denoise.throws = true; }},
    {"denoiseList", kDenoise, "configure", ValueList{true}, kExpectedMap, {}},
    {"denoiseUnknown", kDenoise, "reset", ValueMap{}, kNotImplemented, {}},

    // "zandrel/voice_overlay"
    {"overlayOpacityOnly",
     kOverlay,
     "setConfig",
     ValueMap{{"opacity", 0.05}},
     kTrue,
     {overlayState("opacity=0.15")}},
    {"overlayScaleHigh",
     kOverlay,
     "setConfig",
     ValueMap{{"scale", 3.0}},
     kTrue,
     {overlayState("scale=1.5")}},
    {"overlayScaleLow",
     kOverlay,
     "setConfig",
     ValueMap{{"scale", 0}},
     kTrue,
     {overlayState("scale=0.7")}},
    {"overlayOpacityZero",
     kOverlay,
     "setConfig",
     ValueMap{{"opacity", 0}},
     kTrue,
     {overlayState("opacity=0.15")}},
    {"overlayAll",
     kOverlay,
     "setConfig",
     ValueMap{{"enabled", false}, {"scale", 0.9}, {"opacity", 1.0}, {"position", "rightTop"}},
     kTrue,
     {overlayState("enabled=false scale=0.9 opacity=1 position=rightTop")}},
    {"overlayMistypedKeepsAll",
     kOverlay,
     "setConfig",
     ValueMap{{"enabled", 1}, {"scale", Value::int64(1)}, {"opacity", "1"}, {"position", 3}},
     kTrue,
     {overlayState("")}},
    {"overlayConfigNotMap", kOverlay, "setConfig", Value(), kExpectedMap, {}},
    {"overlaySessionOn",
     kOverlay,
     "setSession",
     ValueMap{{"active", true}},
     kTrue,
     {overlayState("active=true")}},
    {"overlaySessionMistyped",
     kOverlay,
     "setSession",
     ValueMap{{"active", "true"}},
     kTrue,
     {overlayState("")}},
    {"overlaySessionNotMap", kOverlay, "setSession", true, kExpectedMap, {}},
    {"overlayMembersMissing",
     kOverlay,
     "setMembers",
     ValueMap{},
     R"(error invalid_argument "Missing members." null)",
     {}},
    {"overlayMembersText",
     kOverlay,
     "setMembers",
     ValueMap{{"members", "a"}},
     R"(error invalid_argument "members must be a list." null)",
     {}},
    {"overlayMembersNotMap", kOverlay, "setMembers", ValueList{}, kExpectedMap, {}},
    {"overlayMembersKeepsSixteen",
     kOverlay,
     "setMembers",
     ValueMap{{"members", members(20)}},
     kTrue,
     {"loadAvatars()",
      overlayState("").replace("members=[]", "members=[" + memberNames(16) + "]")}},
    {"overlayMembersFields",
     kOverlay,
     "setMembers",
     ValueMap{{"members",
               ValueList{
                   "not a map", ValueMap{{"speaking", true}, {"avatarUrl", "https://x/a.png"}},
                   ValueMap{{"name", ""}, {"muted", true}, {"avatarUrl", 7}},
                   ValueMap{{"name", "小明"}, {"speaking", 1}, {"avatarUrl", "https://x/a.png"}}}}},
     kTrue,
     {"loadAvatars(https://x/a.png,https://x/a.png)",
      overlayState("").replace("members=[]",
                               "members=[用户/true/false/https://x/a.png,"
                               "用户/false/true/,小明/false/false/https://x/a.png]")}},
    {"overlayUnknown", kOverlay, "hide", ValueMap{}, kNotImplemented, {}},

    // "app/windows_ptt/methods"
    {"pttStart", kPtt, "start", ValueMap{{"virtualKey", 86}}, kTrue, {"install"}},
    {"pttStartLowest", kPtt, "start", ValueMap{{"virtualKey", 1}}, kTrue, {"install"}},
    {"pttStartHighest", kPtt, "start", ValueMap{{"virtualKey", 254}}, kTrue, {"install"}},
    {"pttStartZero",
     kPtt,
     "start",
     ValueMap{{"virtualKey", 0}},
     R"(error invalid_virtual_key "virtualKey must be between 1 and 254" null)",
     {}},
    {"pttStart255",
     kPtt,
     "start",
     ValueMap{{"virtualKey", 255}},
     R"(error invalid_virtual_key "virtualKey must be between 1 and 254" null)",
     {}},
    {"pttStartInt64",
     kPtt,
     "start",
     ValueMap{{"virtualKey", Value::int64(86)}},
     R"(error invalid_virtual_key "virtualKey must be between 1 and 254" null)",
     {}},
    {"pttStartReal",
     kPtt,
     "start",
     ValueMap{{"virtualKey", 86.0}},
     R"(error invalid_virtual_key "virtualKey must be between 1 and 254" null)",
     {}},
    {"pttStartText",
     kPtt,
     "start",
     ValueMap{{"virtualKey", "86"}},
     R"(error invalid_virtual_key "virtualKey must be between 1 and 254" null)",
     {}},
    {"pttStartNull",
     kPtt,
     "start",
     ValueMap{{"virtualKey", Value()}},
     R"(error invalid_virtual_key "virtualKey must be between 1 and 254" null)",
     {}},
    {"pttStartNothing",
     kPtt,
     "start",
     Value(),
     R"(error invalid_arguments "start requires a virtualKey argument" null)",
     {}},
    {"pttStartNoKey",
     kPtt,
     "start",
     ValueMap{{"key", 86}},
     R"(error invalid_arguments "start requires a virtualKey argument" null)",
     {}},
    {"pttStartBool",
     kPtt,
     "start",
     true,
     R"(error invalid_arguments "start requires a virtualKey argument" null)",
     {}},
    {"pttHookFails",
     kPtt,
     "start",
     ValueMap{{"virtualKey", 86}},
     R"(error hook_install_failed "Unable to install the Windows keyboard hook" {"win32Error": 5L})",
     {"install"},
     [](HostChannels& h) { h.hook.failWith = 5; }},
    {"pttStop", kPtt, "stop", Value(), kNull, {}},
    {"pttIsListening", kPtt, "isListening", Value(), "success false", {}},
    {"pttUnknown", kPtt, "pause", Value(), kNotImplemented, {}},
};

// Value-parameterized over Row; the fixture class holds no state of its own.
class HostContract : public ::testing::TestWithParam<Row> {};

// setup runs before the call so a fake can be made to fail or to report something. Both the reply
// text and the full ordered effect list must match.
TEST_P(HostContract, AnswersAsTheTableSays) {
  const Row& row = GetParam();
  HostChannels host;
  if (row.setup) row.setup(host);
  EXPECT_EQ(host.call(row.channel, row.method, row.args), row.reply);
  EXPECT_EQ(host.log.effects, row.effects);
}

// Each row's name becomes the test name, so names must be unique and made only of letters, digits
// or underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(AllChannels, HostContract, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qorvel::host::testing
