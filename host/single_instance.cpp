#include "host/single_instance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

namespace qorvel::host {
namespace {

constexpr qint64 kMaxRequestBytes = 64;

}  // namespace

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent), name_(std::move(serverName)) {}

SingleInstance::~SingleInstance() { release(); }

SingleInstance::Claim SingleInstance::claim() {
  release();
  lock_ = std::make_unique<QLockFile>(name_ + QStringLiteral(".lock"));
  // Only a lock whose process is gone counts as stale, however old it is.
  lock_->setStaleLockTime(0);
  if (!lock_->tryLock(0)) {
    const QLockFile::LockError reason = lock_->error();
    lock_.reset();
    if (reason == QLockFile::LockFailedError) {
      _askToShow();
      return Claim::Second;
    }
    error_ = QStringLiteral("cannot create the lock %1.lock (%2)")
                 .arg(name_, reason == QLockFile::PermissionError ? QStringLiteral("permission denied")
                                                                  : QStringLiteral("unknown error"));
    return Claim::Failed;
  }
  // Holding the lock, any socket file there is a crashed run's.
  QLocalServer::removeServer(name_);
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(name_)) {
    error_ = QStringLiteral("cannot listen on %1: %2").arg(name_, server_->errorString());
    release();
    return Claim::Failed;
  }
  connect(server_, &QLocalServer::newConnection, this, &SingleInstance::_acceptRequests);
  return Claim::First;
}

void SingleInstance::release() {
  if (server_) {
    server_->close();
    delete server_;
    server_ = nullptr;
  }
  lock_.reset();  // unlocks
}

void SingleInstance::_askToShow() {
  // The first instance may still be starting and not listen yet: then nobody is asked.
  QLocalSocket socket;
  socket.connectToServer(name_);
  if (!socket.waitForConnected(kRequestTimeoutMs)) return;
  socket.write(kShowRequest);
  socket.waitForBytesWritten(kRequestTimeoutMs);
  socket.disconnectFromServer();
}

void SingleInstance::_acceptRequests() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxRequestBytes) {
          socket->abort();
          socket->deleteLater();
        }
        return;
      }
      const QByteArray request = socket->readLine(kMaxRequestBytes + 1);
      socket->disconnectFromServer();
      if (request == kShowRequest) emit showRequested();
    });
  }
}

}  // namespace qorvel::host
