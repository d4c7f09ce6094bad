#pragma once

#include "core/models/channel.h"

#include <QList>
#include <QString>

namespace qorvel::test {

// One channel of a community; the community's name defaults to its id.
inline Channel workspaceChannel(const char* id, const char* community, const char* type = "text",
                                const char* role = "member", const char* communityName = nullptr) {
  Channel c;
  c.id = QString::fromUtf8(id);
  c.name = QStringLiteral("频道 ") + c.id;
  c.type = QString::fromUtf8(type);
  c.communityId = QString::fromUtf8(community);
  c.communityName = QString::fromUtf8(communityName ? communityName : community);
  c.communityRole = QString::fromUtf8(role);
  return c;
}

}  // namespace qorvel::test

#include "core/preferences/user_preferences_controller.h"
#include "features/channels/channels_provider.h"
#include "platform/state/state.h"

#include <QCoroSignal>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <stdexcept>

namespace qorvel::test {

// The channel list's fetch, scripted: the next list (or a failure), answered at
// once or held until release().
struct ScriptedChannels {
  QList<Channel> next;
  bool fail = false;
  bool hold = false;
  int fetches = 0;
  QTimer gate;

  ScriptedChannels() { gate.setSingleShot(true); }
  void release() { gate.start(0); }

  state::Override override() {
    return channelsProvider.overrideWith([this](state::Ref) -> QCoro::Task<QList<Channel>> {
      ++fetches;
      const bool held = hold;
      const bool failing = fail;
      const QList<Channel> list = next;
      if (held) co_await qCoro(&gate, &QTimer::timeout);
      if (failing) throw std::runtime_error("fetch failed");
      co_return list;
    });
  }
};

// Preferences kept in a file of their own for one test.
struct ScratchPreferences {
  QTemporaryDir dir;
  state::Override override() {
    const QString path = dir.filePath(QStringLiteral("prefs.ini"));
    return userPreferencesProvider.overrideWith([path] {
      return std::make_unique<UserPreferencesController>(std::make_unique<QSettings>(path, QSettings::IniFormat));
    });
  }
};

}  // namespace qorvel::test
