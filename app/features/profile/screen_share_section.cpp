/*
 * Builds the screen-share defaults card: a quality drop-down and a system-sound switch, each
 * writing only its own field into the stored user preferences through a detached update. render
 * reads the sign-in state and the preferences and refills the drop-down only when the user's
 * original-share permission changes or the list is still empty. It then selects the tier that
 * shownScreenShareQuality gives for the stored name, all under a signal blocker, so redrawing
 * never writes back. The note about original quality shows only to users without that permission.
 */
#include "features/profile/screen_share_section.h"

#include "base/async/detached.h"
#include "core/auth/auth_controller.h"
#include "core/preferences/user_preferences_controller.h"
#include "features/profile/settings_controls.h"
#include "features/profile/settings_rules.h"
#include "features/profile/voice_preferences.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace qorvel {

ScreenShareSection::ScreenShareSection(SettingsContext& context, QWidget* parent)
    : SettingsSection(context, QStringLiteral("屏幕共享默认"), parent) {
  content()->addWidget(settingsHeading(QStringLiteral("默认画质"), this));
  quality_ = new QComboBox(this);
  keepWheelForPage(quality_);
  quality_->setObjectName(QStringLiteral("shareQuality"));
  // activated fires only for the user's own picks, not for setCurrentIndex in render, and an index
  // of -1 is ignored; each item's data holds the tier as an int, so it is cast back here.
  connect(quality_, &QComboBox::activated, this, [this, &container = context_.container](int index) {
    if (index < 0) return;
    const auto tier = static_cast<ScreenShareQuality>(quality_->itemData(index).toInt());
    const UserPreferences next = container.read(userPreferencesProvider).copyWith({.screenShareQuality = enumName(tier)});
    detached(updateVoicePreferences(container, next), "screen share quality");
  });
  content()->addWidget(quality_);
  originalNote_ = settingsNote(QStringLiteral("原画 60 帧需管理员在后台开通「原画屏幕共享」权限。"), true, this);
  content()->addWidget(originalNote_);
  audio_ = new SwitchRow(QStringLiteral("默认分享系统声音"), QStringLiteral("开始共享时可再改"), this);
  // The container is captured by reference, not the section, so the callback reads the current
  // preferences when the switch moves and changes only screenShareAudio.
  audio_->onToggled = [&container = context_.container](bool on) {
    const UserPreferences next = container.read(userPreferencesProvider).copyWith({.screenShareAudio = on});
    detached(updateVoicePreferences(container, next), "screen share audio");
  };
  content()->addWidget(audio_);
  originalAllowed_ = true;  // differs from any user's first render below, so the list is filled
  render();
}

void ScreenShareSection::render() {
  state::Container& container = context_.container;
  const AuthState auth = container.read(authProvider);
  const bool allowed = auth.user && auth.user->canOriginalScreenShare;
  const QSignalBlocker block(quality_);
  // The empty check fills the list on the first render even when the permission equals the
  // starting value of originalAllowed_.
  if (allowed != originalAllowed_ || quality_->count() == 0) {
    originalAllowed_ = allowed;
    quality_->clear();
    for (const ScreenShareQualityChoice& choice : screenShareQualityChoices(allowed)) {
      quality_->addItem(choice.label, static_cast<int>(choice.tier));
    }
  }
  const UserPreferences prefs = container.read(userPreferencesProvider);
  const ScreenShareQuality shown = shownScreenShareQuality(prefs.screenShareQuality, allowed);
  // findData looks up the tier's int among the item data; the list was just rebuilt for the same
  // permission that shownScreenShareQuality is given.
  quality_->setCurrentIndex(quality_->findData(static_cast<int>(shown)));
  originalNote_->setVisible(!allowed);
  audio_->setValue(prefs.screenShareAudio);
}

}  // namespace qorvel
