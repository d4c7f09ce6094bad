/*
 * A single text channel's screen. It has a title bar, an error banner, a pinned-message banner, a
 * stacked message area (loading, empty or list), a floating jump button and older-page spinner,
 * and a composer. It follows the app-wide textChannelProvider controller: every state change goes
 * through render, and onStateChanged also decides whether to follow the end or offer the jump when
 * the same channel's list grows. User actions start controller coroutines through detached. The
 * controller holds one open channel for the whole app, so every view check goes through
 * showsOwnChannel. Until this screen's channel is the open one, the area shows loading and the
 * banners stay hidden.
 */
#include "features/chat/text_channel_screen.h"

#include "base/async/detached.h"
#include "base/errors/errors.h"
#include "core/images/image_upload_service.h"
#include "design_system/overlay/app_notice.h"
#include "design_system/theme/app_theme.h"
#include "design_system/widgets/app_button.h"
#include "design_system/widgets/app_icons.h"
#include "design_system/widgets/app_progress_spinner.h"
#include "design_system/widgets/app_states.h"
#include "design_system/widgets/element_colors.h"
#include "design_system/widgets/outside_text.h"
#include "features/chat/actions/text_channel_actions.h"
#include "features/chat/image_viewer.h"
#include "features/chat/message_images.h"
#include "features/chat/message_list_model.h"
#include "features/chat/message_list_view.h"
#include "features/chat/message_row_delegate.h"
#include "features/chat/message_text.h"
#include "features/chat/text_channel_controller.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace qorvel {

namespace {

// The composer's text field: grows from one to four lines; Enter submits.
class ComposerField : public QTextEdit {
 public:
  // Plain text only, no frame and a transparent background, so the surrounding ComposerBar frame
  // draws the pill. The field's height is owned by fit, never by the layout.
  explicit ComposerField(QWidget* parent) : QTextEdit(parent) {
    setObjectName(QStringLiteral("ComposerField"));
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setLineWrapMode(QTextEdit::WidgetWidth);
    document()->setDocumentMargin(2);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(
        QStringLiteral("QTextEdit { background: transparent; border: 0px; padding: 0px; margin: 0px; }"));
    // Every change in the laid-out document size refits the height, so wrapping onto a new line
    // grows the field while typing.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { fit(); });
    fit();
  }

  std::function<void()> onSubmit;

 protected:
  // Enter or Return without Shift submits and swallows the key, so no newline is inserted.
  // Shift+Enter reaches QTextEdit and inserts a line break. The text is not cleared here; sendText
  // clears it only after a successful send.
  void keyPressEvent(QKeyEvent* event) override {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !(event->modifiers() & Qt::ShiftModifier)) {
      if (onSubmit) onSubmit();
      return;
    }
    QTextEdit::keyPressEvent(event);
  }
  // A width change rewraps the text, so the height is refitted after the base resize.
  void resizeEvent(QResizeEvent* event) override {
    QTextEdit::resizeEvent(event);
    fit();
  }

 private:
  // Height is the document height clamped between one and four lines plus margins. Example:
  // lineSpacing 20, documentMargin 2, zero contents margins gives margins = 4 + 0 + 0 + 2 = 6 and
  // a range of 26..86. Six lines of text clamp to 86, and the as-needed scrollbar takes over.
  // setFixedHeight runs only on a real change, so a resize triggered by it does not loop.
  void fit() {
    const int line = fontMetrics().lineSpacing();
    const QMargins frame = contentsMargins();
    const int margins = int(document()->documentMargin() * 2) + frame.top() + frame.bottom() + 2;
    const int content = int(std::ceil(document()->size().height()));
    const int height = std::clamp(content, line + margins, line * 4 + margins);
    if (height != this->height()) setFixedHeight(height);
  }
};

// Shared look for the bar's tool buttons: auto-raised, 22 px icon, pointing cursor. Callers set
// the object name and may shrink the icon.
QToolButton* iconButton(AppIconKind kind, const QString& tooltip, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setIcon(appIcon(kind));
  button->setIconSize(QSize(22, 22));
  button->setToolTip(tooltip);
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

// One line: the name or the start of the body, each a direction run of its own.
QString pinnedLine(const ChatMessage& m) {
  // An image-only message has an empty body, so it is described by its author's name plus a fixed
  // suffix. render uses this line both as elided text and as the full tooltip.
  return m.body.isEmpty() ? isolatedOneLine(m.authorName) + QStringLiteral(" 的图片消息")
                          : isolatedOneLine(previewPart(m.body));
}

}  // namespace

// Construction order matters. The parts are built first, then the state listener is attached, then
// colours are applied and the current state is rendered, and only after that does the deferred
// open start.
TextChannelScreen::TextChannelScreen(state::Container& container, Channel channel, QWidget* parent)
    : QFrame(parent),
      container_(container),
      controller_(container.notifier(textChannelProvider)),
      channel_(std::move(channel)) {
  setObjectName(QStringLiteral("TextChannelScreen"));
  setProperty("surface", QStringLiteral("page"));
  images_ = new MessageImages(this);
  // The model reads the controller's MessageStore directly, so list rows change through the
  // store's row signals and not through render.
  model_ = new MessageListModel(controller_.messageStore(), this);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(buildTitleBar());
  column->addWidget(buildErrorBanner());
  column->addWidget(buildPinnedBanner());

  area_ = new QWidget(this);
  area_->setObjectName(QStringLiteral("MessageArea"));
  auto* areaLayout = new QVBoxLayout(area_);
  areaLayout->setContentsMargins(0, 0, 0, 0);
  areaStack_ = new QStackedWidget(area_);
  areaLayout->addWidget(areaStack_);
  loadingView_ = new AppLoadingState(QStringLiteral("正在加载消息…"), areaStack_);
  emptyView_ = new AppEmptyState(appIcon(AppIconKind::chat), QStringLiteral("暂无消息"),
                                 QStringLiteral("发送第一条消息，开始交流。"), nullptr, areaStack_);
  list_ = new MessageListView(model_, images_, areaStack_);
  // The follow rule asks where the list stood before it grew: a tall new row would otherwise
  // measure itself as distance from the end.
  connect(model_, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] {
    // Only the first insertion before a state change is recorded; onStateChanged takes and resets
    // it with std::exchange. During an animation 0 is stored, so the list counts as at the end and
    // keeps following.
    if (!distanceBeforeGrowth_) distanceBeforeGrowth_ = list_->animating() ? 0 : list_->distanceToEnd();
  });
  areaStack_->addWidget(loadingView_);
  areaStack_->addWidget(emptyView_);
  areaStack_->addWidget(list_);
  column->addWidget(area_, 1);

  // The spinner and the jump button are children of area_ but not in its layout. They float over
  // the stack, and placeOverlays positions them.
  olderSpinner_ = new AppProgressSpinner(20, 2.5, area_);
  olderSpinner_->hide();
  auto* jump = new QPushButton(QStringLiteral("有新消息"), area_);
  jump->setObjectName(QStringLiteral("JumpToLatest"));
  jump->setIcon(appIcon(AppIconKind::arrowDown));
  jump->setCursor(Qt::PointingHandCursor);
  jump->hide();
  jump_ = jump;
  // Hiding first keeps the button from lingering while the list animates down.
  connect(jump, &QPushButton::clicked, this, [this] {
    setJumpShown(false);
    list_->animateToEnd();
  });

  column->addWidget(buildComposer());

  // Each scroll step may hide the jump button and may start paging older messages.
  connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { onScrolled(); });
  connect(list_, &MessageListView::retryRequested, this,
          [this](const QString& id) { detached(controller_.retry(id), "retry message"); });
  connect(list_, &MessageListView::reactionPressed, this,
          [this](const QString& id, const QString& emoji, bool mine) {
            // Pressing a reaction the user already gave removes it; any other pressed reaction is
            // added.
            detached(mine ? controller_.unreact(id, emoji) : controller_.react(id, emoji),
                     "reaction");
          });
  connect(list_, &MessageListView::actionsRequested, this,
          &TextChannelScreen::messageActionsRequested);
  connect(list_, &MessageListView::imagePressed, this, &TextChannelScreen::openImage);
  // Message actions and search go out as this screen's signals first and are then routed to
  // actions_. Other listeners can observe the same requests.
  actions_ = new TextChannelActions(container_, controller_, channel_.communityRole, this);
  connect(this, &TextChannelScreen::messageActionsRequested, actions_, &TextChannelActions::showMessageActions);
  connect(this, &TextChannelScreen::searchRequested, actions_, &TextChannelActions::showSearch);

  // The listener gets both the previous and the next state, which onStateChanged needs to detect
  // growth of the same channel.
  subscription_ = container_.listen(
      textChannelProvider, [this](const TextChannelState& previous, const TextChannelState& next) {
        onStateChanged(previous, next);
      });
  applyColors();
  // The state read here may still belong to the previously opened channel, so this first render
  // usually shows the loading page.
  render(container_.read(textChannelProvider));

  // Opened right after this step, as a microtask would be.
  QPointer<TextChannelScreen> self(this);
  // Deferring open lets the caller finish setting up the screen (image loader, back action) first.
  // The QPointer skips the open if the screen is gone by then.
  QTimer::singleShot(0, this, [self] {
    if (self) detached(self->controller_.open(self->channel_), "open text channel");
  });
}

TextChannelScreen::~TextChannelScreen() = default;

void TextChannelScreen::setImageLoader(ImageLoader* loader) {
  images_->setLoader(loader);
}

QTextEdit* TextChannelScreen::composerField() const {
  return field_;
}
QAbstractButton* TextChannelScreen::sendButton() const {
  return sendButton_;
}
QAbstractButton* TextChannelScreen::imageButton() const {
  return imageButton_;
}
QAbstractButton* TextChannelScreen::jumpButton() const {
  return jump_;
}
QAbstractButton* TextChannelScreen::backButton() const {
  return back_;
}

// An empty function hides the back button; the lead slot keeps its width either way.
void TextChannelScreen::setBackAction(std::function<void()> back) {
  backAction_ = std::move(back);
  back_->setVisible(bool(backAction_));
}

// Names the visible page of the message area; anything that is neither the loading nor the empty
// view reports the list.
QString TextChannelScreen::areaShown() const {
  QWidget* shown = areaStack_->currentWidget();
  if (shown == loadingView_) return QStringLiteral("loading");
  if (shown == emptyView_) return QStringLiteral("empty");
  return QStringLiteral("list");
}

// ---- parts --------------------------------------------------------------------

QWidget* TextChannelScreen::buildTitleBar() {
  // The two stretches around the tag and title centre them between the fixed-width lead slot and
  // the search button.
  auto* bar = new QFrame(this);
  bar->setObjectName(QStringLiteral("TitleBar"));
  bar->setProperty("topBar", true);
  bar->setFixedHeight(56);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(16, 0, 8, 0);
  // The back button's place stays taken without it, so the title stays centred.
  auto* lead = new QWidget(bar);
  lead->setFixedWidth(44);
  auto* leadRow = new QHBoxLayout(lead);
  leadRow->setContentsMargins(0, 0, 0, 0);
  back_ = iconButton(AppIconKind::arrowBack, QStringLiteral("返回"), lead);
  back_->setObjectName(QStringLiteral("BackButton"));
  back_->hide();
  // A click with no action set does nothing.
  connect(back_, &QToolButton::clicked, this, [this] {
    if (backAction_) backAction_();
  });
  leadRow->addWidget(back_, 0, Qt::AlignLeft | Qt::AlignVCenter);
  row->addWidget(lead);
  row->addStretch(1);
  auto* tag = new QLabel(bar);
  tag->setObjectName(QStringLiteral("TitleTag"));
  tag->setFixedSize(20, 20);
  row->addWidget(tag);
  title_ = new QLabel(bar);
  title_->setObjectName(QStringLiteral("TitleText"));
  title_->setProperty("textStyle", QStringLiteral("titleMedium"));
  title_->setProperty("emphasis", QStringLiteral("bold"));
  title_->setProperty("tone", QStringLiteral("primary"));
  title_->setTextFormat(Qt::PlainText);
  row->addSpacing(6);
  row->addWidget(title_, 0);
  row->addStretch(1);
  search_ = iconButton(AppIconKind::search, QStringLiteral("搜索消息"), bar);
  search_->setObjectName(QStringLiteral("SearchButton"));
  // Emits searchRequested, which the constructor connects to actions_.
  connect(search_, &QToolButton::clicked, this, &TextChannelScreen::searchRequested);
  row->addWidget(search_);
  return bar;
}

// Hidden until render sees an error while this screen's channel is the open one.
QWidget* TextChannelScreen::buildErrorBanner() {
  errorBanner_ = new QFrame(this);
  errorBanner_->setObjectName(QStringLiteral("ErrorBanner"));
  auto* row = new QHBoxLayout(errorBanner_);
  row->setContentsMargins(16, 8, 12, 8);
  errorText_ = new QLabel(errorBanner_);
  errorText_->setObjectName(QStringLiteral("ErrorText"));
  errorText_->setWordWrap(true);
  errorText_->setTextFormat(Qt::PlainText);
  row->addWidget(errorText_, 1);
  auto* retry = new QPushButton(QStringLiteral("重试"), errorBanner_);
  retry->setObjectName(QStringLiteral("ErrorRetry"));
  retry->setProperty("variant", QStringLiteral("text"));
  // Retry re-runs open for the same channel, the same path as the first load.
  connect(retry, &QPushButton::clicked, this,
          [this] { detached(controller_.open(channel_), "reopen text channel"); });
  row->addWidget(retry);
  errorBanner_->hide();
  return errorBanner_;
}

// Shows only the first pinned message, plus a count when there are more. render fills the text and
// hides the banner when there are none.
QWidget* TextChannelScreen::buildPinnedBanner() {
  pinnedBanner_ = new QFrame(this);
  pinnedBanner_->setObjectName(QStringLiteral("PinnedBanner"));
  pinnedBanner_->setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(pinnedBanner_);
  row->setContentsMargins(16, 8, 16, 8);
  row->setSpacing(10);
  auto* pin = new QLabel(pinnedBanner_);
  pin->setObjectName(QStringLiteral("PinIcon"));
  pin->setFixedSize(18, 18);
  row->addWidget(pin);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  auto* label = new QLabel(QStringLiteral("置顶消息"), pinnedBanner_);
  label->setProperty("textStyle", QStringLiteral("labelLarge"));
  label->setProperty("emphasis", QStringLiteral("bold"));
  label->setProperty("tone", QStringLiteral("primary"));
  texts->addWidget(label);
  pinnedText_ = new QLabel(pinnedBanner_);
  pinnedText_->setObjectName(QStringLiteral("PinnedText"));
  pinnedText_->setTextFormat(Qt::PlainText);
  pinnedText_->setProperty("textStyle", QStringLiteral("bodySmall"));
  // An ignored horizontal size hint keeps a long preview from widening the banner; render elides
  // the text to the label's width instead.
  pinnedText_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  texts->addWidget(pinnedText_);
  row->addLayout(texts, 1);
  pinnedCount_ = new QLabel(pinnedBanner_);
  pinnedCount_->setObjectName(QStringLiteral("PinnedCount"));
  pinnedCount_->setProperty("textStyle", QStringLiteral("labelLarge"));
  pinnedCount_->setProperty("tone", QStringLiteral("muted"));
  row->addWidget(pinnedCount_);
  pinnedBanner_->hide();
  return pinnedBanner_;
}

// The reply bar sits above the input pill and stays hidden until the state carries a reply
// preview.
QWidget* TextChannelScreen::buildComposer() {
  auto* composer = new QWidget(this);
  composer->setObjectName(QStringLiteral("Composer"));
  auto* column = new QVBoxLayout(composer);
  column->setContentsMargins(16, 8, 16, 12);
  column->setSpacing(6);

  replyBar_ = new QFrame(composer);
  replyBar_->setObjectName(QStringLiteral("ReplyBar"));
  auto* replyRow = new QHBoxLayout(replyBar_);
  replyRow->setContentsMargins(12, 4, 4, 4);
  auto* replyIcon = new QLabel(replyBar_);
  replyIcon->setObjectName(QStringLiteral("ReplyIcon"));
  replyIcon->setFixedSize(18, 18);
  replyRow->addWidget(replyIcon);
  replyText_ = new QLabel(replyBar_);
  replyText_->setObjectName(QStringLiteral("ReplyText"));
  replyText_->setTextFormat(Qt::PlainText);
  replyText_->setProperty("textStyle", QStringLiteral("bodySmall"));
  replyText_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  replyRow->addWidget(replyText_, 1);
  auto* cancel = iconButton(AppIconKind::close, QStringLiteral("取消回复"), replyBar_);
  cancel->setObjectName(QStringLiteral("CancelReply"));
  cancel->setIconSize(QSize(16, 16));
  // The bar is not hidden here; clearing the reply changes the state, and render hides it.
  connect(cancel, &QToolButton::clicked, this, [this] { controller_.clearReply(); });
  replyRow->addWidget(cancel);
  replyBar_->hide();
  column->addWidget(replyBar_);

  composerBar_ = new QFrame(composer);
  composerBar_->setObjectName(QStringLiteral("ComposerBar"));
  auto* row = new QHBoxLayout(composerBar_);
  row->setContentsMargins(6, 4, 6, 4);
  row->setSpacing(4);
  imageButton_ = iconButton(AppIconKind::image, QStringLiteral("发送图片或 GIF（最大 5MB）"),
                            composerBar_);
  imageButton_->setObjectName(QStringLiteral("ImageButton"));
  connect(imageButton_, &QToolButton::clicked, this,
          [this] { detached(pickImage(), "send image"); });
  row->addWidget(imageButton_, 0, Qt::AlignBottom);
  auto* field = new ComposerField(composerBar_);
  field->setPlaceholderText(QStringLiteral("消息 #") + isolatedOneLine(channel_.name));
  // Enter in the field and the send button share submit, so both send the same way.
  field->onSubmit = [this] { submit(); };
  field_ = field;
  row->addWidget(field_, 1);
  sendButton_ = new AppButton(QString(), [this] { submit(); }, AppButtonVariant::primary,
                              composerBar_);
  sendButton_->setObjectName(QStringLiteral("SendButton"));
  sendButton_->setButtonIcon(appIcon(AppIconKind::send));
  sendButton_->setToolTip(QStringLiteral("发送"));
  row->addWidget(sendButton_, 0, Qt::AlignBottom);
  column->addWidget(composerBar_);
  return composer;
}

// Rebuilds every themed colour from the window's theme. Icons are tinted pixmaps at the device
// pixel ratio, and the frames get stylesheets with hex ARGB colours. Labels that have no member
// are found by object name.
void TextChannelScreen::applyColors() {
  const AppTheme& theme = elementTheme(this);
  const AppColorScheme& c = theme.colors;
  const qreal dpr = devicePixelRatioF();
  if (auto* tag = findChild<QLabel*>(QStringLiteral("TitleTag"))) {
    tag->setPixmap(tintedPixmap(appIcon(AppIconKind::hash), 20, c.primary, dpr));
  }
  if (auto* pin = findChild<QLabel*>(QStringLiteral("PinIcon"))) {
    pin->setPixmap(tintedPixmap(appIcon(AppIconKind::pin), 18, c.primary, dpr));
  }
  if (auto* reply = findChild<QLabel*>(QStringLiteral("ReplyIcon"))) {
    reply->setPixmap(tintedPixmap(appIcon(AppIconKind::reply), 18, c.primary, dpr));
  }
  errorBanner_->setStyleSheet(
      QStringLiteral("QFrame#ErrorBanner { background-color: %1; } QLabel#ErrorText { color: %2; }")
          .arg(c.errorContainer.name(QColor::HexArgb), c.onErrorContainer.name(QColor::HexArgb)));
  pinnedBanner_->setStyleSheet(
      QStringLiteral("QFrame#PinnedBanner { background-color: %1; border-bottom: 1px solid %2; }")
          .arg(theme.surfaces.raised.name(QColor::HexArgb), theme.line.name(QColor::HexArgb)));
  replyBar_->setStyleSheet(
      QStringLiteral("QFrame#ReplyBar { background-color: %1; border-radius: 10px; }")
          .arg(c.surfaceContainerHigh.name(QColor::HexArgb)));
  composerBar_->setStyleSheet(
      QStringLiteral("QFrame#ComposerBar { background-color: %1; border: 1px solid %2; "
                     "border-radius: 22px; }")
          .arg(c.surfaceContainerHigh.name(QColor::HexArgb), theme.line.name(QColor::HexArgb)));
  // A tonal button: the primary container colour, not the filled primary.
  jump_->setStyleSheet(
      QStringLiteral("QPushButton#JumpToLatest { background-color: %1; color: %2; border: 0px; "
                     "border-radius: 18px; padding: 0px 16px; min-height: 36px; max-height: 36px; "
                     "font-weight: 600; }")
          .arg(c.primaryContainer.name(QColor::HexArgb),
               c.onPrimaryContainer.name(QColor::HexArgb)));
  jump_->setIcon(QIcon(tintedPixmap(appIcon(AppIconKind::arrowDown), 18, c.onPrimaryContainer, dpr)));
  // The placeholder and text colours come from the palette, because the field's stylesheet only
  // clears its background and border.
  QPalette fieldPalette = field_->palette();
  fieldPalette.setColor(QPalette::PlaceholderText, c.onSurfaceVariant);
  fieldPalette.setColor(QPalette::Text, c.onSurface);
  field_->setPalette(fieldPalette);
  // Message rows are painted by the list, so its viewport is repainted to pick up the new colours.
  list_->viewport()->update();
}

void TextChannelScreen::changeEvent(QEvent* event) {
  QFrame::changeEvent(event);
  // Palette and style changes can arrive during construction; the list_ check skips recolouring
  // until the message list exists.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
    if (list_) applyColors();
  }
}

void TextChannelScreen::showEvent(QShowEvent* event) {
  QFrame::showEvent(event);
  // The window's theme is known only once the screen is placed in it.
  applyColors();
  placeOverlays();
}

void TextChannelScreen::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  placeOverlays();
}

// Positions are in area_'s coordinates. Example: an area 400 wide and a jump 120 wide gives x =
// 200 - 60 = 140, with the button's bottom 12 px above the area's bottom. The 20 px spinner is
// centred 8 px from the top. raise keeps both above the stacked pages.
void TextChannelScreen::placeOverlays() {
  const QRect area = area_->rect();
  jump_->adjustSize();
  jump_->move(area.center().x() - jump_->width() / 2, area.bottom() - 12 - jump_->height());
  olderSpinner_->move(area.center().x() - 10, 8);
  jump_->raise();
  olderSpinner_->raise();
}

// ---- state --------------------------------------------------------------------

bool TextChannelScreen::showsOwnChannel(const TextChannelState& state) const {
  // False while nothing is open or another channel is still the controller's state.
  return state.channel && state.channel->id == channel_.id;
}

// Projects the whole state onto the widgets. It is called at construction and on every state
// change, and it ends by repositioning the overlays.
void TextChannelScreen::render(const TextChannelState& state) {
  title_->setText(isolatedOneLine(channel_.name));
  // Until this screen's open has begun, the state is still the previous channel's.
  const bool own = showsOwnChannel(state);
  if (!own || state.loading) {
    areaStack_->setCurrentWidget(loadingView_);
  } else if (state.messages.isEmpty()) {
    areaStack_->setCurrentWidget(emptyView_);
  } else {
    areaStack_->setCurrentWidget(list_);
  }
  errorBanner_->setVisible(own && state.error.has_value());
  // The text is updated whenever an error exists, but the banner above is only visible for this
  // screen's channel.
  if (state.error) errorText_->setText(*state.error);

  const bool pinned = own && !state.pinnedMessages.isEmpty();
  pinnedBanner_->setVisible(pinned);
  if (pinned) {
    const QFontMetrics fm(pinnedText_->font());
    // Elided to the label's width, with 40 px as the minimum so a not-yet-laid-out label still
    // shows a start. The tooltip carries the full line. The count appears only from 2 pinned
    // messages on: 3 pinned shows "3".
    pinnedText_->setText(fm.elidedText(pinnedLine(state.pinnedMessages.first()), Qt::ElideRight,
                                       std::max(40, pinnedText_->width())));
    pinnedText_->setToolTip(pinnedLine(state.pinnedMessages.first()));
    pinnedCount_->setVisible(state.pinnedMessages.size() >= 2);
    pinnedCount_->setText(QString::number(state.pinnedMessages.size()));
  }

  const bool replying = own && state.replyPreview.has_value();
  replyBar_->setVisible(replying);
  if (replying) {
    const MessageReply& reply = *state.replyPreview;
    // A reply without an author name falls back to a generic word, and a missing body becomes an
    // empty preview.
    const QString name =
        reply.authorName ? isolatedOneLine(*reply.authorName) : QStringLiteral("消息");
    const QString text = QStringLiteral("回复 ") + name + QStringLiteral("：") +
                         isolatedOneLine(previewPart(reply.body.value_or(QString())));
    replyText_->setText(replyText_->fontMetrics().elidedText(
        text, Qt::ElideRight, std::max(40, replyText_->width())));
    replyText_->setToolTip(text);
  }

  // While a send is in flight the image button is disabled and the send button shows busy; the
  // text field stays editable.
  const bool sending = own && state.sending;
  imageButton_->setEnabled(!sending);
  sendButton_->setBusy(sending);
  olderSpinner_->setVisible(own && state.loadingOlder);
  placeOverlays();
}

void TextChannelScreen::onStateChanged(const TextChannelState& previous,
                                       const TextChannelState& next) {
  // Taken and cleared on every state change, so a recorded distance never carries over to a later
  // change.
  const std::optional<int> before = std::exchange(distanceBeforeGrowth_, std::nullopt);
  render(next);
  // A longer list of the same channel: follow it near the end, else offer the jump.
  if (!previous.channel || !next.channel || previous.channel->id != next.channel->id) return;
  if (!showsOwnChannel(next) || next.messages.size() <= previous.messages.size()) return;
  // A first page is measured once laid out: a tall one opens at its top with the jump shown.
  const std::optional<int> distance = previous.messages.isEmpty() ? std::nullopt : before;
  QPointer<TextChannelScreen> self(this);
  // Deferred so the new rows are laid out before measuring. A hidden list, such as the loading or
  // empty page, is skipped. With no recorded distance the current one after layout decides. A
  // reader at least kFollowWithin from the end gets the jump button instead of being pulled down.
  QTimer::singleShot(0, this, [self, distance] {
    if (!self || !self->list_->isVisible()) return;
    self->list_->ensureLayout();
    if (distance.value_or(self->list_->distanceToEnd()) >= kFollowWithin) {
      self->setJumpShown(true);
    } else {
      self->list_->animateToEnd();
    }
  });
}

// The flag lets onScrolled hide the button without asking the widget.
void TextChannelScreen::setJumpShown(bool shown) {
  showJumpToLatest_ = shown;
  jump_->setVisible(shown);
  if (shown) placeOverlays();
}

void TextChannelScreen::onScrolled() {
  // Scrolling back within kHideJumpWithin of the end drops the offer.
  if (showJumpToLatest_ && list_->distanceToEnd() < kHideJumpWithin) setJumpShown(false);
  const TextChannelState& state = controller_.state();
  if (!showsOwnChannel(state)) return;
  // Pages older messages near the top only when there is a cursor and no page is loading already.
  if (list_->offset() <= kLoadOlderWithin && state.nextCursor && !state.loadingOlder) {
    detached(loadOlder(list_->maxOffset(), list_->offset()), "load older messages");
  }
}

// The extent and offset are captured before the await. Older rows are added above, so maxOffset
// grows by their height, and jumping by that delta keeps the same rows in view. Example: maxExtent
// 1000, offset 50, 800 px added gives maxOffset 1800, and jumpTo(50 + 800) = 850. A result of zero
// or less, or a destroyed screen, leaves the list alone.
QCoro::Task<void> TextChannelScreen::loadOlder(int maxExtent, int offset) {
  QPointer<TextChannelScreen> self(this);
  const int added = co_await controller_.loadOlder();
  if (!self || added <= 0) co_return;
  // The rows that were in view stay in view: the list grew above them.
  list_->ensureLayout();
  list_->jumpTo(offset + (list_->maxOffset() - maxExtent));
}

// ---- sending ------------------------------------------------------------------

void TextChannelScreen::submit() {
  // The field's text is passed as it is; whether it goes out depends on send's result.
  detached(sendText(field_->toPlainText()), "send message");
}

QCoro::Task<void> TextChannelScreen::sendText(QString text) {
  QPointer<TextChannelScreen> self(this);
  const bool sent = co_await controller_.send(text);
  // The field is cleared only after send reports success, so failed text stays for another try.
  // Scrolling to the end waits a turn so the new row is laid out first.
  if (!self || !sent) co_return;
  field_->clear();
  QTimer::singleShot(0, this, [self] {
    if (self) self->list_->animateToEnd();
  });
}

// The image service is read from the container on each pick. Its upload error becomes a notice if
// the screen still exists, and a cancelled pick yields no image and ends quietly.
QCoro::Task<void> TextChannelScreen::pickImage() {
  QPointer<TextChannelScreen> self(this);
  const std::shared_ptr<ImageUploadService> service =
      container_.read(imageUploadServiceProvider);
  std::optional<PreparedImage> prepared;
  try {
    prepared = co_await service->pickAndPrepare(kMaxImageDimension);
  } catch (const ImageUploadException& e) {
    if (self) showAppNotice(self, e.message());
    co_return;
  }
  if (!self || !prepared) co_return;
  // The caption is the field's text at the moment the image is ready. It is cleared only after a
  // successful send.
  const bool sent = co_await controller_.sendImage(*prepared, field_->toPlainText());
  if (self && sent) field_->clear();
}

void TextChannelScreen::openImage(const QString& url, bool gif) {
  // The signal is emitted before the viewer opens, so observers hear of it first.
  emit imageViewerOpened(url);
  showImageViewer(this, url, gif);
}

}  // namespace qorvel
