#include "core/media/media_module.h"

#include "base/logging/log_categories.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QStringList>

namespace qorvel {
namespace {

struct LoadedModule {
  const MediaModuleTable* table = nullptr;
  QString error;
};

LoadedModule load() {
  // Never unloaded: the engine's objects and their code live until the process ends.
  static QLibrary library;
  const QStringList candidates = {
      QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/media")),
      QStringLiteral(QORVEL_MEDIA_MODULE_BUILT)};
  QStringList errors;
  for (const QString& path : candidates) {
    library.setFileName(path);
    if (!library.load()) {
      errors << library.errorString();
      continue;
    }
    const auto entry = reinterpret_cast<MediaModuleEntry>(library.resolve(kMediaModuleEntryName));
    if (const MediaModuleTable* table = entry ? entry() : nullptr) return {table, {}};
    errors << library.errorString();
    library.unload();
  }
  return {nullptr, errors.join(QStringLiteral("; "))};
}

const LoadedModule& loaded() {
  static const LoadedModule module = [] {
    LoadedModule m = load();
    if (!m.table) qCWarning(lcVoice).noquote() << "media module not loaded:" << m.error;
    return m;
  }();
  return module;
}

}  // namespace

const MediaModuleTable* mediaModule() {
  return loaded().table;
}

QString mediaModuleError() {
  return loaded().error;
}

}  // namespace qorvel
