#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

namespace qorvel::testing {

// A private X server for one test, started by tests/support/start-xvfb and stopped by its pid.
// The process's own windows stay offscreen: clients name display() to reach it.
class XvfbService {
 public:
  explicit XvfbService(const QString& size = QStringLiteral("1920x1080")) {
    QProcess script;
    script.start(QStringLiteral(QORVEL_SOURCE_DIR "/tests/support/start-xvfb"), {size});
    if (!script.waitForFinished(20000)) {
      script.kill();
      error_ = QStringLiteral("start-xvfb did not finish");
      return;
    }
    if (script.exitCode() == 2) {
      missing_ = true;
      return;
    }
    for (const QByteArray& line : script.readAllStandardOutput().split('\n')) {
      if (line.startsWith("display=")) display_ = QString::fromUtf8(line.mid(8));
      if (line.startsWith("pid=")) pid_ = line.mid(4).toLongLong();
    }
    if (script.exitCode() != 0 || display_.isEmpty() || pid_ <= 0)
      error_ = QString::fromUtf8(script.readAllStandardError());
  }
  ~XvfbService() { stop(); }
  // Ends the server (its clients lose their connections); harmless when it is gone.
  void stop() {
    if (pid_ > 0)
      QProcess::execute(QStringLiteral(QORVEL_SOURCE_DIR "/tests/support/stop-pid"),
                        {QString::number(pid_)});
    pid_ = 0;
  }
  XvfbService(const XvfbService&) = delete;
  XvfbService& operator=(const XvfbService&) = delete;

  bool missing() const { return missing_; }
  bool running() const { return pid_ > 0 && error_.isEmpty(); }
  QString error() const { return error_; }
  QString display() const { return display_; }

 private:
  QString display_;
  QString error_;
  qint64 pid_ = 0;
  bool missing_ = false;
};

}  // namespace qorvel::testing
