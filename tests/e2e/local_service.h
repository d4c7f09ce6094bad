#pragma once

#include "base/json/json.h"
#include "tests/peers/soketi_peer.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace qorvel::e2e {

// The local backend of tests/support/backend, started by its script and stopped by its
// process id. Its state file lives as long as this object, so a restart keeps everything.
class LocalBackend {
 public:
  LocalBackend();
  ~LocalBackend() { stop(); }
  LocalBackend(const LocalBackend&) = delete;
  LocalBackend& operator=(const LocalBackend&) = delete;

  // Starts on a free port, or on `port` (a restart). Empty on success, else the failure.
  QString start(const QStringList& options, quint16 port = 0);
  void stop();
  bool running() const { return pid_ > 0; }
  quint16 port() const { return port_; }
  QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
  QString apiUrl() const { return origin() + QStringLiteral("/api/v1"); }

  // One call of the control interface ("/__control/<path>"); the reply's JSON, or null
  // when it failed (status, in `status` when given).
  Json control(const QByteArray& verb, const QString& path, const Json& body = nullptr,
               int* status = nullptr) const;

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  QStringList options_;
  quint16 port_ = 0;
  qint64 pid_ = 0;
};

// The whole service on loopback: soketi with an app of its own (so no other run's
// events reach it) and the local backend that triggers through it.
class LocalService {
 public:
  LocalService();

  static std::optional<QString> unavailableReason();
  QString start();
  void stop();
  // Stops both, as a server that goes away mid-session.
  void stopAll();
  QString restartBackend();
  QString restartRealtime();

  // Points the program's configuration at this service.
  void exportEnvironment() const;
  // Waits until soketi reports a subscriber on `channel` (bounded).
  bool waitForSubscriber(const QString& channel, int timeoutMs = 10000) const;

  LocalBackend& backend() { return backend_; }
  const LocalBackend& backend() const { return backend_; }
  peers::SoketiPeer& realtime() { return soketi_; }

 private:
  QStringList backendOptions() const;
  peers::SoketiPeer soketi_;
  LocalBackend backend_;
  quint16 soketiPort_ = 0;
};

}  // namespace qorvel::e2e
