/*
 * Tests LocalLineServer, which listens on a Unix socket file and emits lineReceived with the first
 * newline-terminated line of each connection, and sendLocalLine, which connects to such a path and
 * writes one line within a time limit. RawListener and RawClient use plain socket calls, so the
 * tests control every byte sent, half-closes and dead sockets. The cases cover the socket file's
 * mode, line limits, connections that don't block one another, deleting the server from a
 * receiver, failures that must leave the folder as it was, removal of a stale socket, which
 * server's file closing removes, and waiting on a full backlog.
 */
#include "host/os/local_line_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace qorvel::host {
namespace {

// The address is zeroed first, and at most sizeof(sun_path) - 1 bytes are copied, so the path
// always ends in a zero byte.
sockaddr_un addressOf(const QString& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray encoded = QFile::encodeName(path);
  std::memcpy(address.sun_path, encoded.constData(),
              std::min(size_t(encoded.size()), sizeof(address.sun_path) - 1));
  return address;
}

// A socket bound at the path, listening or not; closed with the object, its file left behind
// as a crash leaves it.
class RawListener {
 public:
  // bound_ is true only if bind succeeded and, when listening, listen did too.
  RawListener(const QString& path, bool listening, int backlog = 0)
      : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    const sockaddr_un address = addressOf(path);
    bound_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
             (!listening || ::listen(fd_, backlog) == 0);
  }
  // Closes only the descriptor; the socket file stays, as a crashed server would leave it.
  ~RawListener() { ::close(fd_); }
  bool bound() const { return bound_; }
  int fd() const { return fd_; }

 private:
  int fd_;
  bool bound_ = false;
};

// A client that controls every byte it sends and sees when the server hangs up.
class RawClient {
 public:
  explicit RawClient(const QString& path) : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    const sockaddr_un address = addressOf(path);
    connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  }
  ~RawClient() { ::close(fd_); }
  bool connected() const { return connected_; }
  // MSG_NOSIGNAL makes a send to a closed peer fail instead of raising SIGPIPE; true only if every
  // byte went in one call.
  bool send(const QByteArray& bytes) {
    return ::send(fd_, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
  }
  // A half-close: the server sees the end of the stream while the client can still read.
  void endWriting() { ::shutdown(fd_, SHUT_WR); }
  // The server's events run meanwhile, so when it hung up it has also said what it heard.
  bool hungUp(int ms = 5000) {
    return QTest::qWaitFor(
        [&] {
          char byte = 0;
          // A non-blocking read: 0 is an orderly close, an error other than EAGAIN is a reset; a
          // byte read, or no data yet, keeps waiting.
          const ssize_t count = ::recv(fd_, &byte, 1, MSG_DONTWAIT);
          return count == 0 || (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
        },
        ms);
  }

 private:
  int fd_;
  bool connected_ = false;
};

// Hidden and system entries are listed too, so a leftover lock or temporary file would show.
QStringList entriesOf(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                QDir::NoDotAndDotDot);
}

class LocalLineServerTest : public ::testing::Test {
 protected:
  // dir_ is declared first because path_ is built from it; server_ is destroyed before the folder
  // is removed.
  QTemporaryDir dir_;
  const QString path_ = dir_.filePath("lines");
  LocalLineServer server_;
};

TEST_F(LocalLineServerTest, TheSocketIsTheUsersAloneAndNothingElseIsLeftBeside) {
  // With no mask, a socket that missed its own mode would be open to everyone.
  const mode_t mask = ::umask(0);
  const bool listening = server_.listen(path_);
  ::umask(mask);
  ASSERT_TRUE(listening) << server_.errorString().toStdString();
  EXPECT_TRUE(server_.isListening());
  struct stat info {};
  ASSERT_EQ(::lstat(QFile::encodeName(path_).constData(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  // The mask drops the file type bits; exactly read and write for the owner.
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(entriesOf(dir_.path()), QStringList{"lines"});
}

TEST_F(LocalLineServerTest, HandsOnEachConnectionsFirstLineOnly) {
  ASSERT_TRUE(server_.listen(path_)) << server_.errorString().toStdString();
  QSignalSpy lines(&server_, &LocalLineServer::lineReceived);
  // kMaxLineBytes counts the newline; a line one byte longer is dropped.
  const QByteArray longest = QByteArray(LocalLineServer::kMaxLineBytes - 1, 'x') + '\n';
  struct Case {
    const char* what;
    QList<QByteArray> writes;
    bool endWriting;  // else the client waits for the server to hang up
    QList<QByteArray> heard;
  };
  // Only a connection's first line is handed on; an empty line counts; over-long lines and lines
  // cut off by the end of the stream are dropped. In every case the server hangs up.
  const Case cases[] = {
      {"a request", {"show\n"}, false, {"show\n"}},
      {"split over writes", {"sh", "ow\n"}, false, {"show\n"}},
      {"two lines", {"first\nsecond\n"}, false, {"first\n"}},
      {"an empty line", {"\n"}, false, {"\n"}},
      {"the longest line", {longest}, false, {longest}},
      {"a byte too long", {"x" + longest}, false, {}},
      {"far too long", {QByteArray(200, 's')}, false, {}},
      {"no newline before the end", {"show"}, true, {}},
      {"nothing before the end", {}, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lines.clear();
    RawClient client(path_);
    ASSERT_TRUE(client.connected());
    for (const QByteArray& bytes : c.writes) {
      ASSERT_TRUE(client.send(bytes));
      // The pause makes split writes arrive as separate reads.
      QTest::qWait(20);  // lets the server read what came so far on its own
    }
    if (c.endWriting) client.endWriting();
    // The server's events run while this waits, so once it has hung up any line it heard has been
    // emitted.
    ASSERT_TRUE(client.hungUp());
    QList<QByteArray> heard;
    for (const QList<QVariant>& signal : lines) heard << signal.at(0).toByteArray();
    EXPECT_EQ(heard, c.heard);
  }
  // What it dropped did not stop it.
  EXPECT_TRUE(sendLocalLine(path_, "again\n", 2000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return lines.size() == 1; }, 5000));
}

TEST_F(LocalLineServerTest, AConnectionThatSaysNothingHoldsUpNoOther) {
  ASSERT_TRUE(server_.listen(path_));
  QSignalSpy lines(&server_, &LocalLineServer::lineReceived);
  RawClient silent(path_);
  ASSERT_TRUE(silent.connected());
  RawClient speaking(path_);
  ASSERT_TRUE(speaking.connected() && speaking.send("show\n"));
  ASSERT_TRUE(speaking.hungUp());
  ASSERT_EQ(lines.size(), 1);
  EXPECT_EQ(lines.at(0).at(0).toByteArray(), "show\n");
  // The silent connection is still open after the other was served.
  EXPECT_FALSE(silent.hungUp(100));
}

// The server is deleted from inside its own lineReceived emission and must still finish with its
// connections.
TEST_F(LocalLineServerTest, AReceiverMayDeleteTheServer) {
  auto* server = new LocalLineServer;
  ASSERT_TRUE(server->listen(path_));
  QObject::connect(server, &LocalLineServer::lineReceived, server, [server] { delete server; });
  RawClient silent(path_);
  RawClient speaking(path_);
  ASSERT_TRUE(silent.connected() && speaking.connected() && speaking.send("bye\n"));
  EXPECT_TRUE(speaking.hungUp());
  // Deleted, it hung up on the others too and took its socket file away.
  EXPECT_TRUE(silent.hungUp());
  EXPECT_FALSE(QFileInfo::exists(path_));
}

// A path too long for a socket address, a missing folder and a regular file in the way must each
// fail with a reason, leave the folder's entries as they were and keep the file's contents.
TEST_F(LocalLineServerTest, FailsWithAReasonAndLeavesNothingBehind) {
  QFile file(dir_.filePath("taken"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("mine") == 4);
  file.close();
  const QString deep = dir_.filePath(QString(120, 'd'));
  ASSERT_TRUE(QDir().mkpath(deep));
  struct Case {
    const char* what;
    QString path;
  };
  const Case cases[] = {
      {"a path too long for a local socket", deep + "/lines"},
      {"a folder that is not there", dir_.filePath("missing/lines")},
      {"a file in the way", file.fileName()},
  };
  const QStringList before = entriesOf(dir_.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(server_.listen(c.path));
    EXPECT_FALSE(server_.isListening());
    EXPECT_FALSE(server_.errorString().isEmpty());
    EXPECT_EQ(entriesOf(dir_.path()), before);
    EXPECT_TRUE(entriesOf(deep).isEmpty());
  }
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "mine");
}

TEST_F(LocalLineServerTest, ADeadServersSocketMustBeRemovedFirst) {
  { RawListener dead(path_, true); }
  ASSERT_TRUE(QFileInfo::exists(path_));
  EXPECT_FALSE(server_.listen(path_));
  LocalLineServer::removeStale(path_);
  ASSERT_TRUE(server_.listen(path_)) << server_.errorString().toStdString();
  QSignalSpy lines(&server_, &LocalLineServer::lineReceived);
  EXPECT_TRUE(sendLocalLine(path_, "show\n", 2000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return lines.size() == 1; }, 5000));
}

TEST_F(LocalLineServerTest, ClosingRemovesTheSocketFileOnlyWhileItIsItsOwn) {
  ASSERT_TRUE(server_.listen(path_));
  // Closing deletes the file, so nothing can connect afterwards.
  server_.close();
  EXPECT_FALSE(server_.isListening());
  EXPECT_FALSE(QFileInfo::exists(path_));
  EXPECT_FALSE(sendLocalLine(path_, "show\n", 2000));

  // Another server took the path over: closing the first leaves the second's file.
  ASSERT_TRUE(server_.listen(path_));
  LocalLineServer::removeStale(path_);
  LocalLineServer next;
  ASSERT_TRUE(next.listen(path_)) << next.errorString().toStdString();
  server_.close();
  ASSERT_TRUE(QFileInfo::exists(path_));
  QSignalSpy lines(&next, &LocalLineServer::lineReceived);
  EXPECT_TRUE(sendLocalLine(path_, "show\n", 2000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return lines.size() == 1; }, 5000));
}

// Each case must fail: no file, a dead server's file, a bound socket not listening, a regular
// file, an over-long path and an empty path.
TEST_F(LocalLineServerTest, SendingFailsWhenNobodyListens) {
  { RawListener dead(path_, true); }
  const QString unbound = dir_.filePath("unbound");
  RawListener boundOnly(unbound, false);
  ASSERT_TRUE(boundOnly.bound());
  QFile file(dir_.filePath("file"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  struct Case {
    const char* what;
    QString path;
  };
  const Case cases[] = {
      {"no file", dir_.filePath("none")},
      {"a dead server's file", path_},
      {"a socket that does not listen", unbound},
      {"a file that is no socket", file.fileName()},
      {"a path too long for a local socket", dir_.filePath(QString(120, 'd'))},
      {"no path", QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(sendLocalLine(c.path, "show\n", 2000));
  }
}

TEST_F(LocalLineServerTest, SendingWaitsForAFullBacklogToEmptyWithinItsTime) {
  // A listener with no room: its one waiting connection fills the queue.
  RawListener busy(path_, true, 0);
  ASSERT_TRUE(busy.bound());
  RawClient waiting(path_);
  ASSERT_TRUE(waiting.connected());
  EXPECT_FALSE(sendLocalLine(path_, "show\n", 50));

  // Taken from the queue meanwhile, it lets the line in.
  std::thread taker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::close(::accept(busy.fd(), nullptr, nullptr));
  });
  const bool sent = sendLocalLine(path_, "show\n", 10000);
  taker.join();
  ASSERT_TRUE(sent);
  // The line's connection waits in the queue; accepting it lets the bytes be read.
  const int line = ::accept(busy.fd(), nullptr, nullptr);
  ASSERT_GE(line, 0);
  // Zeroed so the five bytes read form a terminated string.
  char received[16] = {};
  EXPECT_EQ(::recv(line, received, sizeof(received), 0), 5);
  EXPECT_STREQ(received, "show\n");
  ::close(line);
}

}  // namespace
}  // namespace qorvel::host
