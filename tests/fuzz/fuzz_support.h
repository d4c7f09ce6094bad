#pragma once

// What every fuzz target shares: one Qt application for the whole run, with its home and
// XDG folders in a private temporary folder, and helpers to read the input.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace qorvel::fuzz {

// Call from LLVMFuzzerInitialize. The targets' logging stays quiet: a warning per input
// would drown the fuzzer's own output.
inline void startApplication(int* argc, char*** argv) {
  static std::unique_ptr<QTemporaryDir> home;
  // Never destroyed: Qt's own globals may be gone by the time static objects are.
  static QCoreApplication* app = nullptr;
  if (app) return;
  home = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/qorvel-fuzz-XXXXXX"));
  const auto dir = [](const char* name) {
    const QString path = home->path() + QLatin1Char('/') + QLatin1String(name);
    QDir().mkpath(path);
    return path.toLocal8Bit();
  };
  qputenv("HOME", dir("home"));
  qputenv("XDG_RUNTIME_DIR", dir("runtime"));
  qputenv("XDG_DATA_HOME", dir("data"));
  qputenv("XDG_CONFIG_HOME", dir("config"));
  qputenv("XDG_CACHE_HOME", dir("cache"));
  if (qEnvironmentVariableIsEmpty("QORVEL_FUZZ_LOGS")) {
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
  }
  app = new QCoreApplication(*argc, *argv);
  QCoreApplication::setOrganizationName(QStringLiteral("QorvelFuzz"));
  QCoreApplication::setApplicationName(QStringLiteral("QorvelFuzz"));
}

inline std::string_view bytesOf(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The input as text, the way Qt reads UTF-8 from the network (invalid sequences replaced).
inline QString textOf(const std::uint8_t* data, std::size_t size) {
  return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

}  // namespace qorvel::fuzz
