/*
 * Starts and stops the soketi server through shell scripts in the peers directory, keeping the
 * port and process id they report.
 */
#include "soketi_peer.h"

#include "tests/support/script_server.h"

#include <QStandardPaths>
#include <QStringList>

namespace qorvel::peers {

namespace {

QString script(const char* name) {
  return QStringLiteral(QORVEL_PEERS_DIR "/soketi/") + QLatin1String(name);
}

}  // namespace

std::optional<QString> SoketiPeer::unavailableReason() {
  if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty()) {
    return QStringLiteral("node is not installed, so soketi cannot run");
  }
  return std::nullopt;
}

QString SoketiPeer::start(quint16 port) {
  // Stops any earlier server first, so a restart does not leave the old one running.
  stop();
  QStringList args{app_.id, app_.key, app_.secret};
  // Without a port the script picks one and reports it back.
  if (port != 0) args << QString::number(port);
  // The first start may install soketi from the lock file (bounded by the script).
  const testing::ScriptStart started = testing::runStartScript(
      script("start.sh"), args, QProcessEnvironment::systemEnvironment(), 360000);
  port_ = started.port;
  pid_ = started.pid;
  return started.error;
}

void SoketiPeer::stop() {
  testing::runStopScript(script("stop.sh"), pid_);
  pid_ = 0;
}

}  // namespace qorvel::peers
