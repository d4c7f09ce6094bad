#pragma once

// Parts of the program that pull in heavy libraries live in modules loaded at first use.

#include <QString>
#include <QStringList>

namespace qorvel::modules {

struct LoadedEntry {
  QFunctionPointer entry = nullptr;
  QString error;  // each candidate's failure, when none served
};

// The entry `entryName` of the first of `candidates` (paths without the platform's suffix)
// that loads and exports it. The library stays loaded for the process: objects made by its
// code live until exit.
LoadedEntry loadModuleEntry(const QStringList& candidates, const char* entryName);

template <class Table>
struct LoadedTable {
  const Table* table = nullptr;
  QString error;
};

// A module whose entry, `const Table* entry()`, hands out its table of functions.
template <class Table>
LoadedTable<Table> loadModuleTable(const QStringList& candidates, const char* entryName) {
  const LoadedEntry loaded = loadModuleEntry(candidates, entryName);
  if (!loaded.entry) return {nullptr, loaded.error};
  const Table* table = reinterpret_cast<const Table* (*)()>(loaded.entry)();
  if (!table) return {nullptr, QStringLiteral("%1 gave no table").arg(QLatin1String(entryName))};
  return {table, {}};
}

}  // namespace qorvel::modules
