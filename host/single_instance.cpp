#include "host/single_instance.h"

#include "host/os/local_line_server.h"

#include <QLockFile>

namespace qorvel::host {

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent), name_(std::move(serverName)) {}

SingleInstance::~SingleInstance() { release(); }

SingleInstance::Claim SingleInstance::claim() {
  release();
  if (name_.isEmpty()) {
    error_ = QStringLiteral("no folder of the user's own for the lock");
    return Claim::Failed;
  }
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
  LocalLineServer::removeStale(name_);
  server_ = new LocalLineServer(this);
  if (!server_->listen(name_)) {
    error_ = QStringLiteral("cannot listen on %1: %2").arg(name_, server_->errorString());
    release();
    return Claim::Failed;
  }
  connect(server_, &LocalLineServer::lineReceived, this, [this](const QByteArray& request) {
    if (request == kShowRequest) emit showRequested();
  });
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
  sendLocalLine(name_, kShowRequest, kRequestTimeoutMs);
}

}  // namespace qorvel::host
