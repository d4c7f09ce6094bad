#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace qorvel::testing {

// The LiveKit test server (tests/support/livekit-server) on 127.0.0.1, started by its start.sh
// with a key and a random secret of this object's own, and stopped by its process id.
class LiveKitTestServer {
 public:
  LiveKitTestServer();
  ~LiveKitTestServer() { stop(); }
  LiveKitTestServer(const LiveKitTestServer&) = delete;
  LiveKitTestServer& operator=(const LiveKitTestServer&) = delete;

  // Why the server cannot run here (node missing), else none.
  static std::optional<QString> unavailableReason();

  // Empty on success, else the failure text.
  QString start();
  void stop();

  bool running() const { return pid_ > 0; }
  quint16 port() const { return port_; }
  QString url() const;  // ws://127.0.0.1:<port>
  const QString& apiKey() const { return key_; }
  // For a service that issues this server's tokens itself (the local backend).
  const QString& apiSecret() const { return secret_; }

  // HS256 tokens as LiveKit issues them: a join token naming the room and identity, and an
  // admin token for the room service and the controls.
  QString joinToken(const QString& room, const QString& identity, const QString& name = {},
                    qint64 ttlSeconds = 600) const;
  QString adminToken(const QString& room) const;
  // Signs any claims with this server's secret (for refused-token cases).
  QString sign(const nlohmann::json& claims) const;

  struct Reply {
    int status = 0;  // HTTP status; 0 when the server did not answer
    nlohmann::json body;
  };
  // POST /twirp/livekit.RoomService/<method> with an admin token for `request["room"]`.
  Reply roomService(const QString& method, const nlohmann::json& request) const;
  // POST /control/<action>, e.g. DropConnection {"room", "identity"}.
  Reply control(const QString& action, const nlohmann::json& request) const;
  // GET /rtc/validate with the token; the HTTP status.
  int validate(const QString& token) const;

 private:
  Reply post(const QString& path, const nlohmann::json& request) const;

  QString key_ = QStringLiteral("devkey");
  QString secret_;
  quint16 port_ = 0;
  qint64 pid_ = 0;
};

}  // namespace qorvel::testing
