/*
 * Serves one-line messages over a Unix stream socket and sends them as a client. listen() binds
 * the socket inside a private temporary folder, restricts its mode and renames it to the target
 * path; the listener's notifier then drives acceptAll(), which registers a read notifier per
 * client in connections, keyed by descriptor. readFrom() collects bytes until a newline or
 * kMaxLineBytes, drops the client and emits lineReceived with the line. close() shuts every client
 * and removes the socket file only while it is still the one bound. sendLocalLine() connects and
 * sends without blocking, bounded by one deadline.
 */
#include "host/os/local_line_server.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <unordered_map>
#include <utility>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace qorvel::host {
namespace {

// One byte of sun_path is left for the terminating zero.
constexpr qsizetype kMaxPathBytes = qsizetype(sizeof(sockaddr_un::sun_path)) - 1;

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The path must fit; the callers have checked it against kMaxPathBytes.
sockaddr_un toAddress(const QByteArray& path) {
  // Zeroed, so a path of at most kMaxPathBytes is followed by a terminator.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
  return address;
}

const sockaddr* asSockaddr(const sockaddr_un& address) {
  return reinterpret_cast<const sockaddr*>(&address);
}

// Closes its descriptor on scope exit unless release() hands it on; -1 means none.
class OwnedFd {
 public:
  explicit OwnedFd(int fd) : fd_(fd) {}
  ~OwnedFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// The timeout is taken from the deadline again after each EINTR; a forever deadline gives -1,
// which poll treats as no limit. A wake without POLLOUT, as on a hang-up, returns false.
bool waitWritable(int fd, const QDeadlineTimer& deadline) {
  pollfd entry{fd, POLLOUT, 0};
  for (;;) {
    const int ready = ::poll(&entry, 1, int(deadline.remainingTime()));
    if (ready > 0) return (entry.revents & POLLOUT) != 0;
    if (ready == 0 || errno != EINTR) return false;
  }
}

bool connectWithin(int fd, const sockaddr_un& address, const QDeadlineTimer& deadline) {
  for (;;) {
    // EISCONN counts as success: a connect retried after EINTR may find the connection already
    // made.
    if (::connect(fd, asSockaddr(address), sizeof(address)) == 0 || errno == EISCONN) return true;
    if (errno == EINTR) continue;
    // A pending non-blocking connect ends when the socket turns writable; SO_ERROR then tells
    // whether it succeeded.
    if (errno == EINPROGRESS || errno == EALREADY) {
      int error = 0;
      socklen_t size = sizeof(error);
      return waitWritable(fd, deadline) &&
             ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    // A full backlog can't be waited on through poll(); it is tried again shortly.
    if (errno != EAGAIN || deadline.hasExpired()) return false;
    // Sleeps at most 10 ms per try, less when the deadline is nearer.
    const qint64 left = deadline.isForever() ? 10 : deadline.remainingTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<qint64>(left, 10)));
  }
}

}  // namespace

struct LocalLineServer::Impl {
  struct Connection {
    QByteArray received;
    QSocketNotifier* notifier = nullptr;  // a child of the server
  };

  explicit Impl(LocalLineServer* server) : q(server) {}

  bool listen(const QString& target);
  void acceptAll();
  void readFrom(int fd);
  void drop(std::unordered_map<int, Connection>::iterator connection);
  void close();

  LocalLineServer* q;
  // -1 while not listening; isListening() reads exactly this.
  int listener = -1;
  std::unique_ptr<QSocketNotifier> listenerNotifier;
  QByteArray path;
  // Of the socket file as bound: close() removes the file only while it is still this one.
  dev_t device = 0;
  ino_t inode = 0;
  // Accepted clients by descriptor; each notifier is deleted when its entry is dropped or on
  // close().
  std::unordered_map<int, Connection> connections;
  QString error;
};

bool LocalLineServer::Impl::listen(const QString& target) {
  // A second listen() first tears down the previous socket and its clients.
  close();
  error.clear();
  const QByteArray encoded = QFile::encodeName(target);
  const qsizetype slash = encoded.lastIndexOf('/');
  // Bound in a private folder beside the target and renamed into place, so that nobody else
  // can reach it before its mode is the user's alone.
  QByteArray staging = (slash < 0 ? QByteArray(".") : encoded.left(slash)) + "/.XXXXXX";
  // Example: target /tmp/q/app.sock stages at /tmp/q/.XXXXXX/s, mkdtemp replacing the Xs; a bare
  // name stages under "./".
  const QByteArray stagedName = "/s";
  if (encoded.isEmpty()) {
    error = QStringLiteral("no path");
    return false;
  }
  // The staged path is the folder plus 10 bytes and the target the folder plus 1 plus the name, so
  // the staged one is longer whenever the name is under 9 bytes.
  if (std::max(encoded.size(), staging.size() + stagedName.size()) > kMaxPathBytes) {
    error = QStringLiteral("the path is too long for a local socket (at most %1 bytes)")
                .arg(kMaxPathBytes);
    return false;
  }
  struct stat existing {};
  // lstat, so even a dangling symbolic link counts as occupied; a leftover socket must go through
  // removeStale() first.
  if (::lstat(encoded.constData(), &existing) == 0) {
    error = QStringLiteral("something is at the path already");
    return false;
  }
  // mkdtemp makes the folder mode 0700, so nobody else reaches the socket before chmod.
  if (!::mkdtemp(staging.data())) {
    error = QStringLiteral("cannot create a private folder beside it: %1").arg(systemError(errno));
    return false;
  }
  const QByteArray staged = staging + stagedName;
  OwnedFd server(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  const sockaddr_un address = toAddress(staged);
  struct stat bound {};
  const char* failedStep = nullptr;
  // Each step runs only when the earlier ones succeeded; failedStep names the first failure, and
  // errno is still that step's when the message is built.
  if (server.get() < 0)
    failedStep = "create a socket";
  else if (::bind(server.get(), asSockaddr(address), sizeof(address)) != 0)
    failedStep = "bind the socket";
  else if (::chmod(staged.constData(), 0600) != 0 || ::stat(staged.constData(), &bound) != 0)
    failedStep = "make the socket the user's alone";
  else if (::listen(server.get(), SOMAXCONN) != 0)
    failedStep = "listen";
  else if (::rename(staged.constData(), encoded.constData()) != 0)
    failedStep = "move the socket into place";
  // On failure the staged file is removed; on success it was renamed away, so rmdir finds the
  // folder empty either way.
  if (failedStep) {
    error = QStringLiteral("cannot %1: %2").arg(QLatin1String(failedStep), systemError(errno));
    ::unlink(staged.constData());
  }
  ::rmdir(staging.constData());
  if (failedStep) return false;

  // The descriptor leaves OwnedFd only once every step succeeded; bound holds the inode that
  // rename kept.
  listener = server.release();
  path = encoded;
  device = bound.st_dev;
  inode = bound.st_ino;
  listenerNotifier = std::make_unique<QSocketNotifier>(listener, QSocketNotifier::Read);
  QObject::connect(listenerNotifier.get(), &QSocketNotifier::activated, q, [this] { acceptAll(); });
  return true;
}

void LocalLineServer::Impl::acceptAll() {
  for (;;) {
    // Accepted sockets are non-blocking, so readFrom() reads until EAGAIN without stalling the
    // event loop.
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // none left, or out of descriptors: the next wake tries again
    }
    // Parented to the server, so any notifier still alive goes with it.
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, q);
    connections.emplace(fd, Connection{{}, notifier});
    QObject::connect(notifier, &QSocketNotifier::activated, q, [this, fd] { readFrom(fd); });
  }
}

void LocalLineServer::Impl::readFrom(int fd) {
  const auto connection = connections.find(fd);
  if (connection == connections.end()) return;
  QByteArray& received = connection->second.received;
  for (;;) {
    // Never more than the line may hold: what follows it is not read at all.
    char buffer[kMaxLineBytes];
    // With limit L and n bytes held, at most L − n are read, so received never exceeds L.
    const ssize_t count = ::read(fd, buffer, size_t(kMaxLineBytes - received.size()));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (count <= 0) {  // ended before a whole line
      drop(connection);
      return;
    }
    received.append(buffer, count);
    // Only the first newline counts; later bytes of the same read are discarded with the
    // connection.
    const qsizetype newline = received.indexOf('\n');
    if (newline >= 0) {
      // The line keeps its trailing newline.
      const QByteArray line = received.left(newline + 1);
      drop(connection);
      emit q->lineReceived(line);  // last: a receiver may delete the server
      return;
    }
    // A full buffer without a newline ends the connection with nothing emitted.
    if (received.size() >= kMaxLineBytes) {
      drop(connection);
      return;
    }
  }
}

// Called from inside the notifier's own activation, hence disabled and deleted later; the iterator
// is invalid for the caller afterwards.
void LocalLineServer::Impl::drop(std::unordered_map<int, Connection>::iterator connection) {
  QSocketNotifier* notifier = connection->second.notifier;
  notifier->setEnabled(false);
  notifier->deleteLater();  // its signal is on the stack
  ::close(connection->first);
  connections.erase(connection);
}

void LocalLineServer::Impl::close() {
  for (auto& [fd, connection] : connections) {
    // Clients are closed without reading what they still had to send.
    delete connection.notifier;
    ::close(fd);
  }
  connections.clear();
  if (listener < 0) return;
  // The notifier goes before the descriptor it watches is closed.
  listenerNotifier.reset();
  // The open socket keeps its file's inode, so the number can't belong to another file yet.
  struct stat current {};
  // Only a socket with the device and inode recorded at bind is removed; a file put there since
  // stays.
  if (::lstat(path.constData(), &current) == 0 && S_ISSOCK(current.st_mode) &&
      current.st_dev == device && current.st_ino == inode)
    ::unlink(path.constData());
  ::close(listener);
  listener = -1;
  path.clear();
}

LocalLineServer::LocalLineServer(QObject* parent)
    : QObject(parent), impl_(std::make_unique<Impl>(this)) {}

LocalLineServer::~LocalLineServer() { impl_->close(); }

bool LocalLineServer::listen(const QString& path) { return impl_->listen(path); }

void LocalLineServer::close() { impl_->close(); }

bool LocalLineServer::isListening() const { return impl_->listener >= 0; }

QString LocalLineServer::errorString() const { return impl_->error; }

// Removes whatever is at the path without checks, since listen() refuses an occupied path.
void LocalLineServer::removeStale(const QString& path) {
  ::unlink(QFile::encodeName(path).constData());
}

bool sendLocalLine(const QString& path, QByteArrayView line, int timeoutMs) {
  const QByteArray encoded = QFile::encodeName(path);
  // Checked here because toAddress() copies without bounds.
  if (encoded.isEmpty() || encoded.size() > kMaxPathBytes) return false;
  const QDeadlineTimer deadline(timeoutMs);
  const OwnedFd client(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  // No file or nobody behind it: nobody listens, which is no reason to wait.
  if (client.get() < 0 || !connectWithin(client.get(), toAddress(encoded), deadline)) return false;
  // True only once every byte of line has been handed to the socket.
  qsizetype sent = 0;
  while (sent < line.size()) {
    const ssize_t count =
        ::send(client.get(), line.data() + sent, size_t(line.size() - sent), MSG_NOSIGNAL);
    if (count >= 0) {
      sent += count;
      continue;
    }
    if (errno == EINTR) continue;
    // A full socket buffer waits for room until the deadline; any other error ends the send.
    if ((errno != EAGAIN && errno != EWOULDBLOCK) || !waitWritable(client.get(), deadline))
      return false;
  }
  return true;
}

}  // namespace qorvel::host
