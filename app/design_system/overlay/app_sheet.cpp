/*
 * Builds a bottom sheet's parts: an AppDialog marked as a bottom sheet, and a body whose
 * zero-spacing column already holds a header with the title and a muted subtitle, so rows added to
 * `rows` fall below the header.
 */
#include "design_system/overlay/app_sheet.h"

#include "design_system/overlay/app_dialog.h"
#include "design_system/widgets/styled_label.h"

#include <QLabel>
#include <QVBoxLayout>

namespace qorvel {

AppSheet makeAppSheet(const QString& objectName, const QString& title, const QString& subtitle) {
  AppSheet sheet;
  // The dialog and body are made without parents, and the body is not yet given to the dialog.
  sheet.dialog = new AppDialog;
  sheet.dialog->setObjectName(objectName);
  sheet.dialog->setBottomSheet(true);
  sheet.body = new QWidget;
  sheet.rows = new QVBoxLayout(sheet.body);
  // Only an 8 px bottom margin, so rows span the full width while the header brings its own 20 px
  // side insets.
  sheet.rows->setContentsMargins(0, 0, 0, 8);
  sheet.rows->setSpacing(0);
  auto* header = new QWidget(sheet.body);
  auto* headerColumn = new QVBoxLayout(header);
  headerColumn->setContentsMargins(20, 4, 20, 12);
  headerColumn->setSpacing(2);
  sheet.title = styledLabel(title, "titleMedium", nullptr, header);
  headerColumn->addWidget(sheet.title);
  sheet.subtitle = styledLabel(subtitle, "bodySmall", "muted", header);
  headerColumn->addWidget(sheet.subtitle);
  sheet.rows->addWidget(header);
  return sheet;
}

}  // namespace qorvel
