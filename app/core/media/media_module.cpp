/*
 * Both accessors read the same table from modules::programModule, found under the "media" name and
 * the entry symbol, so the module and its error come from one lookup.
 */
#include "core/media/media_module.h"

#include "base/logging/log_categories.h"
#include "platform/modules/module_loader.h"

namespace qorvel {
namespace {

const modules::LoadedTable<MediaModuleTable>& loaded() {
  return modules::programModule<MediaModuleTable>("media", QORVEL_MEDIA_MODULE_BUILT,
                                                  kMediaModuleEntryName, &lcVoice);
}

}  // namespace

const MediaModuleTable* mediaModule() {
  return loaded().table;
}

QString mediaModuleError() {
  return loaded().error;
}

}  // namespace qorvel
