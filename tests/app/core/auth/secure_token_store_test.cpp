#include "core/auth/secure_token_store.h"

#include "tests/support/await_task.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <sys/types.h>
#include <csignal>

namespace qorvel {
namespace {

using testing::awaitTask;

// A private D-Bus session with an unlocked gnome-keyring, stopped by pid.
class KeyringSession {
 public:
  bool start(QString* why) {
    QProcess script;
    script.start(QStringLiteral(QORVEL_SOURCE_DIR "/tests/support/start-keyring"));
    if (!script.waitForFinished(30000)) {
      script.kill();
      *why = QStringLiteral("the start script did not finish");
      return false;
    }
    for (const QString& line : QString::fromUtf8(script.readAllStandardOutput()).split('\n')) {
      if (line.startsWith("address=")) address_ = line.mid(8);
      if (line.startsWith("dbus_pid=")) dbusPid_ = line.mid(9).toInt();
      if (line.startsWith("keyring_pid=")) keyringPid_ = line.mid(12).toInt();
    }
    if (script.exitCode() != 0 || address_.isEmpty()) {
      *why = QStringLiteral("dbus-daemon or gnome-keyring-daemon could not start");
      return false;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
    return true;
  }
  ~KeyringSession() {
    if (keyringPid_ > 0) ::kill(keyringPid_, SIGTERM);
    if (dbusPid_ > 0) ::kill(dbusPid_, SIGTERM);
  }

 private:
  QString address_;
  pid_t dbusPid_ = 0;
  pid_t keyringPid_ = 0;
};

TEST(SecureTokenStore, KeepsTheTokenInTheSecretService) {
  KeyringSession keyring;
  QString why;
  if (!keyring.start(&why)) GTEST_SKIP() << "no keyring for this test: " << why.toStdString();

  SecureTokenStore store;
  EXPECT_EQ(awaitTask(store.read(), 20000), std::nullopt);
  awaitTask(store.write(QStringLiteral("token-1")), 20000);
  EXPECT_EQ(awaitTask(store.read(), 20000), QStringLiteral("token-1"));
  awaitTask(store.write(QStringLiteral("token-2")), 20000);
  EXPECT_EQ(awaitTask(SecureTokenStore().read(), 20000), QStringLiteral("token-2"));
  awaitTask(store.clear(), 20000);
  EXPECT_EQ(awaitTask(store.read(), 20000), std::nullopt);
  awaitTask(store.clear(), 20000);  // clearing nothing is fine
}

}  // namespace
}  // namespace qorvel
