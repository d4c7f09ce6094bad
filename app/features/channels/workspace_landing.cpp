/*
 * Builds the desktop landing content once, choosing at construction between an empty state with
 * join and create buttons and a scrolling overview of the selected community. The overview centres
 * a width-capped column holding an initial tile, the name, a role subtitle, text and voice channel
 * counts, a usage guide and, for owners and admins, a button that creates a voice channel.
 * refreshCounts fills those labels and reruns on every listChanged, but the choice between the two
 * layouts is never revisited.
 */
#include "features/channels/workspace_landing.h"

#include "design_system/theme/app_theme.h"
#include "design_system/widgets/app_button.h"
#include "design_system/widgets/app_icons.h"
#include "design_system/widgets/app_states.h"
#include "design_system/widgets/avatar_initial.h"
#include "design_system/widgets/element_text.h"
#include "design_system/widgets/styled_label.h"
#include "features/channels/actions/community_actions.h"
#include "features/channels/workspace_controller.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qorvel {

// The cap is in pixels; on wider pages the extra width goes to equal margins on both sides.
constexpr int kOverviewMaxWidth = 640;

// The community name's first character in a rounded square.
class InitialTile : public QWidget {
 public:
  // A fixed 56×56 square; setName recomputes the initial and schedules a repaint.
  explicit InitialTile(QWidget* parent) : QWidget(parent) { setFixedSize(56, 56); }
  void setName(const QString& name) {
    initial_ = avatarInitial(name);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const AppTheme& theme = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme.colors.primaryContainer);
    // A radius of 14 on a 56-pixel tile rounds a quarter of each side.
    p.drawRoundedRect(QRectF(rect()), 14, 14);
    QFont font = theme.text.titleLarge.font();
    font.setWeight(QFont::Bold);
    p.setFont(font);
    p.setPen(theme.colors.onPrimaryContainer);
    p.drawText(rect(), Qt::AlignCenter, initial_);
  }

 private:
  QString initial_;
};

namespace {

// An icon, a number in a large style and a small label below it.
QWidget* workspaceStat(AppIconKind icon, QLabel*& number, const QString& label, QWidget* parent) {
  // The created number label is handed back through the reference so the caller can set its text
  // later.
  auto* stat = new QFrame(parent);
  stat->setProperty("card", true);
  auto* row = new QHBoxLayout(stat);
  row->setContentsMargins(16, 14, 16, 14);
  row->setSpacing(12);
  auto* glyph = new QLabel(stat);
  glyph->setPixmap(tintedPixmap(appIcon(icon), 24, AppTheme::current().colors.primary, stat->devicePixelRatioF()));
  row->addWidget(glyph, 0, Qt::AlignVCenter);
  auto* column = new QVBoxLayout;
  column->setSpacing(0);
  number = new QLabel(stat);
  number->setFont(kText.headlineSmall.font());
  // A minimum of one font line keeps the card from collapsing while the number is still empty.
  number->setMinimumHeight(QFontMetrics(number->font()).height());
  column->addWidget(number);
  column->addWidget(styledLabel(label, "labelMedium", "muted", stat));
  row->addLayout(column, 1);
  return stat;
}

}  // namespace

WorkspaceLanding::WorkspaceLanding(WorkspaceController& workspace, CommunityActions& actions, QWidget* parent)
    : QWidget(parent), workspace_(workspace), actions_(actions) {
  setObjectName(QStringLiteral("workspaceLanding"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Evaluated once, so a community selected later does not switch this widget from the empty state
  // to the overview.
  layout->addWidget(workspace_.selectedCommunity() ? communityOverview() : noCommunity());
}

QWidget* WorkspaceLanding::noCommunity() {
  auto* buttons = new QWidget;
  auto* row = new QHBoxLayout(buttons);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  auto* join = new AppButton(
      QStringLiteral("加入服务器"), [this] { actions_.joinCommunity(); }, AppButtonVariant::secondary, buttons);
  join->setObjectName(QStringLiteral("landingJoinButton"));
  row->addWidget(join);
  // The create button appears only while ownedCommunityId is absent, i.e. while the user owns no
  // community.
  if (!workspace_.ownedCommunityId()) {
    auto* create = new AppButton(
        QStringLiteral("创建服务器"), [this] { actions_.createCommunity(); }, AppButtonVariant::primary, buttons);
    create->setObjectName(QStringLiteral("landingCreateButton"));
    row->addWidget(create);
  }
  return new AppEmptyState(appIcon(AppIconKind::hub), QStringLiteral("建立你的私人游戏空间"),
                           QStringLiteral("创建一个服务器，或使用好友发送的频道码加入。"), buttons, this);
}

QWidget* WorkspaceLanding::communityOverview() {
  const CommunitySummary& community = *workspace_.selectedCommunity();
  // The page is resized to the view's width and never scrolls sideways, so only tall content
  // scrolls.
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* page = new QWidget(scroll);
  auto* centre = new QVBoxLayout(page);
  centre->setContentsMargins(32, 32, 32, 32);
  // The stretches above and below centre the body vertically when it is shorter than the view.
  centre->addStretch(1);
  auto* body = new QWidget(page);
  body->setMaximumWidth(kOverviewMaxWidth);
  // Centred and as wide as the page allows, up to the maximum.
  auto* across = new QHBoxLayout;
  across->addStretch(1);
  // A stretch of 100 against 1 on each side gives the body nearly all spare width until it reaches
  // kOverviewMaxWidth; past that, the side stretches share the remainder.
  across->addWidget(body, 100);
  across->addStretch(1);
  centre->addLayout(across);
  centre->addStretch(1);
  scroll->setWidget(page);

  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* heading = new QHBoxLayout;
  heading->setSpacing(16);
  tile_ = new InitialTile(body);
  heading->addWidget(tile_, 0, Qt::AlignVCenter);
  auto* names = new QVBoxLayout;
  names->setSpacing(4);
  // The name and subtitle start empty; refreshCounts fills them, along with the tile and the
  // counts.
  name_ = styledLabel(QString(), "headlineSmall", nullptr, body);
  name_->setObjectName(QStringLiteral("landingCommunityName"));
  subtitle_ = styledLabel(QString(), "bodyMedium", "muted", body);
  subtitle_->setObjectName(QStringLiteral("landingCommunityRole"));
  names->addWidget(name_);
  names->addWidget(subtitle_);
  heading->addLayout(names, 1);
  column->addLayout(heading);
  column->addSpacing(24);

  auto* divider = new QFrame(body);
  divider->setProperty("divider", true);
  column->addWidget(divider);
  column->addSpacing(24);

  auto* stats = new QHBoxLayout;
  stats->setSpacing(16);
  // workspaceStat assigns textCount_ and voiceCount_, so their object names can only be set after
  // these calls.
  stats->addWidget(workspaceStat(AppIconKind::hash, textCount_, QStringLiteral("文字频道"), body), 1);
  stats->addWidget(workspaceStat(AppIconKind::soundWave, voiceCount_, QStringLiteral("语音频道"), body), 1);
  textCount_->setObjectName(QStringLiteral("landingTextCount"));
  voiceCount_->setObjectName(QStringLiteral("landingVoiceCount"));
  column->addLayout(stats);
  column->addSpacing(32);

  column->addWidget(styledLabel(QStringLiteral("单击文字频道进入；语音频道单击预览"), "titleMedium", nullptr, body));
  column->addSpacing(8);
  auto* guide = styledLabel(
      QStringLiteral("在左侧列表中单击文字频道即可开始聊天。单击语音频道会先在这里显示它的预览；"
                     "双击语音频道，或点击预览中的“加入语音”按钮，即可进入语音。"),
      "bodyMedium", "muted", body);
  guide->setWordWrap(true);
  column->addWidget(guide);

  // The role is checked only here, so a role change in a later list neither adds nor removes the
  // button.
  if (community.role == QStringLiteral("owner") || community.role == QStringLiteral("admin")) {
    column->addSpacing(24);
    // The id is copied into the lambda, so the button keeps its community even after a new list
    // replaces the summary the reference points to.
    const QString id = community.id;
    auto* create = new AppButton(
        QStringLiteral("新建语音频道"), [this, id] { actions_.createVoiceChannel(id); },
        AppButtonVariant::primary, body);
    create->setObjectName(QStringLiteral("landingNewVoiceButton"));
    column->addWidget(create, 0, Qt::AlignLeft);
  }

  // Connected before the first fill, so the labels follow later lists; Qt drops the connection
  // when this widget, its receiver, is destroyed.
  connect(&workspace_, &WorkspaceController::listChanged, this, &WorkspaceLanding::refreshCounts);
  refreshCounts();
  return scroll;
}

void WorkspaceLanding::refreshCounts() {
  const CommunitySummary* community = workspace_.selectedCommunity();
  // name_ is null when the empty-state layout was built, and the selection may have gone since; in
  // either case nothing is touched.
  if (community == nullptr || name_ == nullptr) return;
  int text = 0;
  int voice = 0;
  for (const Channel& channel : community->channels) {
    // Types other than text and voice count toward neither total: for example, 3 text, 2 voice and
    // 1 other channel show 3 and 2.
    if (channel.type == QStringLiteral("text")) ++text;
    if (channel.type == QStringLiteral("voice")) ++voice;
  }
  tile_->setName(community->name);
  name_->setText(community->name);
  // The owner role gets one subtitle; every other role, admin included, gets the other.
  subtitle_->setText(community->role == QStringLiteral("owner") ? QStringLiteral("你创建的私人服务器")
                                                                : QStringLiteral("已加入的私人服务器"));
  textCount_->setText(QString::number(text));
  voiceCount_->setText(QString::number(voice));
}

}  // namespace qorvel
