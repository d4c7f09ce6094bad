/*
 * Installs Qt's own Simplified Chinese catalogue, read from the given folder, on the application,
 * which then owns the translator.
 */
#include "host/qt_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace qorvel::host {

QString qtTranslationsPath() {
  return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

QTranslator* installChineseQtTexts(QCoreApplication& application, const QString& folder) {
  auto* translator = new QTranslator(&application);
  // A failed load or install deletes the translator and returns null.
  if (!translator->load(QStringLiteral("qtbase_zh_CN"), folder) ||
      !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return nullptr;
  }
  return translator;
}

}  // namespace qorvel::host
