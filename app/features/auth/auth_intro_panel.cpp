/*
 * Builds the sign-in introduction panel as one vertical column. The brand mark sits at the top, a
 * body block is centred by stretches above and below, and a line of platforms sits at the bottom.
 * The body holds a bold headline with a forced line break, a wrapping pitch paragraph and a row of
 * three icon-and-label features.
 */
#include "features/auth/auth_intro_panel.h"

#include "design_system/widgets/app_brand_mark.h"
#include "design_system/widgets/app_icon_glyph.h"
#include "design_system/widgets/app_text_block.h"
#include "design_system/widgets/app_text_line.h"
#include "design_system/widgets/element_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qorvel {

AuthIntroPanel::AuthIntroPanel(QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(32, 32, 32, 32);
  column->setSpacing(0);
  // The brand mark, with its name shown, is held to the left instead of stretched.
  column->addWidget(new AppBrandMark(/*showName=*/true, /*compact=*/false, this), 0, Qt::AlignLeft);
  column->addStretch(1);

  auto* body = new QWidget(this);
  // The body is capped at 560 px wide.
  body->setMaximumWidth(560);
  auto* bodyColumn = new QVBoxLayout(body);
  bodyColumn->setContentsMargins(0, 0, 0, 0);
  bodyColumn->setSpacing(0);
  QFont headlineFont = kText.displayLarge.font();
  headlineFont.setWeight(QFont::Bold);
  // The "\n" in the headline fixes where it breaks.
  auto* headline = new AppTextBlock(QStringLiteral("和队友待在\n同一个频道。"), headlineFont, body);
  headline->setObjectName(QStringLiteral("authIntroHeadline"));
  // The headline sits tight at 1.16 line height, while the pitch below gets 1.6.
  headline->setLineHeight(1.16);
  bodyColumn->addWidget(headline);
  bodyColumn->addSpacing(16);
  auto* pitch = new AppTextBlock(
      QStringLiteral("Qorvel（Qorvelan）——为游戏小队准备的私人语音空间。打开频道就能聊天，"
                     "需要时直接分享画面。"),
      kText.bodyLarge.font(), body);
  pitch->setLineHeight(1.6);
  pitch->setWordWrap(true);
  pitch->setColor(&ElementColors::onSurfaceVariant);
  bodyColumn->addWidget(pitch);
  bodyColumn->addSpacing(32);

  auto* featureRow = new QHBoxLayout;
  featureRow->setSpacing(24);
  // The display order of the features, left to right.
  const std::pair<AppIconKind, QString> features[] = {
      {AppIconKind::soundWave, QStringLiteral("低延迟语音")},
      {AppIconKind::screenShare, QStringLiteral("屏幕共享")},
      {AppIconKind::lock, QStringLiteral("私人频道")}};
  for (const auto& [kind, text] : features) {
    auto* feature = new QHBoxLayout;
    feature->setSpacing(8);
    // Each feature has an 18 px glyph in the primary colour.
    feature->addWidget(new AppIconGlyph(kind, 18, &ElementColors::primary, body));
    feature->addWidget(new AppTextLine(text, kText.bodyMedium.font(), body));
    featureRow->addLayout(feature);
  }
  // The trailing stretch keeps the features packed to the left.
  featureRow->addStretch(1);
  bodyColumn->addLayout(featureRow);
  column->addWidget(body);

  // Together with the first stretch, this centres the body between the brand mark and the
  // platforms line.
  column->addStretch(1);
  auto* platforms =
      new AppTextLine(QStringLiteral("Windows · Web · iOS"), kText.bodySmall.font(), this);
  platforms->setColor(&ElementColors::onSurfaceVariant);
  column->addWidget(platforms);
}

}  // namespace qorvel
