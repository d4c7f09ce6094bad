/*
 * Drives HostLog, which picks a logs folder from two bases (the user's data folder first, then the
 * program's folder) and appends time-stamped lines to app.log in it, and installLine, which
 * describes that folder in the crash logging install event. The tests build both bases inside a
 * temporary folder, block one by putting a plain file where a folder would have to be made, then
 * read the log back. They pin down the order of the choice, that a found folder is kept for the
 * rest of the run, that with no usable folder lines are dropped and the search is retried,
 * owner-only permissions, and that concurrent writers never mix within a line.
 */
#include "host/logging/crash_logging.h"
#include "host/logging/host_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace qorvel::host {
namespace {

QByteArray readAll(const QString& path) {
  QFile file(path);
  // A file that can't be opened reads as empty, so a missing log gives no lines.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<QByteArray> linesOf(const QString& path) {
  // Splitting text that ends in a newline leaves an empty last element. Dropping it makes the
  // count equal the lines written, and an empty file gives an empty list.
  QList<QByteArray> lines = readAll(path).split('\n');
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.pop_back();
  return lines;
}

// ANDing a file's permissions with this gives 0 only when no group or other bit is set.
constexpr QFile::Permissions kGroupOrOthers = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                              QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

// A path that can't be a folder for anyone, root included: a file stands where it would be.
QString blockedPath(const QTemporaryDir& dir, const QString& name) {
  // Creates an empty file under the name, so any attempt to create a folder at that path or
  // beneath it fails.
  QFile file(dir.filePath(name));
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  return file.fileName();
}

TEST(HostLog, WritesTimedLinesIntoTheUsersFolderAndLeavesNoProbe) {
  QTemporaryDir dir;
  // The first base is the user's data folder, under which the logs go to Qorvel/logs; the second
  // is the program's folder, used only if the first fails.
  HostLog log({dir.filePath("data"), dir.filePath("program")});
  log.appendLogLine("crash_logging_installed logs_chars=3");
  log.appendLogLine("sidetone_stopped");

  const QString folder = dir.filePath("data/Qorvel/logs");
  EXPECT_EQ(log.logsDirectory(), folder);
  // The native form is the encoded path as a C string.
  EXPECT_STREQ(log.logsDirectoryNative(), QFile::encodeName(folder).constData());
  const QList<QByteArray> lines = linesOf(folder + "/app.log");
  ASSERT_EQ(lines.size(), 2);
  // Local time, a blank, the event as it came; the file's lines end as the application's do.
  const QRegularExpression shape(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d (.*)$)");
  const auto first = shape.match(QString::fromLatin1(lines[0]));
  ASSERT_TRUE(first.hasMatch()) << lines[0].toStdString();
  EXPECT_EQ(first.captured(1), "crash_logging_installed logs_chars=3");
  EXPECT_EQ(shape.match(QString::fromLatin1(lines[1])).captured(1), "sidetone_stopped");
  // Lines end in a bare newline, with no carriage return.
  EXPECT_FALSE(readAll(folder + "/app.log").contains('\r'));

  // The folder test leaves no probe file behind, and since the first base worked, no folder is
  // made beside the program.
  EXPECT_FALSE(QFileInfo::exists(folder + "/.qorvel_write_test"));
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("program/logs")));
  // The logs are the user's alone, as the application keeps them.
  EXPECT_EQ(QFileInfo(folder).permissions() & kGroupOrOthers, 0);
  // The intermediate folder is made owner-only too, not just the logs folder.
  EXPECT_EQ(QFileInfo(dir.filePath("data/Qorvel")).permissions() & kGroupOrOthers, 0);
  EXPECT_EQ(QFileInfo(folder + "/app.log").permissions() & kGroupOrOthers, 0);
  EXPECT_TRUE(QFileInfo(folder + "/app.log").permissions().testFlags(QFile::ReadOwner | QFile::WriteOwner));
}

// An existing app.log is appended to, not replaced; its line, in a different time format, comes
// through unchanged before the new one.
TEST(HostLog, AppendsToWhatTheApplicationWrote) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("data/Qorvel/logs");
  ASSERT_TRUE(QDir().mkpath(folder));
  {
    QFile app(folder + "/app.log");
    ASSERT_TRUE(app.open(QIODevice::WriteOnly));
    app.write("2026-12-16T07:55:57.123 app_crash_logging_installed dir=x\n");
  }
  HostLog log({dir.filePath("data"), dir.filePath("program")});
  log.appendLogLine("mic_gain_post_processing_installed");
  const QList<QByteArray> lines = linesOf(folder + "/app.log");
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0], "2026-12-16T07:55:57.123 app_crash_logging_installed dir=x");
  EXPECT_TRUE(lines[1].endsWith(" mic_gain_post_processing_installed"));
}

// With the data base blocked, ensureLogsDirectory picks program/logs, and writing there also
// leaves no probe file.
TEST(HostLog, FallsBackBesideTheProgramWhenTheUsersFolderCantBeUsed) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir().mkpath(dir.filePath("program")));
  HostLog log({blockedPath(dir, "data"), dir.filePath("program")});
  ASSERT_TRUE(log.ensureLogsDirectory());
  EXPECT_EQ(log.logsDirectory(), dir.filePath("program/logs"));
  log.appendLogLine("sidetone_started");
  EXPECT_EQ(linesOf(dir.filePath("program/logs/app.log")).size(), 1);
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("program/logs/.qorvel_write_test")));
}

// Both bases blocked: the search fails, the folder is empty, the native path is null and
// installLine reports the logs as unavailable.
TEST(HostLog, WithNoUsableFolderDropsLinesAndLooksAgainEachTime) {
  QTemporaryDir dir;
  const QString program = blockedPath(dir, "program");
  HostLog log({blockedPath(dir, "data"), program});
  EXPECT_FALSE(log.ensureLogsDirectory());
  log.appendLogLine("sidetone_stopped");  // dropped, nothing breaks
  EXPECT_TRUE(log.logsDirectory().isEmpty());
  EXPECT_EQ(log.logsDirectoryNative(), nullptr);
  EXPECT_EQ(installLine(log), "crash_logging_installed logs_unavailable");

  // Once a folder works, the next line finds it.
  ASSERT_TRUE(QFile::remove(program));
  ASSERT_TRUE(QDir().mkpath(program));
  log.appendLogLine("sidetone_started");
  EXPECT_EQ(log.logsDirectory(), program + "/logs");
  ASSERT_EQ(linesOf(program + "/logs/app.log").size(), 1);
}

// Once a folder is found it is never searched for again, even if it disappears.
TEST(HostLog, KeepsTheFolderItFoundForTheRestOfTheRun) {
  QTemporaryDir dir;
  HostLog log({dir.filePath("data"), dir.filePath("program")});
  ASSERT_TRUE(log.ensureLogsDirectory());
  const QString folder = log.logsDirectory();
  const char* native = log.logsDirectoryNative();
  ASSERT_TRUE(QDir(folder).removeRecursively());
  // The folder went away: the line is dropped, no other folder is chosen.
  log.appendLogLine("sidetone_stopped");
  EXPECT_EQ(log.logsDirectory(), folder);
  // The same native pointer means the stored path was not rebuilt.
  EXPECT_EQ(log.logsDirectoryNative(), native);
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("program/logs")));
}

TEST(HostLog, InstallLineCountsTheFoldersPathInCharacters) {
  QTemporaryDir dir;
  HostLog log({dir.filePath("données"), dir.filePath("program")});
  const QString folder = dir.filePath("données/Qorvel/logs");
  // The count is in QString characters: the é is one character though two bytes in UTF-8, so the
  // expected number is folder.size().
  EXPECT_EQ(installLine(log), "crash_logging_installed logs_chars=" + QByteArray::number(folder.size()));
}

// Four threads each append 200 lines of 300 copies of their own letter. Any interleaving within a
// line would break the pattern or pair a letter with the wrong index; the 800 lines must all be
// whole.
TEST(HostLog, LinesFromManyThreadsStayWhole) {
  QTemporaryDir dir;
  HostLog log({dir.filePath("data"), dir.filePath("program")});
  constexpr int kThreads = 4;
  constexpr int kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&log, t] {
      const QByteArray event = "thread_event index=" + QByteArray::number(t) + " " + QByteArray(300, 'a' + t);
      for (int i = 0; i < kLines; ++i) log.appendLogLine(event);
    });
  }
  for (auto& thread : threads) thread.join();
  const QList<QByteArray> lines = linesOf(log.logsDirectory() + "/app.log");
  ASSERT_EQ(lines.size(), kThreads * kLines);
  // Index 0 goes with 'a', 1 with 'b', and so on, which the check below ties together.
  const QRegularExpression shape(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d thread_event index=([0-3]) ([a-d]{300})$)");
  for (const QByteArray& line : lines) {
    const auto m = shape.match(QString::fromLatin1(line));
    ASSERT_TRUE(m.hasMatch()) << line.toStdString();
    EXPECT_EQ(m.captured(2), QString(300, QChar('a' + m.captured(1).toInt())));
  }
}

}  // namespace
}  // namespace qorvel::host
