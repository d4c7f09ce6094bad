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
  // busOnly: a session bus with no keyring on it.
  bool start(QString* why, bool busOnly = false) {
    QProcess script;
    script.start(QStringLiteral(QORVEL_SOURCE_DIR "/tests/support/start-keyring"),
                 busOnly ? QStringList{QStringLiteral("--bus-only")} : QStringList{});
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
    if (script.exitCode() != 0 || address_.isEmpty() || (!busOnly && keyringPid_ <= 0)) {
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

// secret-tool speaks for the keyring library, which the Qt keychain library (the
// store of earlier versions, and of Windows builds) drives with these attributes.
QString secretTool(const QStringList& arguments, const QByteArray& input = {}) {
  QProcess tool;
  tool.start(QStringLiteral("secret-tool"), arguments);
  if (!tool.waitForStarted(5000)) return QStringLiteral("<no secret-tool>");
  tool.write(input);
  tool.closeWriteChannel();
  if (!tool.waitForFinished(20000)) {
    tool.kill();
    return QStringLiteral("<timed out>");
  }
  return QString::fromUtf8(tool.readAllStandardOutput());
}

QStringList entryAttributes() {
  return {QStringLiteral("user"), SecureTokenStore::kEntry, QStringLiteral("server"),
          SecureTokenStore::kService, QStringLiteral("type"), QStringLiteral("plaintext")};
}

TEST(SecureTokenStore, SharesItsEntryWithTheKeychainLibrary) {
  KeyringSession keyring;
  QString why;
  if (!keyring.start(&why)) GTEST_SKIP() << "no keyring for this test: " << why.toStdString();

  // A session stored by an earlier version is still found.
  secretTool(QStringList{QStringLiteral("store"), QStringLiteral("--label=Qorvel")} +
                 entryAttributes(),
             "token-from-before");
  SecureTokenStore store;
  EXPECT_EQ(awaitTask(store.read(), 20000), QStringLiteral("token-from-before"));

  // What is written here replaces it, and the library finds it where it looks.
  awaitTask(store.write(QStringLiteral("token-now")), 20000);
  EXPECT_EQ(secretTool(QStringList{QStringLiteral("lookup")} + entryAttributes()),
            QStringLiteral("token-now"));
  awaitTask(store.clear(), 20000);
  EXPECT_EQ(secretTool(QStringList{QStringLiteral("lookup")} + entryAttributes()), QString());
}

TEST(SecureTokenStore, FailsPlainlyWithoutAKeyring) {
  KeyringSession bus;
  QString why;
  if (!bus.start(&why, true)) GTEST_SKIP() << "no session bus for this test: " << why.toStdString();

  // No service answers: every operation fails as a store error (so sign-in keeps the
  // session in memory), none counts as "nothing stored" or as stored.
  SecureTokenStore store;
  EXPECT_THROW(awaitTask(store.read(), 20000), TokenStoreError);
  EXPECT_THROW(awaitTask(store.write(QStringLiteral("token")), 20000), TokenStoreError);
  EXPECT_THROW(awaitTask(store.clear(), 20000), TokenStoreError);
}

}  // namespace
}  // namespace qorvel
