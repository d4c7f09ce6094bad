/*
 * Gives sections their shared toast and their common shape: a title label above a framed card
 * whose inner layout subclasses fill through content(). render is left empty here for sections
 * that have nothing to redraw.
 */
#include "features/profile/settings_section.h"

#include "design_system/overlay/app_notice.h"
#include "design_system/widgets/element_colors.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace qorvel {

void SettingsContext::toast(const QString& text) const {
  // page is a QPointer that turns null once the page is destroyed; a toast asked for after that is
  // dropped.
  if (page) showAppNotice(page, text);
}

SettingsSection::SettingsSection(SettingsContext& context, const QString& title, QWidget* parent)
    : QWidget(parent), context_(context) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 16);
  column->setSpacing(8);
  title_ = new QLabel(title, this);
  title_->setObjectName(QStringLiteral("sectionTitle"));
  title_->setProperty("textStyle", QStringLiteral("titleSmall"));
  column->addWidget(title_);
  auto* card = new QFrame(this);
  card->setObjectName(QStringLiteral("sectionCard"));
  // The colours are read once, at construction, and the stylesheet keeps those hex values.
  const ElementColors c = elementColors(this);
  // The selector names the card by object name so its border does not spread to frames inside the
  // card.
  card->setStyleSheet(QStringLiteral("QFrame#sectionCard { background-color: %1; border: 1px solid %2; "
                                     "border-radius: 8px; }")
                          .arg(c.panel.name(QColor::HexArgb), c.line.name(QColor::HexArgb)));
  content_ = new QVBoxLayout(card);
  content_->setContentsMargins(16, 16, 16, 16);
  content_->setSpacing(8);
  column->addWidget(card);
}

QString SettingsSection::title() const {
  return title_->text();
}

}  // namespace qorvel
