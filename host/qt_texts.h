#pragma once

#include <QString>

class QCoreApplication;
class QTranslator;

namespace qorvel::host {

// Where Qt's own translations are installed.
QString qtTranslationsPath();

// Qt's own texts (the file dialog, the text fields' context menu, standard buttons) in
// Simplified Chinese like the rest of the program, whatever the system's language.
// Null, leaving them untranslated, when the translation is not installed.
QTranslator* installChineseQtTexts(QCoreApplication& application, const QString& folder);

}  // namespace qorvel::host
