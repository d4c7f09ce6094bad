#pragma once

#include "host/channels/host_event_log.h"

#include <QIcon>

#include <memory>

namespace qorvel::channels {
class Messenger;
}

namespace qorvel::host {

class ActivityHandler;
class AiDenoiseHandler;
class DesktopShellHandler;
class HostWindow;
class KeyboardHook;
class MicGainHandler;
class OverlayAvatarCache;
class ProcessActivityDetector;
class PushToTalkHandler;
class QtTrayShell;
class SidetoneHandler;
class SidetoneMonitor;
class VoiceOverlay;
class VoiceOverlayHandler;
class WindowStyleHandler;

// The main window's native parts: the channels the host serves, the push-to-talk hook, the
// tray shell and the voice overlay. Created in a fixed order (the channels, the tray shell,
// then the hidden overlay) and torn down in another (the overlay, the tray shell, the channels
// with the sidetone monitor stopped before its channel goes, then the hook).
class HostParts {
 public:
  HostParts(channels::Messenger* messenger, HostWindow* window, const QIcon& programIcon,
            HostEventLog eventLog);
  ~HostParts();
  HostParts(const HostParts&) = delete;
  HostParts& operator=(const HostParts&) = delete;

  QtTrayShell* trayShell() const { return trayShell_.get(); }
  VoiceOverlay* overlay() const { return overlay_.get(); }

 private:
  std::unique_ptr<WindowStyleHandler> windowStyle_;
  std::unique_ptr<KeyboardHook> keyboardHook_;
  std::unique_ptr<PushToTalkHandler> pushToTalk_;
  std::unique_ptr<AiDenoiseHandler> aiDenoise_;
  std::unique_ptr<SidetoneMonitor> sidetoneMonitor_;
  std::unique_ptr<SidetoneHandler> sidetone_;
  std::unique_ptr<MicGainHandler> micGain_;
  std::unique_ptr<ProcessActivityDetector> activityDetector_;
  std::unique_ptr<ActivityHandler> activity_;
  std::unique_ptr<QtTrayShell> trayShell_;
  std::unique_ptr<DesktopShellHandler> desktopShell_;
  std::unique_ptr<OverlayAvatarCache> avatars_;
  std::unique_ptr<VoiceOverlay> overlay_;
  std::unique_ptr<VoiceOverlayHandler> overlayHandler_;
};

}  // namespace qorvel::host
