/*
 * Loads shared libraries at run time. loadModuleEntry tries each candidate path in order and
 * returns the first resolved entry, or every collected error joined. programModuleCandidates
 * supplies the two paths: beside the program first, then the build's copy.
 */
#include "platform/modules/module_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace qorvel::modules {

LoadedEntry loadModuleEntry(const QStringList& candidates, const char* entryName) {
  QStringList errors;
  for (const QString& path : candidates) {
    // Destroying a QLibrary leaves its library loaded, as the module's objects need.
    QLibrary library(path);
    if (!library.load()) {
      errors << library.errorString();
      continue;
    }
    if (const QFunctionPointer entry = library.resolve(entryName)) return {entry, {}};
    errors << library.errorString();
    library.unload();
  }
  // With no candidates the loop collects nothing, so this keeps the error non-empty.
  if (candidates.isEmpty()) errors << QStringLiteral("no place to look");
  return {nullptr, errors.join(QStringLiteral("; "))};
}

QStringList programModuleCandidates(const char* name, const char* builtPath) {
  return {QDir(QCoreApplication::applicationDirPath())
              .filePath(QStringLiteral("data/") + QString::fromUtf8(name)),
          QString::fromUtf8(builtPath)};
}

}  // namespace qorvel::modules
