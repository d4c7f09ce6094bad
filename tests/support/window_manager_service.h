#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace qorvel::testing {

// JWM on a test's private X server: a window manager that keeps _NET_ACTIVE_WINDOW and the
// client list, with a system tray host (XEmbed) in its panel. Stopped, and started again, by
// its own process.
class WindowManagerService {
 public:
  WindowManagerService(const QString& display, const QString& folder) : display_(display) {
    program_ = QStandardPaths::findExecutable(QStringLiteral("jwm"));
    config_ = QDir(folder).filePath(QStringLiteral("jwmrc"));
    QFile rc(config_);
    if (rc.open(QIODevice::WriteOnly))
      rc.write(
          "<?xml version=\"1.0\"?>\n<JWM>\n"
          "  <Tray x=\"0\" y=\"-1\" height=\"32\" autohide=\"off\"><Dock/></Tray>\n"
          "  <FocusModel>click</FocusModel>\n</JWM>\n");
    start();
  }
  ~WindowManagerService() { stop(); }
  WindowManagerService(const WindowManagerService&) = delete;
  WindowManagerService& operator=(const WindowManagerService&) = delete;

  bool missing() const { return program_.isEmpty(); }

  void start() {
    if (missing() || process_.state() != QProcess::NotRunning) return;
    process_.setProgram(program_);
    process_.setArguments({QStringLiteral("-display"), display_, QStringLiteral("-f"), config_});
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(QProcess::nullDevice());
    process_.start();
    process_.waitForStarted(10000);
  }
  void stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(10000);
  }

 private:
  QString display_;
  QString program_;
  QString config_;
  QProcess process_;
};

}  // namespace qorvel::testing
