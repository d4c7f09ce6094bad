/*
 * Draws one member of the voice room as a grid tile: a card with share and mic icons in the
 * corner, then the avatar, name and status line, and a tap reports the member. The card is a child
 * widget that placeCard scales inside the tile, so a new tile can grow into place with a fade when
 * motion is enabled. setMember renders the new state, and only a change in speaking animates the
 * card's border from its old width and colour to its new ones. A palette change renders again and
 * resets the border.
 */
#include "features/room/voice_member_tile.h"

#include "design_system/theme/app_extra_colors.h"
#include "design_system/theme/app_motion.h"
#include "design_system/theme/app_theme.h"
#include "design_system/theme/color_utils.h"
#include "design_system/widgets/app_avatar.h"
#include "design_system/widgets/app_icons.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/element_colors.h"
#include "design_system/widgets/element_text.h"
#include "design_system/widgets/speaking_mic_icon.h"
#include "features/room/voice_member_rules.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace qorvel {

// The card itself, drawn inside the tile so that it can grow into place.
class VoiceMemberTile::Card : public QWidget {
 public:
  // Mouse events pass through the card and its children to the tile, which handles the tap.
  explicit Card(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
  void setBorder(qreal width, const QColor& color) {
    width_ = width;
    color_ = color;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color_, width_));
    p.setBrush(elementColors(this).panel);
    const qreal inset = width_ / 2;
    // Insetting by half the pen width keeps the whole stroke inside the card, so a thicker border
    // is not clipped at the edges.
    p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 12, 12);
  }

 private:
  qreal width_ = 1;
  QColor color_;
};

namespace {

class ShareGlyph : public QWidget {
 public:
  explicit ShareGlyph(QWidget* parent) : QWidget(parent) { setFixedSize(16, 16); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // Tinted with the speaking colour, as the sharing indicator.
    paintAppIcon(p, AppIconKind::screenShare, QRectF(rect()), elementTheme(this).semantic.speaking);
  }
};

struct Border {
  qreal width;
  QColor color;
};

}  // namespace

VoiceMemberTile::VoiceMemberTile(const ParticipantView& member, std::function<void(const ParticipantView&)> onTap,
                                 QWidget* parent)
    : QWidget(parent), member_(member), onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("VoiceMemberTile"));
  setCursor(Qt::PointingHandCursor);
  setAccessibleDescription(QStringLiteral("button"));
  card_ = new Card(this);
  share_ = new ShareGlyph(card_);
  mic_ = new SpeakingMicIcon(!member.muted, member.audioLevel, 16, std::nullopt, card_);
  avatar_ = new AppAvatar(member.name, member.avatarUrl, 34, std::nullopt, card_);
  name_ = new ElidedLabel(card_);
  name_->setObjectName(QStringLiteral("VoiceMemberTileName"));
  name_->setAlignment(Qt::AlignCenter);
  QFont nameFont = kText.titleSmall.font();
  nameFont.setWeight(QFont::DemiBold);
  name_->setFont(nameFont);
  status_ = new QLabel(card_);
  status_->setObjectName(QStringLiteral("VoiceMemberTileStatus"));
  status_->setAlignment(Qt::AlignCenter);
  status_->setFont(kText.bodySmall.font());
  status_->setTextFormat(Qt::PlainText);

  auto* column = new QVBoxLayout(card_);
  column->setContentsMargins(10, 8, 10, 10);
  column->setSpacing(4);
  auto* corner = new QHBoxLayout;
  corner->setSpacing(4);
  corner->addStretch(1);
  corner->addWidget(share_);
  corner->addWidget(mic_);
  column->addLayout(corner);
  column->addStretch(1);
  column->addWidget(avatar_, 0, Qt::AlignHCenter);
  column->addSpacing(4);
  column->addWidget(name_);
  column->addWidget(status_);
  column->addStretch(1);

  border_.setEasingCurve(QEasingCurve::Linear);
  // Each frame blends width and colour from the saved start values toward the member's current
  // border, reading "ends" and "from" as setMember stored them.
  connect(&border_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    const auto [from, to] = border_.property("ends").value<QPair<qreal, qreal>>();
    const qreal t = value.toDouble();
    card_->setBorder(from + (to - from) * t,
                     lerpColor(border_.property("from").value<QColor>(), borderColor(), t));
  });

  if (AppMotion::enabled()) {
    // A new member grows from 96 % with a slight overshoot while it fades in.
    appearProgress_ = 0;
    auto* fade = new QGraphicsOpacityEffect(card_);
    fade->setOpacity(0);
    card_->setGraphicsEffect(fade);
    appear_.setDuration(220);
    appear_.setEasingCurve(QEasingCurve::OutBack);
    appear_.setStartValue(0.0);
    appear_.setEndValue(1.0);
    connect(&appear_, &QVariantAnimation::valueChanged, this, [this, fade](const QVariant& value) {
      appearProgress_ = value.toDouble();
      // Opacity follows elapsed time rather than the eased value, because the OutBack curve
      // overshoots 1. At 110 ms of 220 the card is half opaque.
      fade->setOpacity(std::clamp(appear_.currentTime() / 220.0, 0.0, 1.0));
      // OutBack carries appearProgress_ slightly past 1, so for a moment the card is a little
      // larger than the tile.
      placeCard();
    });
    connect(&appear_, &QVariantAnimation::finished, this, [this] {
      appearProgress_ = 1;
      card_->setGraphicsEffect(nullptr);  // no offscreen pass for a tile at rest
      placeCard();
    });
    appear_.start();
  }
  // The starting border is set directly, without animation.
  render();
  card_->setBorder(borderWidth(), borderColor());
}

bool VoiceMemberTile::appearing() const { return appear_.state() == QAbstractAnimation::Running; }

void VoiceMemberTile::setMember(const ParticipantView& member) {
  // An equal state does nothing, so repeated room updates cost no work.
  if (member == member_) return;
  const bool speakingChanged = member.speaking != member_.speaking;
  // Captured before member_ changes, because borderWidth and borderColor read member_.
  const qreal fromWidth = borderWidth();
  const QColor fromColor = borderColor();
  member_ = member;
  render();
  if (!speakingChanged) return;
  // Stopped before restarting, so a running fade does not go on with the old ends.
  border_.stop();
  const int ms = AppMotion::duration(80);
  // A zero duration, which AppMotion returns in that case, sets the new border at once with no
  // animation.
  if (ms == 0) {
    card_->setBorder(borderWidth(), borderColor());
    return;
  }
  border_.setProperty("ends", QVariant::fromValue(QPair<qreal, qreal>(fromWidth, borderWidth())));
  border_.setProperty("from", fromColor);
  border_.setDuration(ms);
  border_.setStartValue(0.0);
  border_.setEndValue(1.0);
  border_.start();
}

QString VoiceMemberTile::nameText() const { return name_->fullText(); }

QString VoiceMemberTile::statusText() const { return status_->text(); }

bool VoiceMemberTile::showsShareGlyph() const { return !share_->isHidden(); }

QColor VoiceMemberTile::borderColor() const {
  const AppTheme& theme = elementTheme(this);
  // A speaking member gets the speaking colour; everyone else gets a faint outline.
  return member_.speaking ? theme.semantic.speaking : withOpacity(theme.colors.outlineVariant, 0.35);
}

void VoiceMemberTile::render() {
  const AppTheme& theme = elementTheme(this);
  share_->setVisible(member_.screenSharing);
  mic_->setMicOn(!member_.muted);
  mic_->setLevel(member_.audioLevel);
  // Muted takes priority, so a muted member who is still marked as speaking shows the error
  // colour.
  mic_->setColor(member_.muted      ? theme.colors.error
                 : member_.speaking ? theme.semantic.speaking
                                    : theme.colors.onSurfaceVariant);
  avatar_->setName(member_.name);
  avatar_->setImageUrl(member_.avatarUrl);
  name_->setFullText(member_.name + (member_.isLocal ? QStringLiteral("（我）") : QString()));
  status_->setText(voiceMemberTileStatus(member_));
  QPalette palette = status_->palette();
  palette.setColor(QPalette::WindowText, member_.speaking ? theme.semantic.speaking : theme.colors.onSurfaceVariant);
  status_->setPalette(palette);
  // Screen readers hear the full name and the status together as one button.
  setAccessibleName(name_->fullText() + QStringLiteral("，") + status_->text());
}

void VoiceMemberTile::placeCard() {
  // Progress 0 gives 96 % of the tile: a 200 × 150 tile gets a 192 × 144 card at (4, 3).
  const qreal scale = 0.96 + 0.04 * appearProgress_;
  const QSizeF size = QSizeF(this->size()) * scale;
  const QPointF at((width() - size.width()) / 2, (height() - size.height()) / 2);
  card_->setGeometry(QRectF(at, size).toRect());
}

void VoiceMemberTile::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeCard();
}

void VoiceMemberTile::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  // As on the action tiles, only a left-button release inside the tile counts as a tap.
  if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
  if (onTap_) onTap_(member_);
}

void VoiceMemberTile::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The theme colours are read in render and in borderColor, so a palette change must repaint both
  // without animation.
  if (event->type() == QEvent::PaletteChange) {
    render();
    card_->setBorder(borderWidth(), borderColor());
  }
}

}  // namespace qorvel
