#pragma once

#include "platform/channels/messenger.h"
#include "platform/channels/method_result.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <memory>
#include <vector>

namespace qorvel::testing {

// A fake host on a link's host end: records every call on the channels it
// serves as "channel method arguments" and answers from a script (success
// with null when nothing is scripted). Channels it does not serve give the
// caller a missing host.
class RecordingHost {
 public:
  explicit RecordingHost(channels::Messenger* hostEnd) : _end(hostEnd) {}
  ~RecordingHost() {
    for (const QString& channel : std::as_const(_served)) _end->setHandler(channel, {});
  }

  void serve(const QString& channel) {
    _served.insert(channel);
    _end->setHandler(channel, [this, channel](const channels::MethodCall& call,
                                              std::unique_ptr<channels::MethodResult> result) {
      calls << channel + ' ' + call.method + ' ' + call.arguments.debugString();
      if (holdReplies) {
        held.push_back({channel + ' ' + call.method, std::move(result)});
        return;
      }
      answer(channel + ' ' + call.method, *result);
    });
  }

  // Every later call of that method gets this reply.
  void script(const QString& channel, const QString& method, channels::MethodReply reply) {
    _script.insert(channel + ' ' + method, std::move(reply));
  }

  // Answers the oldest held call from the script.
  void releaseOne() {
    if (held.empty()) return;
    auto [key, result] = std::move(held.front());
    held.erase(held.begin());
    answer(key, *result);
  }

  QStringList calls;
  bool holdReplies = false;
  std::vector<std::pair<QString, std::unique_ptr<channels::MethodResult>>> held;

 private:
  void answer(const QString& key, channels::MethodResult& result) {
    const channels::MethodReply reply = _script.value(key, channels::MethodReply::success());
    switch (reply.kind) {
      case channels::MethodReply::Kind::Success:
        return result.success(reply.value);
      case channels::MethodReply::Kind::Error:
        return result.error(reply.code, reply.message, reply.details);
      case channels::MethodReply::Kind::NotImplemented:
      case channels::MethodReply::Kind::MissingHandler:
        return result.notImplemented();
    }
  }

  channels::Messenger* _end;
  QSet<QString> _served;
  QHash<QString, channels::MethodReply> _script;
};

}  // namespace qorvel::testing
