/*
 * Builds the host's native parts so that each part exists before any handler given a pointer to
 * it, and tears them down so each handler goes before what it points to. The tray reaches the
 * desktop shell handler through a captured pointer. The sidetone monitor is stopped by hand but
 * freed only with the members.
 */
#include "host/host_parts.h"

#include "host/activity/activity_table.h"
#include "host/audio/mic_gain_capture_processing.h"
#include "host/audio/rnnoise_capture_processing.h"
#include "host/channels/activity_handler.h"
#include "host/channels/ai_denoise_handler.h"
#include "host/channels/desktop_shell_handler.h"
#include "host/channels/mic_gain_handler.h"
#include "host/channels/push_to_talk_handler.h"
#include "host/channels/sidetone_handler.h"
#include "host/channels/voice_overlay_handler.h"
#include "host/channels/window_style_handler.h"
#include "host/devices/deferred_keyboard_hook.h"
#include "host/devices/deferred_sidetone_monitor.h"
#include "host/host_window.h"
#include "host/os/foreground_window.h"
#include "host/os/process_list.h"
#include "host/overlay/overlay_avatar_cache.h"
#include "host/overlay/voice_overlay.h"
#include "host/tray/qt_tray_shell.h"
#include "host/tray/system_tray_icon_backend.h"

namespace qorvel::host {

HostParts::HostParts(channels::Messenger* messenger, HostWindow* window, const QIcon& programIcon,
                     HostEventLog eventLog) {
  windowStyle_ = std::make_unique<WindowStyleHandler>(messenger, window);
  // The hook and the monitor come from the device module at their first use.
  keyboardHook_ = std::make_unique<DeferredKeyboardHook>();
  pushToTalk_ = std::make_unique<PushToTalkHandler>(messenger, keyboardHook_.get());
  // Given eventLog while it still holds the log; the denoise handler below takes it by move, so
  // this line must stay above that one.
  sidetoneMonitor_ = std::make_unique<DeferredSidetoneMonitor>(eventLog);
  aiDenoise_ = std::make_unique<AiDenoiseHandler>(messenger, &RnnoiseCaptureProcessing::instance(),
                                                  std::move(eventLog));
  sidetone_ = std::make_unique<SidetoneHandler>(messenger, sidetoneMonitor_.get());
  micGain_ = std::make_unique<MicGainHandler>(messenger, &MicGainCaptureProcessing::instance());
  // The detector gets a function, not a list: each call of it asks runningProcessFileNames() anew.
  activityDetector_ =
      std::make_unique<ProcessActivityDetector>([] { return runningProcessFileNames(); });
  activity_ = std::make_unique<ActivityHandler>(messenger, activityDetector_.get());

  trayShell_ = std::make_unique<QtTrayShell>(window, std::make_unique<SystemTrayIconBackend>(programIcon));
  desktopShell_ = std::make_unique<DesktopShellHandler>(messenger, trayShell_.get());
  // The lambda keeps a raw pointer to the desktop shell handler, which is why the destructor
  // clears it before freeing that handler.
  trayShell_->setCloseRequestHandler([shell = desktopShell_.get()] { shell->requestClose(); });

  // Hidden until a voice session shows members over another program's full-screen window.
  avatars_ = std::make_unique<OverlayAvatarCache>();
  overlay_ = std::make_unique<VoiceOverlay>(window, createForegroundWindowProbe(), avatars_.get());
  overlayHandler_ = std::make_unique<VoiceOverlayHandler>(messenger, overlay_.get());
}

HostParts::~HostParts() {
  // The overlay handler goes first, then the overlay it points to, then the avatar cache the
  // overlay points to.
  overlayHandler_.reset();
  overlay_.reset();
  avatars_.reset();

  // Without this, a close request from the tray after the next line would reach a freed handler.
  trayShell_->setCloseRequestHandler({});
  desktopShell_.reset();
  trayShell_.reset();  // removes the tray icon

  activity_.reset();
  activityDetector_.reset();
  micGain_.reset();
  // The monitor's worker ends before its channel goes.
  sidetoneMonitor_->stop();
  // The monitor itself is not reset here; as a member it is freed after this body, once the
  // handler holding its pointer is gone.
  sidetone_.reset();
  aiDenoise_.reset();
  windowStyle_.reset();
  // Reports a held key as released, then unhooks.
  pushToTalk_.reset();
  // Freed only after the push-to-talk handler, which holds a pointer to it.
  keyboardHook_.reset();
}

}  // namespace qorvel::host
