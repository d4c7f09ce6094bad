/*
 * Declares the mic gain channel handler; it owns its channel and calls a CaptureGain it only
 * points to, which must outlive it.
 */
#pragma once

#include "host/channels/capture_gain.h"
#include "platform/channels/method_channel.h"

namespace qorvel::host {

// Serves "zandrel/mic_gain".
class MicGainHandler {
 public:
  MicGainHandler(channels::Messenger* messenger, CaptureGain* gain);
  ~MicGainHandler();

 private:
  void handle(const channels::MethodCall& call, std::unique_ptr<channels::MethodResult> result);

  channels::MethodChannel channel_;
  CaptureGain* gain_;
};

}  // namespace qorvel::host
