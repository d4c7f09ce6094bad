/*
 * Renders the room chat from a VoiceRoomState. render sets the badge, the count, the composer's
 * enabled state and the busy spinner, then renderMessages either appends rows for new messages or
 * rebuilds the list when the shown ids are no longer a prefix of the new list. Two faces sit in a
 * stacked widget: the expanded panel at index 0 and the collapsed strip at index 1, switched by
 * setCollapsed. Sending goes through onSend_ from the send button or from Return/Enter in the
 * field, and both paths are gated by canSend. The header button's icon and action follow whichever
 * of onToggle_ or onBack_ is set, with the toggle taking precedence.
 */
#include "features/room/room_chat_panel.h"

#include "design_system/theme/app_motion.h"
#include "design_system/theme/app_theme.h"
#include "design_system/theme/color_utils.h"
#include "design_system/widgets/app_avatar.h"
#include "design_system/widgets/app_icon_button.h"
#include "design_system/widgets/app_progress_spinner.h"
#include "features/room/room_page_rules.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qorvel {

namespace {

// Length of scrollToEnd's slide, passed through AppMotion::duration before use.
constexpr int kScrollMs = 250;

// The composer's filled round send button; its glyph gives way to a spinner while sending.
class SendButton : public QToolButton {
 public:
  explicit SendButton(QWidget* parent) : QToolButton(parent) {
    setFixedSize(40, 40);
    setCursor(Qt::PointingHandCursor);
  }
  // Only repaints the button; the spinner child is shown and hidden separately by render.
  void setBusy(bool busy) {
    busy_ = busy;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const AppTheme& t = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // When disabled, a faint onSurface circle replaces the primary fill; the 1 px inset keeps the
    // antialiased edge inside the 40x40 widget.
    p.setBrush(isEnabled() ? t.colors.primary : withAlpha(t.colors.onSurface, 0.12));
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    // While busy only the circle is drawn, and the spinner placed over it stands in for the glyph.
    if (busy_) return;
    const QColor ink = isEnabled() ? t.colors.onPrimary : withAlpha(t.colors.onSurface, 0.38);
    const QRectF glyph(QPointF(0, 0), QSizeF(20, 20));
    // Centres the 20x20 glyph by translating it by the rect's centre minus the glyph's centre: for
    // 40x40 that is (20,20) minus (10,10), an offset of (10,10).
    paintAppIcon(p, AppIconKind::send, glyph.translated(QRectF(rect()).center() - glyph.center()), ink);
  }

 private:
  bool busy_ = false;
};

// Builds one message row: a size-15 avatar, then a header line with author and time, then a
// wrapping body that can be selected with the mouse. Author and body use plain text format, so
// message text is not read as rich text.
QWidget* messageRow(const ChatMessage& m, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("ChatRow"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(12, 6, 12, 6);
  layout->setSpacing(10);
  auto* avatar = new AppAvatar(m.authorName, std::nullopt, 15, std::nullopt, row);
  layout->addWidget(avatar, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* head = new QHBoxLayout;
  head->setSpacing(8);
  auto* author = new QLabel(row);
  author->setObjectName(QStringLiteral("ChatAuthor"));
  author->setProperty("textStyle", QStringLiteral("labelLarge"));
  author->setTextFormat(Qt::PlainText);
  author->setText(m.authorName);
  author->setMinimumWidth(0);
  // An ignored horizontal policy with zero minimum width lets a long author name be cut short
  // instead of pushing the time label out or widening the row.
  author->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // The ChatAuthor, ChatBody and ChatTime object names are what shownRows looks up in each row.
  auto* time = new QLabel(room_rules::chatTimeText(m.createdAt), row);
  time->setObjectName(QStringLiteral("ChatTime"));
  time->setProperty("textStyle", QStringLiteral("labelSmall"));
  time->setProperty("tone", QStringLiteral("muted"));
  head->addWidget(author, 1);
  head->addWidget(time, 0);
  texts->addLayout(head);
  auto* body = new QLabel(row);
  body->setObjectName(QStringLiteral("ChatBody"));
  body->setProperty("textStyle", QStringLiteral("bodyMedium"));
  body->setTextFormat(Qt::PlainText);
  body->setWordWrap(true);
  body->setTextInteractionFlags(Qt::TextSelectableByMouse);
  body->setText(m.body);
  texts->addWidget(body);
  layout->addLayout(texts, 1);
  return row;
}

}  // namespace

// The expanded face is added first so that it is index 0, matching setCollapsed. Rendering a
// default state gives every label and the send button a value before the page's first real render.
ChatPanel::ChatPanel(std::function<void()> onSend, QWidget* parent)
    : QFrame(parent), onSend_(std::move(onSend)) {
  setObjectName(QStringLiteral("RoomChatPanel"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  faces_ = new QStackedWidget(this);
  faces_->addWidget(buildExpanded());
  faces_->addWidget(buildStrip());
  layout->addWidget(faces_);
  render(VoiceRoomState{});
}

QWidget* ChatPanel::buildStrip() {
  auto* strip = new QWidget(this);
  strip->setObjectName(QStringLiteral("ChatStrip"));
  auto* column = new QVBoxLayout(strip);
  column->setContentsMargins(0, 8, 0, 0);
  column->setSpacing(4);
  // Both strip buttons call onToggle_ only when it is set; without a toggle their clicks do
  // nothing.
  stripChat_ = new AppIconButton(AppIconKind::chat, QStringLiteral("展开房间聊天"), [this] {
    if (onToggle_) onToggle_();
  }, strip);
  stripChat_->setObjectName(QStringLiteral("ChatStripChat"));
  stripChat_->setIconColor(AppTheme::current().colors.primary);
  // The badge is a child of the chat button, so render positions it in that button's own
  // coordinates.
  badge_ = new QLabel(stripChat_);
  badge_->setObjectName(QStringLiteral("ChatBadge"));
  badge_->setAlignment(Qt::AlignCenter);
  badge_->setStyleSheet(QStringLiteral("#ChatBadge { background: %1; color: %2; border-radius: 8px;"
                                       " font-size: 10px; font-weight: 700; padding: 0 4px; }")
                            .arg(cssColor(AppTheme::current().colors.error),
                                 cssColor(AppTheme::current().colors.onError)));
  badge_->hide();
  stripExpand_ = new AppIconButton(AppIconKind::arrowBack, QStringLiteral("展开"), [this] {
    if (onToggle_) onToggle_();
  }, strip);
  stripExpand_->setObjectName(QStringLiteral("ChatStripExpand"));
  column->addWidget(stripChat_, 0, Qt::AlignHCenter);
  column->addWidget(stripExpand_, 0, Qt::AlignHCenter);
  column->addStretch(1);
  return strip;
}

QWidget* ChatPanel::buildExpanded() {
  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("ChatExpanded"));
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QWidget(panel);
  header->setObjectName(QStringLiteral("ChatHeader"));
  auto* head = new QHBoxLayout(header);
  head->setContentsMargins(14, 8, 6, 8);
  head->setSpacing(8);
  auto* glyph = new QLabel(header);
  glyph->setPixmap(tintedPixmap(appIcon(AppIconKind::chat), 18, AppTheme::current().colors.primary,
                                devicePixelRatioF()));
  head->addWidget(glyph);
  auto* title = new QLabel(QStringLiteral("房间聊天"), header);
  title->setObjectName(QStringLiteral("ChatTitle"));
  title->setProperty("textStyle", QStringLiteral("titleMedium"));
  head->addWidget(title);
  head->addStretch(1);
  count_ = new QLabel(header);
  count_->setObjectName(QStringLiteral("ChatCount"));
  count_->setProperty("textStyle", QStringLiteral("labelSmall"));
  count_->setProperty("tone", QStringLiteral("muted"));
  head->addWidget(count_);
  // The toggle wins over the back action when both are set, matching the icon that
  // syncHeaderButton picks.
  headerButton_ = new AppIconButton(AppIconKind::chevronRight, QString(), [this] {
    if (onToggle_) {
      onToggle_();
    } else if (onBack_) {
      onBack_();
    }
  }, header);
  headerButton_->setObjectName(QStringLiteral("ChatHeaderButton"));
  headerButton_->setIconSize(18);
  head->addWidget(headerButton_);
  column->addWidget(header);

  auto* divider = new QFrame(panel);
  divider->setProperty("divider", true);
  divider->setFixedHeight(1);
  column->addWidget(divider);

  body_ = new QStackedWidget(panel);
  empty_ = new QLabel(QStringLiteral("还没有消息，来打个招呼吧"), body_);
  empty_->setObjectName(QStringLiteral("ChatEmpty"));
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setProperty("tone", QStringLiteral("muted"));
  empty_->setWordWrap(true);
  list_ = new QScrollArea(body_);
  list_->setObjectName(QStringLiteral("ChatList"));
  list_->setWidgetResizable(true);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* rowsHost = new QWidget(list_);
  rowsHost->setObjectName(QStringLiteral("ChatRows"));
  rows_ = new QVBoxLayout(rowsHost);
  rows_->setContentsMargins(0, 4, 0, 4);
  rows_->setSpacing(0);
  // This trailing stretch must stay the last item: rows are inserted before it, and renderMessages
  // clears down to a count of 1 so it is kept.
  rows_->addStretch(1);
  list_->setWidget(rowsHost);
  body_->addWidget(empty_);
  body_->addWidget(list_);
  column->addWidget(body_, 1);

  auto* composer = new QWidget(panel);
  composer->setObjectName(QStringLiteral("ChatComposer"));
  auto* row = new QHBoxLayout(composer);
  row->setContentsMargins(12, 8, 12, 10);
  row->setSpacing(8);
  field_ = new QLineEdit(composer);
  field_->setObjectName(QStringLiteral("messageField"));
  field_->setPlaceholderText(QStringLiteral("输入消息"));
  // The filter lets eventFilter catch Return and Enter in the field.
  field_->installEventFilter(this);
  row->addWidget(field_, 1);
  auto* send = new SendButton(composer);
  send->setObjectName(QStringLiteral("ChatSend"));
  send->setToolTip(QStringLiteral("发送"));
  send->setAccessibleName(QStringLiteral("发送"));
  send_ = send;
  // The spinner is a child of the send button at (11,11) with size 18, which centres it in the
  // 40x40 button: (40 - 18) / 2 = 11.
  spinner_ = new AppProgressSpinner(18, 2, send_);
  spinner_->setColor(AppTheme::current().colors.primary);
  spinner_->setGeometry(11, 11, 18, 18);
  spinner_->hide();
  // canSend is checked again at click time, on top of the button's enabled state.
  connect(send_, &QToolButton::clicked, this, [this] {
    if (canSend() && onSend_) onSend_();
  });
  row->addWidget(send_);
  column->addWidget(composer);
  return panel;
}

bool ChatPanel::eventFilter(QObject* watched, QEvent* event) {
  // Return and Enter are consumed even when sending is not allowed, so they never reach the line
  // edit's own key handling.
  if (watched == field_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (canSend() && onSend_) onSend_();
      return true;
    }
  }
  return QFrame::eventFilter(watched, event);
}

bool ChatPanel::canSend() const {
  return connected_ && !sending_;
}

void ChatPanel::render(const VoiceRoomState& state) {
  // connected_ and sending_ are stored first because canSend, used below, reads them.
  connected_ = state.status == VoiceConnectionStatus::connected;
  sending_ = state.sending;
  const qsizetype count = state.messages.size();
  // An empty badge text hides the badge. Otherwise the badge is at least 16 px wide and pinned to
  // the chat button's top-right corner by its size-hint width: a text 22 px wide gives x = hint -
  // 22, and one 10 px wide is widened to 16.
  const QString badge = room_rules::chatBadgeText(count);
  badge_->setText(badge);
  badge_->setVisible(!badge.isEmpty());
  if (!badge.isEmpty()) {
    badge_->adjustSize();
    const int w = std::max(16, badge_->width());
    badge_->setGeometry(stripChat_->sizeHint().width() - w, 0, w, 16);
  }
  count_->setText(QString::number(count) + QStringLiteral(" 条"));
  // The field is disabled only when disconnected, so typing goes on during a send; the button also
  // requires that no send is in flight.
  field_->setEnabled(connected_);
  send_->setEnabled(canSend());
  static_cast<SendButton*>(send_)->setBusy(sending_);
  spinner_->setVisible(sending_);
  renderMessages(state.messages);
}

void ChatPanel::renderMessages(const QList<ChatMessage>& messages) {
  // The cast gives both branches of the conditional one pointer type.
  body_->setCurrentWidget(messages.isEmpty() ? static_cast<QWidget*>(empty_) : list_);
  // Messages are only ever appended during a session; anything else is a new list.
  bool prefix = shownIds_.size() <= messages.size();
  for (qsizetype i = 0; prefix && i < shownIds_.size(); ++i) prefix = shownIds_[i] == messages[i].id;
  if (!prefix) {
    while (rows_->count() > 1) delete rows_->takeAt(0)->widget();
    shownIds_.clear();
  }
  QWidget* host = list_->widget();
  for (qsizetype i = shownIds_.size(); i < messages.size(); ++i) {
    // Inserting at count - 1 keeps each new row above the stretch, in message order.
    rows_->insertWidget(rows_->count() - 1, messageRow(messages[i], host));
    shownIds_ << messages[i].id;
  }
}

void ChatPanel::setCollapsed(bool collapsed) {
  collapsed_ = collapsed;
  faces_->setCurrentIndex(collapsed ? 1 : 0);
}

void ChatPanel::setOnToggle(std::function<void()> onToggle) {
  onToggle_ = std::move(onToggle);
  syncHeaderButton();
}

void ChatPanel::setOnBack(std::function<void()> onBack) {
  onBack_ = std::move(onBack);
  syncHeaderButton();
}

// With neither callback set, the icon and tooltip keep their last values and the button is hidden.
void ChatPanel::syncHeaderButton() {
  if (onToggle_) {
    headerButton_->setIconKind(AppIconKind::chevronRight);
    headerButton_->setToolTip(QStringLiteral("收起聊天"));
    headerButton_->setAccessibleName(QStringLiteral("收起聊天"));
  } else if (onBack_) {
    headerButton_->setIconKind(AppIconKind::close);
    headerButton_->setToolTip(QStringLiteral("返回语音"));
    headerButton_->setAccessibleName(QStringLiteral("返回语音"));
  }
  headerButton_->setVisible(onToggle_ || onBack_);
}

void ChatPanel::scrollToEnd() {
  // Does nothing while the list is not visible, for example when the empty label or the strip face
  // is showing.
  if (!list_->isVisible()) return;
  QScrollBar* bar = list_->verticalScrollBar();
  // The rows just added are laid out first.
  list_->widget()->adjustSize();
  // The animation is parented to the scroll bar and deletes itself when stopped. Its end value is
  // read once, so rows added during the slide are not followed.
  auto* slide = new QPropertyAnimation(bar, "value", bar);
  slide->setDuration(AppMotion::duration(kScrollMs));
  slide->setEasingCurve(QEasingCurve::OutCubic);
  slide->setStartValue(bar->value());
  slide->setEndValue(bar->maximum());
  slide->start(QAbstractAnimation::DeleteWhenStopped);
}

QString ChatPanel::badgeText() const {
  // isVisibleTo(stripChat_) reflects only the badge's own hidden flag, whether or not the strip
  // face is on screen; a hidden badge gives an empty string.
  return badge_->isVisibleTo(stripChat_) ? badge_->text() : QString();
}

QString ChatPanel::countText() const {
  return count_->text();
}

bool ChatPanel::sendBusy() const {
  // As with the badge, this reads the spinner's own visibility relative to the button, not whether
  // it is on screen.
  return spinner_->isVisibleTo(send_);
}

bool ChatPanel::emptyShown() const {
  return body_->currentWidget() == empty_;
}

// Walks the row layout, skipping items without a widget (the stretch), and joins each row's
// author, body and time labels with '|'.
QStringList ChatPanel::shownRows() const {
  QStringList out;
  for (int i = 0; i < rows_->count(); ++i) {
    QWidget* row = rows_->itemAt(i)->widget();
    if (!row) continue;
    out << row->findChild<QLabel*>(QStringLiteral("ChatAuthor"))->text() + '|' +
               row->findChild<QLabel*>(QStringLiteral("ChatBody"))->text() + '|' +
               row->findChild<QLabel*>(QStringLiteral("ChatTime"))->text();
  }
  return out;
}

}  // namespace qorvel
