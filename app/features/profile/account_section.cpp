/*
 * Builds the account section: three obscured password fields with a change button, an explanatory
 * note, and a sign-out button drawn in the error color. `changePassword` validates the input, then
 * locks the form through `setChanging` while the API call runs. It clears the fields only on
 * success and toasts either way. `confirmSignOut` awaits a confirm dialog before asking the auth
 * notifier to sign out. `render` only ties the sign-out button to the auth state's busy flag.
 */
#include "features/profile/account_section.h"

#include "base/async/detached.h"
#include "base/errors/errors.h"
#include "core/api/api_providers.h"
#include "core/auth/auth_controller.h"
#include "design_system/overlay/app_confirm_dialog.h"
#include "design_system/widgets/app_button.h"
#include "design_system/widgets/app_icons.h"
#include "design_system/widgets/app_text_field.h"
#include "design_system/widgets/element_colors.h"
#include "features/profile/settings_controls.h"
#include "features/profile/settings_rules.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qorvel {

AccountSection::AccountSection(SettingsContext& context, QWidget* parent)
    : SettingsSection(context, QStringLiteral("账号"), parent) {
  // Each call creates an obscured field and appends it to `content()` at once. The call order
  // below is therefore the on-screen order.
  const auto passwordField = [this](const QString& label, AppIconKind icon, const char* name) {
    auto* field = new AppTextField(label, appIcon(icon), this);
    field->setObjectName(QLatin1String(name));
    field->setObscure(true);
    content()->addWidget(field);
    return field;
  };
  current_ = passwordField(QStringLiteral("当前密码"), AppIconKind::lock, "currentPassword");
  next_ = passwordField(QStringLiteral("新密码"), AppIconKind::key, "newPassword");
  next_->setHelperText(QStringLiteral("至少 8 位"));
  confirm_ = passwordField(QStringLiteral("确认新密码"), AppIconKind::person, "confirmPassword");
  change_ = new AppButton(QStringLiteral("修改密码"), [this] { detached(changePassword(), "change password"); },
                          AppButtonVariant::secondary, this);
  change_->setObjectName(QStringLiteral("changePassword"));
  content()->addWidget(change_, 0, Qt::AlignLeft);
  content()->addWidget(settingsNote(QStringLiteral("退出不会删除服务器数据，仅清除本机登录状态。"), true, this));

  auto* signOut = new QPushButton(QStringLiteral("退出登录"), this);
  signOut->setObjectName(QStringLiteral("signOut"));
  const ElementColors c = elementColors(this);
  signOut->setIcon(QIcon(tintedPixmap(appIcon(AppIconKind::logout), 18, c.error, devicePixelRatioF())));
  // `%1` is the error color, used for both the text and the border. `%2`, the outline color,
  // replaces both while the button is disabled during busy auth work.
  signOut->setStyleSheet(QStringLiteral("QPushButton#signOut { background: transparent; color: %1; border: 1px solid %1; "
                                        "min-height: 44px; max-height: 44px; }"
                                        "QPushButton#signOut:disabled { color: %2; border-color: %2; }")
                             .arg(c.error.name(QColor::HexArgb), c.outline.name(QColor::HexArgb)));
  signOut->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(signOut, &QPushButton::clicked, this, [this] { detached(confirmSignOut(), "sign out"); });
  signOut_ = signOut;
  content()->addWidget(signOut);
  render();
}

void AccountSection::render() {
  // While auth is busy, for example during a sign-out in progress, the button cannot be pressed
  // again.
  signOut_->setEnabled(!context_.container.read(authProvider).busy);
}

void AccountSection::setChanging(bool changing) {
  changing_ = changing;
  // The fields and the button's busy state flip together, so nothing can be edited while a request
  // is pending.
  for (AppTextField* field : {current_, next_, confirm_}) field->setEnabled(!changing);
  change_->setBusy(changing);
}

QCoro::Task<void> AccountSection::changePassword() {
  // The passwords as typed: no trimming.
  const QString current = current_->text();
  const QString next = next_->text();
  // A validation problem only toasts. The form is never locked, so the user can correct it right
  // away.
  if (const auto problem = passwordProblem(current, next, confirm_->text())) {
    context_.toast(*problem);
    co_return;
  }
  // `self` becomes null if the section is destroyed during the await. The check after the await
  // relies on it.
  QPointer<AccountSection> self(this);
  SettingsContext& context = context_;
  setChanging(true);
  std::optional<QString> failure;
  try {
    co_await context.container.read(apiClientProvider)->updatePassword(current, next);
  } catch (...) {
    // Any exception is turned into display text. The toast below then shows it instead of the
    // success message.
    failure = failureText(std::current_exception());
  }
  // If the section is gone or its page is no longer shown, the coroutine ends with no toast.
  if (!self || !context.pageShown()) co_return;
  if (!failure) {
    // The fields are cleared only on success, so a failed attempt keeps the typed passwords for
    // another try.
    for (AppTextField* field : {current_, next_, confirm_}) field->setText(QString());
  }
  context.toast(failure.value_or(QStringLiteral("密码已更新")));
  setChanging(false);
}

QCoro::Task<void> AccountSection::confirmSignOut() {
  QPointer<AccountSection> self(this);
  SettingsContext& context = context_;
  const bool confirmed = co_await showAppConfirmDialog(
      context.page, QStringLiteral("退出登录？"), QStringLiteral("将断开当前语音并返回登录页。本地偏好设置会保留在本机。"),
      QStringLiteral("退出登录"));
  // A cancelled dialog, or a section destroyed while the dialog was open, leaves the auth state
  // untouched.
  if (!confirmed || !self) co_return;
  co_await context.container.notifier(authProvider).signOut();
}

}  // namespace qorvel
