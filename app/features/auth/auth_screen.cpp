#include "features/auth/auth_screen.h"

#include "base/async/detached.h"
#include "base/bench/first_frame_report.h"
#include "design_system/theme/app_theme.h"
#include "design_system/theme/app_window_class.h"
#include "design_system/theme/color_utils.h"
#include "design_system/widgets/app_button.h"
#include "design_system/widgets/app_icons.h"
#include "design_system/widgets/app_text_field.h"
#include "design_system/widgets/styled_label.h"
#include "features/auth/auth_form_rules.h"
#include "features/auth/auth_intro_panel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace qorvel {
namespace {

constexpr int kFormPaneWidth = 520;
constexpr int kFormMaxWidth = 380;

void setStyleProperty(QWidget* widget, const char* name, const QString& value) {
  if (widget->property(name).toString() == value) return;
  widget->setProperty(name, value);
  widget->style()->unpolish(widget);
  widget->style()->polish(widget);
}

}  // namespace

AuthScreen::AuthScreen(state::Container& container, QWidget* parent)
    : QFrame(parent), container_(container) {
  setObjectName(QStringLiteral("authScreen"));
  setProperty("surface", QStringLiteral("chrome"));

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // Each column scrolls on its own, so neither sets the window's smallest size.
  auto* introScroll = new QScrollArea(this);
  introScroll->setWidgetResizable(true);
  introScroll->setFrameShape(QFrame::NoFrame);
  introScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  introScroll->setFocusPolicy(Qt::NoFocus);
  intro_ = new AuthIntroPanel(introScroll);
  introScroll->setWidget(intro_);
  introScroll_ = introScroll;
  row->addWidget(introScroll, 1);

  paneBorder_ = new QFrame(this);
  paneBorder_->setProperty("divider", QStringLiteral("vertical"));
  row->addWidget(paneBorder_);

  pane_ = new QFrame(this);
  pane_->setObjectName(QStringLiteral("authFormPane"));
  auto* paneColumn = new QVBoxLayout(pane_);
  paneColumn->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(pane_);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setFocusPolicy(Qt::NoFocus);
  auto* scrolled = new QWidget(scroll);
  formMargins_ = new QVBoxLayout(scrolled);
  formMargins_->addStretch(1);
  form_ = buildForm();
  formMargins_->addWidget(form_, 0, Qt::AlignHCenter);
  formMargins_->addStretch(1);
  scroll->setWidget(scrolled);
  paneColumn->addWidget(scroll);
  // The pane takes its full width first and the introduction what is left; both
  // may shrink, so no layout holds the window wider than the narrowest class.
  row->addWidget(pane_, 1000);

  authSubscription_ = container_.listen(
      authProvider, [this](const AuthState& state) { render(state); },
      /*fireImmediately=*/true);
  applyMode();
  applyLayout();
  applyColors();
  // The order of the form: name, password, the button, then the mode switch.
  setTabOrder(nickname_, password_);
  setTabOrder(password_, submitButton_);
  setTabOrder(submitButton_, modeButton_);
}

AuthScreen::~AuthScreen() = default;

QWidget* AuthScreen::buildForm() {
  auto* form = new QWidget(this);
  form->setObjectName(QStringLiteral("authForm"));
  auto* column = new QVBoxLayout(form);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  column->addWidget(buildDesktopHeading());
  column->addWidget(buildNarrowHeading());
  column->addSpacing(28);

  nickname_ = new AppTextField(QStringLiteral("用户名"), appIcon(AppIconKind::person), form);
  nickname_->setObjectName(QStringLiteral("nicknameField"));
  nickname_->setTextInputAction(AppTextInputAction::next);
  nickname_->setValidator(checkAuthNickname);
  column->addWidget(nickname_);
  column->addSpacing(14);

  password_ = new AppTextField(QStringLiteral("密码"), appIcon(AppIconKind::lock), form);
  password_->setObjectName(QStringLiteral("passwordField"));
  password_->setValidator(checkAuthPassword);
  password_->setTextInputAction(AppTextInputAction::done);
  password_->setOnSubmitted([this](const QString&) { submit(); });
  eye_ = new QToolButton;
  eye_->setObjectName(QStringLiteral("passwordVisibilityButton"));
  eye_->setFocusPolicy(Qt::NoFocus);
  eye_->setCursor(Qt::PointingHandCursor);
  connect(eye_, &QToolButton::clicked, this, [this] { setObscure(!obscure_); });
  password_->setSuffixButton(eye_);
  column->addWidget(password_);

  error_ = styledLabel(QString(), "bodyMedium", "error", form);
  error_->setObjectName(QStringLiteral("authErrorText"));
  error_->setWordWrap(true);
  error_->setContentsMargins(0, 12, 0, 0);
  error_->hide();
  column->addWidget(error_);
  column->addSpacing(20);

  submitButton_ = new AppButton(
      QString(), [this] { submit(); }, AppButtonVariant::primary, form);
  submitButton_->setObjectName(QStringLiteral("authSubmitButton"));
  submitButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  column->addWidget(submitButton_);
  column->addSpacing(8);

  modeButton_ = new AppTextButton(
      QString(), [this] { toggleMode(); }, form);
  modeButton_->setObjectName(QStringLiteral("authModeButton"));
  column->addWidget(modeButton_, 0, Qt::AlignHCenter);

  consent_ = styledLabel(QStringLiteral("登录即代表同意 隐私政策 · 用户协议"), "bodySmall", "muted", form);
  consent_->setObjectName(QStringLiteral("authConsent"));
  consent_->setAlignment(Qt::AlignHCenter);
  consent_->setContentsMargins(0, 16, 0, 0);
  column->addWidget(consent_);
  return form;
}

QWidget* AuthScreen::buildDesktopHeading() {
  desktopHeading_ = new QWidget(this);
  auto* column = new QVBoxLayout(desktopHeading_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  desktopTitle_ = styledLabel(QString(), "headlineSmall", nullptr, desktopHeading_);
  desktopSubtitle_ = styledLabel(QString(), "bodyMedium", "muted", desktopHeading_);
  desktopSubtitle_->setWordWrap(true);
  column->addWidget(desktopTitle_);
  column->addWidget(desktopSubtitle_);
  return desktopHeading_;
}

QWidget* AuthScreen::buildNarrowHeading() {
  narrowHeading_ = new QWidget(this);
  auto* column = new QVBoxLayout(narrowHeading_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  heroTile_ = new QLabel(QStringLiteral("Qorvel"), narrowHeading_);
  heroTile_->setObjectName(QStringLiteral("authHeroTile"));
  heroTile_->setFixedSize(72, 72);
  heroTile_->setAlignment(Qt::AlignCenter);
  column->addWidget(heroTile_, 0, Qt::AlignHCenter);
  column->addSpacing(20);
  auto* slogan = styledLabel(QStringLiteral("小队开黑，一键进房。"), "titleLarge", nullptr, narrowHeading_);
  slogan->setAlignment(Qt::AlignHCenter);
  column->addWidget(slogan);
  column->addSpacing(8);
  narrowSubtitle_ = styledLabel(QString(), "bodyMedium", "muted", narrowHeading_);
  narrowSubtitle_->setAlignment(Qt::AlignHCenter);
  column->addWidget(narrowSubtitle_);
  return narrowHeading_;
}

void AuthScreen::render(const AuthState& state) {
  submitButton_->setBusy(state.busy);
  modeButton_->setEnabled(!state.busy);
  // Plain text only: the server's words are never interpreted as markup.
  error_->setText(state.error.value_or(QString()));
  error_->setVisible(state.error.has_value());
}

void AuthScreen::applyMode() {
  desktopTitle_->setText(register_ ? QStringLiteral("创建账号") : QStringLiteral("欢迎回来"));
  desktopSubtitle_->setText(register_ ? QStringLiteral("设置用户名与密码后即可开始。")
                                      : QStringLiteral("使用用户名登录继续你的频道。"));
  narrowSubtitle_->setText(register_ ? QStringLiteral("注册以加入你的战队")
                                     : QStringLiteral("登录以连接你的战队"));
  submitButton_->setLabel(register_ ? QStringLiteral("创建账号") : QStringLiteral("登录"));
  modeButton_->setText(register_ ? QStringLiteral("已有账号？登录") : QStringLiteral("注册账号"));
  setObscure(obscure_);
}

void AuthScreen::applyLayout() {
  desktop_ = ResponsiveContext::isDesktop(this);
  introScroll_->setVisible(desktop_);
  paneBorder_->setVisible(desktop_);
  desktopHeading_->setVisible(desktop_);
  narrowHeading_->setVisible(!desktop_);
  consent_->setVisible(!desktop_);
  pane_->setMinimumWidth(0);
  pane_->setMaximumWidth(desktop_ ? kFormPaneWidth : QWIDGETSIZE_MAX);
  setStyleProperty(pane_, "surface", desktop_ ? QStringLiteral("panel") : QString());
  const int margin = desktop_ ? 24 : 16;
  formMargins_->setContentsMargins(margin, margin, margin, margin);
  fitForm();
}

void AuthScreen::fitForm() {
  // Centred and as wide as the pane allows, up to its maximum.
  const int paneWidth = desktop_ ? kFormPaneWidth : width();
  const int margin = desktop_ ? 24 : 16;
  form_->setFixedWidth(qBound(0, paneWidth - 2 * margin, kFormMaxWidth));
}

void AuthScreen::applyColors() {
  const AppTheme& theme = AppTheme::current();
  const QColor primary = theme.colors.primary;
  heroTile_->setStyleSheet(
      QStringLiteral("QLabel { background-color: %1; border: 1px solid %2; border-radius: 12px;"
                     " color: %3; font-size: 16px; font-weight: 800; letter-spacing: 1.2px; }")
          .arg(cssColor(theme.surfaces.panel), cssColor(withAlpha(primary, 0.35)),
               cssColor(primary)));
  setObscure(obscure_);
}

void AuthScreen::setObscure(bool obscure) {
  obscure_ = obscure;
  password_->setObscure(obscure);
  const QColor tint = AppTheme::current().colors.onSurfaceVariant;
  eye_->setIcon(
      QIcon(tintedPixmap(appIcon(obscure ? AppIconKind::visibilityOff : AppIconKind::visibility),
                         22, tint, devicePixelRatioF())));
  eye_->setIconSize(QSize(22, 22));
  eye_->setToolTip(obscure ? QStringLiteral("显示密码") : QStringLiteral("隐藏密码"));
}

void AuthScreen::toggleMode() {
  // Typed text and the shown error stay.
  register_ = !register_;
  applyMode();
}

void AuthScreen::submit() {
  // Enter in the password field is not disabled while busy; never send twice.
  if (sending_ || container_.read(authProvider).busy) return;
  if (!validateAppFields({nickname_, password_})) return;
  detached(send(nickname_->text(), password_->text(), register_), "AuthScreen.submit");
}

QCoro::Task<void> AuthScreen::send(QString nickname, QString password, bool registering) {
  QPointer<AuthScreen> self(this);
  sending_ = true;
  auto& controller = container_.notifier(authProvider);
  co_await controller.submit(std::move(nickname), std::move(password), registering);
  // The outcome shows through the sign-in state; the page may be gone by now.
  if (self) self->sending_ = false;
}

void AuthScreen::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  if (ResponsiveContext::isDesktop(this) != desktop_) {
    applyLayout();
  } else {
    fitForm();
  }
}

void AuthScreen::showEvent(QShowEvent* event) {
  QFrame::showEvent(event);
  if (focusedOnce_) return;
  focusedOnce_ = true;
  // Typing goes into the name at once; later shows keep where the user was.
  nickname_->setFocus(Qt::OtherFocusReason);
}

void AuthScreen::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  if (painted_) return;
  painted_ = true;
  // The start-up benchmark measures up to this moment.
  reportFirstFrameForBenchmark();
}

void AuthScreen::changeEvent(QEvent* event) {
  QFrame::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) applyColors();
}

}  // namespace qorvel
