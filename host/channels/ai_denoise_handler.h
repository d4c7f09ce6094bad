/*
 * Declares the denoise channel handler, which points to a processor it does not own and holds an
 * event log that may be left empty.
 */
#pragma once

#include "host/channels/denoise_processor.h"
#include "host/channels/host_event_log.h"
#include "platform/channels/method_channel.h"

namespace qorvel::host {

// Serves "zandrel/ai_denoise".
class AiDenoiseHandler {
 public:
  AiDenoiseHandler(channels::Messenger* messenger, DenoiseProcessor* processor,
                   HostEventLog log = {});
  ~AiDenoiseHandler();

 private:
  void handle(const channels::MethodCall& call, std::unique_ptr<channels::MethodResult> result);
  void logEvent(const QString& line) const;

  channels::MethodChannel channel_;
  DenoiseProcessor* processor_;
  // Taken at construction; an empty function means no event lines are written.
  HostEventLog log_;
};

}  // namespace qorvel::host
