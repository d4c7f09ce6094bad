#include "host/os/local_line_server.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>

namespace qorvel::host {

// Qt's named pipes, open to this user only.
struct LocalLineServer::Impl {
  explicit Impl(LocalLineServer* server) : q(server) {}

  void acceptAll();

  LocalLineServer* q;
  QLocalServer server;
  QString error;
};

void LocalLineServer::Impl::acceptAll() {
  while (QLocalSocket* socket = server.nextPendingConnection()) {
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QLocalSocket::readyRead, q, [this, socket] {
      // Peeked, so that a line split over several writes is read whole.
      const QByteArray pending = socket->peek(kMaxLineBytes);
      const qsizetype newline = pending.indexOf('\n');
      if (newline < 0) {
        if (pending.size() >= kMaxLineBytes) {
          socket->abort();
          socket->deleteLater();
        }
        return;
      }
      const QByteArray line = socket->read(newline + 1);
      socket->abort();
      socket->deleteLater();
      emit q->lineReceived(line);  // last: a receiver may delete the server
    });
  }
}

LocalLineServer::LocalLineServer(QObject* parent)
    : QObject(parent), impl_(std::make_unique<Impl>(this)) {
  impl_->server.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&impl_->server, &QLocalServer::newConnection, this, [this] { impl_->acceptAll(); });
}

LocalLineServer::~LocalLineServer() { impl_->server.close(); }

bool LocalLineServer::listen(const QString& path) {
  impl_->server.close();
  impl_->error.clear();
  if (impl_->server.listen(path)) return true;
  impl_->error = impl_->server.errorString();
  return false;
}

void LocalLineServer::close() { impl_->server.close(); }

bool LocalLineServer::isListening() const { return impl_->server.isListening(); }

QString LocalLineServer::errorString() const { return impl_->error; }

void LocalLineServer::removeStale(const QString& path) { QLocalServer::removeServer(path); }

bool sendLocalLine(const QString& path, QByteArrayView line, int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  QLocalSocket socket;
  socket.connectToServer(path);
  if (!socket.waitForConnected(int(deadline.remainingTime()))) return false;
  socket.write(line.data(), line.size());
  while (socket.bytesToWrite() > 0) {
    if (!socket.waitForBytesWritten(int(deadline.remainingTime()))) return false;
  }
  socket.disconnectFromServer();
  return true;
}

}  // namespace qorvel::host
