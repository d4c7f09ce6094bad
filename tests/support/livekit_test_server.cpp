/*
 * Drives the local LiveKit test server. The constructor makes a random secret. start() hands that
 * secret to start.sh through the environment, with the key as an argument, and keeps the port and
 * pid it reports. Tokens are HS256 JWTs signed with the same secret, so the server accepts them.
 * Room-service and control calls are JSON POSTs carrying an admin token for the room named in the
 * request. Every HTTP call blocks in exchange() until a reply or a timeout.
 */
#include "livekit_test_server.h"

#include "script_server.h"

#include <QDateTime>
#include <QEventLoop>
#include <QMessageAuthenticationCode>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QUrl>

namespace qorvel::testing {

namespace {

QString script(const char* name) {
  // QORVEL_SOURCE_DIR is a compile-time string literal, so the script paths are fixed at build
  // time.
  return QStringLiteral(QORVEL_SOURCE_DIR "/tests/support/livekit-server/") + QLatin1String(name);
}

// JWT segments use unpadded base64url.
QByteArray base64Url(const QByteArray& bytes) {
  return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Sends the request and waits (bounded) for the reply.
LiveKitTestServer::Reply exchange(QNetworkRequest request, const QByteArray* body) {
  QNetworkAccessManager network;
  // With a transfer timeout, finished() fires even when the server stays silent. The status
  // attribute is then absent and reads as 0.
  request.setTransferTimeout(10000);
  QNetworkReply* reply = body ? network.post(request, *body) : network.get(request);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();
  LiveKitTestServer::Reply out;
  out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QByteArray text = reply->readAll();
  // Parsing does not throw. A body that is not JSON, the empty body included, is kept as a JSON
  // string of its raw text.
  out.body = nlohmann::json::parse(text.toStdString(), nullptr, false);
  if (out.body.is_discarded()) out.body = text.toStdString();
  reply->deleteLater();
  return out;
}

}  // namespace

LiveKitTestServer::LiveKitTestServer() {
  // 24 random bytes from the system generator, kept as 48 hex characters.
  QByteArray bytes(24, Qt::Uninitialized);
  QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
  secret_ = QString::fromLatin1(bytes.toHex());
}

std::optional<QString> LiveKitTestServer::unavailableReason() {
  // Only checks that node is on PATH.
  if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty()) {
    return QStringLiteral("node is not installed, so the LiveKit test server cannot run");
  }
  return std::nullopt;
}

QString LiveKitTestServer::start() {
  // Stopping first means a second start() replaces the earlier process rather than leaving it
  // running. The log path defaults under the test environment root unless the caller's environment
  // already sets one. The limit is 360000 ms, six minutes.
  stop();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("LIVEKIT_TEST_API_SECRET"), secret_);
  if (!env.contains(QStringLiteral("QORVEL_LIVEKIT_LOG"))) {
    env.insert(QStringLiteral("QORVEL_LIVEKIT_LOG"),
               QStringLiteral(QORVEL_TEST_ENV_ROOT "/livekit-server.log"));
  }
  // The first start may install the server's packages from the lock file (bounded there).
  const ScriptStart started = runStartScript(script("start.sh"), {key_}, env, 360000);
  port_ = started.port;
  pid_ = started.pid;
  return started.error;
}

void LiveKitTestServer::stop() {
  runStopScript(script("stop.sh"), pid_);
  // Clearing the pid makes running() false.
  pid_ = 0;
}

QString LiveKitTestServer::url() const {
  return QStringLiteral("ws://127.0.0.1:%1").arg(port_);
}

// Builds header.payload, computes HMAC-SHA256 over it with the secret's UTF-8 bytes, and appends
// the base64url signature as the third segment.
QString LiveKitTestServer::sign(const nlohmann::json& claims) const {
  const QByteArray header = base64Url(R"({"alg":"HS256","typ":"JWT"})");
  const QByteArray payload = base64Url(QByteArray::fromStdString(claims.dump()));
  const QByteArray input = header + '.' + payload;
  const QByteArray signature = QMessageAuthenticationCode::hash(input, secret_.toUtf8(),
                                                                QCryptographicHash::Sha256);
  return QString::fromLatin1(input + '.' + base64Url(signature));
}

QString LiveKitTestServer::joinToken(const QString& room, const QString& identity,
                                     const QString& name, qint64 ttlSeconds) const {
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  // nbf is one second in the past so the token is already valid in the current second. With
  // ttlSeconds 600, exp is ten minutes from now.
  nlohmann::json claims{{"iss", key_.toStdString()},
                        {"sub", identity.toStdString()},
                        {"nbf", now - 1},
                        {"exp", now + ttlSeconds},
                        {"video",
                         {{"room", room.toStdString()},
                          {"roomJoin", true},
                          {"canPublish", true},
                          {"canSubscribe", true},
                          {"canPublishData", true}}}};
  // The name claim is added only when a name is given.
  if (!name.isEmpty()) claims["name"] = name.toStdString();
  return sign(claims);
}

// Valid for a fixed 600 seconds. A request without "room" gets a token for the empty room name.
QString LiveKitTestServer::adminToken(const QString& room) const {
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  return sign({{"iss", key_.toStdString()},
               {"nbf", now - 1},
               {"exp", now + 600},
               {"video",
                {{"room", room.toStdString()},
                 {"roomAdmin", true},
                 {"roomCreate", true},
                 {"roomList", true}}}});
}

LiveKitTestServer::Reply LiveKitTestServer::post(const QString& path,
                                                 const nlohmann::json& request) const {
  QNetworkRequest http(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path)));
  http.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
  const QString room = QString::fromStdString(request.value("room", std::string()));
  http.setRawHeader("Authorization", "Bearer " + adminToken(room).toLatin1());
  const QByteArray body = QByteArray::fromStdString(request.dump());
  return exchange(http, &body);
}

LiveKitTestServer::Reply LiveKitTestServer::roomService(const QString& method,
                                                        const nlohmann::json& request) const {
  // For example, method "CreateRoom" posts to /twirp/livekit.RoomService/CreateRoom.
  return post(QStringLiteral("/twirp/livekit.RoomService/") + method, request);
}

LiveKitTestServer::Reply LiveKitTestServer::control(const QString& action,
                                                    const nlohmann::json& request) const {
  return post(QStringLiteral("/control/") + action, request);
}

int LiveKitTestServer::validate(const QString& token) const {
  // A GET with no body; the result is the HTTP status, or 0 when no reply came.
  QNetworkRequest http(QUrl(QStringLiteral("http://127.0.0.1:%1/rtc/validate").arg(port_)));
  http.setRawHeader("Authorization", "Bearer " + token.toLatin1());
  return exchange(http, nullptr).status;
}

}  // namespace qorvel::testing
