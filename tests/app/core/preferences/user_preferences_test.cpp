/*
 * Specifies the UserPreferences record: its 26-key JSON form and key order, how fromJson reads
 * each key, and how copyWith applies changes. Reading is lenient in two ways. Numbers out of range
 * are clamped. Numeric fields and the theme, transmission and overlay enums fall back to their
 * defaults on a wrong type or an unknown name. By contrast, a wrongly typed text, boolean, id or
 * noise mode field throws PreferencesFormatError for the whole record. The noise_suppression flag
 * is derived from the mode when writing, and copyWith clamps volumes like the reader but takes
 * member volumes and texts as given.
 */
#include "core/preferences/user_preferences.h"

#include <gtest/gtest.h>

namespace qorvel {
namespace {

// The keys in the exact order toJson writes them.
const std::vector<std::string> kStoredKeys = {
    "theme_mode",           "audio_input_id",         "audio_output_id",
    "output_volume",        "screen_share_volume",    "mic_gain",
    "participant_volumes",  "noise_suppression_mode", "noise_suppression",
    "echo_cancellation",    "auto_gain_control",      "sidetone_enabled",
    "sidetone_volume",      "transmission_mode",      "ptt_key",
    "ptt_control_modifier", "screen_share_quality",   "screen_share_audio",
    "close_hides_to_tray",  "share_activity_status",  "voice_overlay_enabled",
    "voice_overlay_size",   "voice_overlay_position", "voice_overlay_opacity",
    "last_community_id",    "last_channel_id"};

// items() walks the object in its own order, so the result shows the write order rather than a
// sorted one.
std::vector<std::string> keysOf(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

TEST(UserPreferencesTest, DefaultsWriteAll26KeysInOrderWithNulls) {
  const Json j = UserPreferences{}.toJson();
  EXPECT_EQ(keysOf(j), kStoredKeys);
  // Json equality compares content only; the key order is checked separately just above.
  EXPECT_EQ(j, Json::parse(R"({
    "theme_mode": "dark", "audio_input_id": null, "audio_output_id": null,
    "output_volume": 1.0, "screen_share_volume": 1.0, "mic_gain": 1.0,
    "participant_volumes": {}, "noise_suppression_mode": "basic", "noise_suppression": true,
    "echo_cancellation": true, "auto_gain_control": true, "sidetone_enabled": false,
    "sidetone_volume": 0.35, "transmission_mode": "toggle", "ptt_key": "KeyV",
    "ptt_control_modifier": false, "screen_share_quality": "standard",
    "screen_share_audio": false, "close_hides_to_tray": false, "share_activity_status": true,
    "voice_overlay_enabled": true, "voice_overlay_size": "medium",
    "voice_overlay_position": "leftCenter", "voice_overlay_opacity": 0.4,
    "last_community_id": null, "last_channel_id": null})"));
}

TEST(UserPreferencesTest, EmptyObjectReadsAsDefaults) {
  // With every key missing, each field takes its default.
  EXPECT_EQ(UserPreferences::fromJson(Json::object()).toJson(), UserPreferences{}.toJson());
}

TEST(UserPreferencesTest, NoiseFlagIsWrittenFalseOnlyForOff) {
  for (auto mode : {NoiseSuppressionMode::off, NoiseSuppressionMode::basic,
                    NoiseSuppressionMode::aiSoft, NoiseSuppressionMode::aiFull}) {
    const Json j = UserPreferences{}.copyWith({.noiseSuppressionMode = mode}).toJson();
    // The flag follows the mode: off writes false, while basic, aiSoft and aiFull write true.
    EXPECT_EQ(j["noise_suppression"], mode != NoiseSuppressionMode::off)
        << enumName(mode).toStdString();
    EXPECT_EQ(j["noise_suppression_mode"], enumName(mode).toStdString());
  }
}

TEST(UserPreferencesTest, EveryFieldSurvivesARoundTrip) {
  UserPreferences p = UserPreferences{}.copyWith({
      .themeMode = ThemeMode::light,
      .audioInputId = QStringLiteral("mic-1"),
      .audioOutputId = QStringLiteral("耳机"),
      .outputVolume = 0.5,
      .screenShareVolume = 0.25,
      .micGain = 1.5,
      .participantVolumes = QMap<QString, double>{{QStringLiteral("u1"), 0.5}},
      .noiseSuppressionMode = NoiseSuppressionMode::aiSoft,
      .echoCancellation = false,
      .autoGainControl = false,
      .sidetoneEnabled = true,
      .sidetoneVolume = 0.8,
      .transmissionMode = TransmissionMode::pushToTalk,
      .pttKey = QStringLiteral("F13"),
      .screenShareQuality = QStringLiteral("original20k"),
      .screenShareAudio = true,
      .closeHidesToTray = true,
      .shareActivityStatus = false,
      .voiceOverlayEnabled = false,
      .voiceOverlaySize = VoiceOverlaySize::large,
      .voiceOverlayPosition = VoiceOverlayPosition::rightBottom,
      .voiceOverlayOpacity = 0.9,
      .lastCommunityId = QStringLiteral("c1"),
      .lastChannelId = QStringLiteral("ch1"),
  });
  // Assigned after copyWith so that every field differs from its default before the round trip.
  p.pttControlModifier = true;
  const Json j = p.toJson();
  EXPECT_EQ(keysOf(j), kStoredKeys);
  // fromJson of toJson must give back the same JSON, which covers every field.
  EXPECT_EQ(UserPreferences::fromJson(j).toJson(), j);
}

// Each row: stored keys, and the keys of the defaults record that must read differently.
struct ReadBackRow {
  const char* name;
  const char* stored;
  const char* expected;  // patch over the defaults' stored form
};

class ReadBackTest : public testing::TestWithParam<ReadBackRow> {};

TEST_P(ReadBackTest, ReadsByTheRules) {
  const ReadBackRow& row = GetParam();
  // merge_patch over the defaults' JSON changes only the keys the row names. For example, the row
  // {"mic_gain": 2.0} expects the defaults with mic_gain replaced, and {} means the stored value
  // was ignored.
  Json expected = UserPreferences{}.toJson();
  expected.merge_patch(Json::parse(row.expected));
  EXPECT_EQ(UserPreferences::fromJson(Json::parse(row.stored)).toJson(), expected);
}

// These rows fix several reading rules. mic_gain is clamped to 0..2, the other volumes to 0..1 and
// overlay opacity to 0.15..1, and integers read as reals. Enum names must match exactly. Each
// participant volume is clamped, with a non-number entry becoming 1.0. A false flag without a
// usable mode gives off, while a given mode wins and the flag's type is then not checked. An empty
// last id stays empty rather than null, and unknown keys are skipped.
INSTANTIATE_TEST_SUITE_P(
    Rules, ReadBackTest,
    testing::Values(
        ReadBackRow{"MicGainAboveRange", R"({"mic_gain": 3})", R"({"mic_gain": 2.0})"},
        ReadBackRow{"MicGainAsText", R"({"mic_gain": "2"})", R"({})"},
        ReadBackRow{"MicGainNegativeReal", R"({"mic_gain": -0.5})", R"({"mic_gain": 0.0})"},
        ReadBackRow{"OutputVolumeAboveRange", R"({"output_volume": 1.5})",
                    R"({"output_volume": 1.0})"},
        ReadBackRow{"OutputVolumeIntegerZero", R"({"output_volume": 0})",
                    R"({"output_volume": 0.0})"},
        ReadBackRow{"ScreenShareVolumeNotNumber", R"({"screen_share_volume": true})", R"({})"},
        ReadBackRow{"SidetoneVolumeNegative", R"({"sidetone_volume": -1})",
                    R"({"sidetone_volume": 0.0})"},
        ReadBackRow{"SidetoneVolumeNotNumber", R"({"sidetone_volume": "loud"})", R"({})"},
        ReadBackRow{"OverlayOpacityZero", R"({"voice_overlay_opacity": 0})",
                    R"({"voice_overlay_opacity": 0.15})"},
        ReadBackRow{"OverlayOpacityAboveOne", R"({"voice_overlay_opacity": 7})",
                    R"({"voice_overlay_opacity": 1.0})"},
        ReadBackRow{"OverlayOpacityNull", R"({"voice_overlay_opacity": null})", R"({})"},
        ReadBackRow{"ThemeModeMember", R"({"theme_mode": "light"})", R"({"theme_mode": "light"})"},
        ReadBackRow{"ThemeModeNoMember", R"({"theme_mode": "sepia"})", R"({})"},
        ReadBackRow{"ThemeModeWrongCase", R"({"theme_mode": "Light"})", R"({})"},
        ReadBackRow{"ThemeModeNumber", R"({"theme_mode": 1})", R"({})"},
        ReadBackRow{"TransmissionModeNumber", R"({"transmission_mode": 1})", R"({})"},
        ReadBackRow{"TransmissionModeMember", R"({"transmission_mode": "pushToTalk"})",
                    R"({"transmission_mode": "pushToTalk"})"},
        ReadBackRow{"OverlaySizeNoMember", R"({"voice_overlay_size": "huge"})", R"({})"},
        ReadBackRow{"OverlayPositionMember", R"({"voice_overlay_position": "rightTop"})",
                    R"({"voice_overlay_position": "rightTop"})"},
        ReadBackRow{"OverlayPositionList", R"({"voice_overlay_position": ["rightTop"]})", R"({})"},
        ReadBackRow{"OnlyNoiseFlagFalse", R"({"noise_suppression": false})",
                    R"({"noise_suppression_mode": "off", "noise_suppression": false})"},
        ReadBackRow{"OnlyNoiseFlagTrue", R"({"noise_suppression": true})", R"({})"},
        ReadBackRow{"NullModeNoiseFlagFalse",
                    R"({"noise_suppression_mode": null, "noise_suppression": false})",
                    R"({"noise_suppression_mode": "off", "noise_suppression": false})"},
        ReadBackRow{"ModeWinsOverFlag",
                    R"({"noise_suppression_mode": "aiFull", "noise_suppression": false})",
                    R"({"noise_suppression_mode": "aiFull"})"},
        ReadBackRow{"ModeNoMember", R"({"noise_suppression_mode": "max"})", R"({})"},
        ReadBackRow{"FlagIgnoredWhenModeGiven",
                    R"({"noise_suppression_mode": "off", "noise_suppression": "yes"})",
                    R"({"noise_suppression_mode": "off", "noise_suppression": false})"},
        ReadBackRow{"ParticipantVolumesClampedAndDefaulted",
                    R"({"participant_volumes": {"a": 5, "b": "loud", "c": -1, "d": 0.5}})",
                    R"({"participant_volumes": {"a": 2.0, "b": 1.0, "c": 0.0, "d": 0.5}})"},
        ReadBackRow{"ParticipantVolumesList", R"({"participant_volumes": [1, 2]})", R"({})"},
        ReadBackRow{"PttKeyAnyText", R"({"ptt_key": "Numpad0"})", R"({"ptt_key": "Numpad0"})"},
        ReadBackRow{"QualityAnyText", R"({"screen_share_quality": "ultra"})",
                    R"({"screen_share_quality": "ultra"})"},
        ReadBackRow{"DeviceIds", R"({"audio_input_id": "mic", "audio_output_id": null})",
                    R"({"audio_input_id": "mic"})"},
        ReadBackRow{"LastIds", R"({"last_community_id": "c9", "last_channel_id": ""})",
                    R"({"last_community_id": "c9", "last_channel_id": ""})"},
        ReadBackRow{"BooleansNullGiveDefaults",
                    R"({"echo_cancellation": null, "share_activity_status": null})", R"({})"},
        ReadBackRow{"BooleansRead",
                    R"({"sidetone_enabled": true, "close_hides_to_tray": true,
                        "ptt_control_modifier": true, "voice_overlay_enabled": false})",
                    R"({"sidetone_enabled": true, "close_hides_to_tray": true,
                        "ptt_control_modifier": true, "voice_overlay_enabled": false})"},
        ReadBackRow{"UnknownKeysIgnored", R"({"future_setting": 1})", R"({})"}),
    [](const auto& info) { return std::string(info.param.name); });

struct TypeErrorRow {
  const char* name;
  const char* stored;
};

class TypeErrorTest : public testing::TestWithParam<TypeErrorRow> {};

TEST_P(TypeErrorTest, FailsTheWholeRecord) {
  // One wrongly typed field is enough to reject the whole record, as is a top level that is not an
  // object.
  EXPECT_THROW(UserPreferences::fromJson(Json::parse(GetParam().stored)), PreferencesFormatError);
}

// Unlike the fallback rows above, these types are never replaced with a default. The noise flag as
// text throws here because no mode is given beside it.
INSTANTIATE_TEST_SUITE_P(
    Rules, TypeErrorTest,
    testing::Values(TypeErrorRow{"PttKeyNumber", R"({"ptt_key": 86})"},
                    TypeErrorRow{"EchoCancellationText", R"({"echo_cancellation": "yes"})"},
                    TypeErrorRow{"AutoGainNumber", R"({"auto_gain_control": 1})"},
                    TypeErrorRow{"DeviceIdNumber", R"({"audio_input_id": 5})"},
                    TypeErrorRow{"LastChannelObject", R"({"last_channel_id": {}})"},
                    TypeErrorRow{"NoiseModeNumber", R"({"noise_suppression_mode": 3})"},
                    TypeErrorRow{"NoiseFlagText", R"({"noise_suppression": "no"})"},
                    TypeErrorRow{"QualityBoolean", R"({"screen_share_quality": true})"},
                    TypeErrorRow{"OverlayEnabledList", R"({"voice_overlay_enabled": []})"},
                    TypeErrorRow{"NotAnObject", R"([])"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UserPreferencesCopyWithTest, ClampsGivenVolumes) {
  // The clamping matches the reader: 2 becomes 1.0, -1 becomes 0.0, 9 becomes 2.0, 1.2 becomes 1.0
  // and 0.01 becomes 0.15.
  const UserPreferences p = UserPreferences{}.copyWith({.outputVolume = 2,
                                                        .screenShareVolume = -1,
                                                        .micGain = 9,
                                                        .sidetoneVolume = 1.2,
                                                        .voiceOverlayOpacity = 0.01});
  EXPECT_EQ(p.outputVolume, 1.0);
  EXPECT_EQ(p.screenShareVolume, 0.0);
  EXPECT_EQ(p.micGain, 2.0);
  EXPECT_EQ(p.sidetoneVolume, 1.0);
  EXPECT_EQ(p.voiceOverlayOpacity, 0.15);
}

TEST(UserPreferencesCopyWithTest, TakesMemberVolumesAndTextsUnchecked) {
  // 7.0 is kept here although fromJson would clamp it to 2.0. The empty ptt key and unknown
  // quality text also go in unchecked.
  const UserPreferences p = UserPreferences{}.copyWith(
      {.participantVolumes = QMap<QString, double>{{QStringLiteral("u"), 7.0}},
       .pttKey = QString(),
       .screenShareQuality = QStringLiteral("nonsense")});
  EXPECT_EQ(p.participantVolumes.value(QStringLiteral("u")), 7.0);
  EXPECT_EQ(p.pttKey, QString());
  EXPECT_EQ(p.screenShareQuality, QStringLiteral("nonsense"));
}

TEST(UserPreferencesCopyWithTest, AbsentReplacementKeepsValuesAndModifier) {
  UserPreferences stored = UserPreferences{}.copyWith({.audioInputId = QStringLiteral("mic-1")});
  stored.pttControlModifier = true;
  // nullopt in Changes means keep the current value, so this cannot clear audioInputId. The
  // modifier set by assignment also survives.
  const UserPreferences p = stored.copyWith({.audioInputId = std::nullopt});
  EXPECT_EQ(p.audioInputId, QStringLiteral("mic-1"));
  EXPECT_TRUE(p.pttControlModifier);
}

TEST(UserPreferencesCopyWithTest, ClearFlagsWinOverGivenIds) {
  const UserPreferences stored = UserPreferences{}.copyWith(
      {.lastCommunityId = QStringLiteral("c1"), .lastChannelId = QStringLiteral("ch1")});

  const UserPreferences clearedChannel =
      stored.copyWith({.lastChannelId = QStringLiteral("ch2"), .clearLastChannel = true});
  EXPECT_EQ(clearedChannel.lastChannelId, std::nullopt);
  EXPECT_EQ(clearedChannel.lastCommunityId, QStringLiteral("c1"));

  const UserPreferences clearedCommunity =
      stored.copyWith({.lastCommunityId = QStringLiteral("c2"), .clearLastCommunity = true});
  EXPECT_EQ(clearedCommunity.lastCommunityId, std::nullopt);
  EXPECT_EQ(clearedCommunity.lastChannelId, QStringLiteral("ch1"));

  const UserPreferences replaced = stored.copyWith({.lastChannelId = QStringLiteral("ch2")});
  EXPECT_EQ(replaced.lastChannelId, QStringLiteral("ch2"));
}

// Names match only with exact case and no extra whitespace. screenShareQualityFromName falls back
// to standard instead of returning nullopt.
TEST(SettingEnumsTest, NamesMatchExactly) {
  EXPECT_EQ(enumFromName<VoiceOverlayPosition>(u"rightBottom"), VoiceOverlayPosition::rightBottom);
  EXPECT_EQ(enumFromName<TransmissionMode>(u"pushtotalk"), std::nullopt);
  EXPECT_EQ(enumFromName<ThemeMode>(u" dark"), std::nullopt);
  EXPECT_EQ(screenShareQualityFromName(u"highFps"), ScreenShareQuality::highFps);
  EXPECT_EQ(screenShareQualityFromName(u"8k"), ScreenShareQuality::standard);
  EXPECT_EQ(enumName(NoiseSuppressionMode::aiFull), QStringLiteral("aiFull"));
}

}  // namespace
}  // namespace qorvel
