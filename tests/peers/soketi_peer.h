#pragma once

#include <QString>

#include <optional>

namespace qorvel::peers {

// The app credentials the peer suite gives soketi.
struct SoketiApp {
  QString id = QStringLiteral("qorvel-test");
  QString key = QStringLiteral("qorvelTestKey0123456789abcdefghij");
  QString secret = QStringLiteral("qorvel-test-secret");
};

// One soketi server on 127.0.0.1, started by tests/peers/soketi/start.sh and
// stopped by its process id.
class SoketiPeer {
 public:
  explicit SoketiPeer(SoketiApp app = {}) : app_(std::move(app)) {}
  ~SoketiPeer() { stop(); }
  SoketiPeer(const SoketiPeer&) = delete;
  SoketiPeer& operator=(const SoketiPeer&) = delete;

  // Why the suite cannot run here (node missing), else none.
  static std::optional<QString> unavailableReason();

  // Starts on a free port, or on `port` when given (a restart). Empty on success,
  // else the failure text.
  QString start(quint16 port = 0);
  void stop();

  const SoketiApp& app() const { return app_; }
  quint16 port() const { return port_; }
  bool running() const { return pid_ > 0; }

 private:
  SoketiApp app_;
  quint16 port_ = 0;
  qint64 pid_ = 0;
};

}  // namespace qorvel::peers
