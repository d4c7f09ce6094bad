#include "host/os/process_list.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <utility>
#include <vector>

namespace qorvel::host {
namespace {

QByteArray readSmallFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.read(4096);
}

QString lastPathPart(const QString& path) {
  const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
  return path.mid(cut + 1);
}

// A Windows program run through Wine names its .exe only in its first argument
// (the kernel sees the loader); a native one is known by its executable, which
// can be unreadable for another user's process, and then by its short name.
QString processFileName(const QString& processDir) {
  const QByteArray cmdline = readSmallFile(processDir + QStringLiteral("/cmdline"));
  const QString first = QString::fromUtf8(cmdline.left(cmdline.indexOf('\0')));
  if (first.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) {
    const QString name = lastPathPart(first);
    if (!name.isEmpty()) return name;
  }
  QString exe = QFileInfo(processDir + QStringLiteral("/exe")).symLinkTarget();
  if (exe.endsWith(QLatin1String(" (deleted)"))) exe.chop(10);
  if (!exe.isEmpty()) return lastPathPart(exe);
  return QString::fromUtf8(readSmallFile(processDir + QStringLiteral("/comm"))).trimmed();
}

}  // namespace

std::optional<QStringList> runningProcessFileNames(const QString& procRoot) {
  const QDir root(procRoot);
  if (!root.exists() || !root.isReadable()) return std::nullopt;
  std::vector<std::pair<qint64, QString>> pids;
  for (const QString& entry : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool numeric = false;
    const qint64 pid = entry.toLongLong(&numeric);
    if (numeric && pid > 0) pids.emplace_back(pid, entry);
  }
  std::sort(pids.begin(), pids.end());
  QStringList names;
  for (const auto& [pid, entry] : pids) {
    // A process that ended during the walk leaves nothing to read.
    const QString name = processFileName(root.filePath(entry));
    if (!name.isEmpty()) names << name;
  }
  return names;
}

}  // namespace qorvel::host
