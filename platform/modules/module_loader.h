#pragma once

// Parts of the program that pull in heavy libraries live in modules loaded at first use.

#include <QLoggingCategory>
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

// Where the program's module `name` may be: data/<name> beside the program, else the build's
// copy at `builtPath` (tests and benchmarks run from the build).
QStringList programModuleCandidates(const char* name, const char* builtPath);

// The table of the program's module `name`, loaded at the first call and kept for the process:
// objects made by its code and their code live until exit. A failure is logged once.
template <class Table>
const LoadedTable<Table>& programModule(const char* name, const char* builtPath,
                                        const char* entryName,
                                        const QLoggingCategory& (*category)()) {
  static const LoadedTable<Table> module = [&] {
    LoadedTable<Table> m = loadModuleTable<Table>(programModuleCandidates(name, builtPath), entryName);
    if (!m.table) qCWarning(category).noquote() << name << "module not loaded:" << m.error;
    return m;
  }();
  return module;
}

}  // namespace qorvel::modules
