#include "core/native/audio_ducking.h"

#include "base/logging/log_categories.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace qorvel {
namespace {

struct SettingsProgram {
  const char* name;
  QStringList arguments;
};

}  // namespace

QCoro::Task<bool> disableWindowsAudioDucking() {
  // Linux desktops keep no system-wide ducking choice to turn off.
  qCInfo(lcVoice) << "audio ducking: no system setting on this platform";
  co_return false;
}

void openWindowsSoundSettings() {
  // The first sound panel the PATH offers, from the common desktops.
  static const SettingsProgram programs[] = {
      {"gnome-control-center", {QStringLiteral("sound")}},
      {"systemsettings", {QStringLiteral("kcm_pulseaudio")}},
      {"cinnamon-settings", {QStringLiteral("sound")}},
      {"mate-volume-control", {}},
      {"pavucontrol", {}},
      {"pavucontrol-qt", {}},
  };
  for (const SettingsProgram& program : programs) {
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(program.name));
    if (path.isEmpty()) continue;
    if (QProcess::startDetached(path, program.arguments)) return;
    qCWarning(lcVoice) << "sound settings: could not start" << path;
  }
  qCInfo(lcVoice) << "sound settings: no sound settings program found on the PATH";
}

}  // namespace qorvel
