/*
 * Starts and stops the local backend and a soketi peer for end-to-end tests. LocalBackend runs the
 * backend through its start and stop scripts, keeps the state file and log in its own temporary
 * directory, and makes blocking calls to the backend's control interface. LocalService starts
 * soketi first, because the backend's options carry soketi's port and a random app id, key and
 * secret, and only then starts the backend. Both restarts reuse the earlier ports, so the URLs
 * already exported to the program keep working.
 */
#include "tests/e2e/local_service.h"

#include "tests/support/script_server.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

namespace qorvel::e2e {

namespace {

QString backendScript(const char* name) {
  // Scripts are looked up in the source tree, under the QORVEL_SOURCE_DIR path compiled in.
  return QStringLiteral(QORVEL_SOURCE_DIR "/tests/support/backend/") + QLatin1String(name);
}

// Hex-encodes `bytes` random bytes, so the result has 2*bytes characters from 0-9 and a-f; for
// example, randomText(4) gives 8 characters.
QString randomText(int bytes) {
  QByteArray raw(bytes, Qt::Uninitialized);
  for (char& c : raw) c = char(QRandomGenerator::global()->bounded(256));
  return QString::fromLatin1(raw.toHex());
}

peers::SoketiApp uniqueApp() {
  // Letters and digits only: the key goes into the socket's path.
  return peers::SoketiApp{.id = QStringLiteral("e2e-") + randomText(4),
                          .key = QStringLiteral("e2e") + randomText(12),
                          .secret = randomText(16)};
}

}  // namespace

LocalBackend::LocalBackend() : dir_(std::make_unique<QTemporaryDir>()) {}

QString LocalBackend::start(const QStringList& options, quint16 port) {
  // Stops any process this object started earlier before starting a new one.
  stop();
  options_ = options;
  QStringList args = options;
  // The state file path is the same on every start, so a restart reads back what the previous run
  // saved.
  args << QStringLiteral("--state") << dir_->filePath(QStringLiteral("state.json"));
  // Port 0 leaves the choice to the script, and the port it chose comes back in the start result.
  if (port != 0) args << QStringLiteral("--port") << QString::number(port);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QORVEL_BACKEND_MAX_SECONDS"), QStringLiteral("300"));
  env.insert(QStringLiteral("QORVEL_BACKEND_LOG"), dir_->filePath(QStringLiteral("backend.log")));
  // Waits up to 30000 ms for the script; an empty error in the result means the backend started.
  const testing::ScriptStart started =
      testing::runStartScript(backendScript("start.sh"), args, env, 30000);
  port_ = started.port;
  pid_ = started.pid;
  return started.error;
}

void LocalBackend::stop() {
  testing::runStopScript(backendScript("stop.sh"), pid_);
  // Clearing pid_ makes running() false, and the destructor's stop is then given 0 rather than the
  // old id.
  pid_ = 0;
}

Json LocalBackend::control(const QByteArray& verb, const QString& path, const Json& body,
                           int* status) const {
  // A local manager and event loop make the call blocking: the loop runs until the reply finishes,
  // and the transfer times out after 10 s without progress.
  QNetworkAccessManager network;
  QNetworkRequest request(QUrl(origin() + QStringLiteral("/__control/") + path));
  request.setTransferTimeout(10000);
  QByteArray payload;
  // A null body sends neither a payload nor a content type.
  if (!body.is_null()) {
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    payload = QByteArray::fromStdString(body.dump());
  }
  QNetworkReply* reply = network.sendCustomRequest(request, verb, payload);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();
  // A reply that never reached the server has no status attribute, so the code reads as 0.
  const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (status) *status = code;
  const QByteArray data = reply->readAll();
  reply->deleteLater();
  // Any status outside 200-299 returns null; the caller learns the code through `status`.
  if (code < 200 || code > 299) return nullptr;
  // With exceptions turned off, a body that is not JSON parses to a discarded value instead of
  // throwing.
  return Json::parse(data.toStdString(), nullptr, false);
}

// Each service gets its own random soketi app.
LocalService::LocalService() : soketi_(uniqueApp()) {}

std::optional<QString> LocalService::unavailableReason() {
  if (auto reason = peers::SoketiPeer::unavailableReason()) return reason;
  if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
    return QStringLiteral("python3 is not installed, so the local backend cannot run");
  return std::nullopt;
}

QStringList LocalService::backendOptions() const {
  // The backend reaches soketi on loopback, at its current port, using this app's credentials.
  return {QStringLiteral("--pusher-url"), QStringLiteral("http://127.0.0.1:%1").arg(soketiPort_),
          QStringLiteral("--pusher-app-id"), soketi_.app().id,
          QStringLiteral("--pusher-key"), soketi_.app().key,
          QStringLiteral("--pusher-secret"), soketi_.app().secret};
}

QString LocalService::start() {
  if (QString failure = soketi_.start(); !failure.isEmpty()) return failure;
  // The port is kept so that restartRealtime and later backend restarts use the same one.
  soketiPort_ = soketi_.port();
  return backend_.start(backendOptions());
}

void LocalService::stop() { stopAll(); }

void LocalService::stopAll() {
  backend_.stop();
  soketi_.stop();
}

// Restarts on the same port, so the URLs already exported still reach the backend, and the kept
// state directory preserves its data.
QString LocalService::restartBackend() { return backend_.start(backendOptions(), backend_.port()); }

QString LocalService::restartRealtime() { return soketi_.start(soketiPort_); }

void LocalService::exportEnvironment() const {
  // The suite calls this before each AppWindow is built, so the new program instance reads these
  // URLs.
  qputenv("QORVEL_API_URL", backend_.apiUrl().toUtf8());
  qputenv("QORVEL_WEB_URL", backend_.origin().toUtf8());
  qputenv("QORVEL_REALTIME_URL",
          QStringLiteral("ws://127.0.0.1:%1/app/%2").arg(soketiPort_).arg(soketi_.app().key).toUtf8());
}

bool LocalService::waitForSubscriber(const QString& channel, int timeoutMs) const {
  // Polls the backend's channel info with one blocking control call per poll, until soketi reports
  // the channel occupied or the time runs out; a failed call returns null, which counts as not
  // yet.
  return QTest::qWaitFor(
      [&] {
        const Json info = backend_.control("GET", QStringLiteral("channels/") + channel);
        return info.is_object() && info.value("occupied", false);
      },
      timeoutMs);
}

}  // namespace qorvel::e2e
