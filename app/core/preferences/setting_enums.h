#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <string_view>

// The setting enumerations, stored by member name. Shared by the preferences,
// the settings screen, the voice room and the overlay feed; no widget code here.
namespace qorvel {

enum class ThemeMode { system, light, dark };
enum class NoiseSuppressionMode { off, basic, aiSoft, aiFull };
enum class TransmissionMode { toggle, pushToTalk };
enum class ScreenShareQuality { smooth, standard, high, highFps, original10k, original20k };
enum class VoiceOverlaySize { small, medium, large };
enum class VoiceOverlayPosition { leftCenter, leftTop, leftBottom, rightCenter, rightTop, rightBottom };

// Member names in declaration order; the name is what the stored JSON holds.
template <class E>
struct SettingEnumNames;

template <>
struct SettingEnumNames<ThemeMode> {
  static constexpr std::array<std::string_view, 3> names{"system", "light", "dark"};
};
template <>
struct SettingEnumNames<NoiseSuppressionMode> {
  static constexpr std::array<std::string_view, 4> names{"off", "basic", "aiSoft", "aiFull"};
};
template <>
struct SettingEnumNames<TransmissionMode> {
  static constexpr std::array<std::string_view, 2> names{"toggle", "pushToTalk"};
};
template <>
struct SettingEnumNames<ScreenShareQuality> {
  static constexpr std::array<std::string_view, 6> names{"smooth",  "standard",    "high",
                                                         "highFps", "original10k", "original20k"};
};
template <>
struct SettingEnumNames<VoiceOverlaySize> {
  static constexpr std::array<std::string_view, 3> names{"small", "medium", "large"};
};
template <>
struct SettingEnumNames<VoiceOverlayPosition> {
  static constexpr std::array<std::string_view, 6> names{
      "leftCenter", "leftTop", "leftBottom", "rightCenter", "rightTop", "rightBottom"};
};

template <class E>
QString enumName(E value) {
  const auto name = SettingEnumNames<E>::names.at(static_cast<std::size_t>(value));
  return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// Exact, case-sensitive match of the whole name; nullopt when no member has it.
template <class E>
std::optional<E> enumFromName(QStringView name) {
  const auto& names = SettingEnumNames<E>::names;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (name == QLatin1String(names[i].data(), static_cast<qsizetype>(names[i].size()))) {
      return static_cast<E>(i);
    }
  }
  return std::nullopt;
}

// The preferences keep the quality as its name; an unknown name is "standard".
inline ScreenShareQuality screenShareQualityFromName(QStringView name) {
  return enumFromName<ScreenShareQuality>(name).value_or(ScreenShareQuality::standard);
}

// The shared label of push-to-talk mode.
inline const QString pushToTalkModeLabel = QStringLiteral("按键说话");

}  // namespace qorvel
