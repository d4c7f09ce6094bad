/*
 * Builds every host channel handler on one messenger link, each pointed at a recording fake, and
 * lets a test call a method from the app side and get the reply back as text. All fakes write into
 * one shared effect log, so a test sees every handler's effects in the order they happened.
 * Members are built in declaration order, so the log comes before the fakes, and the link and the
 * fakes come before the handlers that take them.
 */
#pragma once

#include "host/channels/activity_handler.h"
#include "host/channels/ai_denoise_handler.h"
#include "host/channels/desktop_shell_handler.h"
#include "host/channels/mic_gain_handler.h"
#include "host/channels/push_to_talk_handler.h"
#include "host/channels/sidetone_handler.h"
#include "host/channels/voice_overlay_handler.h"
#include "host/channels/window_style_handler.h"
#include "platform/channels/messenger.h"
#include "recording_fakes.h"
#include "tests/support/channel_call.h"

#include <memory>

namespace qorvel::host::testing {

// Every host handler on one link, each with its recording fake.
struct HostChannels {
  EffectLog log;
  FakeTitleBar titleBar{log};
  FakeTrayShell tray{log};
  FakeActivityDetector activity{log};
  FakeSidetoneMonitor sidetone{log};
  FakeCaptureGain gain{log};
  FakeDenoiseProcessor denoise{log};
  FakeVoiceOverlayView overlay{log};
  FakeKeyboardHook hook{log};
  channels::MessengerLink link;
  WindowStyleHandler windowStyleHandler{link.host(), &titleBar};
  DesktopShellHandler desktopShellHandler{link.host(), &tray};
  ActivityHandler activityHandler{link.host(), &activity};
  SidetoneHandler sidetoneHandler{link.host(), &sidetone};
  MicGainHandler micGainHandler{link.host(), &gain};
  // Denoise log lines go into the same effect log with a "log:" prefix, so they interleave with
  // the fakes' effects in call order.
  AiDenoiseHandler denoiseHandler{link.host(), &denoise,
                                  [this](const QString& line) { log.add("log:" + line); }};
  VoiceOverlayHandler overlayHandler{link.host(), &overlay};
  // Held by pointer so a test can destroy this handler alone while the link and the other handlers
  // stay.
  std::unique_ptr<PushToTalkHandler> pttHandler =
      std::make_unique<PushToTalkHandler>(link.host(), &hook);

  // Waits for the reply and returns its printed form, such as "success true" or "notImplemented".
  QString call(const QString& channel, const QString& method, channels::Value args = {}) {
    return qorvel::testing::describe(
        qorvel::testing::callAndWait(link.app(), channel, method, std::move(args)));
  }
};

}  // namespace qorvel::host::testing
