#include "features/room/screen_share_toggle.h"

#include "core/auth/auth_controller.h"
#include "core/preferences/user_preferences_controller.h"
#include "features/room/desktop_capturer_provider.h"
#include "features/room/screen_share_picker.h"
#include "features/room/screen_share_quality.h"
#include "features/room/voice_room_controller.h"

#include <QPointer>
#include <QWidget>

namespace qorvel {

// Starts or stops the local screen share from the room page. A running share is stopped at once.
// Otherwise the picker opens with the stored tier and sound flag, and offers original tiers only
// to users allowed them. After the picker returns, the page must still be shown and the controller
// alive; the choice is then saved to the preferences before the share starts.
QCoro::Task<void> toggleScreenShare(QWidget* page, state::Container& container) {
  QPointer<QWidget> shown(page);
  VoiceRoomController& voice = container.notifier(voiceRoomProvider);
  // Taken before the picker's await; once expired, the controller is gone and nothing more is
  // done.
  const auto alive = voice.lifetime();
  // Arguments are named locals: GCC 12 may destroy a braced temporary of a co_await twice.
  if (voice.state().screenSharing) {
    // Stopping passes default-constructed arguments.
    ScreenShareArgs stop;
    co_await voice.setScreenShare(stop);
    co_return;
  }
  const UserPreferences preferences = container.read(userPreferencesProvider);
  const AuthState auth = container.read(authProvider);
  // No signed-in user counts as not allowed.
  const bool allowOriginal = auth.user && auth.user->canOriginalScreenShare;
  std::shared_ptr<livekit::DesktopCapturer> capturer = container.read(desktopCapturerProvider);
  const ScreenShareQuality initial = ScreenShareQualityX::fromName(preferences.screenShareQuality);
  const auto choice = co_await showScreenSharePicker(page, capturer, allowOriginal,
                                                     preferences.screenShareAudio, initial);
  // Also stops when the page still exists but is hidden.
  if (!choice || !shown || !shown->isVisible() || alive.expired()) co_return;

  auto& stored = container.notifier(userPreferencesProvider);
  UserPreferences::Changes changes;
  changes.screenShareQuality = ScreenShareQualityX::name(choice->quality);
  changes.screenShareAudio = choice->captureAudio;
  // Saved before starting, so the choice is kept even when the start fails.
  stored.update(stored.state().copyWith(changes));

  ScreenShareArgs start{.captureAudio = choice->captureAudio,
                       .desktopSourceId = choice->desktopSourceId,
                       .quality = choice->quality};
  co_await voice.setScreenShare(start);
}

}  // namespace qorvel
