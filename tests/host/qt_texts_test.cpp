#include "host/qt_texts.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTranslator>

#include <gtest/gtest.h>

namespace qorvel::host {
namespace {

// Qt's file dialog and context menus speak the program's language.
TEST(QtTexts, QtsOwnTextsAreChineseAndAMissingTranslationChangesNothing) {
  auto& app = *QCoreApplication::instance();
  QTemporaryDir empty;
  EXPECT_FALSE(installChineseQtTexts(app, empty.path()));
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), "Look in:");

  QTranslator* installed = installChineseQtTexts(app, qtTranslationsPath());
  ASSERT_NE(installed, nullptr) << "no qtbase_zh_CN in " << qtTranslationsPath().toStdString();
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("查找范围："));
  EXPECT_EQ(QCoreApplication::translate("QWidgetTextControl", "&Copy"), QStringLiteral("复制(&C)"));
  // The other suites of this process read Qt's texts as written.
  QCoreApplication::removeTranslator(installed);
  delete installed;
}

}  // namespace
}  // namespace qorvel::host
