/*
 * On Windows, stops the system from lowering other sounds during calls by writing a per-user
 * registry value through the reg tool, and opens the sound control panel.
 */
#include "core/native/audio_ducking.h"

#include <QCoroProcess>
#include <QProcess>
#include <QStringList>

namespace qorvel {

QCoro::Task<bool> disableWindowsAudioDucking() {
  // 3 is "do nothing" when communications activity is detected.
  QProcess reg;
  reg.setProgram(QStringLiteral("reg"));
  reg.setArguments({QStringLiteral("add"), QStringLiteral("HKCU\\Software\\Microsoft\\Multimedia\\Audio"),
                    QStringLiteral("/v"), QStringLiteral("UserDuckingPreference"),
                    QStringLiteral("/t"), QStringLiteral("REG_DWORD"), QStringLiteral("/d"),
                    QStringLiteral("3"), QStringLiteral("/f")});
  auto process = qCoro(reg);
  const bool started = co_await process.start();
  if (!started) co_return false;
  // Waits with no timeout. Success needs a normal exit with code 0, so a refused write returns
  // false.
  co_await process.waitForFinished(-1);
  co_return reg.exitStatus() == QProcess::NormalExit && reg.exitCode() == 0;
}

void openWindowsSoundSettings() {
  if (QProcess::startDetached(QStringLiteral("control"), {QStringLiteral("mmsys.cpl")})) return;
  // When the control panel cannot start, falls back to the settings app's sound page through cmd;
  // a failure here is not reported.
  QProcess::startDetached(QStringLiteral("cmd"), {QStringLiteral("/c"), QStringLiteral("start"),
                                                  QStringLiteral("ms-settings:sound")});
}

}  // namespace qorvel
