/*
 * Builds the community rail from three widgets. ServerRail stacks brand marks, a scrolling column
 * of RailEntry buttons (one per community), and join and create RailActions. It follows
 * WorkspaceController: listChanged rebuilds every entry, selectionChanged only restyles them, and
 * flagsChanged applies the expanded state and animates the width. Hovering never resizes the rail
 * directly; it sets railExpanded on the workspace, which comes back through flagsChanged. A
 * RailEntry selects on tap, manages on long press or right click, and animates its selection bar
 * between 8 and 32.
 */
#include "features/channels/server_rail.h"

#include "design_system/theme/app_motion.h"
#include "design_system/theme/app_theme.h"
#include "design_system/theme/color_utils.h"
#include "design_system/widgets/app_brand_mark.h"
#include "design_system/widgets/element_text.h"
#include "features/channels/actions/community_actions.h"
#include "features/channels/community_glyph.h"
#include "features/channels/workspace_controller.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qorvel {
namespace {

// Plain text keeps community names from being read as rich text. Passing mouse events through lets
// clicks on a label reach the entry button underneath.
QLabel* railLabel(const QFont& font, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setFont(font);
  label->setTextFormat(Qt::PlainText);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

}  // namespace

// ---- RailAction ------------------------------------------------------------

RailAction::RailAction(AppIconKind icon, QString tooltip, QWidget* parent) : QAbstractButton(parent), icon_(icon) {
  setToolTip(tooltip);
  setAccessibleName(tooltip);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  // Starts disabled; setAction enables it only when a callable is given, so setAction(nullptr)
  // disables it again.
  setEnabled(false);
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (action_) action_();
  });
}

void RailAction::setLabel(const QString& label) {
  label_ = label;
  // updateGeometry is needed because sizeHint depends on the label's width.
  updateGeometry();
  update();
}

void RailAction::setAction(std::function<void()> action) {
  action_ = std::move(action);
  setEnabled(static_cast<bool>(action_));
}

QSize RailAction::sizeHint() const {
  if (label_.isEmpty()) return {44, 44};
  // Width is the 44 icon square plus the text's advance plus 12 padding. For example, a label 60
  // pixels wide gives a 116 by 44 hint.
  return {44 + QFontMetrics(kText.labelLarge.font()).horizontalAdvance(label_) + 12, 44};
}

void RailAction::paintEvent(QPaintEvent*) {
  const AppTheme& theme = AppTheme::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink = isEnabled() ? theme.colors.primary : withAlpha(theme.colors.onSurface, 0.38);
  // Without a label, the 44 square is drawn even if the layout made the widget larger.
  const QRectF box = label_.isEmpty() ? QRectF(0, 0, 44, 44) : QRectF(rect());
  p.setPen(QPen(withAlpha(ink, isEnabled() ? 0.4 : 0.25), 1));
  // Hover brightens the fill only while enabled; a disabled action keeps the faint fill.
  p.setBrush(isEnabled() && underMouse() ? withAlpha(ink, 0.12) : withAlpha(ink, 0.06));
  p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  // The 20-pixel icon sits centred in the 44 square, 12 pixels in from each side.
  paintAppIcon(p, icon_, QRectF(12, 12, 20, 20), ink);
  if (label_.isEmpty()) return;
  p.setFont(kText.labelLarge.font());
  p.setPen(ink);
  p.drawText(QRectF(44, 0, width() - 44, height()), Qt::AlignVCenter | Qt::AlignLeft, label_);
}

// ---- RailEntry -------------------------------------------------------------

RailEntry::RailEntry(const CommunitySummary& community, bool selected, bool expanded,
                     std::function<void()> onSelect, std::function<void()> onManage, QWidget* parent)
    : LongPressButton(std::move(onSelect), std::move(onManage), parent),
      name_(community.name),
      ownership_(community.role == QStringLiteral("owner") ? QStringLiteral("我创建的") : QStringLiteral("已加入")),
      channelCount_(int(community.channels.size())),
      selected_(selected),
      expanded_(expanded),
      bar_(selected ? 32 : 8) {
  setObjectName(QStringLiteral("railEntry-") + community.id);
  setCheckable(true);
  setChecked(selected);
  setAccessibleName(QStringLiteral("服务器：") + name_);
  // The selection follows the workspace, not the click.
  connect(this, &QAbstractButton::clicked, this, [this] { setChecked(selected_); });

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 0, 12, 0);
  row->setSpacing(10);
  glyph_ = new CommunityGlyph(community.name, community.avatarUrl, selected, 48, this);
  row->addWidget(glyph_);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  QFont titleFont = kText.titleSmall.font();
  title_ = railLabel(titleFont, this);
  title_->setText(name_);
  subtitle_ = railLabel(kText.bodySmall.font(), this);
  subtitle_->setProperty("tone", QStringLiteral("muted"));
  // Reads, for example, "已加入 · 3 频道" for a joined community with three channels.
  subtitle_->setText(ownership_ + QStringLiteral(" · ") + QString::number(channelCount_) + QStringLiteral(" 频道"));
  texts->addStretch(1);
  texts->addWidget(title_);
  texts->addWidget(subtitle_);
  texts->addStretch(1);
  row->addLayout(texts, 1);

  barMotion_.setEasingCurve(QEasingCurve::OutCubic);
  connect(&barMotion_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    bar_ = v.toDouble();
    update();
  });
  // Also sets the first tooltip, which depends on expanded_.
  setExpanded(expanded);
}

// Only a hint: the holder's Ignored horizontal policy makes entries take the rail's current width.
QSize RailEntry::sizeHint() const { return {ServerRail::kCollapsedWidth, 52}; }

void RailEntry::setSelected(bool selected) {
  // Returning on an unchanged state keeps a restyle from restarting the bar animation of every
  // entry.
  if (selected == selected_) return;
  selected_ = selected;
  setChecked(selected);
  glyph_->setSelected(selected);
  barMotion_.stop();
  const double target = selected ? 32 : 8;
  const int ms = AppMotion::duration(140);
  // A zero duration from AppMotion jumps straight to the target instead of animating.
  if (ms == 0) {
    bar_ = target;
    update();
    return;
  }
  barMotion_.setDuration(ms);
  // Starting from the current bar_ lets a reversed selection continue from the height reached
  // mid-animation.
  barMotion_.setStartValue(bar_);
  barMotion_.setEndValue(target);
  barMotion_.start();
}

void RailEntry::setExpanded(bool expanded) {
  expanded_ = expanded;
  title_->setVisible(expanded);
  subtitle_->setVisible(expanded);
  updateTooltip();
}

void RailEntry::updateTooltip() {
  // Collapsed only: the expanded rail shows the same words itself.
  setToolTip(expanded_ ? QString()
                       : name_ + QStringLiteral("\n") + ownership_ + QStringLiteral(" · ") +
                             QString::number(channelCount_) + QStringLiteral(" 个频道\n右键或长按可管理"));
}

void RailEntry::paintEvent(QPaintEvent*) {
  const AppTheme& theme = AppTheme::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The bar at the right edge: 4 wide, grows to 32 and shows while selected.
  const double visible = (bar_ - 8) / 24.0;
  if (visible <= 0.01) return;
  p.setPen(Qt::NoPen);
  p.setBrush(withAlpha(theme.colors.primary, visible));
  // Centred vertically; in a 52-pixel entry a 32-pixel bar starts at y 10.
  p.drawRoundedRect(QRectF(width() - 4, (height() - bar_) / 2, 4, bar_), 2, 2);
}

// ---- ServerRail ------------------------------------------------------------

ServerRail::ServerRail(WorkspaceController& workspace, CommunityActions& actions, bool bordered, QWidget* parent)
    : QFrame(parent), workspace_(workspace), actions_(actions), bordered_(bordered) {
  setObjectName(QStringLiteral("ServerRail"));
  setFixedWidth(kCollapsedWidth);
  setAttribute(Qt::WA_Hover);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 12, 0, 12);
  column->setSpacing(8);
  // Both marks are built; expand() shows exactly one of them for the current state.
  markCompact_ = new AppBrandMark(/*showName=*/false, /*compact=*/true, this);
  markNamed_ = new AppBrandMark(/*showName=*/true, /*compact=*/true, this);
  auto* marks = new QHBoxLayout;
  marks->setContentsMargins(16, 0, 12, 0);
  marks->addWidget(markCompact_);
  marks->addWidget(markNamed_);
  marks->addStretch(1);
  column->addLayout(marks);
  auto* divider = new QFrame(this);
  divider->setProperty("divider", true);
  column->addWidget(divider);

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Makes the scroll area and its content widget transparent so the rail's painted background
  // shows through.
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  auto* holder = new QWidget(scroll);
  // The entries take the rail's width whatever their texts ask for (the bar sits at its edge).
  holder->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  entriesColumn_ = new QVBoxLayout(holder);
  entriesColumn_->setContentsMargins(0, 0, 0, 0);
  entriesColumn_->setSpacing(8);
  // The trailing stretch keeps entries at the top. rebuild inserts each new box at index 0, above
  // it.
  entriesColumn_->addStretch(1);
  scroll->setWidget(holder);
  column->addWidget(scroll, 1);

  join_ = new RailAction(AppIconKind::personAdd, QStringLiteral("通过频道码加入"), this);
  join_->setObjectName(QStringLiteral("railJoinAction"));
  // The join action always has a callable, so it stays enabled; the create action's state is set
  // in rebuild.
  join_->setAction([this] { actions_.joinCommunity(); });
  create_ = new RailAction(AppIconKind::add, QString(), this);
  create_->setObjectName(QStringLiteral("railCreateAction"));
  for (RailAction* action : {join_, create_}) {
    auto* line = new QHBoxLayout;
    line->setContentsMargins(14, 0, 14, 0);
    // Left alignment keeps each action at its sizeHint width instead of stretching across the
    // rail.
    line->addWidget(action, 1, Qt::AlignLeft);
    column->addLayout(line);
  }

  widthMotion_.setEasingCurve(QEasingCurve::OutCubic);
  connect(&widthMotion_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { setFixedWidth(v.toInt()); });
  connect(&workspace_, &WorkspaceController::listChanged, this, &ServerRail::rebuild);
  connect(&workspace_, &WorkspaceController::selectionChanged, this, &ServerRail::restyle);
  connect(&workspace_, &WorkspaceController::flagsChanged, this, &ServerRail::expand);
  expanded_ = workspace_.state().railExpanded;
  // The initial width is set without animation. expanded_ already matches, so the expand() call
  // from rebuild sees no change.
  setFixedWidth(expanded_ ? kExpandedWidth : kCollapsedWidth);
  rebuild();
}

QList<RailEntry*> ServerRail::entries() const {
  // QPointer reads null once the box is deleted. findChildren searches recursively, so it finds
  // every entry in the box.
  return entriesBox_ ? entriesBox_->findChildren<RailEntry*>() : QList<RailEntry*>();
}

void ServerRail::rebuild() {
  // Every entry is thrown away and rebuilt, including any bar animation in progress; deleting a
  // null pointer does nothing.
  delete entriesBox_.data();
  auto* box = new QWidget;
  entriesBox_ = box;
  auto* list = new QVBoxLayout(box);
  list->setContentsMargins(0, 0, 0, 0);
  list->setSpacing(8);
  const CommunitySummary* selected = workspace_.selectedCommunity();
  // An empty list shows a single server icon with a tooltip instead of entries.
  if (workspace_.communities().isEmpty()) {
    auto* none = new QLabel(box);
    none->setObjectName(QStringLiteral("railNoCommunities"));
    none->setToolTip(QStringLiteral("还没有加入任何服务器"));
    none->setPixmap(tintedPixmap(appIcon(AppIconKind::server), 24, AppTheme::current().colors.onSurfaceVariant,
                                 devicePixelRatioF()));
    none->setFixedSize(48, 48);
    none->setAlignment(Qt::AlignCenter);
    auto* line = new QHBoxLayout;
    line->setContentsMargins(12, 0, 0, 0);
    line->addWidget(none, 0, Qt::AlignLeft);
    list->addLayout(line);
  }
  for (const CommunitySummary& community : workspace_.communities()) {
    const QString id = community.id;
    // The callbacks capture the id, not the summary. The manage callback looks the community up
    // again at click time and does nothing if it is gone.
    list->addWidget(new RailEntry(
        community, selected != nullptr && selected->id == id, expanded_, [this, id] { workspace_.selectCommunity(id); },
        [this, id] {
          if (const CommunitySummary* c = workspace_.community(id)) actions_.showCommunityActions(*c);
        },
        box));
  }
  entriesColumn_->insertWidget(0, box);

  // Once a community is owned, create shows the limit tooltip and loses its action, which disables
  // it.
  if (const auto owned = workspace_.ownedCommunityId()) {
    create_->setToolTip(QStringLiteral("已达到创建上限"));
    create_->setAction(nullptr);
  } else {
    create_->setToolTip(QStringLiteral("创建私人服务器"));
    create_->setAction([this] { actions_.createCommunity(); });
  }
  create_->setAccessibleName(create_->toolTip());
  // Applies the current expanded state to the new entries and relabels the create action, whose
  // label depends on ownership.
  expand();
}

void ServerRail::restyle() {
  const CommunitySummary* selected = workspace_.selectedCommunity();
  for (RailEntry* entry : entries())
    entry->setSelected(selected != nullptr && entry->objectName() == QStringLiteral("railEntry-") + selected->id);
}

void ServerRail::expand() {
  const bool expanded = workspace_.state().railExpanded;
  // Labels and visibility are refreshed on every call; only a real change of state starts a width
  // animation.
  const bool changed = expanded != expanded_;
  expanded_ = expanded;
  markCompact_->setVisible(!expanded);
  markNamed_->setVisible(expanded);
  for (RailEntry* entry : entries()) entry->setExpanded(expanded);
  join_->setLabel(expanded ? QStringLiteral("加入服务器") : QString());
  const bool owned = workspace_.ownedCommunityId().has_value();
  create_->setLabel(expanded ? (owned ? QStringLiteral("已达上限") : QStringLiteral("创建服务器")) : QString());
  if (!changed) return;
  const int target = expanded ? kExpandedWidth : kCollapsedWidth;
  widthMotion_.stop();
  const int ms = AppMotion::duration(280);
  if (ms == 0) {
    setFixedWidth(target);
    return;
  }
  widthMotion_.setDuration(ms);
  // Starting from the current width lets a leave during an expansion shrink back from where it
  // stopped.
  widthMotion_.setStartValue(width());
  widthMotion_.setEndValue(target);
  widthMotion_.start();
}

void ServerRail::enterEvent(QEnterEvent* event) {
  QFrame::enterEvent(event);
  // Only the workspace flag changes here; the width follows through flagsChanged and expand().
  workspace_.setRailExpanded(true);
}

void ServerRail::leaveEvent(QEvent* event) {
  QFrame::leaveEvent(event);
  workspace_.setRailExpanded(false);
}

void ServerRail::paintEvent(QPaintEvent*) {
  const AppTheme& theme = AppTheme::current();
  QPainter p(this);
  p.fillRect(rect(), theme.surfaces.rail);
  // With bordered_, a 1-pixel line is drawn down the left edge.
  if (bordered_) p.fillRect(QRect(0, 0, 1, height()), theme.line);
}

}  // namespace qorvel
