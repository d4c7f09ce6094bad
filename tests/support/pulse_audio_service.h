#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>


namespace qorvel::testing {

// A private PulseAudio server with a null sink and a null source for one test, started by
// tests/support/start-pulseaudio and stopped by its pid. PULSE_SERVER points at it while it
// lives, so Qt Multimedia (and anything else using libpulse) talks to it.
class PulseAudioService {
 public:
  PulseAudioService() {
    QProcess script;
    script.start(QStringLiteral(QORVEL_SOURCE_DIR "/tests/support/start-pulseaudio"),
                 {dir_.path() + QStringLiteral("/pulse")});
    if (!script.waitForFinished(20000)) {
      script.kill();
      error_ = QStringLiteral("start-pulseaudio did not finish");
      return;
    }
    if (script.exitCode() == 2) {
      missing_ = true;
      return;
    }
    for (const QByteArray& line : script.readAllStandardOutput().split('\n')) {
      if (line.startsWith("server=")) server_ = QString::fromUtf8(line.mid(7));
      if (line.startsWith("pid=")) pid_ = line.mid(4).toLongLong();
    }
    if (script.exitCode() != 0 || server_.isEmpty() || pid_ <= 0) {
      error_ = QString::fromUtf8(script.readAllStandardError());
      return;
    }
    previous_ = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", server_.toUtf8());
  }
  ~PulseAudioService() {
    if (pid_ > 0) {
      QProcess::execute(QStringLiteral(QORVEL_SOURCE_DIR "/tests/support/stop-pid"),
                        {QString::number(pid_)});
      if (previous_.isEmpty())
        qunsetenv("PULSE_SERVER");
      else
        qputenv("PULSE_SERVER", previous_);
    }
  }
  PulseAudioService(const PulseAudioService&) = delete;
  PulseAudioService& operator=(const PulseAudioService&) = delete;

  // Runs pactl against this server; returns its error text, empty on success.
  QString pactl(const QStringList& args) const {
    QProcess p;
    p.start(QStringLiteral("pactl"), args);
    if (!p.waitForFinished(10000)) {
      p.kill();
      return QStringLiteral("pactl %1 did not finish").arg(args.join(u' '));
    }
    if (p.exitCode() == 0) return {};
    return QStringLiteral("pactl %1: ").arg(args.join(u' ')) +
           QString::fromUtf8(p.readAllStandardError());
  }

  // A microphone for tests: a null sink `name` to play into, and the input device
  // microphoneOf(name) that records it (a plain source: Qt lists no monitors). Like a real
  // device it delivers in small fragments, paced by the server's clock. Play into the sink, or
  // addSine(). Add it before the process first lists its audio devices. Returns an error text,
  // empty on success.
  QString addMicrophone(const QString& name) const {
    QString error = pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                           QStringLiteral("sink_name=") + name, QStringLiteral("rate=48000"),
                           QStringLiteral("sink_properties=device.description=") + name});
    if (error.isEmpty())
      error = pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                     QStringLiteral("master=") + monitorOf(name),
                     QStringLiteral("source_name=") + microphoneOf(name)});
    return error;
  }
  static QString microphoneOf(const QString& sink) { return sink + QStringLiteral("_input"); }
  // A sine at half scale playing into a sink (a microphone of addMicrophone()).
  QString addSine(const QString& sink, int hz) const {
    return pactl({QStringLiteral("load-module"), QStringLiteral("module-sine"),
                  QStringLiteral("sink=") + sink, QStringLiteral("frequency=%1").arg(hz)});
  }
  static QString monitorOf(const QString& sink) { return sink + QStringLiteral(".monitor"); }

  bool missing() const { return missing_; }
  bool running() const { return pid_ > 0 && error_.isEmpty(); }
  QString error() const { return error_; }
  QString server() const { return server_; }
  qint64 pid() const { return pid_; }

 private:
  QTemporaryDir dir_;
  QString server_;
  QString error_;
  QByteArray previous_;
  qint64 pid_ = 0;
  bool missing_ = false;
};

}  // namespace qorvel::testing
