/*
 * Paints chat message rows and tells their heights, both worked out from the stored messages.
 * layOut places every part of a row from the top down for one width. sizeHint uses only the height
 * it returns and stores that height in the model row, so a row is measured once. paint goes
 * through prepared(), which keeps a Prepared (the text layout and elided strings) per row stamp
 * and builds it again when the width changes. The view calls beginFrame and endFrame around each
 * paint, and after a paint of the whole viewport, entries that paint did not touch are dropped.
 */
#include "features/chat/message_row_delegate.h"

#include "design_system/theme/app_theme.h"
#include "design_system/widgets/app_icons.h"
#include "design_system/widgets/app_progress_spinner.h"
#include "design_system/widgets/avatar_initial.h"
#include "design_system/widgets/element_colors.h"
#include "design_system/widgets/outside_text.h"
#include "features/chat/message_images.h"
#include "features/chat/message_list_model.h"
#include "features/chat/message_store.h"
#include "features/chat/message_text.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace qorvel {

namespace {

constexpr int kPad = 12;
constexpr int kAvatar = 40;
// The left edge of the text column: padding, avatar and a 12 px gap, so 12 + 40 + 12 = 64.
constexpr int kColumn = kPad + kAvatar + 12;
constexpr int kChipHeight = 26;
constexpr int kStatusHeight = 18;

const AppTypography& type() {
  // One typography object, built on first use and shared by every row.
  static const AppTypography typography;
  return typography;
}

// The row's fonts and their line heights, made once.
struct RowFonts {
  RowFonts() {
    const AppTypography& t = type();
    name = t.titleSmall.font();
    name.setWeight(QFont::DemiBold);
    small = t.bodySmall.font();
    smallBold = small;
    smallBold.setWeight(QFont::DemiBold);
    body = t.bodyMedium.font();
    quoteName = t.labelMedium.font();
    quoteName.setWeight(QFont::DemiBold);
    chip = t.labelMedium.font();
    initial = name;
    initial.setPixelSize(17);
    // The header line holds the name and the time side by side, so it is as tall as the taller of
    // the two fonts.
    header = std::max(QFontMetrics(name).height(), QFontMetrics(small).height());
    smallHeight = QFontMetrics(small).height();
    quoteNameHeight = QFontMetrics(quoteName).height();
  }
  QFont name, small, smallBold, body, quoteName, chip, initial;
  int header = 0;
  int smallHeight = 0;
  int quoteNameHeight = 0;
};

const RowFonts& fonts() {
  // Built on the first call; the line heights are measured here once, not for every row.
  static const RowFonts f;
  return f;
}

QTextOption wrapping() {
  QTextOption option;
  // Breaks at word boundaries when it can and anywhere otherwise, so a long word with no spaces
  // still wraps within the width.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  return option;
}

// Lays `text` out in lines of at most `width`; at most `maxLines` when positive.
int layOutText(QTextLayout& layout, int width, int maxLines = 0) {
  layout.setTextOption(wrapping());
  layout.beginLayout();
  qreal y = 0;
  int lines = 0;
  // Each line goes directly under the one before it, and y adds up their heights. Three lines of
  // 17.5 px give 52.5, returned as 53. When maxLines is positive, the loop stops at that many
  // lines even if text is left.
  while (true) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    line.setPosition(QPointF(0, y));
    y += line.height();
    if (maxLines > 0 && ++lines >= maxLines) break;
  }
  layout.endLayout();
  return int(std::ceil(y));
}

// Two lines at most, the last cut with an ellipsis.
QStringList twoLines(const QString& text, const QFont& font, int width) {
  QTextLayout layout(text, font);
  layout.setTextOption(wrapping());
  layout.beginLayout();
  QStringList lines;
  // Only two lines are created, and each takes its slice of the original string.
  while (lines.size() < 2) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    lines.append(text.mid(line.textStart(), line.textLength()));
  }
  // One more line tells whether text is left over. If it is, the second line gets an ellipsis and
  // is elided to the width, so the cut shows.
  const bool more = layout.createLine().isValid();
  layout.endLayout();
  if (more && !lines.isEmpty()) {
    const QFontMetrics fm(font);
    lines.last() = fm.elidedText(lines.last() + QStringLiteral("…"), Qt::ElideRight, width);
  }
  // Trimming drops the spaces a wrap leaves at the ends of lines.
  for (QString& line : lines) line = line.trimmed();
  return lines;
}

QString replyName(const MessageReply& reply) {
  // A missing or empty name gives an empty string, and layOut then leaves out the name line of the
  // quote.
  return reply.authorName && !reply.authorName->isEmpty() ? isolatedText(*reply.authorName)
                                                         : QString();
}
// Its lines, each a direction run of its own; only the start can show in two lines.
QString replyBody(const MessageReply& reply) {
  return reply.body && !reply.body->isEmpty() ? isolatedLines(previewPart(*reply.body)) : QString();
}

QColor withAlphaF(QColor c, qreal alpha) {
  c.setAlphaF(float(alpha));
  return c;
}

QColor mix(const QColor& a, const QColor& b, qreal t) {
  // Blends each channel, alpha included, in a straight line: t 0 gives a, t 1 gives b, t 0.5 gives
  // the midpoint.
  return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                          float(a.greenF() + (b.greenF() - a.greenF()) * t),
                          float(a.blueF() + (b.blueF() - a.blueF()) * t),
                          float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

qint64 spinnerClock() {
  // A single clock, started on the first call and shared by every spinner, so all loading images
  // turn in step across repaints.
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  return clock.elapsed();
}

}  // namespace

QString messageTimeText(const QDateTime& time) {
  return time.toLocalTime().toString(QStringLiteral("HH:mm"));
}

// ---- rows ---------------------------------------------------------------------

// What painting one row needs beyond its record, laid out once at one width.
struct MessageRowDelegate::Prepared {
  // The width this was laid out at; prepared() builds it again at any other width.
  int width = -1;
  // The last frame that used it; endFrame drops entries whose frame is older.
  quint64 frame = 0;
  MessageRowLayout layout;
  QTextLayout body;
  QString name;  // elided to the header
  QString time;
  int timeX = 0;
  int editedX = -1;  // -1: not edited
  QString quoteName;
  QStringList quoteLines;
  QString initial;
};

MessageRowDelegate::MessageRowDelegate(MessageImages* images, QObject* parent)
    : QAbstractItemDelegate(parent), images_(images) {}

MessageRowDelegate::~MessageRowDelegate() = default;

QSize MessageRowDelegate::imageBounds() const {
  // The pixel box that images are decoded into is the largest logical box times the device pixel
  // ratio, with the width capped. At ratio 2 it is min(1280, 840) by 640, and at ratio 4 it is
  // 1280 by 1280.
  return QSize(std::min(kImageDecodeWidth, int(std::ceil(kImageMaxWidth * devicePixelRatio))),
               int(std::ceil(kImageMaxHeight * devicePixelRatio)));
}

QSize MessageRowDelegate::imageBox(const StoredMessage& m, int columnWidth) const {
  // Measuring asks for nothing: pictures are fetched when their row is painted.
  const MessageImages::Entry& entry = images_->known(*m.imageUrl());
  switch (entry.status) {
    case MessageImages::Status::loaded: {
      // Fitted inside the box and the column, never cropped.
      const QSize box(std::min(kImageMaxWidth, columnWidth), kImageMaxHeight);
      // The stored size is in device pixels; dividing by the ratio gives logical pixels.
      QSize shown = (QSizeF(entry.size) / devicePixelRatio).toSize();
      // Images are only ever shrunk. An 800×600 image at ratio 1 in a 500 px column fits a 420×320
      // box as 420×315, because the width is the tighter limit.
      if (shown.width() > box.width() || shown.height() > box.height()) {
        shown = shown.scaled(box, Qt::KeepAspectRatio);
      }
      // Keeps an empty or tiny image at least 1×1.
      return shown.expandedTo(QSize(1, 1));
    }
    // Fixed boxes stand in for a failed image (220×100) and for one not loaded yet (220×140).
    case MessageImages::Status::failed: return QSize(220, 100);
    default: return QSize(220, 140);
  }
}

MessageRowLayout MessageRowDelegate::layout(const StoredMessage& m, int width) const {
  // Works out only the rectangles; no prepared text is kept.
  return layOut(m, width, nullptr);
}

MessageRowLayout MessageRowDelegate::layOut(const StoredMessage& m, int width,
                                            Prepared* keep) const {
  // Walks down the row from kPad, adding each part that is present with its gap before it. The y
  // reached after the last part sets the height. When keep is non-null, the strings that painting
  // needs are also stored in it.
  const RowFonts& f = fonts();
  MessageRowLayout l;
  // Never narrower than 40; at a width of 400 the column is 400 − 64 − 12 = 324.
  const int columnWidth = std::max(40, width - kColumn - kPad);
  l.avatar = QRect(kPad, kPad, kAvatar, kAvatar);
  int y = kPad;
  l.header = QRect(kColumn, y, columnWidth, f.header);
  y += f.header;
  if (m.replyTo()) {
    y += 4;
    // The quote's height is 6 px of top padding, the name line if there is one, up to two body
    // lines, and 6 px of bottom padding.
    int h = 6;
    const QString name = replyName(*m.replyTo());
    if (!name.isEmpty()) h += f.quoteNameHeight;
    const QString body = replyBody(*m.replyTo());
    if (!body.isEmpty()) {
      // 19 is the 11 px left inset (the 3 px bar and a gap) plus 8 px on the right. paint uses the
      // same x + 11 and width − 19, so the measured lines fit where they are drawn.
      QStringList lines = twoLines(body, f.small, columnWidth - 19);
      h += f.smallHeight * int(lines.size());
      if (keep) keep->quoteLines = std::move(lines);
    }
    h += 6;
    l.quote = QRect(kColumn, y, columnWidth, h);
    y += h;
    if (keep && !name.isEmpty()) {
      keep->quoteName = QFontMetrics(f.quoteName).elidedText(name, Qt::ElideRight, columnWidth - 19);
    }
  }
  if (!m.body().isEmpty()) {
    y += 4;
    const ShownBody shown = shownBody(m.body());
    QTextLayout local;
    // When keeping, the layout is built inside the Prepared, so paint draws it without laying it
    // out again.
    QTextLayout& text = keep ? keep->body : local;
    text.setText(shown.text);
    text.setFont(f.body);
    const int h = layOutText(text, columnWidth);
    l.body = QRect(kColumn, y, columnWidth, h);
    y += h;
    // The body was shortened for display, so a note line in the small font goes under it.
    if (shown.cut) {
      y += 4;
      l.bodyCut = QRect(kColumn, y, columnWidth, f.smallHeight);
      y += l.bodyCut.height();
    }
  }
  if (m.imageUrl()) {
    // The image sits 4 px under the header or quote, but 8 px under body text.
    y += m.body().isEmpty() ? 4 : 8;
    l.image = QRect(QPoint(kColumn, y), imageBox(m, columnWidth));
    y += l.image.height();
  }
  if (!m.reactions().isEmpty()) {
    y += 8;
    const QFontMetrics fm(f.chip);
    int x = kColumn;
    int rowTop = y;
    for (const MessageReaction& r : m.reactions()) {
      MessageRowLayout::Chip chip;
      chip.emoji = r.emoji;
      chip.text = isolatedText(r.emoji) + QLatin1Char(' ') + QString::number(r.count);
      chip.me = r.me;
      const int w = fm.horizontalAdvance(chip.text) + 20;
      if (x > kColumn && x + w > kColumn + columnWidth) {
        x = kColumn;
        rowTop += kChipHeight + 4;
      }
      chip.rect = QRect(x, rowTop, w, kChipHeight);
      x += w + 4;
      l.chips.push_back(chip);
    }
    // Ends at the bottom of the last line of chips.
    y = rowTop + kChipHeight;
  }
  if (m.pending() || m.failed()) {
    y += 4;
    l.status = QRect(kColumn, y, columnWidth, kStatusHeight);
    if (m.failed()) {
      // The retry box starts after the 18 px icon space, the failure label and an 8 px gap. It is
      // padded 4 px on each side and 3 px above and below, so it is larger than its text; paint
      // centres the retry text in it.
      const int x = kColumn + 18 + QFontMetrics(f.small).horizontalAdvance(QStringLiteral("发送失败")) + 8;
      l.retry = QRect(x - 4, y - 3,
                      QFontMetrics(f.smallBold).horizontalAdvance(QStringLiteral("重试")) + 8,
                      kStatusHeight + 6);
    }
    y += kStatusHeight;
  }
  // A row is at least as tall as its avatar: a short row is 12 + 40 + 12 = 64.
  const int bottom = std::max(y, kPad + kAvatar) + kPad;
  l.card = QRect(0, 0, width, bottom);
  // The gap between rows is the list's spacing.
  l.height = bottom;

  if (keep) {
    // Header: name, time, edited mark.
    const QFontMetrics smallFm(f.small);
    keep->time = messageTimeText(m.createdAt());
    const QString edited = QStringLiteral("（已编辑）");
    // Space kept to the right of the name for an 8 px gap and the time, plus a 4 px gap and the
    // edited mark when the message was edited. The name is elided to what is left, and never below
    // 20 px.
    const int tail = 8 + smallFm.horizontalAdvance(keep->time) +
                     (m.editedAt() ? 4 + smallFm.horizontalAdvance(edited) : 0);
    const QFontMetrics nameFm(f.name);
    keep->name = nameFm.elidedText(isolatedText(m.authorName()), Qt::ElideRight,
                                   std::max(20, l.header.width() - tail));
    // The time and the edited mark follow the width of the elided name, so they sit right after
    // it.
    keep->timeX = l.header.left() + nameFm.horizontalAdvance(keep->name) + 8;
    keep->editedX = m.editedAt() ? keep->timeX + smallFm.horizontalAdvance(keep->time) + 4 : -1;
    keep->initial = avatarInitial(m.authorName());
  }
  return l;
}

const MessageRowDelegate::Prepared& MessageRowDelegate::prepared(const MessageListModel& model,
                                                                 int row, int width) const {
  // Keyed by the model row's stamp; operator[] makes an empty slot on first use, which is then
  // filled.
  std::unique_ptr<Prepared>& slot = prepared_[model.row(row).stamp];
  // Built again when missing or laid out at another width, so a resize lays each painted row out
  // once more.
  if (!slot || slot->width != width) {
    slot = std::make_unique<Prepared>();
    slot->layout = layOut(model.message(row), width, slot.get());
    slot->width = width;
  }
  // Marks it as used in this frame so that endFrame keeps it.
  slot->frame = frame_;
  return *slot;
}

void MessageRowDelegate::beginFrame() const {
  ++frame_;
  // -1 means no row has been painted in this frame yet.
  firstPainted_ = -1;
  lastPainted_ = -1;
}

std::pair<int, int> MessageRowDelegate::endFrame(bool wholeViewport) const {
  if (wholeViewport) {
    // Pruning happens only after a paint of the whole viewport; a partial paint skips visible rows
    // that still need their entries.
    for (auto it = prepared_.begin(); it != prepared_.end();) {
      it = it->second->frame == frame_ ? std::next(it) : prepared_.erase(it);
    }
  }
  return {firstPainted_, lastPainted_};
}

QSize MessageRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
  const auto* model = qobject_cast<const MessageListModel*>(index.model());
  if (!model) return {};
  // A positive rowWidth overrides the item's own width, so every row is measured at the same
  // width.
  const int width = rowWidth > 0 ? rowWidth : option.rect.width();
  model->setMeasuredWidth(width);
  const MessageListModel::Row& row = model->row(index.row());
  // A negative height means the row has not been measured. It is laid out once, counted and stored
  // in the model, and later calls return the stored height.
  if (row.height < 0) {
    ++measures_;
    model->setHeight(index.row(), layOut(model->message(index.row()), width, nullptr).height);
  }
  return QSize(width, row.height);
}

void MessageRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  const auto* model = qobject_cast<const MessageListModel*>(index.model());
  if (!model) return;
  const int rowNumber = index.row();
  const StoredMessage& m = model->message(rowNumber);
  // Tracks the lowest and highest row painted, which endFrame returns.
  if (firstPainted_ < 0 || rowNumber < firstPainted_) firstPainted_ = rowNumber;
  lastPainted_ = std::max(lastPainted_, rowNumber);
  if (m.imageUrl()) images_->picture(*m.imageUrl(), imageBounds());
  const Prepared& pr = prepared(*model, rowNumber, rowWidth > 0 ? rowWidth : option.rect.width());
  const MessageRowLayout& l = pr.layout;
  const RowFonts& f = fonts();
  const AppTheme& theme = elementTheme(option.widget);
  const AppColorScheme& c = theme.colors;

  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  p->setRenderHint(QPainter::SmoothPixmapTransform);
  // Without the view's callbacks, a row shows fully at once and has no hover colour.
  const qreal appear = appearProgress ? appearProgress(rowNumber) : 1.0;
  // A cubic ease-out: appear 0.5 gives 1 − 0.125 = 0.875. The row fades in and slides up from 12%
  // of its card's height, so a 100 px card starts 12 px low.
  const qreal eased = 1.0 - std::pow(1.0 - appear, 3.0);
  p->setOpacity(eased);
  p->translate(option.rect.topLeft() + QPointF(0, (1.0 - eased) * 0.12 * l.card.height()));

  const qreal hover = hoverProgress ? hoverProgress(rowNumber) : 0.0;
  const QColor resting = withAlphaF(c.surfaceContainerHighest, 0.28);
  p->setPen(Qt::NoPen);
  // The card's colour moves from a faint resting tone to the raised surface as hover goes from 0
  // to 1.
  p->setBrush(mix(resting, theme.surfaces.raised, hover));
  p->drawRoundedRect(l.card, 10, 10);

  // Avatar.
  const QRectF circle(l.avatar);
  // The circle is filled first, so the initial, or an image with transparency, sits on the
  // container colour.
  p->setBrush(c.primaryContainer);
  p->drawEllipse(circle);
  bool avatarPainted = false;
  // The image is used only when the URL has one and its entry is loaded and not null; otherwise
  // the initial is drawn.
  if (m.authorAvatarUrl() && avatarHasImage(*m.authorAvatarUrl())) {
    const int side = int(std::ceil(kAvatar * devicePixelRatio));
    const MessageImages::Entry& entry = images_->avatar(*m.authorAvatarUrl(), QSize(side, side));
    if (entry.status == MessageImages::Status::loaded && !entry.image.isNull()) {
      QPainterPath clip;
      clip.addEllipse(circle);
      // The save and restore around the clip keep later drawing from being clipped to the circle.
      p->save();
      p->setClipPath(clip);
      p->drawImage(circle, entry.image);
      p->restore();
      avatarPainted = true;
    }
  }
  if (!avatarPainted) {
    p->setFont(f.initial);
    p->setPen(c.onPrimaryContainer);
    p->drawText(circle, Qt::AlignCenter, pr.initial);
  }

  // Header: name, time, edited mark.
  p->setFont(f.name);
  p->setPen(c.primary);
  p->drawText(l.header, Qt::AlignLeft | Qt::AlignVCenter, pr.name);
  p->setFont(f.small);
  p->setPen(c.onSurfaceVariant);
  p->drawText(QRect(pr.timeX, l.header.top(), l.header.right() - pr.timeX, l.header.height()),
              Qt::AlignLeft | Qt::AlignVCenter, pr.time);
  if (pr.editedX >= 0) {
    p->drawText(QRect(pr.editedX, l.header.top(), l.header.right() - pr.editedX, l.header.height()),
                Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("（已编辑）"));
  }

  if (m.replyTo() && !l.quote.isEmpty()) {
    p->setPen(Qt::NoPen);
    p->setBrush(withAlphaF(c.primary, 0.08));
    p->drawRoundedRect(l.quote, 6, 6);
    p->setBrush(c.primary);
    p->drawRoundedRect(QRect(l.quote.left(), l.quote.top(), 3, l.quote.height()), 1.5, 1.5);
    // The same insets as layOut: 6 px from the top, 11 px from the left, and 19 px less width.
    int y = l.quote.top() + 6;
    const int x = l.quote.left() + 11;
    const int w = l.quote.width() - 19;
    if (!pr.quoteName.isEmpty()) {
      p->setFont(f.quoteName);
      p->setPen(c.primary);
      p->drawText(QRect(x, y, w, f.quoteNameHeight), Qt::AlignLeft | Qt::AlignVCenter, pr.quoteName);
      y += f.quoteNameHeight;
    }
    p->setFont(f.small);
    p->setPen(c.onSurfaceVariant);
    for (const QString& line : pr.quoteLines) {
      p->drawText(QRect(x, y, w, f.smallHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
      y += f.smallHeight;
    }
  }

  if (!m.body().isEmpty()) {
    p->setPen(c.onSurface);
    pr.body.draw(p, l.body.topLeft());
    if (!l.bodyCut.isEmpty()) {
      p->setFont(f.small);
      p->setPen(c.onSurfaceVariant);
      p->drawText(l.bodyCut, Qt::AlignLeft | Qt::AlignVCenter, bodyCutNote());
    }
  }

  if (m.imageUrl()) {
    const MessageImages::Entry& entry = images_->picture(*m.imageUrl(), imageBounds());
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(l.image), 8, 8);
    // A loaded image is clipped to rounded corners. Otherwise a rounded placeholder is drawn,
    // holding the failure text or a 24×24 spinner at its centre.
    if (entry.status == MessageImages::Status::loaded && !entry.image.isNull()) {
      p->save();
      p->setClipPath(rounded);
      p->drawImage(QRectF(l.image), entry.image);
      p->restore();
    } else {
      p->setPen(Qt::NoPen);
      p->setBrush(c.surfaceContainerHigh);
      p->drawPath(rounded);
      if (entry.status == MessageImages::Status::failed) {
        p->setFont(f.small);
        p->setPen(c.onSurfaceVariant);
        p->drawText(l.image, Qt::AlignCenter, QStringLiteral("图片加载失败"));
      } else {
        const QRectF box(QPointF(l.image.center()) - QPointF(12, 12), QSizeF(24, 24));
        paintSpinner(*p, box, 3, c.primary, spinnerClock());
      }
    }
  }

  if (!l.chips.empty()) {
    p->setFont(f.chip);
    for (const MessageRowLayout::Chip& chip : l.chips) {
      p->setBrush(chip.me ? c.primaryContainer : c.surfaceContainerHigh);
      p->setPen(chip.me ? QPen(c.primary, 1) : QPen(theme.line, 1));
      // The half-pixel inset puts the 1 px border on pixel centres. A radius of 13 is half the 26
      // px chip height, which gives a pill shape.
      p->drawRoundedRect(QRectF(chip.rect).adjusted(0.5, 0.5, -0.5, -0.5), 13, 13);
      p->setPen(chip.me ? c.onPrimaryContainer : c.onSurface);
      p->drawText(chip.rect, Qt::AlignCenter, chip.text);
    }
  }

  if (!l.status.isEmpty()) {
    // A failed message shows the error icon in the error colour; a pending one shows the clock in
    // the variant colour.
    const QColor tone = m.failed() ? c.error : c.onSurfaceVariant;
    paintAppIcon(*p, m.failed() ? AppIconKind::error : AppIconKind::clock,
                 QRectF(l.status.left(), l.status.top() + 2, 14, 14), tone);
    p->setFont(f.small);
    p->setPen(tone);
    // The text starts 18 px in, past the 14 px icon; layOut uses the same 18 px to place the retry
    // box.
    const QRect text = l.status.adjusted(18, 0, 0, 0);
    p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                m.failed() ? QStringLiteral("发送失败") : QStringLiteral("正在发送…"));
    if (m.failed()) {
      p->setFont(f.smallBold);
      p->drawText(l.retry, Qt::AlignCenter, QStringLiteral("重试"));
    }
  }
  // Undoes the opacity, translation and render hints set for this row.
  p->restore();
}

}  // namespace qorvel
