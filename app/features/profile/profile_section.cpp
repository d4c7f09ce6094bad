/*
 * Builds the profile section: a round avatar button with a camera badge, a nickname field and a
 * save button. `render` takes the avatar's name and image and the controls' busy state from the
 * auth provider. `saveNickname` and `pickAvatar` both act through the auth notifier, then toast
 * via `outcomeText`. Each checks the page pointer after every await, so nothing toasts once the
 * page is gone.
 */
#include "features/profile/profile_section.h"

#include "base/async/detached.h"
#include "base/errors/errors.h"
#include "core/auth/auth_controller.h"
#include "core/images/image_upload_service.h"
#include "design_system/widgets/app_avatar.h"
#include "design_system/widgets/app_button.h"
#include "design_system/widgets/app_icons.h"
#include "design_system/widgets/app_text_field.h"
#include "design_system/widgets/element_colors.h"
#include "features/profile/settings_controls.h"
#include "features/profile/settings_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace qorvel {

namespace {

// The radius sets the button to 96 by 96 px, which is 48 times 2.
constexpr int kAvatarRadius = 48;
// The picked image is passed through `pickAndPrepare` with this 1024 px limit.
constexpr int kMaxAvatarDimension = 1024;

// The round tappable area: the avatar with a camera badge over its bottom-right edge.
class AvatarButton : public QAbstractButton {
 public:
  explicit AvatarButton(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("avatarButton"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(kAvatarRadius * 2, kAvatarRadius * 2);
    setToolTip(QStringLiteral("点击头像更换"));
  }

 protected:
  // Nothing is painted here; the child avatar and badge draw the button's look.
  void paintEvent(QPaintEvent*) override {}
};

class CameraBadge : public QWidget {
 public:
  explicit CameraBadge(QWidget* parent) : QWidget(parent) {
    // The badge lets clicks through, so a tap on it still reaches the avatar button beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(28, 28);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ElementColors c = elementColors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c.primary);
    // A filled primary-colored circle with a 16 px icon inset 6 px on each side. That gives 6 + 16
    // + 6 = 28, the badge's fixed size.
    p.drawEllipse(QRectF(rect()));
    paintAppIcon(p, AppIconKind::camera, QRectF(6, 6, 16, 16), c.onPrimary);
  }
};

// What a profile change toasts: the success text, else the sign-in state's error or the
// fallback. A plain function: conditionals with temporaries inside coroutines are
// miscompiled by the compiler we build with.
QString outcomeText(bool succeeded, const QString& success, state::Container& container, const QString& fallback) {
  if (succeeded) return success;
  // On failure the auth state's error is read after the call has finished. The caller's fallback
  // text is used only when that error is empty.
  return container.read(authProvider).error.value_or(fallback);
}

}  // namespace

ProfileSection::ProfileSection(SettingsContext& context, QWidget* parent)
    : SettingsSection(context, QStringLiteral("个人资料"), parent) {
  const AuthState auth = context_.container.read(authProvider);
  auto* avatarColumn = new QVBoxLayout;
  avatarColumn->setSpacing(8);
  auto* button = new AvatarButton(this);
  avatarButton_ = button;
  // With no signed-in user, the avatar shows a generic name and no image.
  avatar_ = new AppAvatar(auth.user ? auth.user->nickname : QStringLiteral("用户"),
                          auth.user ? auth.user->avatarUrl : std::nullopt, kAvatarRadius, std::nullopt, button);
  // The avatar is drawn inside the button and lets clicks pass, so the button receives every tap.
  avatar_->setAttribute(Qt::WA_TransparentForMouseEvents);
  avatar_->setGeometry(button->rect());
  auto* badge = new CameraBadge(button);
  // The badge is moved flush to the bottom-right corner: 96 − 28 = 68 px on each axis.
  badge->move(button->width() - badge->width(), button->height() - badge->height());
  avatarColumn->addWidget(button, 0, Qt::AlignHCenter);
  avatarColumn->addWidget(settingsNote(QStringLiteral("点击头像更换"), true, this), 0, Qt::AlignHCenter);
  content()->addLayout(avatarColumn);
  connect(button, &QAbstractButton::clicked, this, [this] { detached(pickAvatar(), "change avatar"); });

  nickname_ = new AppTextField(QStringLiteral("用户名"), appIcon(AppIconKind::badge), this);
  nickname_->setObjectName(QStringLiteral("nicknameField"));
  nickname_->setHelperText(QStringLiteral("2–50 个字符，支持中文"));
  nickname_->setMaxLength(50, true);
  // Filled once: later changes of the user leave the field as typed.
  nickname_->setText(auth.user ? auth.user->nickname : QString());
  content()->addWidget(nickname_);

  save_ = new AppButton(QStringLiteral("保存用户名"), [this] { detached(saveNickname(), "save nickname"); });
  save_->setObjectName(QStringLiteral("saveNickname"));
  content()->addWidget(save_, 0, Qt::AlignRight);
  render();
}

void ProfileSection::render() {
  const AuthState auth = context_.container.read(authProvider);
  avatar_->setName(auth.user ? auth.user->nickname : QStringLiteral("用户"));
  avatar_->setImageUrl(auth.user ? auth.user->avatarUrl : std::nullopt);
  // While auth is busy, avatar changes and nickname edits are blocked, and the save button shows
  // as busy.
  avatarButton_->setEnabled(!auth.busy);
  nickname_->setEnabled(!auth.busy);
  save_->setBusy(auth.busy);
}

QCoro::Task<void> ProfileSection::saveNickname() {
  // Unlike the passwords, the nickname is trimmed before both the check and the save.
  const QString nickname = nickname_->text().trimmed();
  if (const auto problem = nicknameProblem(nickname)) {
    context_.toast(*problem);
    co_return;
  }
  SettingsContext& context = context_;
  const QPointer<QWidget> page = context.page;
  // The notifier reports success as a bool. Failure text is then read from the auth state in
  // `outcomeText`.
  const bool saved = co_await context.container.notifier(authProvider).updateNickname(nickname);
  if (!page) co_return;
  context.toast(outcomeText(saved, QStringLiteral("用户名已更新"), context.container, QStringLiteral("保存失败")));
}

QCoro::Task<void> ProfileSection::pickAvatar() {
  SettingsContext& context = context_;
  const QPointer<QWidget> page = context.page;
  const std::shared_ptr<ImageUploadService> service = context.container.read(imageUploadServiceProvider);
  std::optional<PreparedImage> prepared;
  try {
    prepared = co_await service->pickAndPrepare(kMaxAvatarDimension);
  } catch (const ImageUploadException& e) {
    if (page) context.toast(e.message());
    co_return;
  }
  // With no prepared image, or no page left, nothing is uploaded.
  if (!prepared || !page) co_return;
  const bool uploaded = co_await context.container.notifier(authProvider).uploadAvatar(*prepared);
  if (!page) co_return;
  context.toast(outcomeText(uploaded, QStringLiteral("头像已更新"), context.container, QStringLiteral("头像上传失败")));
}

}  // namespace qorvel
