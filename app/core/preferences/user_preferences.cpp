/*
 * Converts the preferences record to and from its stored JSON and applies partial changes to it.
 * Reads go through Reader, which treats a missing key as null and has two kinds of accessor. With
 * the strict ones, a wrong type throws PreferencesFormatError and the whole record is discarded.
 * With the tolerant ones, a wrong type or an unknown name falls back to the default. The main
 * volumes and the opacity are clamped to the same ranges when read and when changed.
 */
#include "core/preferences/user_preferences.h"

#include <algorithm>

namespace qorvel {
namespace {

double clamp(double value, double low, double high) { return std::clamp(value, low, high); }

// An absent id is written as JSON null, so the key is present in every stored record.
Json optionalText(const std::optional<QString>& text) {
  return text ? Json(text->toStdString()) : Json(nullptr);
}

// Callers check is_string first; get_ref throws on any other JSON type.
QString toQString(const Json& text) {
  return QString::fromStdString(text.get_ref<const std::string&>());
}

// Missing keys read as null, so "missing or null gives the default" is one test.
class Reader {
 public:
  explicit Reader(const Json& object) : object_(object) {}

  // The shared null is a function-local static, so the returned reference stays valid after the
  // call.
  const Json& at(const char* key) const {
    static const Json kNull;
    const auto it = object_.find(key);
    return it == object_.end() ? kNull : *it;
  }

  // Strict: null gives nullopt, a string gives its text, and anything else throws.
  std::optional<QString> textOrNull(const char* key) const {
    const Json& v = at(key);
    if (v.is_null()) return std::nullopt;
    if (!v.is_string()) fail(key);
    return toQString(v);
  }

  QString text(const char* key, const QString& fallback) const {
    const Json& v = at(key);
    if (v.is_null()) return fallback;
    if (!v.is_string()) fail(key);
    return toQString(v);
  }

  bool boolean(const char* key, bool fallback) const {
    const Json& v = at(key);
    if (v.is_null()) return fallback;
    if (!v.is_boolean()) fail(key);
    return v.get<bool>();
  }

  // Tolerant: a non-number gives the fallback.
  double number(const char* key, double fallback, double low, double high) const {
    const Json& v = at(key);
    // Integers count as numbers; an output_volume of 1.7 reads as 1.0, and the string "0.5" reads
    // as the default.
    return v.is_number() ? clamp(v.get<double>(), low, high) : fallback;
  }

  // Tolerant: anything that is not a member name gives the fallback.
  template <class E>
  E member(const char* key, E fallback) const {
    const Json& v = at(key);
    if (!v.is_string()) return fallback;
    // Case-sensitive: a theme_mode of "Light" reads as the default dark.
    return enumFromName<E>(toQString(v)).value_or(fallback);
  }

  [[noreturn]] static void fail(const char* key) {
    // The message names the key, as in "wrong type for stored preference mic_gain".
    throw PreferencesFormatError(std::string("wrong type for stored preference ") + key);
  }

 private:
  // Held by reference: a Reader is only valid while the object it reads lives.
  const Json& object_;
};

NoiseSuppressionMode readNoiseSuppression(const Reader& r) {
  const Json& mode = r.at("noise_suppression_mode");
  // A present mode wins over the on/off flag. An unknown mode name gives basic whatever the flag
  // says, while a non-string mode discards the record.
  if (!mode.is_null()) {
    if (!mode.is_string()) Reader::fail("noise_suppression_mode");
    return enumFromName<NoiseSuppressionMode>(toQString(mode)).value_or(NoiseSuppressionMode::basic);
  }
  // Records from before the mode existed carry only the on/off flag.
  return r.boolean("noise_suppression", true) ? NoiseSuppressionMode::basic
                                              : NoiseSuppressionMode::off;
}

}  // namespace

// Starts from a full copy, so fields absent from Changes, pttControlModifier included, carry over
// unchanged.
UserPreferences UserPreferences::copyWith(const Changes& c) const {
  UserPreferences next = *this;
  next.themeMode = c.themeMode.value_or(themeMode);
  next.audioInputId = c.audioInputId ? c.audioInputId : audioInputId;
  next.audioOutputId = c.audioOutputId ? c.audioOutputId : audioOutputId;
  // Clamped even when unchanged: a current outputVolume of 1.4 comes back as 1.0.
  next.outputVolume = clamp(c.outputVolume.value_or(outputVolume), 0.0, 1.0);
  next.screenShareVolume = clamp(c.screenShareVolume.value_or(screenShareVolume), 0.0, 1.0);
  next.micGain = clamp(c.micGain.value_or(micGain), 0.0, 2.0);
  // The participant map is replaced whole, never merged.
  if (c.participantVolumes) next.participantVolumes = *c.participantVolumes;
  next.noiseSuppressionMode = c.noiseSuppressionMode.value_or(noiseSuppressionMode);
  next.echoCancellation = c.echoCancellation.value_or(echoCancellation);
  next.autoGainControl = c.autoGainControl.value_or(autoGainControl);
  next.sidetoneEnabled = c.sidetoneEnabled.value_or(sidetoneEnabled);
  next.sidetoneVolume = clamp(c.sidetoneVolume.value_or(sidetoneVolume), 0.0, 1.0);
  next.transmissionMode = c.transmissionMode.value_or(transmissionMode);
  next.pttKey = c.pttKey.value_or(pttKey);
  next.screenShareQuality = c.screenShareQuality.value_or(screenShareQuality);
  next.screenShareAudio = c.screenShareAudio.value_or(screenShareAudio);
  next.closeHidesToTray = c.closeHidesToTray.value_or(closeHidesToTray);
  next.shareActivityStatus = c.shareActivityStatus.value_or(shareActivityStatus);
  next.voiceOverlayEnabled = c.voiceOverlayEnabled.value_or(voiceOverlayEnabled);
  next.voiceOverlaySize = c.voiceOverlaySize.value_or(voiceOverlaySize);
  next.voiceOverlayPosition = c.voiceOverlayPosition.value_or(voiceOverlayPosition);
  // Opacity has a floor of 0.15: a change to 0.05 stores 0.15.
  next.voiceOverlayOpacity = clamp(c.voiceOverlayOpacity.value_or(voiceOverlayOpacity), 0.15, 1.0);
  // The clear flags win: clearLastCommunity together with a new id still gives nullopt.
  next.lastCommunityId = c.clearLastCommunity ? std::nullopt
                         : c.lastCommunityId  ? c.lastCommunityId
                                              : lastCommunityId;
  next.lastChannelId = c.clearLastChannel ? std::nullopt
                       : c.lastChannelId  ? c.lastChannelId
                                          : lastChannelId;
  return next;
}

Json UserPreferences::toJson() const {
  Json volumes = Json::object();
  for (auto it = participantVolumes.cbegin(); it != participantVolumes.cend(); ++it) {
    // Each participant becomes a key of a nested object; the volume is written as held, with no
    // clamping here.
    volumes[it.key().toStdString()] = it.value();
  }
  Json j = Json::object();
  j["theme_mode"] = enumName(themeMode).toStdString();
  j["audio_input_id"] = optionalText(audioInputId);
  j["audio_output_id"] = optionalText(audioOutputId);
  j["output_volume"] = outputVolume;
  j["screen_share_volume"] = screenShareVolume;
  j["mic_gain"] = micGain;
  j["participant_volumes"] = std::move(volumes);
  j["noise_suppression_mode"] = enumName(noiseSuppressionMode).toStdString();
  // The on/off flag is written beside the mode, true for every mode but off, so a record whose
  // mode is missing or null still reads the right on/off state.
  j["noise_suppression"] = noiseSuppressionMode != NoiseSuppressionMode::off;
  j["echo_cancellation"] = echoCancellation;
  j["auto_gain_control"] = autoGainControl;
  j["sidetone_enabled"] = sidetoneEnabled;
  j["sidetone_volume"] = sidetoneVolume;
  j["transmission_mode"] = enumName(transmissionMode).toStdString();
  j["ptt_key"] = pttKey.toStdString();
  j["ptt_control_modifier"] = pttControlModifier;
  // Quality is stored as its raw text, not checked against the enum names.
  j["screen_share_quality"] = screenShareQuality.toStdString();
  j["screen_share_audio"] = screenShareAudio;
  j["close_hides_to_tray"] = closeHidesToTray;
  j["share_activity_status"] = shareActivityStatus;
  j["voice_overlay_enabled"] = voiceOverlayEnabled;
  j["voice_overlay_size"] = enumName(voiceOverlaySize).toStdString();
  j["voice_overlay_position"] = enumName(voiceOverlayPosition).toStdString();
  j["voice_overlay_opacity"] = voiceOverlayOpacity;
  j["last_community_id"] = optionalText(lastCommunityId);
  j["last_channel_id"] = optionalText(lastChannelId);
  return j;
}

UserPreferences UserPreferences::fromJson(const Json& object) {
  if (!object.is_object()) throw PreferencesFormatError("stored preferences are not an object");
  const Reader r(object);
  // d supplies the fallbacks; p starts from the defaults too, which leaves participantVolumes
  // empty when the stored value is not an object.
  const UserPreferences d;
  UserPreferences p;
  p.themeMode = r.member("theme_mode", d.themeMode);
  // Device ids are strict: a number here throws and discards the record.
  p.audioInputId = r.textOrNull("audio_input_id");
  p.audioOutputId = r.textOrNull("audio_output_id");
  p.outputVolume = r.number("output_volume", d.outputVolume, 0.0, 1.0);
  p.screenShareVolume = r.number("screen_share_volume", d.screenShareVolume, 0.0, 1.0);
  p.micGain = r.number("mic_gain", d.micGain, 0.0, 2.0);
  if (const Json& volumes = r.at("participant_volumes"); volumes.is_object()) {
    for (const auto& [identity, volume] : volumes.items()) {
      // A participant volume that is not a number reads as 1.0; numbers are clamped to 0..2.
      p.participantVolumes.insert(QString::fromStdString(identity),
                                  volume.is_number() ? clamp(volume.get<double>(), 0.0, 2.0) : 1.0);
    }
  }
  p.noiseSuppressionMode = readNoiseSuppression(r);
  p.echoCancellation = r.boolean("echo_cancellation", d.echoCancellation);
  p.autoGainControl = r.boolean("auto_gain_control", d.autoGainControl);
  p.sidetoneEnabled = r.boolean("sidetone_enabled", d.sidetoneEnabled);
  p.sidetoneVolume = r.number("sidetone_volume", d.sidetoneVolume, 0.0, 1.0);
  p.transmissionMode = r.member("transmission_mode", d.transmissionMode);
  p.pttKey = r.text("ptt_key", d.pttKey);
  // Read from storage although Changes offers no way to alter it.
  p.pttControlModifier = r.boolean("ptt_control_modifier", d.pttControlModifier);
  // Not validated; an unknown name is kept as text here.
  p.screenShareQuality = r.text("screen_share_quality", d.screenShareQuality);
  p.screenShareAudio = r.boolean("screen_share_audio", d.screenShareAudio);
  p.closeHidesToTray = r.boolean("close_hides_to_tray", d.closeHidesToTray);
  p.shareActivityStatus = r.boolean("share_activity_status", d.shareActivityStatus);
  p.voiceOverlayEnabled = r.boolean("voice_overlay_enabled", d.voiceOverlayEnabled);
  p.voiceOverlaySize = r.member("voice_overlay_size", d.voiceOverlaySize);
  p.voiceOverlayPosition = r.member("voice_overlay_position", d.voiceOverlayPosition);
  // Clamped to 0..1 first, then to the visible floor.
  p.voiceOverlayOpacity =
      clamp(r.number("voice_overlay_opacity", d.voiceOverlayOpacity, 0.0, 1.0), 0.15, 1.0);
  // Strict, like the device ids.
  p.lastCommunityId = r.textOrNull("last_community_id");
  p.lastChannelId = r.textOrNull("last_channel_id");
  return p;
}

}  // namespace qorvel
