/*
 * Builds the appearance section: a theme choice, three switches, and a group of overlay controls
 * shown only while the overlay is enabled. Each control writes straight to a provider. The theme
 * goes through the theme-mode notifier; everything else goes through `storePrefs`, which stores
 * the current preferences with one field replaced. `render` reads both providers back and sets
 * every control. Control values therefore follow the stored state, not local edits.
 */
#include "features/profile/appearance_section.h"

#include "core/preferences/theme_mode_controller.h"
#include "core/preferences/user_preferences_controller.h"
#include "design_system/widgets/app_icons.h"
#include "design_system/widgets/element_colors.h"
#include "features/profile/settings_controls.h"
#include "features/profile/settings_rules.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace qorvel {

namespace {

// The combo index is cast directly to `VoiceOverlayPosition`. This label order must therefore
// match that enum's order.
const char* const kPositionLabels[] = {"左侧居中", "左上", "左下", "右侧居中", "右上", "右下"};

QString themeModeText(ThemeMode mode) {
  switch (mode) {
    case ThemeMode::system: return QStringLiteral("跟随系统");
    case ThemeMode::light: return QStringLiteral("浅色");
    case ThemeMode::dark: return QStringLiteral("深色");
  }
  // This is reached only for a value outside the three listed modes. Such a value gets an empty
  // subtitle.
  return {};
}

// Stores the current record with one change.
void storePrefs(state::Container& container, const UserPreferences::Changes& change) {
  auto& prefs = container.notifier(userPreferencesProvider);
  // `copyWith` starts from the stored record. Every other preference keeps its value, and only the
  // single named field changes.
  prefs.update(prefs.state().copyWith(change));
}

}  // namespace

AppearanceSection::AppearanceSection(SettingsContext& context, QWidget* parent)
    : SettingsSection(context, QStringLiteral("外观"), parent) {
  const ElementColors c = elementColors(this);

  auto* themeRow = new QHBoxLayout;
  themeRow->setSpacing(12);
  auto* moon = new QLabel(this);
  moon->setPixmap(tintedPixmap(appIcon(AppIconKind::darkMode), 22, c.onSurfaceVariant, devicePixelRatioF()));
  themeRow->addWidget(moon);
  auto* themeTexts = new QVBoxLayout;
  themeTexts->setSpacing(2);
  themeTexts->addWidget(settingsHeading(QStringLiteral("主题"), this));
  themeSubtitle_ = settingsNote(QString(), true, this);
  themeSubtitle_->setObjectName(QStringLiteral("themeSubtitle"));
  themeTexts->addWidget(themeSubtitle_);
  themeRow->addLayout(themeTexts, 1);
  content()->addLayout(themeRow);

  // The segments are system, light and dark, in that order. Their index is cast straight to
  // `ThemeMode`.
  theme_ = new SegmentedChoice({{QStringLiteral("系统"), appIcon(AppIconKind::systemMode)},
                                {QStringLiteral("浅色"), appIcon(AppIconKind::lightMode)},
                                {QStringLiteral("深色"), appIcon(AppIconKind::darkMode)}},
                               this);
  theme_->setObjectName(QStringLiteral("themeChoice"));
  // The handler captures the container reference rather than `this`, so it reads nothing from the
  // section.
  theme_->onChosen = [&container = context_.container](int index) {
    container.notifier(themeModeProvider).setMode(static_cast<ThemeMode>(index));
  };
  content()->addWidget(theme_);

  tray_ = new SwitchRow(QStringLiteral("关闭时隐藏到托盘"), QStringLiteral("开启后关闭窗口不再询问，直接进托盘"), this);
  tray_->onToggled = [&container = context_.container](bool on) { storePrefs(container, {.closeHidesToTray = on}); };
  content()->addWidget(tray_);
  activity_ = new SwitchRow(QStringLiteral("分享正在游玩/听歌状态"), QStringLiteral("关闭后成员列表不再显示你的应用活动"), this);
  activity_->onToggled = [&container = context_.container](bool on) { storePrefs(container, {.shareActivityStatus = on}); };
  content()->addWidget(activity_);
  overlay_ = new SwitchRow(QStringLiteral("游戏内语音浮层"),
                           QStringLiteral("无边框全屏时显示频道成员，说话高亮；桌面不显示"), this);
  overlay_->onToggled = [&container = context_.container](bool on) { storePrefs(container, {.voiceOverlayEnabled = on}); };
  content()->addWidget(overlay_);

  overlayControls_ = new QWidget(this);
  overlayControls_->setObjectName(QStringLiteral("overlayControls"));
  auto* overlayColumn = new QVBoxLayout(overlayControls_);
  overlayColumn->setContentsMargins(0, 0, 0, 0);
  overlayColumn->setSpacing(8);
  overlayColumn->addWidget(settingsHeading(QStringLiteral("浮层大小"), overlayControls_));
  // The index 0 to 2 is cast to `VoiceOverlaySize`. The order small, medium, large must therefore
  // follow that enum.
  size_ = new SegmentedChoice({{QStringLiteral("小")}, {QStringLiteral("中")}, {QStringLiteral("大")}}, overlayControls_);
  size_->onChosen = [&container = context_.container](int index) {
    storePrefs(container, {.voiceOverlaySize = static_cast<VoiceOverlaySize>(index)});
  };
  overlayColumn->addWidget(size_);
  overlayColumn->addWidget(settingsHeading(QStringLiteral("浮层位置"), overlayControls_));
  position_ = new QComboBox(overlayControls_);
  keepWheelForPage(position_);
  position_->setObjectName(QStringLiteral("overlayPosition"));
  for (const char* label : kPositionLabels) position_->addItem(QString::fromUtf8(label));
  // `activated` fires on a user choice, not on `setCurrentIndex`. A negative index means no item,
  // so nothing is stored.
  connect(position_, &QComboBox::activated, this, [&container = context_.container](int index) {
    if (index < 0) return;
    storePrefs(container, {.voiceOverlayPosition = static_cast<VoiceOverlayPosition>(index)});
  });
  overlayColumn->addWidget(position_);
  overlayColumn->addWidget(settingsHeading(QStringLiteral("浮层不透明度（未说话更淡）"), overlayControls_));
  opacity_ = new SliderRow(0.15, 1.0, 17, overlayControls_);
  opacity_->setLabel(QString());
  opacity_->onChanged = [&container = context_.container](double value) { storePrefs(container, {.voiceOverlayOpacity = value}); };
  overlayColumn->addWidget(opacity_);
  content()->addWidget(overlayControls_);
  render();
}

void AppearanceSection::render() {
  state::Container& container = context_.container;
  const ThemeMode mode = container.read(themeModeProvider);
  themeSubtitle_->setText(themeModeText(mode));
  theme_->setValue(static_cast<int>(mode));
  const UserPreferences prefs = container.read(userPreferencesProvider);
  tray_->setValue(prefs.closeHidesToTray);
  activity_->setValue(prefs.shareActivityStatus);
  overlay_->setValue(prefs.voiceOverlayEnabled);
  // The size, position and opacity controls show only while the overlay switch is on. `render`
  // reruns this after each stored change.
  overlayControls_->setVisible(prefs.voiceOverlayEnabled);
  size_->setValue(static_cast<int>(prefs.voiceOverlaySize));
  {
    // The blocker stops the combo's change signals while it is synced to the stored position.
    const QSignalBlocker block(position_);
    position_->setCurrentIndex(static_cast<int>(prefs.voiceOverlayPosition));
  }
  opacity_->setValue(prefs.voiceOverlayOpacity);
  // The value label shows the stored opacity as percent text next to the slider.
  opacity_->setValueLabel(percentText(prefs.voiceOverlayOpacity));
}

}  // namespace qorvel
