#include "soketi_peer.h"

#include <QProcess>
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
  stop();
  QProcess process;
  QStringList args{app_.id, app_.key, app_.secret};
  if (port != 0) args << QString::number(port);
  process.start(script("start.sh"), args);
  // The first start may install soketi from the lock file (bounded by the script).
  if (!process.waitForFinished(360000)) {
    process.kill();
    return QStringLiteral("start.sh did not finish");
  }
  const QString out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
  if (process.exitCode() != 0) {
    return QStringLiteral("start.sh failed: ") + QString::fromUtf8(process.readAllStandardError());
  }
  const QStringList parts = out.split(QLatin1Char(' '));
  if (parts.size() != 2) return QStringLiteral("start.sh printed: ") + out;
  port_ = parts[0].toUShort();
  pid_ = parts[1].toLongLong();
  return port_ != 0 && pid_ > 0 ? QString() : QStringLiteral("start.sh printed: ") + out;
}

void SoketiPeer::stop() {
  if (pid_ <= 0) return;
  QProcess::execute(script("stop.sh"), {QString::number(pid_)});
  pid_ = 0;
}

}  // namespace qorvel::peers
