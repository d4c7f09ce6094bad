/*
 * Builds the bottom sheet of one message's actions. makeMessageActionsSheet walks the fixed
 * kEntries table and adds an ActionRow only for codes the caller passed, so rows keep the table's
 * order whatever order the codes arrive in; a divider and a row of quick-reaction buttons follow.
 * Each row or reaction button finishes the sheet with its answer string, which
 * showMessageActionsSheet hands back through showAppDialog. Row colours come from the theme at
 * construction and again on every palette change.
 */
#include "features/chat/actions/message_actions_sheet.h"

#include "design_system/overlay/app_dialog.h"
#include "design_system/overlay/app_dialog_layer.h"
#include "design_system/widgets/app_icons.h"
#include "design_system/widgets/element_colors.h"
#include "design_system/widgets/element_text.h"
#include "features/chat/actions/message_rights.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qorvel {

namespace {

// One possible row: code is both the sheet's answer and the suffix of the row's object name;
// danger rows take the theme's error colour instead of onSurface.
struct Entry {
  const char* code;
  const char* label;
  AppIconKind icon;
  bool danger = false;
};

// The display order of every row the sheet can show; codes outside this table are ignored, and a
// code passed twice still yields one row.
const Entry kEntries[] = {
    {"copy", "复制", AppIconKind::copy},
    {"reply", "回复", AppIconKind::reply},
    {"edit", "编辑", AppIconKind::edit},
    {"delete", "删除", AppIconKind::deleteOutline, true},
    {"pin", "置顶消息", AppIconKind::pinFilled},
    {"unpin", "取消置顶", AppIconKind::pin},
    {"report", "举报", AppIconKind::flag},
};

// One entry: an icon and a label across the sheet, tinted from the theme it lands in.
class ActionRow : public QPushButton {
 public:
  ActionRow(const Entry& entry, QWidget* parent)
      : QPushButton(QString::fromUtf8(entry.label), parent), entry_(entry) {
    // Names such as action_copy let a row be found by its code.
    setObjectName(QStringLiteral("action_") + QLatin1String(entry.code));
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    setFont(kText.bodyLarge.font());
    setIconSize(QSize(22, 22));
    setMinimumHeight(48);
    applyColors();
  }

 protected:
  void changeEvent(QEvent* event) override {
    QPushButton::changeEvent(event);
    // applyColors sets a style sheet itself, so the applying_ flag stops a palette change raised
    // during that call from starting it again.
    if (event->type() == QEvent::PaletteChange && !applying_) applyColors();
  }

 private:
  void applyColors() {
    applying_ = true;
    // Colours are read through this widget, so a row follows whatever theme its ancestors carry.
    const ElementColors c = elementColors(this);
    const QColor color = entry_.danger ? c.error : c.onSurface;
    setIcon(QIcon(tintedPixmap(appIcon(entry_.icon), 22, color, devicePixelRatioF())));
    setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 0px 24px; border: 0px; "
                                 "color: %1; background: transparent; }"
                                 "QPushButton:hover { background-color: %2; }")
                      .arg(color.name(QColor::HexArgb), c.surfaceContainerHigh.name(QColor::HexArgb)));
    applying_ = false;
  }

  Entry entry_;
  bool applying_ = false;
};

}  // namespace

AppDialog* makeMessageActionsSheet(const QStringList& codes) {
  auto* sheet = new AppDialog;
  sheet->setObjectName(QStringLiteral("messageActionsSheet"));
  sheet->setBottomSheet(true);
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Looping over the table rather than over codes fixes the order: codes {"report", "copy"} give
  // the copy row first, then report.
  for (const Entry& entry : kEntries) {
    const QString code = QLatin1String(entry.code);
    if (!codes.contains(code)) continue;
    auto* row = new ActionRow(entry, body);
    // The sheet is the connection's context, so the lambda goes away with the sheet; finish makes
    // the code the dialog's answer.
    QObject::connect(row, &QPushButton::clicked, sheet, [sheet, code] { sheet->finish(code); });
    column->addWidget(row);
  }
  auto* divider = new QFrame(body);
  divider->setObjectName(QStringLiteral("divider"));
  divider->setProperty("divider", true);
  column->addWidget(divider);

  auto* reactions = new QHBoxLayout;
  reactions->setContentsMargins(16, 8, 16, 8);
  // A stretch before each button and one after the loop spread the reactions evenly: three emojis
  // leave four equal gaps.
  for (const QString& emoji : quickReactions()) {
    auto* button = new QToolButton(body);
    button->setObjectName(QStringLiteral("quickReaction"));
    button->setText(emoji);
    button->setToolTip(QStringLiteral("添加 ") + emoji);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    QFont font = button->font();
    font.setPixelSize(24);
    button->setFont(font);
    button->setMinimumSize(48, 48);
    // The answer is "react:" followed by the emoji, the prefix that carryOut strips with mid(6).
    QObject::connect(button, &QToolButton::clicked, sheet,
                     [sheet, emoji] { sheet->finish(QStringLiteral("react:") + emoji); });
    reactions->addStretch(1);
    reactions->addWidget(button);
  }
  reactions->addStretch(1);
  column->addLayout(reactions);
  sheet->setBody(body);
  return sheet;
}

// codes is taken by value so the list lives in the coroutine frame across the await.
QCoro::Task<std::optional<QString>> showMessageActionsSheet(QWidget* context, QStringList codes) {
  co_return co_await showAppDialog<QString>(context, makeMessageActionsSheet(codes));
}

}  // namespace qorvel
