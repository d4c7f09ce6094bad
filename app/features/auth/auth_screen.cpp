#include "features/auth/auth_screen.h"

#include "base/async/detached.h"
#include "base/bench/first_frame_report.h"
#include "design_system/theme/app_theme.h"
#include "design_system/theme/app_window_class.h"
#include "design_system/theme/color_utils.h"
#include "design_system/widgets/app_button.h"
#include "design_system/widgets/app_icons.h"
#include "design_system/widgets/app_text_field.h"
#include "design_system/widgets/app_text_line.h"
#include "design_system/widgets/element_text.h"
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
  // A widget not styled yet reads the property when it is.
  if (!widget->testAttribute(Qt::WA_WState_Polished)) return;
  widget->style()->unpolish(widget);
  widget->style()->polish(widget);
}

}  // namespace

AuthScreen::AuthScreen(state::Container& container, QWidget* parent)
    : QFrame(parent), container_(container) {
  setObjectName(QStringLiteral("authScreen"));
  setProperty("surface", QStringLiteral("chrome"));

  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(0, 0, 0, 0);
  row_->setSpacing(0);
  pane_ = new QFrame(this);
  pane_->setObjectName(QStringLiteral("authFormPane"));
  auto* paneColumn = new QVBoxLayout(pane_);
  paneColumn->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(pane_);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setFocusPolicy(Qt::NoFocus);
  // Given to the scroll area empty: filled, it would be measured and styled now, before the
  // heading of the layout shown is in it (and, for a screen built apart, styled again when placed).
  auto* scrolled = new QWidget;
  scroll->setWidget(scrolled);
  formMargins_ = new QVBoxLayout(scrolled);
  formMargins_->addStretch(1);
  form_ = _buildForm(scrolled);
  formMargins_->addWidget(form_, 0, Qt::AlignHCenter);
  formMargins_->addStretch(1);
  paneColumn->addWidget(scroll);
  // The pane takes its full width first and the introduction what is left; both
  // may shrink, so no layout holds the window wider than the narrowest class.
  row_->addWidget(pane_, 1000);

  authSubscription_ = container_.listen(
      authProvider, [this](const AuthState& state) { _render(state); },
      /*fireImmediately=*/true);
  _applyMode();
  _applyColors();
  // The order of the form: name, password, the button, then the mode switch.
  setTabOrder(nickname_, password_);
  setTabOrder(password_, submitButton_);
  setTabOrder(submitButton_, modeButton_);
}

AuthScreen::~AuthScreen() = default;

QWidget* AuthScreen::_buildForm(QWidget* parent) {
  auto* form = new QWidget(parent);
  form->setObjectName(QStringLiteral("authForm"));
  formColumn_ = new QVBoxLayout(form);
  formColumn_->setContentsMargins(0, 0, 0, 0);
  formColumn_->setSpacing(0);
  // The heading of the layout shown goes in front of this.
  formColumn_->addSpacing(28);

  nickname_ = new AppTextField(QStringLiteral("用户名"), appIcon(AppIconKind::person), form);
  nickname_->setObjectName(QStringLiteral("nicknameField"));
  nickname_->setTextInputAction(AppTextInputAction::next);
  nickname_->setValidator(checkAuthNickname);
  formColumn_->addWidget(nickname_);
  formColumn_->addSpacing(14);

  password_ = new AppTextField(QStringLiteral("密码"), appIcon(AppIconKind::lock), form);
  password_->setObjectName(QStringLiteral("passwordField"));
  password_->setValidator(checkAuthPassword);
  password_->setTextInputAction(AppTextInputAction::done);
  password_->setOnSubmitted([this](const QString&) { _submit(); });
  eye_ = new QToolButton;
  eye_->setObjectName(QStringLiteral("passwordVisibilityButton"));
  eye_->setFocusPolicy(Qt::NoFocus);
  eye_->setCursor(Qt::PointingHandCursor);
  eye_->setIconSize(QSize(22, 22));
  connect(eye_, &QToolButton::clicked, this, [this] { _setObscure(!obscure_); });
  password_->setSuffixButton(eye_);
  formColumn_->addWidget(password_);

  error_ = styledLabel(QString(), "bodyMedium", "error", form);
  error_->setObjectName(QStringLiteral("authErrorText"));
  error_->setWordWrap(true);
  error_->setContentsMargins(0, 12, 0, 0);
  error_->hide();
  formColumn_->addWidget(error_);
  formColumn_->addSpacing(20);

  submitButton_ = new AppButton(
      QString(), [this] { _submit(); }, AppButtonVariant::primary, form);
  submitButton_->setObjectName(QStringLiteral("authSubmitButton"));
  submitButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  formColumn_->addWidget(submitButton_);
  formColumn_->addSpacing(8);

  modeButton_ = new AppTextButton(
      QString(), [this] { _toggleMode(); }, form);
  modeButton_->setObjectName(QStringLiteral("authModeButton"));
  formColumn_->addWidget(modeButton_, 0, Qt::AlignHCenter);
  return form;
}

void AuthScreen::_buildIntro() {
  // Each column scrolls on its own, so neither sets the window's smallest size.
  auto* introScroll = new QScrollArea(this);
  introScroll->setWidgetResizable(true);
  introScroll->setFrameShape(QFrame::NoFrame);
  introScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  introScroll->setFocusPolicy(Qt::NoFocus);
  intro_ = new AuthIntroPanel(introScroll);
  introScroll->setWidget(intro_);
  introScroll_ = introScroll;
  row_->insertWidget(0, introScroll, 1);

  paneBorder_ = new QFrame(this);
  paneBorder_->setProperty("divider", QStringLiteral("vertical"));
  row_->insertWidget(1, paneBorder_);
}

void AuthScreen::_buildDesktopHeading() {
  desktopHeading_ = new QWidget(form_);
  auto* column = new QVBoxLayout(desktopHeading_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  desktopTitle_ = new AppTextLine(QString(), kText.headlineSmall.font(), desktopHeading_);
  desktopSubtitle_ = styledLabel(QString(), "bodyMedium", "muted", desktopHeading_);
  desktopSubtitle_->setWordWrap(true);
  column->addWidget(desktopTitle_);
  column->addWidget(desktopSubtitle_);
  formColumn_->insertWidget(0, desktopHeading_);
}

void AuthScreen::_buildNarrowParts() {
  narrowHeading_ = new QWidget(form_);
  auto* column = new QVBoxLayout(narrowHeading_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  heroTile_ = new QLabel(QStringLiteral("Qorvel"), narrowHeading_);
  heroTile_->setObjectName(QStringLiteral("authHeroTile"));
  heroTile_->setFixedSize(72, 72);
  heroTile_->setAlignment(Qt::AlignCenter);
  _styleHeroTile();
  column->addWidget(heroTile_, 0, Qt::AlignHCenter);
  column->addSpacing(20);
  auto* slogan =
      styledLabel(QStringLiteral("小队开黑，一键进房。"), "titleLarge", nullptr, narrowHeading_);
  slogan->setAlignment(Qt::AlignHCenter);
  column->addWidget(slogan);
  column->addSpacing(8);
  narrowSubtitle_ = styledLabel(QString(), "bodyMedium", "muted", narrowHeading_);
  narrowSubtitle_->setAlignment(Qt::AlignHCenter);
  column->addWidget(narrowSubtitle_);
  formColumn_->insertWidget(0, narrowHeading_);

  consent_ = styledLabel(QStringLiteral("登录即代表同意 隐私政策 · 用户协议"), "bodySmall", "muted",
                         form_);
  consent_->setObjectName(QStringLiteral("authConsent"));
  consent_->setAlignment(Qt::AlignHCenter);
  consent_->setContentsMargins(0, 16, 0, 0);
  formColumn_->addWidget(consent_);
}

void AuthScreen::_render(const AuthState& state) {
  submitButton_->setBusy(state.busy);
  modeButton_->setEnabled(!state.busy);
  // Plain text only: the server's words are never interpreted as markup.
  error_->setText(state.error.value_or(QString()));
  error_->setVisible(state.error.has_value());
}

void AuthScreen::_applyMode() {
  if (desktopHeading_) {
    desktopTitle_->setText(register_ ? QStringLiteral("创建账号") : QStringLiteral("欢迎回来"));
    desktopSubtitle_->setText(register_ ? QStringLiteral("设置用户名与密码后即可开始。")
                                        : QStringLiteral("使用用户名登录继续你的频道。"));
  }
  if (narrowHeading_) {
    narrowSubtitle_->setText(register_ ? QStringLiteral("注册以加入你的战队")
                                       : QStringLiteral("登录以连接你的战队"));
  }
  submitButton_->setLabel(register_ ? QStringLiteral("创建账号") : QStringLiteral("登录"));
  modeButton_->setText(register_ ? QStringLiteral("已有账号？登录") : QStringLiteral("注册账号"));
}

void AuthScreen::_applyLayout() {
  layoutChosen_ = true;
  desktop_ = ResponsiveContext::isDesktop(this);
  if (desktop_ && !intro_) _buildIntro();
  if (desktop_ && !desktopHeading_) _buildDesktopHeading();
  if (!desktop_ && !narrowHeading_) _buildNarrowParts();
  // Texts first: a part shown is measured at once.
  _applyMode();
  if (intro_) {
    introScroll_->setVisible(desktop_);
    paneBorder_->setVisible(desktop_);
  }
  if (desktopHeading_) desktopHeading_->setVisible(desktop_);
  if (narrowHeading_) {
    narrowHeading_->setVisible(!desktop_);
    consent_->setVisible(!desktop_);
  }
  pane_->setMinimumWidth(0);
  pane_->setMaximumWidth(desktop_ ? kFormPaneWidth : QWIDGETSIZE_MAX);
  setStyleProperty(pane_, "surface", desktop_ ? QStringLiteral("panel") : QString());
  const int margin = desktop_ ? 24 : 16;
  formMargins_->setContentsMargins(margin, margin, margin, margin);
  _fitForm();
}

void AuthScreen::_fitForm() {
  // Centred and as wide as the pane allows, up to its maximum.
  const int paneWidth = desktop_ ? kFormPaneWidth : width();
  const int margin = desktop_ ? 24 : 16;
  form_->setFixedWidth(qBound(0, paneWidth - 2 * margin, kFormMaxWidth));
}

void AuthScreen::_applyColors() {
  // Styling the screen changes its palette too; only a new theme needs new colours.
  const AppTheme& theme = AppTheme::current();
  if (&theme == coloredFor_) return;
  coloredFor_ = &theme;
  _setObscure(obscure_);
  if (heroTile_) _styleHeroTile();
}

void AuthScreen::_styleHeroTile() {
  const AppTheme& theme = AppTheme::current();
  const QColor primary = theme.colors.primary;
  heroTile_->setStyleSheet(
      QStringLiteral("QLabel { background-color: %1; border: 1px solid %2; border-radius: 12px;"
                     " color: %3; font-size: 16px; font-weight: 800; letter-spacing: 1.2px; }")
          .arg(cssColor(theme.surfaces.panel), cssColor(withAlpha(primary, 0.35)),
               cssColor(primary)));
}

void AuthScreen::_setObscure(bool obscure) {
  obscure_ = obscure;
  password_->setObscure(obscure);
  const QColor tint = AppTheme::current().colors.onSurfaceVariant;
  eye_->setIcon(
      QIcon(tintedPixmap(appIcon(obscure ? AppIconKind::visibilityOff : AppIconKind::visibility),
                         22, tint, devicePixelRatioF())));
  eye_->setToolTip(obscure ? QStringLiteral("显示密码") : QStringLiteral("隐藏密码"));
}

void AuthScreen::_toggleMode() {
  // Typed text and the shown error stay.
  register_ = !register_;
  _applyMode();
}

void AuthScreen::_submit() {
  // Enter in the password field is not disabled while busy; never send twice.
  if (sending_ || container_.read(authProvider).busy) return;
  if (!validateAppFields({nickname_, password_})) return;
  detached(_send(nickname_->text(), password_->text(), register_), "AuthScreen.submit");
}

QCoro::Task<void> AuthScreen::_send(QString nickname, QString password, bool registering) {
  QPointer<AuthScreen> self(this);
  sending_ = true;
  auto& controller = container_.notifier(authProvider);
  co_await controller.submit(std::move(nickname), std::move(password), registering);
  // The outcome shows through the sign-in state; the page may be gone by now.
  if (self) self->sending_ = false;
}

bool AuthScreen::event(QEvent* event) {
  const bool handled = QFrame::event(event);
  // Polished just before it first shows, where the router put it: the window's width tells the
  // layout, and the parts only that layout needs are made now and styled once with the rest.
  if (event->type() == QEvent::Polish && !layoutChosen_) _applyLayout();
  return handled;
}

void AuthScreen::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  if (!layoutChosen_ || ResponsiveContext::isDesktop(this) != desktop_) {
    _applyLayout();
  } else {
    _fitForm();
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
  if (event->type() == QEvent::PaletteChange) _applyColors();
}

}  // namespace qorvel
