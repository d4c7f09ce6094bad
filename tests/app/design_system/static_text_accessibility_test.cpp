/*
 * Checks that AppTextLine and AppTextBlock report the same accessible role and name as a QLabel
 * holding the same text.
 */
#include "design_system/widgets/static_text_accessibility.h"
#include "design_system/widgets/app_text_block.h"
#include "design_system/widgets/app_text_line.h"
#include "design_system/widgets/element_text.h"

#include <QAccessible>
#include <QLabel>

#include <gtest/gtest.h>

#include <memory>

namespace qorvel {
namespace {

// Read out like the label each one stands in for: static text named by its text.
TEST(StaticTextAccessibilityTest, TheTextWidgetsReadLikeALabel) {
  const QString text = QStringLiteral("欢迎回来");
  QLabel label(text);
  QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&label);
  ASSERT_NE(read, nullptr);

  // The widgets are held as unique_ptr<QWidget>, so both are destroyed at the end and the loop
  // treats them alike.
  std::unique_ptr<QWidget> widgets[] = {
      std::make_unique<AppTextLine>(text, kText.headlineSmall.font()),
      std::make_unique<AppTextBlock>(text, kText.bodyLarge.font())};
  for (const auto& widget : widgets) {
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(widget.get());
    ASSERT_NE(interface, nullptr) << widget->metaObject()->className();
    EXPECT_EQ(interface->role(), read->role()) << widget->metaObject()->className();
    // The name must equal the label's exactly, so assistive tools read these widgets as plain
    // label text.
    EXPECT_EQ(interface->text(QAccessible::Name), read->text(QAccessible::Name))
        << widget->metaObject()->className();
  }
}

}  // namespace
}  // namespace qorvel
