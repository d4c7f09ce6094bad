/*
 * Holds the constant values shared by both ends of each channel: channel and method names, map
 * keys, defaults and bounds, and error codes with their texts. Each channel's constants sit in
 * their own namespace, so a key name such as kName or kEnabled can repeat across channels without
 * clashing. The texts are inline QStrings, one object per program, and the numbers are constexpr.
 */
#pragma once

#include <QString>

// The names, defaults, clamps, replies and error texts of every channel
// between the host and the application. Both sides build against these.
namespace qorvel::channels::contracts {

// Shared by every map-taking host method.
inline const QString kInvalidArgument = QStringLiteral("invalid_argument");
inline const QString kExpectedMap = QStringLiteral("Expected a map.");

namespace window_style {
inline const QString kChannel = QStringLiteral("zandrel/window_style");
inline const QString kSetTitleBarTheme = QStringLiteral("setTitleBarTheme");
inline const QString kExpectedBoolean = QStringLiteral("Expected a boolean theme value.");
}  // namespace window_style

namespace desktop_shell {
inline const QString kChannel = QStringLiteral("zandrel/desktop_shell");
// Unlike kOnCloseRequested below, these four go from the application to the host.
inline const QString kEnsureTray = QStringLiteral("ensureTray");
inline const QString kHideToTray = QStringLiteral("hideToTray");
inline const QString kShowWindow = QStringLiteral("showWindow");
inline const QString kQuit = QStringLiteral("quit");
// Host to application.
inline const QString kOnCloseRequested = QStringLiteral("onCloseRequested");
}  // namespace desktop_shell

namespace activity {
inline const QString kChannel = QStringLiteral("zandrel/activity");
inline const QString kDetect = QStringLiteral("detect");
inline const QString kType = QStringLiteral("type");
inline const QString kName = QStringLiteral("name");
inline const QString kTypeGame = QStringLiteral("game");
inline const QString kTypeMusic = QStringLiteral("music");
inline const QString kTypeApp = QStringLiteral("app");
}  // namespace activity

namespace sidetone {
inline const QString kChannel = QStringLiteral("zandrel/sidetone");
inline const QString kStart = QStringLiteral("start");
inline const QString kSetVolume = QStringLiteral("setVolume");
inline const QString kStop = QStringLiteral("stop");
inline const QString kInputDeviceId = QStringLiteral("inputDeviceId");
inline const QString kOutputDeviceId = QStringLiteral("outputDeviceId");
inline const QString kVolume = QStringLiteral("volume");
// Volume runs from 0.0 to 1.0, and the default of 0.35 lies inside that range.
inline constexpr double kDefaultVolume = 0.35;
inline constexpr double kMinVolume = 0.0;
inline constexpr double kMaxVolume = 1.0;
}  // namespace sidetone

namespace mic_gain {
inline const QString kChannel = QStringLiteral("zandrel/mic_gain");
inline const QString kSetGain = QStringLiteral("setGain");
inline const QString kGain = QStringLiteral("gain");
// Gain runs from 0.0 to 2.0, with the default of 1.0 in the middle.
inline constexpr double kDefaultGain = 1.0;
inline constexpr double kMinGain = 0.0;
inline constexpr double kMaxGain = 2.0;
}  // namespace mic_gain

namespace ai_denoise {
inline const QString kChannel = QStringLiteral("zandrel/ai_denoise");
inline const QString kConfigure = QStringLiteral("configure");
inline const QString kEnabled = QStringLiteral("enabled");
inline const QString kWet = QStringLiteral("wet");
inline constexpr bool kDefaultEnabled = false;
// Wet runs from 0.0 to 1.0, and its default sits at the top bound; enabled starts off.
inline constexpr double kDefaultWet = 1.0;
inline constexpr double kMinWet = 0.0;
inline constexpr double kMaxWet = 1.0;
// This channel has its own failure code and text, separate from the shared kInvalidArgument.
inline const QString kFailedCode = QStringLiteral("ai_denoise_failed");
inline const QString kFailedMessage = QStringLiteral("Native denoise configure threw.");
}  // namespace ai_denoise

namespace voice_overlay {
inline const QString kChannel = QStringLiteral("zandrel/voice_overlay");
inline const QString kSetConfig = QStringLiteral("setConfig");
inline const QString kSetSession = QStringLiteral("setSession");
inline const QString kSetMembers = QStringLiteral("setMembers");
inline const QString kEnabled = QStringLiteral("enabled");
inline const QString kScale = QStringLiteral("scale");
inline const QString kOpacity = QStringLiteral("opacity");
inline const QString kPosition = QStringLiteral("position");
inline const QString kActive = QStringLiteral("active");
inline const QString kMembers = QStringLiteral("members");
inline const QString kName = QStringLiteral("name");
inline const QString kSpeaking = QStringLiteral("speaking");
inline const QString kMuted = QStringLiteral("muted");
inline const QString kAvatarUrl = QStringLiteral("avatarUrl");
// The initial scale of 1.15 and the three size scales of 0.9, 1.15 and 1.4 all lie within 0.7 to
// 1.5. The initial opacity of 0.4 lies within 0.15 to 1.0.
inline constexpr double kMinScale = 0.7;
inline constexpr double kMaxScale = 1.5;
inline constexpr double kMinOpacity = 0.15;
inline constexpr double kMaxOpacity = 1.0;
inline constexpr int kMaxMembers = 16;
inline const QString kUnnamedMember = QStringLiteral("用户");
// The host's state before the first call.
inline constexpr bool kInitialEnabled = true;
// This equals kScaleMedium, so the host starts at the medium size until the application sends
// another value.
inline constexpr double kInitialScale = 1.15;
inline constexpr double kInitialOpacity = 0.4;
inline const QString kInitialPosition = QStringLiteral("leftCenter");
// The size setting's scales, as the application sends them.
inline constexpr double kScaleSmall = 0.9;
inline constexpr double kScaleMedium = 1.15;
inline constexpr double kScaleLarge = 1.4;
// These are two texts: one for when the members key is absent, one for when its value is not a
// list.
inline const QString kMissingMembers = QStringLiteral("Missing members.");
inline const QString kMembersNotList = QStringLiteral("members must be a list.");
}  // namespace voice_overlay

namespace push_to_talk {
// This pair does not follow the zandrel/ naming, and it uses two names: one for method calls and
// one for events.
inline const QString kMethodsChannel = QStringLiteral("app/windows_ptt/methods");
inline const QString kEventsChannel = QStringLiteral("app/windows_ptt/events");
inline const QString kStart = QStringLiteral("start");
inline const QString kStop = QStringLiteral("stop");
inline const QString kIsListening = QStringLiteral("isListening");
inline const QString kVirtualKey = QStringLiteral("virtualKey");
inline const QString kScanCode = QStringLiteral("scanCode");
inline const QString kType = QStringLiteral("type");
inline const QString kInjected = QStringLiteral("injected");
inline const QString kKeyDown = QStringLiteral("keyDown");
inline const QString kKeyUp = QStringLiteral("keyUp");
// The accepted range is 1 to 254 inclusive. kInvalidVirtualKeyMessage spells out the same numbers,
// so changing the bounds means changing that text too.
inline constexpr int kMinVirtualKey = 1;
inline constexpr int kMaxVirtualKey = 254;
// Push-to-talk uses its own error codes rather than the shared kInvalidArgument.
inline const QString kInvalidArgumentsCode = QStringLiteral("invalid_arguments");
inline const QString kInvalidArgumentsMessage =
    QStringLiteral("start requires a virtualKey argument");
inline const QString kInvalidVirtualKeyCode = QStringLiteral("invalid_virtual_key");
inline const QString kInvalidVirtualKeyMessage =
    QStringLiteral("virtualKey must be between 1 and 254");
inline const QString kHookInstallFailedCode = QStringLiteral("hook_install_failed");
inline const QString kHookInstallFailedMessage =
    QStringLiteral("Unable to install the Windows keyboard hook");
inline const QString kWin32Error = QStringLiteral("win32Error");
}  // namespace push_to_talk

}  // namespace qorvel::channels::contracts
