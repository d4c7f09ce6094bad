#include "base/logging/crash_logging.h"

#include "base/async/detached.h"
#include "base/logging/log_writer.h"
#include "base/logging/logs_folder.h"

#include <QCoroTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

namespace qorvel {
namespace {

QString logText(const QString& name) {
  const auto dir = appLogsFolder().ensure();
  if (!dir) return {};
  QFile file(*dir + QLatin1Char('/') + name);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

class CrashLogging : public testing::Test {
 protected:
  void SetUp() override { installCrashLogging(); }
};

TEST_F(CrashLogging, StartUpLineNamesTheFolderInAppLog) {
  const QString dir = *appLogsFolder().ensure();
  EXPECT_TRUE(dir.startsWith(qEnvironmentVariable("XDG_DATA_HOME") + "/Qorvel/logs"));
  EXPECT_TRUE(logText(kAppLogFileName)
                  .contains(QStringLiteral(" app_crash_logging_installed dir=") + dir + "\n"));
}

TEST_F(CrashLogging, ExceptionInAGuardedSlotIsLoggedAndTheProcessLives) {
  QTimer::singleShot(0, [] {
    guarded([] { throw std::runtime_error("slot failed with Authorization: Bearer 7|secret"); },
            "test slot");
  });
  ASSERT_TRUE(QTest::qWaitFor([] { return logText(kErrorLogFileName).contains("at: test slot"); }));
  const QString log = logText(kErrorLogFileName);
  EXPECT_TRUE(
      log.contains(" uncaught_error: slot failed with Authorization: [redacted]\n"
                   "  type: std::runtime_error\n  at: test slot\n"))
      << log.toStdString();
  EXPECT_FALSE(log.contains("7|secret"));
}

QCoro::Task<void> failLater() {
  QTimer timer;
  timer.start(std::chrono::milliseconds(1));
  co_await timer;
  throw std::logic_error("coroutine failed");
}

TEST_F(CrashLogging, ExceptionInADetachedCoroutineIsLoggedAndTheProcessLives) {
  detached(failLater(), "test coroutine");
  ASSERT_TRUE(
      QTest::qWaitFor([] { return logText(kErrorLogFileName).contains("at: test coroutine"); }));
  EXPECT_TRUE(logText(kErrorLogFileName)
                  .contains(" uncaught_error: coroutine failed\n  type: std::logic_error\n"
                            "  at: test coroutine\n"));
}

TEST_F(CrashLogging, NonStandardExceptionIsLoggedWithItsType) {
  guarded([] { throw 42; }, "int thrower");
  EXPECT_TRUE(
      logText(kErrorLogFileName)
          .contains(" uncaught_error: non-standard exception\n  type: int\n  at: int thrower\n"));
}

TEST_F(CrashLogging, CriticalToolkitMessagesAreLoggedWithAStack) {
  qCritical("layout broke: password=hunter2");
  const QString log = logText(kErrorLogFileName);
  EXPECT_TRUE(log.contains(" toolkit_error: layout broke: password=[redacted]\n  "))
      << log.toStdString();
  EXPECT_FALSE(log.contains("hunter2"));
}

TEST(CrashLoggingInstallLine, FolderThatCannotBeCreatedReportsFalse) {
  QTemporaryDir tmp;
  QFile blocker(tmp.path() + "/file");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  LogsFolder folder({tmp.path() + "/file", "", ""});
  LogWriter writer(folder);
  EXPECT_FALSE(writeInstallLine(folder, writer));
}

}  // namespace
}  // namespace qorvel
