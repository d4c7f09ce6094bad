#include "core/media/media_module.h"

#include "base/logging/log_categories.h"
#include "platform/modules/module_loader.h"

#include <QCoreApplication>
#include <QDir>

namespace qorvel {
namespace {

using Loaded = modules::LoadedTable<MediaModuleTable>;

const Loaded& loaded() {
  // Beside the program, else the build's copy. Never unloaded: the engine's objects and their
  // code live until the process ends.
  static const Loaded module = [] {
    Loaded m = modules::loadModuleTable<MediaModuleTable>(
        {QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/media")),
         QStringLiteral(QORVEL_MEDIA_MODULE_BUILT)},
        kMediaModuleEntryName);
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
