/*
 * Crashes a helper program on purpose in a dozen ways and checks the crash report and host log it
 * leaves behind. runCrashing spawns the helper with a data folder of its own and a secret marker
 * in its environment and arguments, waits up to a minute, and tells how it ended. The
 * parameterised test checks that the process ended by the expected signal, that exactly one
 * owner-only crash report exists, the report's lines and their order, the stack frames followed by
 * code mappings, that the marker appears nowhere, and that the install line is the log's first.
 * Two more tests check an abort's sender and a crashing thread's id.
 */
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

// The current environment, copied into the helper's with one variable replaced.
extern char** environ;

namespace qorvel::host {
namespace {

// Placed in the helper's environment and arguments; the report must contain neither it nor the
// Bearer prefix it is sent with.
constexpr char kSecret[] = "eyJhbGciOiJIUzI1NiJ9.c2VjcmV0.c2lnbmF0dXJl";

// pid stays -1 if spawning failed; signal stays 0 unless a signal ended the process; exitCode
// stays -1 unless it exited normally.
struct Crashed {
  pid_t pid = -1;
  bool signaled = false;
  int signal = 0;
  int exitCode = -1;
};

// Runs the helper with a data folder of its own and a secret in its environment and
// arguments; waits for it to end.
Crashed runCrashing(const QString& kind, const QString& dataHome) {
  // Copies every variable except an existing XDG_DATA_HOME (14 characters with its equals sign),
  // so the helper's only one is the temporary folder.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "XDG_DATA_HOME=", 14) != 0) env.emplace_back(*e);
  }
  env.push_back("XDG_DATA_HOME=" + dataHome.toStdString());
  env.push_back(std::string("QORVEL_TEST_TOKEN=Bearer ") + kSecret);
  // posix_spawn takes null-terminated arrays of char pointers; these point into env's strings,
  // which live until the function returns.
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = QORVEL_HOST_TEST_HELPER;
  std::string crash = "crash";
  std::string what = kind.toStdString();
  std::string secret = std::string("--password=") + kSecret;
  // The helper's mode, the crash kind and a password-like argument carrying the marker.
  char* argv[] = {program.data(), crash.data(), what.data(), secret.data(), nullptr};

  Crashed outcome;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The helper's standard output goes to /dev/null; its error output still reaches the test's.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const int rc = posix_spawn(&outcome.pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return outcome;
  int status = 0;
  QDeadlineTimer deadline(60000);
  // Polls every 10 ms instead of blocking, so a helper still alive after 60 s is killed, reaped
  // with a blocking wait, and reported as not signaled.
  while (waitpid(outcome.pid, &status, WNOHANG) == 0) {
    if (deadline.hasExpired()) {
      kill(outcome.pid, SIGKILL);
      waitpid(outcome.pid, &status, 0);
      return outcome;
    }
    QTest::qSleep(10);
  }
  outcome.signaled = WIFSIGNALED(status);
  outcome.signal = outcome.signaled ? WTERMSIG(status) : 0;
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One crash kind: the helper argument, the signal expected to end the process and its name, and
// the start of the expected access line.
struct CrashCase {
  const char* kind;
  int signal;
  const char* signalName;
  const char* accessLine;  // how that line begins; null: no such line
};

class CrashSignals : public ::testing::TestWithParam<CrashCase> {};

TEST_P(CrashSignals, WriteAReportAndEndTheProcessByTheSignal) {
  const CrashCase& c = GetParam();
  QTemporaryDir dir;
  const QString logs = dir.filePath("data/Qorvel/logs");
  // The report's time has whole seconds, so it must fall between these two instants with one
  // second of slack on each side.
  const QDateTime before = QDateTime::currentDateTime();
  const Crashed crashed = runCrashing(c.kind, dir.filePath("data"));
  const QDateTime after = QDateTime::currentDateTime();
  ASSERT_GT(crashed.pid, 0);
  ASSERT_TRUE(crashed.signaled) << "exit code " << crashed.exitCode;
  EXPECT_EQ(crashed.signal, c.signal);

  const QStringList reports = QDir(logs).entryList({"crash-*"}, QDir::Files);
  ASSERT_EQ(reports.size(), 1) << reports.join(' ').toStdString();
  // The six captures are year, month, day, hour, minute and second.
  const QRegularExpression nameShape(R"(^crash-(\d{4})(\d\d)(\d\d)-(\d\d)(\d\d)(\d\d)\.txt$)");
  const auto name = nameShape.match(reports[0]);
  ASSERT_TRUE(name.hasMatch()) << reports[0].toStdString();
  const QString path = logs + "/" + reports[0];
  // The user's alone.
  EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                             QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
            0);
  const QString report = QString::fromUtf8(readAll(path));
  const QStringList lines = report.split('\n');

  ASSERT_GE(lines.size(), 9);
  EXPECT_EQ(lines[0], "=== Qorvel crash ===");
  // The time of the name and of the report: local, and now.
  const QString stamp = QStringLiteral("time_local=%1-%2-%3 %4:%5:%6")
                            .arg(name.captured(1), name.captured(2), name.captured(3),
                                 name.captured(4), name.captured(5), name.captured(6));
  EXPECT_EQ(lines[1], stamp);
  // mid(11) skips "time_local=", which is 11 characters.
  const QDateTime at = QDateTime::fromString(lines[1].mid(11), "yyyy-MM-dd HH:mm:ss");
  EXPECT_GE(at, before.addSecs(-1));
  EXPECT_LE(at, after.addSecs(1));
  EXPECT_TRUE(lines[2].startsWith(QStringLiteral("pid=%1 tid=").arg(crashed.pid))) << lines[2].toStdString();
  EXPECT_TRUE(lines[3].startsWith(QStringLiteral("signal=%1 number=%2 code=")
                                      .arg(QLatin1String(c.signalName))
                                      .arg(c.signal)))
      << lines[3].toStdString();
  // These lines are checked for presence only, wherever they stand.
  EXPECT_TRUE(lines.contains("minidump=none (not written on this system)"));
  EXPECT_TRUE(lines.contains("logs_dir=" + QFileInfo(logs).absoluteFilePath()));
  EXPECT_TRUE(lines.contains(QStringLiteral("version=") + QORVEL_VERSION));
  // Prefixed with a newline so the access line must start a line. The stack overflow cases give
  // only the prefix up to 0x, since the address of the guard page varies.
  if (c.accessLine)
    EXPECT_TRUE(report.contains(QLatin1Char('\n') + QLatin1String(c.accessLine))) << report.toStdString();
  else
    EXPECT_FALSE(report.contains("access_violation")) << report.toStdString();

  // The stack from the handler down, and the code mappings that place it.
  const qsizetype stack = lines.indexOf("stack:");
  ASSERT_GT(stack, 0);
  const QRegularExpression frame(R"(^  \[\d\d\] 0x[0-9A-F]{16}$)");
  int frames = 0;
  while (stack + 1 + frames < lines.size() && frame.match(lines[stack + 1 + frames]).hasMatch()) ++frames;
  EXPECT_GE(frames, 2);
  EXPECT_LE(frames, 32);
  const qsizetype modules = lines.indexOf("modules:");
  EXPECT_EQ(modules, stack + 1 + frames);
  // A mapping line in the process map's format, a lowercase hex range and r-xp, for the helper's
  // own executable code.
  EXPECT_TRUE(report.contains(QRegularExpression(R"(\n  [0-9a-f]+-[0-9a-f]+ r-xp .*host_test_helper\n)")));

  // Nothing of the process's secrets reaches the report.
  EXPECT_FALSE(report.contains(kSecret));
  EXPECT_FALSE(report.contains("Bearer"));

  // The host log's first line is the install line.
  const QList<QByteArray> log = readAll(logs + "/app.log").split('\n');
  ASSERT_FALSE(log.isEmpty());
  EXPECT_TRUE(log[0].endsWith(" crash_logging_installed logs_chars=" +
                              QByteArray::number(QFileInfo(logs).absoluteFilePath().size())))
      << log[0].toStdString();
}

// Names each instance after its kind without hyphens, since test names may not contain them:
// write-null becomes writenull.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CrashSignals,
    ::testing::Values(
        CrashCase{"write-null", SIGSEGV, "SIGSEGV", "access_violation op=write address=0x0000000000000000\n"},
        CrashCase{"read-null", SIGSEGV, "SIGSEGV", "access_violation op=read address=0x0000000000000000\n"},
        CrashCase{"jump-null", SIGSEGV, "SIGSEGV", "access_violation op=dep address=0x0000000000000000\n"},
        // Reported from the handler's own stack; the fault is the push onto the guard page.
        CrashCase{"stack-overflow", SIGSEGV, "SIGSEGV", "access_violation op=write address=0x"},
        CrashCase{"crash-on-thread", SIGSEGV, "SIGSEGV",
                  "access_violation op=write address=0x0000000000000000\n"},
        // Threads started by the standard library and by Qt have signal stacks of their own too.
        CrashCase{"stack-overflow-on-thread", SIGSEGV, "SIGSEGV",
                  "access_violation op=write address=0x"},
        CrashCase{"stack-overflow-on-qt-thread", SIGSEGV, "SIGSEGV",
                  "access_violation op=write address=0x"},
        CrashCase{"abort", SIGABRT, "SIGABRT", nullptr},
        CrashCase{"pure-virtual", SIGABRT, "SIGABRT", nullptr},
        CrashCase{"divide-by-zero", SIGFPE, "SIGFPE", nullptr},
        CrashCase{"trap", SIGILL, "SIGILL", nullptr},
        CrashCase{"bus-error", SIGBUS, "SIGBUS", nullptr}),
    [](const ::testing::TestParamInfo<CrashCase>& info) {
      std::string name = info.param.kind;
      std::erase(name, '-');
      return name;
    });

// A pure virtual call writes pure_virtual_call as the log's second line, after the install line,
// before aborting. The abort comes from the process itself, so the sender is its own pid, and
// there is no fault address.
TEST(CrashSignals, AnAbortNamesItsSenderAndAPureVirtualCallIsLoggedFirst) {
  QTemporaryDir dir;
  const Crashed crashed = runCrashing("pure-virtual", dir.filePath("data"));
  ASSERT_TRUE(crashed.signaled);
  const QString logs = dir.filePath("data/Qorvel/logs");
  const QList<QByteArray> log = readAll(logs + "/app.log").split('\n');
  ASSERT_GE(log.size(), 2);
  EXPECT_TRUE(log[1].endsWith(" pure_virtual_call")) << log[1].toStdString();
  const QStringList reports = QDir(logs).entryList({"crash-*"}, QDir::Files);
  ASSERT_EQ(reports.size(), 1);
  const QString report = QString::fromUtf8(readAll(logs + "/" + reports[0]));
  EXPECT_TRUE(report.contains(QStringLiteral("\nsender_pid=%1\n").arg(crashed.pid))) << report.toStdString();
  EXPECT_FALSE(report.contains("fault_address"));
}

// On Linux the main thread's id equals the process id, so a different tid shows that the report
// names the crashing thread.
TEST(CrashSignals, AThreadsCrashNamesThatThread) {
  QTemporaryDir dir;
  const Crashed crashed = runCrashing("crash-on-thread", dir.filePath("data"));
  ASSERT_TRUE(crashed.signaled);
  const QString logs = dir.filePath("data/Qorvel/logs");
  const QStringList reports = QDir(logs).entryList({"crash-*"}, QDir::Files);
  ASSERT_EQ(reports.size(), 1);
  const QString report = QString::fromUtf8(readAll(logs + "/" + reports[0]));
  const auto ids = QRegularExpression(R"(\npid=(\d+) tid=(\d+)\n)").match(report);
  ASSERT_TRUE(ids.hasMatch());
  EXPECT_EQ(ids.captured(1).toInt(), crashed.pid);
  EXPECT_NE(ids.captured(2), ids.captured(1));
}

}  // namespace
}  // namespace qorvel::host
