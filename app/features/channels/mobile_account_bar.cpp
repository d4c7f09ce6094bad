/*
 * Builds the bottom account bar as a 60-pixel row: an avatar, the nickname above a muted hint, and
 * a settings icon button. A click on the row (through ClickableRow) and the settings button both
 * call the same onOpen. The bar subscribes to authProvider and redraws its name and avatar from
 * the auth state on each change. paintEvent draws the rounded panel behind it.
 */
#include "features/channels/mobile_account_bar.h"

#include "core/auth/auth_controller.h"
#include "design_system/theme/app_theme.h"
#include "design_system/widgets/app_avatar.h"
#include "design_system/widgets/app_icon_button.h"
#include "design_system/widgets/element_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace qorvel {

MobileAccountBar::MobileAccountBar(state::Container& container, std::function<void()> onOpen, QWidget* parent)
    : ClickableRow(onOpen, parent), container_(container) {
  setObjectName(QStringLiteral("MobileAccountBar"));
  setFixedHeight(60);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 0, 6, 0);
  row->setSpacing(10);
  avatar_ = new AppAvatar(QString(), std::nullopt, 18, AppTheme::current().semantic.success, this);
  // The avatar and labels let mouse events pass through, so a click on them reaches the row and
  // opens settings.
  avatar_->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(avatar_);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  nickname_ = new QLabel(this);
  QFont bold = kText.labelLarge.font();
  bold.setWeight(QFont::Bold);
  nickname_->setFont(bold);
  nickname_->setTextFormat(Qt::PlainText);
  nickname_->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* hint = new QLabel(QStringLiteral("账号与设置"), this);
  hint->setFont(kText.bodySmall.font());
  hint->setProperty("tone", QStringLiteral("muted"));
  hint->setAttribute(Qt::WA_TransparentForMouseEvents);
  texts->addStretch(1);
  texts->addWidget(nickname_);
  texts->addWidget(hint);
  texts->addStretch(1);
  row->addLayout(texts, 1);
  settings_ = new AppIconButton(AppIconKind::settings, QStringLiteral("打开设置"), onOpen, this);
  settings_->setObjectName(QStringLiteral("accountSettingsButton"));
  row->addWidget(settings_);
  // auth_ keeps the subscription for the bar's lifetime. render() also runs once right away, so
  // the labels show the current state at construction.
  auth_ = container_.listen(authProvider, [this](const AuthState&) { render(); });
  render();
}

QString MobileAccountBar::nickname() const { return nickname_->text(); }

void MobileAccountBar::render() {
  const AuthState auth = container_.read(authProvider);
  // Without a signed-in user the bar shows the placeholder "用户" and clears the avatar image.
  const QString name = auth.user ? auth.user->nickname : QStringLiteral("用户");
  nickname_->setText(name);
  avatar_->setName(name);
  avatar_->setImageUrl(auth.user ? auth.user->avatarUrl : std::nullopt);
}

void MobileAccountBar::paintEvent(QPaintEvent*) {
  const AppTheme& theme = AppTheme::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(theme.line, 1));
  p.setBrush(theme.surfaces.panel);
  // The rectangle is inset by half a pixel so the 1-pixel pen lands on whole pixels inside the
  // widget instead of being clipped at its edges.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

}  // namespace qorvel
