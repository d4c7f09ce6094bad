#include "host/os/single_instance_name.h"
#include "host/single_instance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace qorvel::host {
namespace {

using Claim = SingleInstance::Claim;

// The helper program claiming in a process of its own; its words read line by line.
class ClaimingChild {
 public:
  explicit ClaimingChild(const QString& name) {
    process_.start(QStringLiteral(QORVEL_HOST_TEST_HELPER), {QStringLiteral("claim"), name});
  }
  ~ClaimingChild() {
    process_.kill();
    process_.waitForFinished(5000);
  }
  QByteArray nextWord(int ms = 10000) {
    QDeadlineTimer deadline(ms);
    while (!process_.canReadLine() && !deadline.hasExpired()) {
      if (!process_.waitForReadyRead(50) && process_.state() == QProcess::NotRunning) break;
    }
    return process_.canReadLine() ? process_.readLine().trimmed() : QByteArray();
  }
  QProcess& process() { return process_; }

 private:
  QProcess process_;
};

class SingleInstanceTest : public ::testing::Test {
 protected:
  QTemporaryDir dir_;
  const QString name_ = dir_.filePath("Qorvel_Zandrel_SingleInstance");
};

TEST_F(SingleInstanceTest, TheFirstStartServesAndASecondAsksItToShowItsWindow) {
  SingleInstance first(name_);
  ASSERT_EQ(first.claim(), Claim::First) << first.errorString().toStdString();
  QSignalSpy shown(&first, &SingleInstance::showRequested);

  SingleInstance second(name_);
  EXPECT_EQ(second.claim(), Claim::Second);
  EXPECT_TRUE(QTest::qWaitFor([&] { return shown.size() == 1; }, 5000));
  // Asked again, shown again.
  EXPECT_EQ(SingleInstance(name_).claim(), Claim::Second);
  EXPECT_TRUE(QTest::qWaitFor([&] { return shown.size() == 2; }, 5000));
}

TEST_F(SingleInstanceTest, AcrossProcessesTheLaterStartEndsAndTheFirstIsAsked) {
  ClaimingChild child(name_);
  ASSERT_EQ(child.nextWord(), "first");
  SingleInstance later(name_);
  EXPECT_EQ(later.claim(), Claim::Second);
  EXPECT_EQ(child.nextWord(), "show");

  // And the other way round: this process first, the child's start ends at once with code 0.
  child.process().kill();
  child.process().waitForFinished(5000);
  SingleInstance first(name_);
  ASSERT_EQ(first.claim(), Claim::First) << first.errorString().toStdString();
  QSignalSpy shown(&first, &SingleInstance::showRequested);
  ClaimingChild second(name_);
  EXPECT_TRUE(QTest::qWaitFor([&] { return shown.size() == 1; }, 10000));
  EXPECT_EQ(second.nextWord(), "second");
  ASSERT_TRUE(second.process().state() == QProcess::NotRunning || second.process().waitForFinished(5000));
  EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.process().exitCode(), 0);
}

TEST_F(SingleInstanceTest, WhatAKilledRunLeftBehindDoesNotBlockTheNextStart) {
  {
    ClaimingChild child(name_);
    ASSERT_EQ(child.nextWord(), "first");
    child.process().kill();  // no clean-up: the lock file and the socket file stay
    ASSERT_TRUE(child.process().waitForFinished(5000));
  }
  ASSERT_TRUE(QFileInfo::exists(name_));
  ASSERT_TRUE(QFileInfo::exists(name_ + ".lock"));

  SingleInstance next(name_);
  ASSERT_EQ(next.claim(), Claim::First) << next.errorString().toStdString();
  QSignalSpy shown(&next, &SingleInstance::showRequested);
  EXPECT_EQ(SingleInstance(name_).claim(), Claim::Second);
  EXPECT_TRUE(QTest::qWaitFor([&] { return shown.size() == 1; }, 5000));
}

TEST_F(SingleInstanceTest, ASocketFileWithNobodyBehindItIsReplaced) {
  // A socket bound and closed without unlinking, as a crash leaves it.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray path = QFile::encodeName(name_);
  ASSERT_LT(path.size(), int(sizeof(address.sun_path)));
  std::memcpy(address.sun_path, path.constData(), path.size());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ::close(fd);
  ASSERT_TRUE(QFileInfo::exists(name_));

  SingleInstance first(name_);
  ASSERT_EQ(first.claim(), Claim::First) << first.errorString().toStdString();
  QLocalSocket probe;
  probe.connectToServer(name_);
  EXPECT_TRUE(probe.waitForConnected(2000));
}

TEST_F(SingleInstanceTest, AStartThatFindsTheFirstNotYetListeningEndsAsSecond) {
  QLockFile held(name_ + ".lock");
  ASSERT_TRUE(held.tryLock(0));
  SingleInstance later(name_);
  EXPECT_EQ(later.claim(), Claim::Second);
}

TEST_F(SingleInstanceTest, ReleasingLetsTheNextStartBeFirst) {
  SingleInstance first(name_);
  ASSERT_EQ(first.claim(), Claim::First);
  first.release();
  EXPECT_FALSE(QFileInfo::exists(name_ + ".lock"));
  SingleInstance next(name_);
  EXPECT_EQ(next.claim(), Claim::First) << next.errorString().toStdString();
}

TEST_F(SingleInstanceTest, OnlyAShowRequestShowsTheWindow) {
  SingleInstance first(name_);
  ASSERT_EQ(first.claim(), Claim::First);
  QSignalSpy shown(&first, &SingleInstance::showRequested);
  for (const QByteArray& request : {QByteArray(""), QByteArray("hide\n"), QByteArray("show"),
                                    QByteArray("showshow\n"), QByteArray(200, 's')}) {
    QLocalSocket socket;
    socket.connectToServer(name_);
    ASSERT_TRUE(socket.waitForConnected(2000));
    socket.write(request);
    socket.waitForBytesWritten(2000);
    socket.disconnectFromServer();
  }
  QTest::qWait(200);
  EXPECT_EQ(shown.size(), 0);
  // The server still answers.
  EXPECT_EQ(SingleInstance(name_).claim(), Claim::Second);
  EXPECT_TRUE(QTest::qWaitFor([&] { return shown.size() == 1; }, 5000));
}

TEST_F(SingleInstanceTest, AnEarlierBuildsStartIsHeard) {
  SingleInstance first(name_);
  ASSERT_EQ(first.claim(), Claim::First) << first.errorString().toStdString();
  QSignalSpy shown(&first, &SingleInstance::showRequested);
  // Such a start asks through Qt's local socket.
  QLocalSocket earlier;
  earlier.connectToServer(name_);
  ASSERT_TRUE(earlier.waitForConnected(2000));
  earlier.write(SingleInstance::kShowRequest);
  earlier.waitForBytesWritten(2000);
  earlier.disconnectFromServer();
  EXPECT_TRUE(QTest::qWaitFor([&] { return shown.size() == 1; }, 5000));
}

TEST_F(SingleInstanceTest, AnEarlierBuildsFirstInstanceIsAsked) {
  // Serving as an earlier build does: the lock held and Qt's local server on the name.
  QLockFile held(name_ + ".lock");
  ASSERT_TRUE(held.tryLock(0));
  QLocalServer earlier;
  earlier.setSocketOptions(QLocalServer::UserAccessOption);
  ASSERT_TRUE(earlier.listen(name_)) << earlier.errorString().toStdString();

  SingleInstance later(name_);
  EXPECT_EQ(later.claim(), Claim::Second);
  ASSERT_TRUE(earlier.waitForNewConnection(2000));
  QLocalSocket* asking = earlier.nextPendingConnection();
  QByteArray request;
  while (asking->waitForReadyRead(2000)) request += asking->readAll();
  request += asking->readAll();
  EXPECT_EQ(request, SingleInstance::kShowRequest);
}

TEST_F(SingleInstanceTest, FailsWhenNeitherTheLockNorTheServerCanBeHad) {
  SingleInstance noFolder(dir_.filePath("missing/Qorvel_Zandrel_SingleInstance"));
  EXPECT_EQ(noFolder.claim(), Claim::Failed);
  EXPECT_FALSE(noFolder.errorString().isEmpty());

  // A local socket's path has room for about a hundred bytes only.
  const QString deep = dir_.filePath(QString(120, 'd'));
  ASSERT_TRUE(QDir().mkpath(deep));
  SingleInstance tooLong(deep + "/Qorvel_Zandrel_SingleInstance");
  EXPECT_EQ(tooLong.claim(), Claim::Failed);
  EXPECT_FALSE(tooLong.errorString().isEmpty());
  // It gave its lock back.
  EXPECT_FALSE(QFileInfo::exists(deep + "/Qorvel_Zandrel_SingleInstance.lock"));
}

// Restores an environment variable at the end of a test.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const QByteArray& value)
      : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
    if (value.isNull())
      qunsetenv(name);
    else
      qputenv(name, value);
  }
  ~ScopedEnv() {
    if (had_)
      qputenv(name_, old_);
    else
      qunsetenv(name_);
  }

 private:
  const char* name_;
  bool had_;
  QByteArray old_;
};

TEST(SingleInstanceName, IsPerUserSession) {
  ScopedEnv runtime("XDG_RUNTIME_DIR", "/run/user/1000");
  EXPECT_EQ(singleInstanceServerName(), "/run/user/1000/Qorvel_Zandrel_SingleInstance");
}

// Without a runtime folder: a folder of the user's own, never one another user could have
// made in the shared temporary folder.
TEST(SingleInstanceName, WithoutARuntimeFolderUsesAFolderOfTheUsersOwn) {
  QTemporaryDir dir;
  ScopedEnv temporary("TMPDIR", QFile::encodeName(dir.filePath("tmp")));
  ScopedEnv cache("XDG_CACHE_HOME", QFile::encodeName(dir.filePath("cache")));
  ASSERT_TRUE(QDir().mkpath(dir.filePath("tmp")));
  const QString uid = QString::number(getuid());
  const QString inTemp = dir.filePath("tmp/qorvel-" + uid);
  const QString inCache = dir.filePath("cache/qorvel-run");
  const auto mode = [](const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
  };
  for (const char* value : {"", "relative/dir"}) {  // unset, or not a valid runtime folder
    ScopedEnv runtime("XDG_RUNTIME_DIR", value);
    EXPECT_EQ(singleInstanceServerName(), inTemp + "/Qorvel_Zandrel_SingleInstance") << value;
    EXPECT_EQ(mode(inTemp), 0700);
  }
  ScopedEnv runtime("XDG_RUNTIME_DIR", QByteArray());
  // One of the user's own that others may enter is closed to them.
  ASSERT_EQ(::chmod(QFile::encodeName(inTemp).constData(), 0755), 0);
  EXPECT_EQ(singleInstanceServerName(), inTemp + "/Qorvel_Zandrel_SingleInstance");
  EXPECT_EQ(mode(inTemp), 0700);
  // A link there (to a folder someone else chose) is not used: the cache folder's is.
  ASSERT_TRUE(QDir(inTemp).removeRecursively());
  ASSERT_TRUE(QDir().mkpath(dir.filePath("elsewhere")));
  ASSERT_TRUE(QFile::link(dir.filePath("elsewhere"), inTemp));
  EXPECT_EQ(singleInstanceServerName(), inCache + "/Qorvel_Zandrel_SingleInstance");
  EXPECT_EQ(mode(inCache), 0700);
  // Another user's folder there is not used either (only root can make one to try).
  if (getuid() == 0) {
    ASSERT_TRUE(QFile::remove(inTemp));
    ASSERT_TRUE(QDir().mkpath(inTemp));
    ASSERT_EQ(::chmod(QFile::encodeName(inTemp).constData(), 0700), 0);
    ASSERT_EQ(::chown(QFile::encodeName(inTemp).constData(), 65534, 65534), 0);
    // Root's own id is 0: the folder now belongs to nobody.
    EXPECT_EQ(singleInstanceServerName(), inCache + "/Qorvel_Zandrel_SingleInstance");
  }
}

}  // namespace
}  // namespace qorvel::host
