/*
 * Builds pop-up menus whose entries are custom-painted rows. showAppMenu wraps each item in a
 * QWidgetAction whose default widget is an AppMenuRow. The row paints its own highlight and label
 * and, on a left-button release inside it, triggers its action. The action's triggered handler
 * closes the menu and passes the item's code to a callback shared by every entry.
 */
#include "design_system/widgets/app_menu.h"

#include "design_system/widgets/element_colors.h"
#include "design_system/widgets/element_text.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWidgetAction>

namespace qorvel {

namespace {

// One entry: its own widget so a dangerous one can carry the error colour.
class AppMenuRow : public QWidget {
 public:
  AppMenuRow(QString label, bool danger, QAction* action, QWidget* parent)
      : QWidget(parent), label_(std::move(label)), danger_(danger), action_(action) {
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setMinimumWidth(160);
  }
  QSize sizeHint() const override {
    const QFontMetrics fm(kText.bodyMedium.font());
    // Width is the label plus the 16 px inset on each side used in paintEvent and 8 px to spare;
    // height is a fixed 40.
    return {fm.horizontalAdvance(label_) + 40, 40};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ElementColors c = elementColors(this);
    QPainter p(this);
    auto* menu = qobject_cast<QMenu*>(parentWidget());
    // The row also lights up when it is the menu's active action, so arrow-key movement through
    // the menu shows as well as hovering.
    if (underMouse() || (menu && menu->activeAction() == action_))
      p.fillRect(rect(), c.dark ? QColor(255, 255, 255, 20) : QColor(0, 0, 0, 14));
    p.setFont(kText.bodyMedium.font());
    p.setPen(danger_ ? c.error : c.onSurface);
    p.drawText(rect().adjusted(16, 0, -16, 0), Qt::AlignVCenter | Qt::AlignLeft, label_);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // The release only counts while the pointer is still inside the row, so pressing and dragging
    // off the row chooses nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
      action_->trigger();
  }

 private:
  QString label_;
  bool danger_;
  QAction* action_;
};

}  // namespace

QMenu* showAppMenu(QWidget* anchor, const QList<AppMenuItem>& items,
                   std::function<void(const QString& code)> onChosen) {
  auto* menu = new QMenu(anchor);
  menu->setObjectName(QStringLiteral("appMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // The callback is moved into one shared object, so every action's handler copies a pointer
  // instead of the std::function.
  auto chosen = std::make_shared<std::function<void(const QString&)>>(std::move(onChosen));
  for (const AppMenuItem& item : items) {
    auto* action = new QWidgetAction(menu);
    action->setText(item.label);
    action->setData(item.code);
    action->setDefaultWidget(new AppMenuRow(item.label, item.danger, action, menu));
    QObject::connect(action, &QAction::triggered, menu, [menu, chosen, code = item.code] {
      menu->close();
      // An empty callback is skipped, so a menu shown with no handler just closes.
      if (*chosen) (*chosen)(code);
    });
    menu->addAction(action);
  }
  // Opens at the anchor's bottom-left corner in screen coordinates; popup returns at once instead
  // of running a modal loop.
  menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
  return menu;
}

}  // namespace qorvel
