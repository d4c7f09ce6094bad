#include "features/chat/message_row_delegate.h"

#include "base/async/detached.h"
#include "core/images/image_loader.h"
#include "design_system/theme/app_theme.h"
#include "design_system/widgets/app_icons.h"
#include "design_system/widgets/app_progress_spinner.h"
#include "design_system/widgets/avatar_initial.h"
#include "design_system/widgets/element_colors.h"
#include "design_system/widgets/outside_text.h"
#include "features/chat/message_list_model.h"
#include "features/chat/message_store.h"
#include "features/chat/message_text.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace qorvel {

namespace {

constexpr int kPad = 12;
constexpr int kAvatar = 40;
constexpr int kColumn = kPad + kAvatar + 12;
constexpr int kChipHeight = 26;
constexpr int kStatusHeight = 18;

const AppTypography& type() {
  static const AppTypography typography;
  return typography;
}

QFont nameFont() {
  QFont f = type().titleSmall.font();
  f.setWeight(QFont::DemiBold);
  return f;
}
QFont smallFont() { return type().bodySmall.font(); }
QFont bodyFont() { return type().bodyMedium.font(); }
QFont quoteNameFont() {
  QFont f = type().labelMedium.font();
  f.setWeight(QFont::DemiBold);
  return f;
}
QFont chipFont() { return type().labelMedium.font(); }

QTextOption wrapping() {
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  return option;
}

// Lays `text` out in lines of at most `width`; at most `maxLines` when positive.
int layOut(QTextLayout& layout, int width, int maxLines = 0) {
  layout.setTextOption(wrapping());
  layout.beginLayout();
  qreal y = 0;
  int lines = 0;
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

int wrappedHeight(const QString& text, const QFont& font, int width) {
  QTextLayout layout(text, font);
  return layOut(layout, width);
}

void paintWrapped(QPainter& p, const QString& text, const QFont& font, const QRect& rect,
                  const QColor& color) {
  QTextLayout layout(text, font);
  layOut(layout, rect.width());
  p.setPen(color);
  layout.draw(&p, rect.topLeft());
}

// Two lines at most, the last cut with an ellipsis.
QStringList twoLines(const QString& text, const QFont& font, int width) {
  QTextLayout layout(text, font);
  layout.setTextOption(wrapping());
  layout.beginLayout();
  QStringList lines;
  while (lines.size() < 2) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    lines.append(text.mid(line.textStart(), line.textLength()));
  }
  const bool more = layout.createLine().isValid();
  layout.endLayout();
  if (more && !lines.isEmpty()) {
    const QFontMetrics fm(font);
    lines.last() = fm.elidedText(lines.last() + QStringLiteral("…"), Qt::ElideRight, width);
  }
  for (QString& line : lines) line = line.trimmed();
  return lines;
}

QString replyName(const MessageReply& reply) {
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
  return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                          float(a.greenF() + (b.greenF() - a.greenF()) * t),
                          float(a.blueF() + (b.blueF() - a.blueF()) * t),
                          float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

qint64 spinnerClock() {
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  return clock.elapsed();
}

}  // namespace

QString messageTimeText(const QDateTime& time) {
  return time.toLocalTime().toString(QStringLiteral("HH:mm"));
}

// ---- pictures -----------------------------------------------------------------

MessageImages::MessageImages(QObject* parent) : QObject(parent) {}

void MessageImages::setLoader(ImageLoader* loader) {
  loader_ = loader;
}

const MessageImages::Entry& MessageImages::known(const QString& url) const {
  static const Entry none;
  // An address never fetched is measured as failed, as it is painted.
  static const Entry refused{Status::failed, {}};
  if (!ImageLoader::isFetchable(QUrl(url))) return refused;
  const auto it = entries_.constFind(QStringLiteral("p ") + url);
  return it == entries_.cend() ? none : *it;
}

const MessageImages::Entry& MessageImages::picture(const QString& url, QSize bounds) {
  return request(QStringLiteral("p ") + url, url, bounds, true);
}

const MessageImages::Entry& MessageImages::avatar(const QString& url, QSize size) {
  return request(QStringLiteral("a ") + url, url, size, false);
}

const MessageImages::Entry& MessageImages::request(const QString& key, const QString& url,
                                                   QSize size, bool contain) {
  Entry& entry = entries_[key];
  if (entry.status != Status::none) return entry;
  const QUrl address(url);
  if (!ImageLoader::isFetchable(address)) {
    entry.status = Status::failed;
    return entry;
  }
  entry.status = Status::loading;
  ImageLoader* loader = loader_ ? loader_.data() : ImageLoader::shared();
  QPointer<MessageImages> self(this);
  detached(
      [](QPointer<MessageImages> self, QPointer<ImageLoader> loader, QString key, QString url,
         QUrl address, QSize size, bool contain) -> QCoro::Task<void> {
        if (!loader) co_return;
        const ImageFit fit = contain ? ImageFit::contain : ImageFit::cover;
        const QImage image = co_await loader->load(address, size, fit);
        if (!self) co_return;
        Entry& done = self->entries_[key];
        done.status = image.isNull() ? Status::failed : Status::loaded;
        done.image = image;
        emit self->changed(url);
      }(self, loader, key, url, address, size, contain),
      "message image");
  return entries_[key];
}

// ---- rows ---------------------------------------------------------------------

MessageRowDelegate::MessageRowDelegate(MessageImages* images, QObject* parent)
    : QAbstractItemDelegate(parent), images_(images) {}

QSize MessageRowDelegate::imageBounds() const {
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
      QSize shown = (QSizeF(entry.image.size()) / devicePixelRatio).toSize();
      if (shown.width() > box.width() || shown.height() > box.height()) {
        shown = shown.scaled(box, Qt::KeepAspectRatio);
      }
      return shown.expandedTo(QSize(1, 1));
    }
    case MessageImages::Status::failed: return QSize(220, 100);
    default: return QSize(220, 140);
  }
}

MessageRowLayout MessageRowDelegate::layout(const StoredMessage& m, int width) const {
  MessageRowLayout l;
  const int columnWidth = std::max(40, width - kColumn - kPad);
  l.avatar = QRect(kPad, kPad, kAvatar, kAvatar);
  int y = kPad;
  const int headerHeight = std::max(QFontMetrics(nameFont()).height(), QFontMetrics(smallFont()).height());
  l.header = QRect(kColumn, y, columnWidth, headerHeight);
  y += headerHeight;
  if (m.replyTo()) {
    y += 4;
    int h = 6;
    if (!replyName(*m.replyTo()).isEmpty()) h += QFontMetrics(quoteNameFont()).height();
    if (!replyBody(*m.replyTo()).isEmpty()) {
      h += QFontMetrics(smallFont()).height() *
           int(twoLines(replyBody(*m.replyTo()), smallFont(), columnWidth - 19).size());
    }
    h += 6;
    l.quote = QRect(kColumn, y, columnWidth, h);
    y += h;
  }
  if (!m.body().isEmpty()) {
    y += 4;
    const ShownBody shown = shownBody(m.body());
    const int h = wrappedHeight(shown.text, bodyFont(), columnWidth);
    l.body = QRect(kColumn, y, columnWidth, h);
    y += h;
    if (shown.cut) {
      y += 4;
      l.bodyCut = QRect(kColumn, y, columnWidth, QFontMetrics(smallFont()).height());
      y += l.bodyCut.height();
    }
  }
  if (m.imageUrl()) {
    y += m.body().isEmpty() ? 4 : 8;
    l.image = QRect(QPoint(kColumn, y), imageBox(m, columnWidth));
    y += l.image.height();
  }
  if (!m.reactions().isEmpty()) {
    y += 8;
    const QFontMetrics fm(chipFont());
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
    y = rowTop + kChipHeight;
  }
  if (m.pending() || m.failed()) {
    y += 4;
    l.status = QRect(kColumn, y, columnWidth, kStatusHeight);
    if (m.failed()) {
      const QFontMetrics fm(smallFont());
      const int x = kColumn + 18 + fm.horizontalAdvance(QStringLiteral("发送失败")) + 8;
      QFont bold = smallFont();
      bold.setWeight(QFont::DemiBold);
      l.retry = QRect(x - 4, y - 3, QFontMetrics(bold).horizontalAdvance(QStringLiteral("重试")) + 8,
                      kStatusHeight + 6);
    }
    y += kStatusHeight;
  }
  const int bottom = std::max(y, kPad + kAvatar) + kPad;
  l.card = QRect(0, 0, width, bottom);
  // The gap between rows is the list's spacing.
  l.height = bottom;
  return l;
}

QSize MessageRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
  const auto* model = qobject_cast<const MessageListModel*>(index.model());
  if (!model) return {};
  const MessageListModel::Row& row = model->row(index.row());
  const int width = rowWidth > 0 ? rowWidth : option.rect.width();
  if (row.width != width) {
    ++measures_;
    row.height = layout(model->message(index.row()), width).height;
    row.width = width;
  }
  return QSize(width, row.height);
}

void MessageRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  const auto* model = qobject_cast<const MessageListModel*>(index.model());
  if (!model) return;
  const StoredMessage& m = model->message(index.row());
  if (m.imageUrl()) images_->picture(*m.imageUrl(), imageBounds());
  const MessageRowLayout l = layout(m, rowWidth > 0 ? rowWidth : option.rect.width());
  const AppTheme& theme = elementTheme(option.widget);
  const AppColorScheme& c = theme.colors;

  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  p->setRenderHint(QPainter::SmoothPixmapTransform);
  const qreal appear = appearProgress ? appearProgress(m.id()) : 1.0;
  const qreal eased = 1.0 - std::pow(1.0 - appear, 3.0);
  p->setOpacity(eased);
  p->translate(option.rect.topLeft() + QPointF(0, (1.0 - eased) * 0.12 * l.card.height()));

  const qreal hover = hoverProgress ? hoverProgress(m.id()) : 0.0;
  const QColor resting = withAlphaF(c.surfaceContainerHighest, 0.28);
  p->setPen(Qt::NoPen);
  p->setBrush(mix(resting, theme.surfaces.raised, hover));
  p->drawRoundedRect(l.card, 10, 10);

  // Avatar.
  const QRectF circle(l.avatar);
  p->setBrush(c.primaryContainer);
  p->drawEllipse(circle);
  bool avatarPainted = false;
  if (m.authorAvatarUrl() && avatarHasImage(*m.authorAvatarUrl())) {
    const int side = int(std::ceil(kAvatar * devicePixelRatio));
    const MessageImages::Entry& entry = images_->avatar(*m.authorAvatarUrl(), QSize(side, side));
    if (entry.status == MessageImages::Status::loaded) {
      QPainterPath clip;
      clip.addEllipse(circle);
      p->save();
      p->setClipPath(clip);
      p->drawImage(circle, entry.image);
      p->restore();
      avatarPainted = true;
    }
  }
  if (!avatarPainted) {
    QFont f = nameFont();
    f.setPixelSize(17);
    p->setFont(f);
    p->setPen(c.onPrimaryContainer);
    p->drawText(circle, Qt::AlignCenter, avatarInitial(m.authorName()));
  }

  // Header: name, time, edited mark.
  {
    const QFont small = smallFont();
    const QFontMetrics smallFm(small);
    const QString time = messageTimeText(m.createdAt());
    const QString edited = m.editedAt() ? QStringLiteral("（已编辑）") : QString();
    const int tail = 8 + smallFm.horizontalAdvance(time) +
                     (edited.isEmpty() ? 0 : 4 + smallFm.horizontalAdvance(edited));
    const QFont name = nameFont();
    const QFontMetrics nameFm(name);
    const QString shownName =
        nameFm.elidedText(isolatedText(m.authorName()), Qt::ElideRight, std::max(20, l.header.width() - tail));
    p->setFont(name);
    p->setPen(c.primary);
    p->drawText(l.header, Qt::AlignLeft | Qt::AlignVCenter, shownName);
    int x = l.header.left() + nameFm.horizontalAdvance(shownName) + 8;
    p->setFont(small);
    p->setPen(c.onSurfaceVariant);
    p->drawText(QRect(x, l.header.top(), l.header.right() - x, l.header.height()),
                Qt::AlignLeft | Qt::AlignVCenter, time);
    if (!edited.isEmpty()) {
      x += smallFm.horizontalAdvance(time) + 4;
      p->drawText(QRect(x, l.header.top(), l.header.right() - x, l.header.height()),
                  Qt::AlignLeft | Qt::AlignVCenter, edited);
    }
  }

  if (m.replyTo() && !l.quote.isEmpty()) {
    p->setPen(Qt::NoPen);
    p->setBrush(withAlphaF(c.primary, 0.08));
    p->drawRoundedRect(l.quote, 6, 6);
    p->setBrush(c.primary);
    p->drawRoundedRect(QRect(l.quote.left(), l.quote.top(), 3, l.quote.height()), 1.5, 1.5);
    int y = l.quote.top() + 6;
    const int x = l.quote.left() + 11;
    const int w = l.quote.width() - 19;
    if (const QString name = replyName(*m.replyTo()); !name.isEmpty()) {
      const QFont f = quoteNameFont();
      const QFontMetrics fm(f);
      p->setFont(f);
      p->setPen(c.primary);
      p->drawText(QRect(x, y, w, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                  fm.elidedText(name, Qt::ElideRight, w));
      y += fm.height();
    }
    if (const QString body = replyBody(*m.replyTo()); !body.isEmpty()) {
      const QFont f = smallFont();
      const QFontMetrics fm(f);
      p->setFont(f);
      p->setPen(c.onSurfaceVariant);
      for (const QString& line : twoLines(body, f, w)) {
        p->drawText(QRect(x, y, w, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += fm.height();
      }
    }
  }

  if (!m.body().isEmpty()) {
    paintWrapped(*p, shownBody(m.body()).text, bodyFont(), l.body, c.onSurface);
    if (!l.bodyCut.isEmpty()) {
      p->setFont(smallFont());
      p->setPen(c.onSurfaceVariant);
      p->drawText(l.bodyCut, Qt::AlignLeft | Qt::AlignVCenter, bodyCutNote());
    }
  }

  if (m.imageUrl()) {
    const MessageImages::Entry& entry = images_->picture(*m.imageUrl(), imageBounds());
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(l.image), 8, 8);
    if (entry.status == MessageImages::Status::loaded) {
      p->save();
      p->setClipPath(rounded);
      p->drawImage(QRectF(l.image), entry.image);
      p->restore();
    } else {
      p->setPen(Qt::NoPen);
      p->setBrush(c.surfaceContainerHigh);
      p->drawPath(rounded);
      if (entry.status == MessageImages::Status::failed) {
        p->setFont(smallFont());
        p->setPen(c.onSurfaceVariant);
        p->drawText(l.image, Qt::AlignCenter, QStringLiteral("图片加载失败"));
      } else {
        const QRectF box(QPointF(l.image.center()) - QPointF(12, 12), QSizeF(24, 24));
        paintSpinner(*p, box, 3, c.primary, spinnerClock());
      }
    }
  }

  if (!l.chips.empty()) {
    const QFont f = chipFont();
    for (const MessageRowLayout::Chip& chip : l.chips) {
      p->setBrush(chip.me ? c.primaryContainer : c.surfaceContainerHigh);
      p->setPen(chip.me ? QPen(c.primary, 1) : QPen(theme.line, 1));
      p->drawRoundedRect(QRectF(chip.rect).adjusted(0.5, 0.5, -0.5, -0.5), 13, 13);
      p->setFont(f);
      p->setPen(chip.me ? c.onPrimaryContainer : c.onSurface);
      p->drawText(chip.rect, Qt::AlignCenter, chip.text);
    }
  }

  if (!l.status.isEmpty()) {
    const QColor tone = m.failed() ? c.error : c.onSurfaceVariant;
    paintAppIcon(*p, m.failed() ? AppIconKind::error : AppIconKind::clock,
                 QRectF(l.status.left(), l.status.top() + 2, 14, 14), tone);
    p->setFont(smallFont());
    p->setPen(tone);
    const QRect text = l.status.adjusted(18, 0, 0, 0);
    p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                m.failed() ? QStringLiteral("发送失败") : QStringLiteral("正在发送…"));
    if (m.failed()) {
      QFont bold = smallFont();
      bold.setWeight(QFont::DemiBold);
      p->setFont(bold);
      p->drawText(l.retry, Qt::AlignCenter, QStringLiteral("重试"));
    }
  }
  p->restore();
}

}  // namespace qorvel
