/*
 * Shows an invite page: it fetches the invite's preview, then offers joining, entering the
 * community or signing in. A stacked widget switches among loading, failure and preview views, and
 * startPreview numbers each fetch so only the newest may fill a view. renderButtons derives the
 * button labels, actions and the error line from the sign-in state, the loaded preview and
 * joining_. It runs on auth changes, fetch outcomes and join state changes. A successful join
 * stores the community as the last one, reloads the channels and navigates there.
 */
#include "features/channels/join_invite_screen.h"

#include "base/async/detached.h"
#include "base/errors/errors.h"
#include "core/api/api_providers.h"
#include "core/auth/auth_controller.h"
#include "core/navigation/page_router.h"
#include "core/preferences/user_preferences_controller.h"
#include "design_system/overlay/app_notice.h"
#include "design_system/theme/app_theme.h"
#include "design_system/widgets/app_avatar.h"
#include "design_system/widgets/app_button.h"
#include "design_system/widgets/app_icons.h"
#include "design_system/widgets/app_states.h"
#include "features/channels/channels_provider.h"
#include "features/channels/join_invite_rules.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>

namespace qorvel {
namespace {

// The views never grow wider than this; fitChips narrows them on small windows.
constexpr int kContentMaxWidth = 440;
constexpr int kInset = 24;
// Space between the owner and member chips when they share a line.
constexpr int kChipGap = 16;
// Space between the chips when they are stacked in a column.
constexpr int kChipLineGap = 8;

const QString kChannels = QStringLiteral("/channels");
const QString kAuth = QStringLiteral("/auth");

QLabel* textLabel(const char* style, const char* tone, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setProperty("textStyle", QString::fromLatin1(style));
  // A null tone leaves the tone property unset.
  if (tone) label->setProperty("tone", QString::fromLatin1(tone));
  // The server's words are never interpreted as markup.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignHCenter);
  label->setWordWrap(true);
  return label;
}

// An icon and a text side by side, both muted.
class MetaChip : public QWidget {
 public:
  MetaChip(AppIconKind icon, QWidget* parent) : QWidget(parent), kind_(icon) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    icon_ = new QLabel(this);
    icon_->setFixedSize(18, 18);
    text_ = new QLabel(this);
    text_->setProperty("textStyle", QStringLiteral("bodyMedium"));
    text_->setProperty("tone", QStringLiteral("muted"));
    text_->setTextFormat(Qt::PlainText);
    row->addWidget(icon_);
    row->addWidget(text_);
    applyColors();
  }
  QLabel* text() const { return text_; }

 protected:
  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    // The icon is a pixmap tinted when made, so it is tinted again after a palette change or it
    // keeps the old colour.
    if (event->type() == QEvent::PaletteChange) applyColors();
  }

 private:
  void applyColors() {
    icon_->setPixmap(tintedPixmap(appIcon(kind_), 18, AppTheme::current().colors.onSurfaceVariant,
                                  devicePixelRatioF()));
  }
  AppIconKind kind_;
  QLabel* icon_;
  QLabel* text_;
};

}  // namespace

JoinInviteScreen::JoinInviteScreen(state::Container& container, QString inviteCode, QWidget* parent)
    : QFrame(parent), container_(container), inviteCode_(std::move(inviteCode)) {
  setObjectName(QStringLiteral("JoinInviteScreen"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(buildTitleBar());

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* scrolled = new QWidget(scroll);
  auto* centre = new QVBoxLayout(scrolled);
  centre->setContentsMargins(kInset, kInset, kInset, kInset);
  // The stretches above and below the stack keep the views vertically centred when the page is
  // taller than they are.
  centre->addStretch(1);
  views_ = new QStackedWidget(scrolled);
  loadingView_ = new AppLoadingState(QStringLiteral("正在加载邀请信息…"), views_);
  loadingView_->setObjectName(QStringLiteral("InviteLoading"));
  // Stack order is loading, failure, preview; viewShown tells them apart by pointer.
  views_->addWidget(loadingView_);
  views_->addWidget(buildFailureView());
  views_->addWidget(buildPreviewView());
  centre->addWidget(views_, 0, Qt::AlignHCenter);
  centre->addStretch(1);
  scroll->setWidget(scrolled);
  column->addWidget(scroll, 1);

  // Fires at once, so renderButtons runs here and every label and button it touches must already
  // exist, hence this comes after the views are built; later it re-labels the buttons whenever the
  // sign-in state changes.
  authSubscription_ = container_.listen(
      authProvider, [this](const AuthState&) { renderButtons(); }, /*fireImmediately=*/true);
  applyColors();
  // The first fetch starts only after the views and buttons are ready.
  startPreview();
}

JoinInviteScreen::~JoinInviteScreen() = default;

QString JoinInviteScreen::viewShown() const {
  QWidget* shown = views_->currentWidget();
  // Anything other than the loading or failure view counts as the preview.
  if (shown == loadingView_) return QStringLiteral("loading");
  if (shown == failureView_) return QStringLiteral("failure");
  return QStringLiteral("preview");
}

// ---- parts ------------------------------------------------------------------

QWidget* JoinInviteScreen::buildTitleBar() {
  auto* bar = new QFrame(this);
  bar->setObjectName(QStringLiteral("TitleBar"));
  bar->setProperty("topBar", true);
  bar->setFixedHeight(56);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(16, 0, 16, 0);
  auto* title = new QLabel(QStringLiteral("服务器邀请"), bar);
  title->setObjectName(QStringLiteral("TitleText"));
  title->setProperty("textStyle", QStringLiteral("titleMedium"));
  title->setProperty("emphasis", QStringLiteral("bold"));
  title->setTextFormat(Qt::PlainText);
  row->addWidget(title, 0, Qt::AlignCenter);
  return bar;
}

QWidget* JoinInviteScreen::buildFailureView() {
  // Stored before building so viewShown can compare against it.
  failureView_ = new QWidget(views_);
  failureView_->setObjectName(QStringLiteral("InviteFailure"));
  auto* column = new QVBoxLayout(failureView_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The stack is as tall as its tallest view; the shorter ones keep together in its middle.
  column->addStretch(1);
  failureIcon_ = new QLabel(failureView_);
  failureIcon_->setFixedSize(52, 52);
  column->addWidget(failureIcon_, 0, Qt::AlignHCenter);
  column->addSpacing(16);
  auto* title = textLabel("titleLarge", nullptr, failureView_);
  title->setText(QStringLiteral("邀请无效或已失效"));
  column->addWidget(title);
  column->addSpacing(8);
  failureText_ = textLabel("bodyMedium", "muted", failureView_);
  failureText_->setObjectName(QStringLiteral("InviteFailureText"));
  column->addWidget(failureText_);
  column->addSpacing(24);
  auto* retry = new AppButton(
      QStringLiteral("重试"),
      [this] {
        // Clears an earlier join error, then fetches again under a new generation, so an older
        // fetch still in flight cannot overwrite the result.
        joinError_.reset();
        startPreview();
      },
      AppButtonVariant::primary, failureView_);
  retry->setObjectName(QStringLiteral("InviteRetryButton"));
  column->addWidget(retry, 0, Qt::AlignHCenter);
  column->addSpacing(8);
  // The label stays empty until renderButtons fills it; the destination is decided when the button
  // is pressed.
  failureBack_ = new AppTextButton(
      QString(), [this] { go(signedIn() ? kChannels : kAuth); }, failureView_);
  failureBack_->setObjectName(QStringLiteral("InviteFailureBackButton"));
  column->addWidget(failureBack_, 0, Qt::AlignHCenter);
  column->addStretch(1);
  return failureView_;
}

QWidget* JoinInviteScreen::buildPreviewView() {
  previewView_ = new QWidget(views_);
  previewView_->setObjectName(QStringLiteral("InvitePreview"));
  auto* column = new QVBoxLayout(previewView_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addStretch(1);
  // Name and picture stay empty until showPreview fills them.
  avatar_ = new AppAvatar(QString(), std::nullopt, 40, std::nullopt, previewView_);
  avatar_->setObjectName(QStringLiteral("InviteAvatar"));
  avatar_->setFixedSize(avatar_->sizeHint());
  column->addWidget(avatar_, 0, Qt::AlignHCenter);
  column->addSpacing(24);
  name_ = textLabel("headlineSmall", nullptr, previewView_);
  name_->setObjectName(QStringLiteral("InviteCommunityName"));
  column->addWidget(name_);
  column->addSpacing(8);
  description_ = textLabel("bodyMedium", "muted", previewView_);
  description_->setObjectName(QStringLiteral("InviteDescription"));
  column->addWidget(description_);
  column->addSpacing(24);

  chipRow_ = new QWidget(previewView_);
  // A plain QBoxLayout so fitChips can switch its direction between a row and a column.
  chipLayout_ = new QBoxLayout(QBoxLayout::LeftToRight, chipRow_);
  chipLayout_->setContentsMargins(0, 0, 0, 0);
  chipLayout_->setSpacing(kChipGap);
  auto* owner = new MetaChip(AppIconKind::person, chipRow_);
  owner->setObjectName(QStringLiteral("InviteOwnerChip"));
  ownerText_ = owner->text();
  ownerText_->setObjectName(QStringLiteral("InviteOwnerText"));
  auto* members = new MetaChip(AppIconKind::group, chipRow_);
  members->setObjectName(QStringLiteral("InviteMemberChip"));
  memberText_ = members->text();
  memberText_->setObjectName(QStringLiteral("InviteMemberText"));
  ownerChip_ = owner;
  memberChip_ = members;
  chipLayout_->addWidget(owner, 0, Qt::AlignHCenter);
  chipLayout_->addWidget(members, 0, Qt::AlignHCenter);
  column->addWidget(chipRow_, 0, Qt::AlignHCenter);

  codeText_ = textLabel("bodySmall", "muted", previewView_);
  codeText_->setObjectName(QStringLiteral("InviteCodeText"));
  codeText_->setContentsMargins(0, 12, 0, 0);
  column->addWidget(codeText_);
  unusableText_ = textLabel("bodyMedium", "error", previewView_);
  unusableText_->setObjectName(QStringLiteral("InviteUnusableText"));
  unusableText_->setText(QStringLiteral("此邀请已过期、停用或达到使用上限"));
  unusableText_->setContentsMargins(0, 12, 0, 0);
  // showPreview decides whether this line is visible.
  column->addWidget(unusableText_);
  joinErrorText_ = textLabel("bodyMedium", "error", previewView_);
  joinErrorText_->setObjectName(QStringLiteral("InviteJoinError"));
  joinErrorText_->setContentsMargins(0, 16, 0, 0);
  column->addWidget(joinErrorText_);
  column->addSpacing(24);

  mainButton_ = new AppButton(
      QString(), [this] { _join(); }, AppButtonVariant::primary, previewView_);
  mainButton_->setObjectName(QStringLiteral("InviteMainButton"));
  // Expanding makes the main button span the full width of the views.
  mainButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  column->addWidget(mainButton_);
  column->addSpacing(8);
  secondButton_ = new AppTextButton(
      QString(), [this] { go(signedIn() ? kChannels : kAuth); }, previewView_);
  secondButton_->setObjectName(QStringLiteral("InviteSecondButton"));
  column->addWidget(secondButton_, 0, Qt::AlignHCenter);
  column->addStretch(1);
  return previewView_;
}

// ---- preview ----------------------------------------------------------------

void JoinInviteScreen::startPreview() {
  // Only the newest request may show its outcome.
  const quint64 generation = ++previewGeneration_;
  // With the old preview dropped, renderButtons leaves the main button alone until a new preview
  // loads.
  preview_.reset();
  views_->setCurrentWidget(loadingView_);
  detached(_loadPreview(generation), "JoinInviteScreen.preview");
}

QCoro::Task<void> JoinInviteScreen::_loadPreview(quint64 generation) {
  // The screen may be destroyed while the request is in flight; the guarded pointer is checked
  // before any member is touched.
  QPointer<JoinInviteScreen> self(this);
  const auto api = container_.read(apiClientProvider);
  std::optional<InvitePreview> loaded;
  QString failure;
  try {
    loaded = co_await api->invitePreview(inviteCode_);
  } catch (...) {
    // Any exception becomes the text the failure view shows.
    failure = failureText(std::current_exception());
  }
  // Two retries give generations 2 and 3; if the reply to 2 arrives after 3 started, it is dropped
  // here.
  if (!self || generation != previewGeneration_) co_return;
  if (loaded) {
    showPreview(*loaded);
  } else {
    showFailure(failure);
  }
}

void JoinInviteScreen::showFailure(const QString& text) {
  failureText_->setText(text);
  views_->setCurrentWidget(failureView_);
  renderButtons();
}

void JoinInviteScreen::showPreview(const InvitePreview& preview) {
  preview_ = preview;
  avatar_->setName(preview.communityName);
  avatar_->setImageUrl(preview.avatarUrl);
  name_->setText(preview.communityName);
  // An empty description is replaced by a default line.
  description_->setText(preview.description.isEmpty() ? QStringLiteral("你收到了加入该私人服务器的邀请")
                                                      : preview.description);
  ownerText_->setText(QStringLiteral("房主 ") + preview.ownerName);
  memberText_->setText(QString::number(preview.memberCount) + QStringLiteral(" 名成员"));
  codeText_->setText(QStringLiteral("邀请码 ") + preview.code);
  // Shown exactly when inviteMainButton disables the button: the invite is neither usable nor
  // already joined.
  unusableText_->setVisible(!preview.isUsable && !preview.alreadyMember);
  views_->setCurrentWidget(previewView_);
  renderButtons();
  // The chip widths depend on the texts just set, so the fit is checked after them.
  fitChips();
}

void JoinInviteScreen::renderButtons() {
  const bool in = signedIn();
  // The secondary labels follow the sign-in state, which can change while the page is open.
  failureBack_->setText(in ? QStringLiteral("返回频道") : QStringLiteral("去登录"));
  secondButton_->setText(in ? QStringLiteral("暂不加入") : QStringLiteral("先登录看看"));
  // Disabled during a join so the page is not left midway.
  secondButton_->setEnabled(!joining_);
  joinErrorText_->setText(joinError_.value_or(QString()));
  joinErrorText_->setVisible(joinError_.has_value());
  // Without a preview, as while loading or after a failure, the main button is left as it is.
  if (!preview_) return;
  const InviteMainButton button = inviteMainButton(in, *preview_);
  mainButton_->setLabel(button.label);
  mainButton_->setBusy(joining_);
  // A null action disables pressing; a signed-out visitor with an expired invite, for example,
  // sees the sign-in label disabled.
  mainButton_->setOnPressed(button.enabled ? std::function<void()>([this] { _join(); }) : nullptr);
}

bool JoinInviteScreen::signedIn() const {
  return container_.read(authProvider).status == AuthStatus::signedIn;
}

// ---- the main button ----------------------------------------------------------

void JoinInviteScreen::_join() {
  // Guards against a second press while a join is in flight.
  if (!preview_ || joining_) return;
  // Decided on the sign-in state of this moment, not of the last render.
  switch (inviteMainButton(signedIn(), *preview_).action) {
    case InviteAction::signIn:
      go(inviteSignInLocation(inviteCode_));
      return;
    case InviteAction::enterCommunity:
      _goToCommunity(preview_->communityId);
      return;
    case InviteAction::join:
      // joining_ is set and rendered before the request, so the button shows busy and a repeat
      // press returns early.
      joining_ = true;
      joinError_.reset();
      renderButtons();
      detached(_sendJoin(), "JoinInviteScreen.join");
      return;
    case InviteAction::none:
      return;
  }
}

QCoro::Task<void> JoinInviteScreen::_sendJoin() {
  QPointer<JoinInviteScreen> self(this);
  const auto api = container_.read(apiClientProvider);
  std::optional<QString> communityId;
  QString failure;
  try {
    communityId = co_await api->joinCommunity(inviteCode_);
  } catch (...) {
    failure = failureText(std::current_exception());
  }
  // If the screen is gone, nothing is touched.
  if (!self) co_return;
  if (communityId) {
    // Joining stays set: the page is being left.
    showAppNotice(this, QStringLiteral("已加入私人服务器"));
    _goToCommunity(*communityId);
    co_return;
  }
  // Only a failure clears joining_ and shows the error under the button.
  joining_ = false;
  joinError_ = failure;
  renderButtons();
}

void JoinInviteScreen::_goToCommunity(const QString& communityId) {
  UserPreferences::Changes changes;
  changes.lastCommunityId = communityId;
  changes.clearLastChannel = true;
  // The preference is written before the channels are reloaded, so the reload sees the new
  // community and no stale channel.
  container_.notifier(userPreferencesProvider).update(container_.read(userPreferencesProvider).copyWith(changes));
  // The workspace then selects the stored community and focuses its first text channel.
  container_.invalidate(channelsProvider);
  go(kChannels);
}

void JoinInviteScreen::go(const QString& location) {
  // Without a router the call does nothing.
  if (const auto router = container_.read(pageRouterProvider)) router->go(location);
}

// ---- layout and colours -------------------------------------------------------

void JoinInviteScreen::fitChips() {
  // As wide as the page allows, up to the maximum; the chips share a line while
  // both fit, else each takes its own.
  const int available = qBound(0, width() - 2 * kInset, kContentMaxWidth);
  // The stack takes this whole width, so the labels inside wrap to it.
  views_->setFixedWidth(available);
  const int needed = ownerChip_->sizeHint().width() + kChipGap + memberChip_->sizeHint().width();
  // A 360 px window leaves 312; chips of 150 and 140 need 306 and share a line. At 340 px only 292
  // is left, so they stack with the 8 px gap; wide windows stop at 440.
  const bool wrap = needed > available;
  chipLayout_->setDirection(wrap ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
  chipLayout_->setSpacing(wrap ? kChipLineGap : kChipGap);
}

void JoinInviteScreen::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  // Runs on every resize so the chips choose again between a line and a column.
  fitChips();
}

void JoinInviteScreen::applyColors() {
  // The failure icon is a pixmap tinted when made, so it is made again on each palette change.
  failureIcon_->setPixmap(
      tintedPixmap(appIcon(AppIconKind::linkOff), 52, AppTheme::current().colors.error, devicePixelRatioF()));
}

void JoinInviteScreen::changeEvent(QEvent* event) {
  QFrame::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) applyColors();
}

}  // namespace qorvel
