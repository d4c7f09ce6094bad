#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

// Every test process gets its own home and XDG folders under the build tree,
// so stored settings, keychain and logs never touch the developer's own.
int main(int argc, char** argv) {
  QDir().mkpath(QStringLiteral(QORVEL_TEST_ENV_ROOT));
  auto env = std::make_unique<QTemporaryDir>(QStringLiteral(QORVEL_TEST_ENV_ROOT "/run-XXXXXX"));
  const QString root = env->path();
  const auto dir = [&](const char* name) {
    const QString path = root + QLatin1Char('/') + QLatin1String(name);
    QDir().mkpath(path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path.toLocal8Bit();
  };
  qputenv("HOME", dir("home"));
  qputenv("XDG_RUNTIME_DIR", dir("runtime"));
  qputenv("XDG_DATA_HOME", dir("data"));
  qputenv("XDG_CONFIG_HOME", dir("config"));
  qputenv("XDG_CACHE_HOME", dir("cache"));
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

  QApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("QorvelTests"));
  QApplication::setApplicationName(QStringLiteral("QorvelTests"));
  ::testing::InitGoogleMock(&argc, argv);
  const int rc = RUN_ALL_TESTS();
  env.reset();
  return rc;
}
