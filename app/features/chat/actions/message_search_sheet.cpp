/*
 * Implements the message search sheet. MessageSearchPanel keeps the last results, a searching and
 * a searched flag and an optional error; runSearch either clears them for a blank query or starts
 * the search coroutine, which calls the injected Search function and writes the outcome back.
 * After each change fillResults rebuilds the result widgets from results_ and render picks one
 * page of the stack from the flags. showMessageSearchSheet wires a panel to a controller's search
 * and closes the sheet when a result is tapped.
 */
#include "features/chat/actions/message_search_sheet.h"

#include "base/async/detached.h"
#include "base/errors/errors.h"
#include "design_system/overlay/app_dialog.h"
#include "design_system/overlay/app_dialog_layer.h"
#include "design_system/widgets/app_icons.h"
#include "design_system/widgets/app_progress_spinner.h"
#include "design_system/widgets/element_colors.h"
#include "design_system/widgets/element_text.h"
#include "design_system/widgets/outside_text.h"
#include "features/chat/message_text.h"
#include "features/chat/text_channel_controller.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace qorvel {

namespace {

// What a result shows under its author: the body's start, its lines each a direction run.
QString resultLine(const ChatMessage& m) {
  // Only an empty body falls back; a blank but non-empty body still goes through previewPart.
  if (!m.body.isEmpty()) return isolatedLines(previewPart(m.body));
  return m.imageUrl ? QStringLiteral("[图片]") : QString();
}

// One result: the author's name and at most two lines of the body, the second elided.
class ResultEntry : public QWidget {
 public:
  // Name and line are worked out once here, and the height is fixed from them, so an entry never
  // changes height with its width.
  ResultEntry(const ChatMessage& message, QWidget* parent)
      : QWidget(parent),
        id_(message.id),
        name_(isolatedOneLine(message.authorName)),
        line_(resultLine(message)) {
    setObjectName(QStringLiteral("searchResult"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(heightFor());
  }
  // Set by fillResults; while empty, taps do nothing.
  std::function<void(const QString&)> onTap;
  const QString& line() const { return line_; }
  const QString& name() const { return name_; }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Fires only for a left release still inside the entry, so dragging off cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap) onTap(id_);
  }
  void paintEvent(QPaintEvent*) override {
    const ElementColors c = elementColors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont nameFont = kText.titleSmall.font();
    const QFontMetrics nm(nameFont);
    p.setFont(nameFont);
    p.setPen(c.onSurface);
    // The name takes one line kPad from the top, elided at the right to the full width.
    p.drawText(QRect(0, kPad, width(), nm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               nm.elidedText(name_, Qt::ElideRight, width()));
    if (line_.isEmpty()) return;
    const QFont bodyFont = kText.bodyMedium.font();
    const QFontMetrics bm(bodyFont);
    p.setFont(bodyFont);
    p.setPen(c.onSurfaceVariant);
    // Lay out at most two lines; when more would follow, the rest goes into the second,
    // cut with an ellipsis.
    const QString& text = line_;
    QTextLayout layout(text, bodyFont);
    QList<QPair<int, int>> spans;
    layout.beginLayout();
    // Creates up to kLines lines at the full width, recording where each starts and how long it
    // is.
    while (spans.size() < kLines) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      line.setLineWidth(width());
      spans.append({line.textStart(), line.textLength()});
    }
    // One further valid line means text remains beyond the second line.
    const bool more = layout.createLine().isValid();
    layout.endLayout();
    // The body starts 2 pixels under the name, the same 2 that heightFor adds.
    qreal y = kPad + nm.height() + 2;
    for (int i = 0; i < spans.size(); ++i) {
      const bool last = i + 1 == spans.size();
      // When more follows, the last line takes all the remaining text so elision cuts the tail:
      // for a three-line text the second span draws lines two and three, elided to one width.
      QString part = last && more ? text.mid(spans[i].first) : text.mid(spans[i].first, spans[i].second);
      // Separators inside a span are drawn as spaces, keeping each span on its single line.
      part.replace(QChar::LineSeparator, QLatin1Char(' '));
      if (last && more) part = bm.elidedText(part, Qt::ElideRight, width());
      p.drawText(QPointF(0, y + bm.ascent()), part);
      y += bm.lineSpacing();
    }
  }

 private:
  static constexpr int kPad = 10;
  static constexpr int kLines = 2;
  // Example: with kPad 10, a name height of 20 and a line spacing of 18, an entry with text is 20
  // + 20 + 2 + 36 = 78 pixels tall; without text it is 42.
  int heightFor() const {
    const int name = QFontMetrics(kText.titleSmall.font()).height();
    const int body = QFontMetrics(kText.bodyMedium.font()).lineSpacing();
    return kPad * 2 + name + 2 + (line_.isEmpty() ? 0 : body * kLines);
  }

  QString id_;
  QString name_;
  QString line_;
};

QLabel* centredText(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  label->setFont(kText.bodyMedium.font());
  return label;
}

// A plain QLabel draws its text in the palette's WindowText colour.
void tint(QLabel* label, const QColor& color) {
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, color);
  label->setPalette(p);
}

}  // namespace

MessageSearchPanel::MessageSearchPanel(Search search, QWidget* parent)
    : QWidget(parent), search_(std::move(search)) {
  setObjectName(QStringLiteral("messageSearchPanel"));
  const ElementColors c = elementColors(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 8, 0, 0);
  column->setSpacing(0);

  auto* fieldBox = new QFrame(this);
  fieldBox->setObjectName(QStringLiteral("searchFieldBox"));
  auto* fieldRow = new QHBoxLayout(fieldBox);
  fieldRow->setContentsMargins(12, 0, 4, 0);
  fieldRow->setSpacing(8);
  query_ = new QLineEdit(fieldBox);
  query_->setObjectName(QStringLiteral("searchQuery"));
  query_->setPlaceholderText(QStringLiteral("搜索频道消息"));
  query_->setFont(kText.bodyLarge.font());
  query_->setFrame(false);
  // An icon of its own in the row: the line edit's leading action sits below the text's middle.
  auto* icon = new QLabel(fieldBox);
  icon->setObjectName(QStringLiteral("searchIcon"));
  icon->setPixmap(tintedPixmap(appIcon(AppIconKind::search), 20, c.onSurfaceVariant, devicePixelRatioF()));
  fieldRow->addWidget(icon, 0, Qt::AlignVCenter);
  query_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: 0px; min-height: 44px; }"));
  fieldRow->addWidget(query_, 1);
  auto* button = new QToolButton(fieldBox);
  button->setObjectName(QStringLiteral("searchButton"));
  button->setToolTip(QStringLiteral("搜索"));
  button->setAutoRaise(true);
  button->setIconSize(QSize(22, 22));
  button->setIcon(QIcon(tintedPixmap(appIcon(AppIconKind::send), 22, c.primary, devicePixelRatioF())));
  button->setCursor(Qt::PointingHandCursor);
  button_ = button;
  fieldRow->addWidget(button_);
  // The border and rounding live on the frame; the line edit inside stays transparent.
  fieldBox->setStyleSheet(QStringLiteral("QFrame#searchFieldBox { background-color: %1; border: 1px solid %2; "
                                         "border-radius: 8px; }")
                              .arg(c.surfaceContainerHigh.name(QColor::HexArgb), c.line.name(QColor::HexArgb)));
  auto* fieldInset = new QVBoxLayout;
  fieldInset->setContentsMargins(16, 0, 16, 12);
  fieldInset->addWidget(fieldBox);
  column->addLayout(fieldInset);

  // Five pages; render switches between them and viewShown names the current one by comparing
  // pointers.
  views_ = new QStackedWidget(this);
  auto* spinnerView = new QWidget(views_);
  auto* spinnerColumn = new QVBoxLayout(spinnerView);
  spinnerColumn->addStretch(1);
  spinner_ = new AppProgressSpinner(28, 3, spinnerView);
  spinnerColumn->addWidget(spinner_, 0, Qt::AlignHCenter);
  spinnerColumn->addStretch(1);
  // spinner_ ends up as the whole page, which is what the stack holds and what render and
  // viewShown compare against.
  spinner_ = spinnerView;
  errorLabel_ = centredText(QString(), views_);
  errorLabel_->setObjectName(QStringLiteral("searchError"));
  tint(errorLabel_, c.error);
  none_ = centredText(QStringLiteral("未找到相关消息"), views_);
  tint(none_, c.onSurfaceVariant);
  idle_ = centredText(QStringLiteral("输入关键词开始搜索"), views_);
  tint(idle_, c.onSurfaceVariant);
  auto* scroll = new QScrollArea(views_);
  scroll->setObjectName(QStringLiteral("searchResults"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);  // the sheet's own colour behind the list
  list_ = new QWidget(scroll);
  listColumn_ = new QVBoxLayout(list_);
  listColumn_->setContentsMargins(16, 0, 16, 16);
  listColumn_->setSpacing(0);
  scroll->setWidget(list_);
  resultsView_ = scroll;
  // Pages are picked by pointer, so the order they are added in has no effect.
  for (QWidget* view : {spinner_, static_cast<QWidget*>(errorLabel_), static_cast<QWidget*>(none_),
                        static_cast<QWidget*>(idle_), static_cast<QWidget*>(scroll)}) {
    views_->addWidget(view);
  }
  column->addWidget(views_, 1);

  // The button is disabled while searching and Return is guarded by searching_, so neither starts
  // a second search during the first.
  connect(button, &QToolButton::clicked, this, [this] { runSearch(); });
  connect(query_, &QLineEdit::returnPressed, this, [this] {
    if (!searching_) runSearch();
  });
  QPointer<QLineEdit> field(query_);
  // Focus waits for the event loop so it lands once the sheet is placed.
  QTimer::singleShot(0, query_, [field] {
    if (field) field->setFocus(Qt::OtherFocusReason);
  });
  // No flag is set yet, so the panel opens on the idle page.
  render();
}

QString MessageSearchPanel::viewShown() const {
  QWidget* shown = views_->currentWidget();
  if (shown == spinner_) return QStringLiteral("searching");
  if (shown == errorLabel_) return QStringLiteral("error");
  if (shown == none_) return QStringLiteral("none");
  if (shown == idle_) return QStringLiteral("idle");
  // Anything else can only be the results scroll area.
  return QStringLiteral("results");
}

QString MessageSearchPanel::errorText() const {
  return error_.value_or(QString());
}

QList<QWidget*> MessageSearchPanel::resultEntries() const {
  QList<QWidget*> entries;
  // Direct children named searchResult are the ResultEntry widgets; dividers carry a different
  // name.
  for (QWidget* w : list_->findChildren<QWidget*>(QStringLiteral("searchResult"), Qt::FindDirectChildrenOnly)) {
    entries.append(w);
  }
  return entries;
}

void MessageSearchPanel::runSearch() {
  const QString query = query_->text().trimmed();
  // A blank query drops old results and errors and returns to the idle page without calling
  // Search.
  if (query.isEmpty()) {
    results_.clear();
    searched_ = false;
    error_.reset();
    fillResults();
    render();
    return;
  }
  detached(search(query), "search messages");
}

QCoro::Task<void> MessageSearchPanel::search(QString query) {
  // The panel can be destroyed while the search awaits; self turns null then and the rest is
  // skipped.
  QPointer<MessageSearchPanel> self(this);
  // Set and rendered before the await so the spinner shows and the button disables at once.
  searching_ = true;
  error_.reset();
  render();
  QList<ChatMessage> found;
  std::optional<QString> failure;
  try {
    found = co_await search_(query);
  } catch (...) {
    // Any exception becomes the error text, and a failed search leaves no results.
    failure = failureText(std::current_exception());
  }
  if (!self) co_return;
  results_.clear();
  if (!failure) results_ = std::move(found);
  searching_ = false;
  // searched_ stays true after an error too; the next search clears error_ at its start.
  searched_ = true;
  error_ = failure;
  fillResults();
  render();
}

// Deletes the old entries and dividers by name, then empties the layout, trailing stretch
// included, before rebuilding.
void MessageSearchPanel::fillResults() {
  for (QWidget* old : resultEntries()) delete old;
  for (QFrame* old : list_->findChildren<QFrame*>(QStringLiteral("divider"), Qt::FindDirectChildrenOnly)) {
    delete old;
  }
  while (listColumn_->count() > 0) delete listColumn_->takeAt(0);
  const ElementColors c = elementColors(this);
  for (int i = 0; i < results_.size(); ++i) {
    // Dividers go only between entries: three results give two dividers.
    if (i > 0) {
      auto* divider = new QFrame(list_);
      divider->setObjectName(QStringLiteral("divider"));
      divider->setFixedHeight(1);
      divider->setStyleSheet(QStringLiteral("background-color: %1;").arg(c.line.name(QColor::HexArgb)));
      listColumn_->addWidget(divider);
    }
    auto* entry = new ResultEntry(results_[i], list_);
    // The entry lives inside the panel's own widget tree, so capturing this cannot outlast the
    // panel.
    entry->onTap = [this](const QString& id) { emit resultChosen(id); };
    listColumn_->addWidget(entry);
  }
  // The trailing stretch keeps entries packed at the top of the scroll area.
  listColumn_->addStretch(1);
}

void MessageSearchPanel::render() {
  // Priority is searching, then error, then searched, else idle; an error page wins over any
  // results.
  button_->setEnabled(!searching_);
  if (searching_) {
    views_->setCurrentWidget(spinner_);
  } else if (error_) {
    errorLabel_->setText(*error_);
    views_->setCurrentWidget(errorLabel_);
  } else if (searched_) {
    views_->setCurrentWidget(results_.isEmpty() ? static_cast<QWidget*>(none_) : resultsView_);
  } else {
    views_->setCurrentWidget(idle_);
  }
}

AppDialog* showMessageSearchSheet(QWidget* context, TextChannelController& controller) {
  auto* sheet = new AppDialog;
  sheet->setObjectName(QStringLiteral("messageSearchSheet"));
  // The sheet takes 0.72 of the window's height.
  sheet->setBottomSheet(true, 0.72);
  auto* panel = new MessageSearchPanel(
      [&controller](QString query) { return controller.search(std::move(query)); });
  // Any chosen result closes the sheet.
  QObject::connect(panel, &MessageSearchPanel::resultChosen, sheet, [sheet] { sheet->dismiss(); });
  sheet->setBody(panel);
  // Presented detached, so the sheet is returned at once instead of after it closes.
  detached(presentAppDialog(context, sheet), "message search sheet");
  return sheet;
}

}  // namespace qorvel
