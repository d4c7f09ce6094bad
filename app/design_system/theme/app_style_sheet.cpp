/*
 * Builds the application's style sheet text from a theme. A fixed template has its {role} tokens
 * replaced by theme colours, then one font rule per typography role is added, keyed on a label's
 * textStyle property, and finally a bold rule. The colours come from the scheme, the theme's
 * surface and status sets, and derived shades: state layers made by mixing or alpha, and
 * translucent colours blended opaque over the surface. Widgets choose variants through dynamic
 * properties such as tone, surface, variant, card, divider, flat or error, which the template
 * matches with attribute selectors.
 */
#include "design_system/theme/app_theme.h"
#include "design_system/theme/color_utils.h"

#include <QList>
#include <QPair>

namespace qorvel {
namespace {

// Each .arg fills the lowest-numbered marker left, so the three calls fill %1, %2 and %3 in order.
// For example, a style of 14 px and weight 500 named bodyMedium gives
// QLabel[textStyle="bodyMedium"] { font-size: 14px; font-weight: 500; }.
QString textStyleRule(const char* name, const AppTextStyle& style) {
  return QStringLiteral("QLabel[textStyle=\"%1\"] { font-size: %2px; font-weight: %3; }\n")
      .arg(QLatin1String(name))
      .arg(style.pixelSize)
      .arg(style.weight);
}

// {role} tokens are replaced by the theme's colours.
constexpr char kTemplate[] = R"QSS(
QToolTip {
  background-color: {inverseSurface}; color: {onInverseSurface};
  border: 0px; border-radius: 4px; padding: 6px 10px;
}
QLabel { background: transparent; }
QLabel[tone="muted"] { color: {onSurfaceVariant}; }
QLabel[tone="primary"] { color: {primary}; }
QLabel[tone="error"] { color: {error}; }
QLabel[tone="success"] { color: {success}; }
QLabel[tone="warning"] { color: {warning}; }

QFrame[surface="page"] { background-color: {surface}; }
QFrame[surface="rail"] { background-color: {rail}; }
QFrame[surface="sidebar"] { background-color: {sidebar}; }
QFrame[surface="chrome"] { background-color: {chrome}; }
QFrame[surface="panel"] { background-color: {panel}; }
QFrame[surface="raised"] { background-color: {raised}; }
QFrame[surface="selected"] { background-color: {selected}; }
QFrame[topBar="true"] { background-color: {topBar}; border: 0px; }
QFrame[card="true"] {
  background-color: {card}; border: 1px solid {line}; border-radius: 8px;
}
QFrame[divider="true"] {
  background-color: {divider}; border: 0px; min-height: 1px; max-height: 1px;
}
QFrame[divider="vertical"] {
  background-color: {divider}; border: 0px; min-width: 1px; max-width: 1px;
}

QPushButton {
  background-color: {filledBg}; color: {filledFg};
  border: 0px; border-radius: 4px;
  min-height: 44px; min-width: 44px; padding: 0px 20px;
  font-size: 14px; font-weight: 600;
}
QPushButton:hover { background-color: {filledHover}; }
QPushButton:pressed { background-color: {filledPressed}; }
QPushButton:focus { outline: 0px; }
QPushButton:disabled { background-color: {disabledBg}; color: {disabledFg}; }

QPushButton[variant="secondary"] {
  background-color: transparent; color: {primary};
  border: 1px solid {outline}; min-height: 42px; padding: 0px 19px;
}
QPushButton[variant="secondary"]:hover { background-color: {primaryHover}; }
QPushButton[variant="secondary"]:pressed { background-color: {primaryPressed}; }
QPushButton[variant="secondary"]:disabled {
  background-color: transparent; color: {disabledFg}; border-color: {disabledBg};
}

QPushButton[variant="danger"] { background-color: {error}; color: {onError}; }
QPushButton[variant="danger"]:hover { background-color: {errorHover}; }
QPushButton[variant="danger"]:pressed { background-color: {errorPressed}; }
QPushButton[variant="danger"]:disabled { background-color: {disabledBg}; color: {disabledFg}; }

QPushButton[variant="text"] {
  background-color: transparent; color: {primary};
  min-height: 36px; min-width: 0px; padding: 0px 12px;
}
QPushButton[variant="text"]:hover { background-color: {primaryHover}; }
QPushButton[variant="text"]:pressed { background-color: {primaryPressed}; }
QPushButton[variant="text"]:disabled { background-color: transparent; color: {disabledFg}; }

QToolButton {
  background-color: transparent; color: {onSurfaceVariant};
  border: 0px; border-radius: 22px; min-width: 44px; min-height: 44px;
}
QToolButton:hover { background-color: {onSurfaceHover}; color: {onSurface}; }
QToolButton:pressed { background-color: {onSurfacePressed}; }
QToolButton:checked { background-color: {selected}; color: {primary}; }
QToolButton:disabled { color: {disabledFg}; }

QLineEdit, QTextEdit, QPlainTextEdit, QAbstractSpinBox, QComboBox {
  background-color: {surfaceContainerHigh}; color: {onSurface};
  border: 1px solid {line}; border-radius: 4px;
  padding: 12px 16px;
  selection-background-color: {primary}; selection-color: {onPrimary};
}
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QAbstractSpinBox:focus,
QComboBox:focus {
  border: 2px solid {primary}; padding: 11px 15px;
}
QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled, QComboBox:disabled {
  color: {disabledFg}; border-color: {disabledBg};
}
QLineEdit[error="true"] { border: 1px solid {error}; }
QLineEdit[error="true"]:focus { border: 2px solid {error}; }
QComboBox::drop-down { border: 0px; width: 28px; }
QComboBox QAbstractItemView {
  background-color: {surfaceContainer}; border: 1px solid {line}; border-radius: 0px;
  padding: 4px; selection-background-color: {selected}; selection-color: {onSurface};
}

QAbstractItemView {
  background-color: {panel}; color: {onSurface};
  border: 1px solid {line}; border-radius: 8px; padding: 4px;
  outline: 0px; alternate-background-color: {surfaceContainer};
}
QAbstractItemView::item {
  padding: 8px 10px; border-radius: 6px; border: 0px; background-color: transparent;
}
QAbstractItemView::item:hover { background-color: {onSurfaceHover}; }
QAbstractItemView::item:selected { background-color: {selected}; color: {onSurface}; }
QListView[flat="true"], QTreeView[flat="true"] {
  background-color: transparent; border: 0px; padding: 0px;
}
/* A header is an item view too: without this it takes the panel's padding and border,
   which cut its section texts in half. */
QHeaderView { background-color: transparent; border: 0px; border-radius: 0px; padding: 0px; }
QHeaderView::section {
  background-color: {surfaceContainer}; color: {onSurfaceVariant};
  border: 0px; border-bottom: 1px solid {line}; padding: 4px 8px;
}

QScrollArea { background: transparent; border: 0px; }
QScrollArea > QWidget > QWidget { background: transparent; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar::handle:vertical, QScrollBar::handle:horizontal {
  background-color: {scrollHandle}; border-radius: 3px;
}
QScrollBar::handle:vertical { min-height: 32px; }
QScrollBar::handle:horizontal { min-width: 32px; }
QScrollBar::handle:hover { background-color: {scrollHandleHover}; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: 0px; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }

QSlider::groove:horizontal {
  height: 4px; border-radius: 2px; background-color: {surfaceContainerHighest};
}
QSlider::sub-page:horizontal { height: 4px; border-radius: 2px; background-color: {primary}; }
QSlider::handle:horizontal {
  width: 18px; height: 18px; margin: -7px 0px; border-radius: 9px; background-color: {primary};
}
QSlider::sub-page:horizontal:disabled, QSlider::handle:horizontal:disabled {
  background-color: {disabledFg};
}

QCheckBox, QRadioButton { spacing: 10px; color: {onSurface}; background: transparent; }

QMenu {
  background-color: {surfaceContainer}; color: {onSurface};
  border: 1px solid {line}; padding: 6px 0px;
}
QMenu::item { padding: 8px 20px; background: transparent; }
QMenu::item:selected { background-color: {onSurfaceHover}; }
QMenu::item:disabled { color: {disabledFg}; }
QMenu::separator { height: 1px; background-color: {line}; margin: 6px 0px; }

QProgressBar {
  background-color: {surfaceContainerHighest}; border: 0px; border-radius: 2px;
  max-height: 4px; text-align: center; color: transparent;
}
QProgressBar::chunk { background-color: {primary}; border-radius: 2px; }

QTabBar::tab {
  background: transparent; color: {onSurfaceVariant};
  padding: 10px 16px; border: 0px; border-bottom: 2px solid transparent;
}
QTabBar::tab:selected { color: {primary}; border-bottom: 2px solid {primary}; }
QTabBar::tab:hover { color: {onSurface}; }
)QSS";

}  // namespace

QString buildAppStyleSheet(const AppTheme& t) {
  const AppColorScheme& c = t.colors;
  // Names must match the template's braces exactly. A template token with no entry here stays in
  // the sheet as literal text, while an entry the template never uses has no effect.
  const QList<QPair<const char*, QColor>> tokens = {
      {"primary", c.primary},
      {"onPrimary", c.onPrimary},
      {"error", c.error},
      {"onError", c.onError},
      {"surface", c.surface},
      {"onSurface", c.onSurface},
      {"onSurfaceVariant", c.onSurfaceVariant},
      {"surfaceContainer", c.surfaceContainer},
      {"surfaceContainerHigh", c.surfaceContainerHigh},
      {"surfaceContainerHighest", c.surfaceContainerHighest},
      {"outline", c.outline},
      {"inverseSurface", c.inverseSurface},
      {"onInverseSurface", c.onInverseSurface},
      {"line", t.line},
      // Opaque: a translucent line a window high wakes the painter's thread pool.
      {"divider", blendedOver(t.line, c.surface)},
      {"rail", t.surfaces.rail},
      {"sidebar", t.surfaces.sidebar},
      {"chrome", t.surfaces.chrome},
      {"panel", t.surfaces.panel},
      {"raised", t.surfaces.raised},
      {"selected", t.surfaces.selected},
      {"success", t.semantic.success},
      {"warning", t.semantic.warning},
      {"topBar", t.topBarBackground},
      {"card", t.cardBackground},
      {"filledBg", t.filledButtonBackground},
      {"filledFg", t.filledButtonForeground},
      // Material state layers: the content colour laid over at 8 % (hover) and 12 % (pressed).
      {"filledHover", lerpColor(t.filledButtonBackground, t.filledButtonForeground, 0.08)},
      {"filledPressed", lerpColor(t.filledButtonBackground, t.filledButtonForeground, 0.12)},
      {"errorHover", lerpColor(c.error, c.onError, 0.08)},
      {"errorPressed", lerpColor(c.error, c.onError, 0.12)},
      {"primaryHover", withAlpha(c.primary, 0.08)},
      {"primaryPressed", withAlpha(c.primary, 0.12)},
      {"onSurfaceHover", withAlpha(c.onSurface, 0.08)},
      {"onSurfacePressed", withAlpha(c.onSurface, 0.12)},
      {"disabledBg", withAlpha(c.onSurface, 0.12)},
      {"disabledFg", withAlpha(c.onSurface, 0.38)},
      // Opaque like the divider: a long translucent handle would wake the painter's pool too.
      {"scrollHandle", blendedOver(withAlpha(c.onSurface, t.isDark() ? 0.22 : 0.26), c.surface)},
      {"scrollHandleHover", blendedOver(withAlpha(c.onSurface, 0.4), c.surface)},
  };
  // The template keeps boxes steady across states. A focused field's 2 px border with 11 and 15 px
  // padding gives the same 13 and 17 px as the normal 1 px border with 12 and 16 px padding. A
  // secondary button's 1 px border plus 19 px padding gives the filled button's 20 px.
  QString sheet = QString::fromUtf8(kTemplate);
  // Each replace changes every occurrence of its token. Because the braces are part of the match,
  // {surface} never matches inside {surfaceContainer}, so the order of the list does not matter.
  for (const auto& [name, color] : tokens) {
    sheet.replace(QLatin1Char('{') + QLatin1String(name) + QLatin1Char('}'), cssColor(color));
  }
  // These rules use the same selector weight as one another, so for equal weight a later rule
  // wins. A textStyle value not listed below matches no rule and keeps the inherited font.
  const AppTypography& s = t.text;
  sheet += textStyleRule("displayLarge", s.displayLarge);
  sheet += textStyleRule("displayMedium", s.displayMedium);
  sheet += textStyleRule("displaySmall", s.displaySmall);
  sheet += textStyleRule("headlineSmall", s.headlineSmall);
  sheet += textStyleRule("titleLarge", s.titleLarge);
  sheet += textStyleRule("titleMedium", s.titleMedium);
  sheet += textStyleRule("titleSmall", s.titleSmall);
  sheet += textStyleRule("bodyLarge", s.bodyLarge);
  sheet += textStyleRule("bodyMedium", s.bodyMedium);
  sheet += textStyleRule("bodySmall", s.bodySmall);
  sheet += textStyleRule("labelLarge", s.labelLarge);
  sheet += textStyleRule("labelMedium", s.labelMedium);
  sheet += textStyleRule("labelSmall", s.labelSmall);
  // After the text styles, so it overrides their weight.
  sheet += QStringLiteral("QLabel[emphasis=\"bold\"] { font-weight: 700; }\n");
  // The sheet is built again on each call from the given theme, and nothing is cached.
  return sheet;
}

}  // namespace qorvel
