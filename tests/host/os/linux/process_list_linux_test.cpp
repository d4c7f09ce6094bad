/*
 * Checks runningProcessFileNames against a fake proc folder built in a temporary directory, and
 * against the live system. FakeProc writes one numbered folder per process with optional cmdline,
 * exe link and comm entries, so each test chooses which sources a process offers.
 */
#include "host/os/process_list.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qorvel::host {
namespace {

class FakeProc {
 public:
  // One process folder; empty texts leave the file out.
  void add(int pid, const QByteArray& cmdline, const QString& exeTarget, const QByteArray& comm) {
    const QString path = dir.filePath(QString::number(pid));
    QDir().mkpath(path);
    if (!cmdline.isEmpty()) write(path + "/cmdline", cmdline);
    if (!exeTarget.isEmpty()) QFile::link(exeTarget, path + "/exe");
    if (!comm.isEmpty()) write(path + "/comm", comm);
  }
  static void write(const QString& path, const QByteArray& data) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
  }
  QTemporaryDir dir;
};

TEST(ProcessList, NamesInProcessIdOrderFromTheBestSource) {
  FakeProc proc;
  // The explicit sizes keep the NUL separators that cmdline puts between arguments; without a size
  // the QByteArray would end at the first NUL.
  proc.add(100, QByteArray("Z:\\games\\Wuthering\\Client-Win64-Shipping.exe\0-dx12\0", 51),
           "/usr/bin/wine64-preloader", "Client-Win64-S\n");
  proc.add(9, QByteArray("/usr/bin/steam\0-silent\0", 23), "/home/u/.steam/bin/steam", "steam\n");
  proc.add(20, QByteArray("bash\0", 5), "", "bash\n");  // another user's: no executable link
  proc.add(30, QByteArray(), "/usr/bin/old-tool (deleted)", "old-tool\n");
  proc.add(1000, QByteArray("C:/Program Files/x/QQMusic.EXE\0", 31), "/usr/bin/wine", "");
  proc.add(40, QByteArray(), "", "");  // ended during the walk
  QDir(proc.dir.path()).mkpath("self");
  FakeProc::write(proc.dir.filePath("uptime"), "1.0 1.0\n");

  // The names come sorted by process id (9, 20, 30, 100, 1000). Pid 40 has no entries and gives no
  // name, and the non-numeric "self" and "uptime" entries are not taken as processes.
  const std::optional<QStringList> names = runningProcessFileNames(proc.dir.path());
  ASSERT_TRUE(names);
  EXPECT_EQ(*names,
            (QStringList{"steam", "bash", "old-tool", "Client-Win64-Shipping.exe", "QQMusic.EXE"}));
}

TEST(ProcessList, MissingProcFolderIsUnreadable) {
  QTemporaryDir dir;
  // A proc folder that does not exist gives no list at all, not an empty one.
  EXPECT_FALSE(runningProcessFileNames(dir.filePath("none")));
}

TEST(ProcessList, TheRealListHoldsThisProcess) {
  const std::optional<QStringList> names = runningProcessFileNames();
  ASSERT_TRUE(names);
  EXPECT_TRUE(names->contains(QFileInfo(QCoreApplication::applicationFilePath()).fileName()))
      << names->join(',').toStdString();
}

}  // namespace
}  // namespace qorvel::host
