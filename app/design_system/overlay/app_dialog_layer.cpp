/*
 * Hosts dialogs on a scrim layer over the window: one layer per window holds a stack of dialogs,
 * and presentAppDialog pushes one and awaits its outcome. An event filter keeps the layer sized to
 * the window and above new children. Each dialog is placed centred or as a bottom sheet, and a
 * click on the scrim dismisses the top one. Focus moves into a new dialog and, once the stack
 * empties, returns to what was focused before the first one.
 */
#include "design_system/overlay/app_dialog_layer.h"

#include "design_system/overlay/app_dialog.h"
#include "design_system/overlay/app_notice.h"
#include "design_system/widgets/element_colors.h"

#include <QApplication>
#include <QCoroSignal>
#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <memory>

namespace qorvel {

namespace {

constexpr int kWindowMargin = 24;
constexpr int kMinDialogWidth = 280;

// Carries a dialog's outcome to the coroutine that waits for it. It outlives
// the dialog, so a dialog destroyed without closing still wakes its waiter, on
// the next turn of the event loop rather than inside the destructor.
class DialogWaiter : public QObject {
  Q_OBJECT

 signals:
  void done(const QVariant& result, bool hasResult);
};

struct DeleteLater {
  void operator()(QObject* object) const { object->deleteLater(); }
};

// Returns the first enabled line or text editor among the dialog's descendants, or null.
QWidget* firstEditor(QWidget* dialog) {
  for (QWidget* child : dialog->findChildren<QWidget*>()) {
    if ((qobject_cast<QLineEdit*>(child) || qobject_cast<QTextEdit*>(child) ||
         qobject_cast<QPlainTextEdit*>(child)) &&
        child->isEnabled()) {
      return child;
    }
  }
  return nullptr;
}

// A notice raised while a dialog is open must still be seen: it stays above the layer.
void keepNoticeAbove(QWidget* window) {
  // Only a direct child of the window counts as the notice.
  auto* notice = window->findChild<AppNoticeBar*>(QString(), Qt::FindDirectChildrenOnly);
  if (notice && notice->isVisible()) notice->raise();
}

}  // namespace

AppDialogLayer::AppDialogLayer(QWidget* window) : QWidget(window) {
  setObjectName(QStringLiteral("qorvelDialogLayer"));
  setAttribute(Qt::WA_TranslucentBackground);
  setGeometry(window->rect());
  window->installEventFilter(this);
  hide();
}

AppDialogLayer::~AppDialogLayer() {
  // The dialogs outlive this body (QWidget deletes them later), closed ones not yet
  // deleted included; none may call back into a half-destroyed layer.
  for (AppDialog* dialog : findChildren<AppDialog*>(QString(), Qt::FindDirectChildrenOnly))
    disconnect(dialog, nullptr, this, nullptr);
}

AppDialogLayer* AppDialogLayer::existing(QWidget* context) {
  if (!context) return nullptr;
  return context->window()->findChild<AppDialogLayer*>(QString(), Qt::FindDirectChildrenOnly);
}

AppDialogLayer* AppDialogLayer::forWindow(QWidget* context) {
  if (!context) return nullptr;
  if (AppDialogLayer* layer = existing(context)) return layer;
  // Created on first use, as a child of the window.
  return new AppDialogLayer(context->window());
}

void AppDialogLayer::push(AppDialog* dialog) {
  // Only the first dialog records the outer focus, so focus returns to what preceded the whole
  // stack.
  if (stack_.isEmpty()) focusBefore_ = QApplication::focusWidget();
  dialog->setParent(this);
  stack_.append(dialog);
  connect(dialog, &AppDialog::closed, this, [this, dialog] { remove(dialog); });
  // A dialog deleted without closing is dropped too, along with any null entries, and the layer
  // hides once empty.
  connect(dialog, &QObject::destroyed, this, [this, dialog] {
    stack_.removeIf([dialog](const QPointer<AppDialog>& d) { return !d || d == dialog; });
    if (stack_.isEmpty()) hide();
  });
  setGeometry(parentWidget()->rect());
  show();
  raise();
  keepNoticeAbove(parentWidget());
  dialog->show();
  dialog->raise();
  layoutDialogs();
  // Focus goes to the first editor, or else to the dialog so Escape and Tab reach it.
  QWidget* focus = firstEditor(dialog);
  (focus ? focus : dialog)->setFocus(Qt::PopupFocusReason);
  update();
}

AppDialog* AppDialogLayer::topDialog() const {
  for (auto it = stack_.crbegin(); it != stack_.crend(); ++it) {
    if (*it && !(*it)->isClosed()) return *it;
  }
  return nullptr;
}

QList<AppDialog*> AppDialogLayer::dialogs() const {
  QList<AppDialog*> open;
  for (const auto& d : stack_) {
    if (d && !d->isClosed()) open.append(d);
  }
  return open;
}

void AppDialogLayer::remove(AppDialog* dialog) {
  stack_.removeAll(dialog);
  stack_.removeAll(nullptr);
  // Focus passes to the next open dialog below; only when none is left does the layer hide and
  // restore the earlier focus.
  if (AppDialog* top = topDialog()) {
    top->setFocus(Qt::PopupFocusReason);
    return;
  }
  hide();
  if (focusBefore_) focusBefore_->setFocus(Qt::OtherFocusReason);
  focusBefore_ = nullptr;
}

void AppDialogLayer::layoutDialogs() {
  const int available = width() - 2 * kWindowMargin;
  for (const auto& dialog : stack_) {
    if (!dialog) continue;
    if (dialog->bottomSheet()) {
      // A sheet is at most 720 wide and is centred at the bottom edge.
      const int w = qMin(width(), 720);
      int h = dialog->hasHeightForWidth() ? dialog->heightForWidth(w) : dialog->sizeHint().height();
      // A fraction overrides the content height; e.g. 0.5 of an 800-high layer gives 400.
      if (dialog->sheetHeightFraction() > 0) h = qRound(height() * dialog->sheetHeightFraction());
      h = qMin(h, height());
      dialog->setGeometry((width() - w) / 2, height() - h, w, h);
      continue;
    }
    // The preferred width is capped by the room inside the margins, but stays at least 280 unless
    // the window is narrower; e.g. for width 300 the available room is 252, so w is 280.
    const int w = qMax(qMin(dialog->preferredWidth(), available), qMin(kMinDialogWidth, width()));
    int h = dialog->hasHeightForWidth() ? dialog->heightForWidth(w) : dialog->sizeHint().height();
    // Height is capped at the window minus margins, never below 0.
    h = qMin(h, qMax(0, height() - 2 * kWindowMargin));
    dialog->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
  }
}

bool AppDialogLayer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
  } else if (watched == parentWidget() && event->type() == QEvent::ChildAdded && isVisible()) {
    // Stay above anything the window gains while a dialog is open (the notice above all).
    raise();
    keepNoticeAbove(parentWidget());
  }
  return QWidget::eventFilter(watched, event);
}

void AppDialogLayer::resizeEvent(QResizeEvent*) {
  layoutDialogs();
}

void AppDialogLayer::paintEvent(QPaintEvent*) {
  const ElementColors c = elementColors(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), c.scrim);
  // A soft shadow under each dialog.
  p.setPen(Qt::NoPen);
  for (const auto& dialog : stack_) {
    if (!dialog || !dialog->isVisible()) continue;
    const QRectF box = QRectF(dialog->geometry());
    for (int i = 1; i <= 8; ++i) {
      // Eight rings, each a pixel wider, offset 4 down and fainter: alpha runs from 9 at i=1 to 2
      // at i=8.
      p.setBrush(QColor(0, 0, 0, 10 - i));
      p.drawRoundedRect(box.adjusted(-i, -i + 4, i, i + 4), 16 + i, 16 + i);
    }
  }
}

void AppDialogLayer::mousePressEvent(QMouseEvent* event) {
  // True only for a left press outside every dialog.
  pressedOnScrim_ = event->button() == Qt::LeftButton;
  for (const auto& dialog : stack_) {
    if (dialog && dialog->geometry().contains(event->position().toPoint())) pressedOnScrim_ = false;
  }
  event->accept();
}

void AppDialogLayer::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  // Dismissal needs a left press that began on the scrim and a left release inside the layer.
  const bool click = pressedOnScrim_ && event->button() == Qt::LeftButton &&
                     rect().contains(event->position().toPoint());
  pressedOnScrim_ = false;
  if (!click) return;
  for (const auto& dialog : stack_) {
    if (dialog && dialog->geometry().contains(event->position().toPoint())) return;
  }
  // Only the topmost open dialog is dismissed, and only if it allows it.
  if (AppDialog* top = topDialog(); top && top->dismissible()) top->dismiss();
}

QCoro::Task<std::optional<QVariant>> presentAppDialog(QWidget* context, AppDialog* dialog) {
  AppDialogLayer* layer = AppDialogLayer::forWindow(context);
  // Without a context there is no layer: the dialog is deleted and the result is empty.
  if (!layer) {
    delete dialog;
    co_return std::nullopt;
  }
  layer->push(dialog);
  // The waiter is deleted later, once the coroutine ends.
  std::unique_ptr<DialogWaiter, DeleteLater> waiter(new DialogWaiter);
  DialogWaiter* w = waiter.get();
  QObject::connect(dialog, &AppDialog::closed, w, &DialogWaiter::done);
  QObject::connect(
      dialog, &QObject::destroyed, w, [w] { emit w->done(QVariant(), false); },
      Qt::QueuedConnection);
  // Resumes on the first done, whether it comes from closed or from destruction.
  const auto [result, hasResult] = co_await qCoro(w, &DialogWaiter::done);
  // Dismissal and destruction both yield nullopt.
  if (!hasResult) co_return std::nullopt;
  co_return result;
}

}  // namespace qorvel

#include "app_dialog_layer.moc"
