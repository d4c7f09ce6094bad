/*
 * Shows the dialog for setting, changing or removing a channel's password, then carries out the
 * choice through RoomCalls. The submit button checks the two fields with channelPasswordProblem.
 * It stores any message in a shared optional that the first field's validator returns, so the
 * error shows under that field. On success the typed text is copied into shared storage before the
 * dialog finishes with "set". Remove finishes it with "remove". After the dialog closes, the
 * matching call runs only if the page still exists and the callable is set, and a notice follows a
 * successful call.
 */
#include "features/room/channel_password_dialog.h"

#include "design_system/overlay/app_dialog.h"
#include "design_system/overlay/app_dialog_layer.h"
#include "design_system/overlay/app_notice.h"
#include "design_system/widgets/app_button.h"
#include "design_system/widgets/app_text_field.h"
#include "features/room/room_dialog_width.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace qorvel {

namespace {

// Both editors refuse input beyond 64 characters.
constexpr int kMaxPasswordLength = 64;

AppTextField* passwordField(const QString& label, const QString& name, QWidget* parent) {
  auto* field = new AppTextField(label, {}, parent);
  field->setObjectName(name);
  field->setObscure(true);
  field->editor()->setMaxLength(kMaxPasswordLength);
  // The style sheet sets the character used to mask the obscured text.
  field->editor()->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 8226; }"));
  return field;
}

}  // namespace

// The length check runs first, so "abc" with "abd" reports the length rule, not the mismatch.
// size() counts UTF-16 code units.
std::optional<QString> channelPasswordProblem(const QString& password, const QString& repeated) {
  if (password.size() < 4) return QStringLiteral("密码至少需要 4 个字符");
  if (repeated != password) return QStringLiteral("两次输入的密码不一致");
  return std::nullopt;
}

QCoro::Task<void> manageChannelPassword(QWidget* page, RoomCalls calls, Channel channel) {
  // The page may be destroyed while the dialog or a call is awaited; the QPointer lets later steps
  // check for that.
  const QPointer<QWidget> self(page);
  const bool hasPassword = channel.hasPassword;
  auto* dialog = new AppDialog(hasPassword ? QStringLiteral("管理频道密码") : QStringLiteral("设置频道密码"));
  dialog->setObjectName(QStringLiteral("ChannelPasswordDialog"));
  dialog->setPreferredWidth(roomDialogWidth(page));

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  auto* first = passwordField(hasPassword ? QStringLiteral("新密码") : QStringLiteral("密码"),
                              QStringLiteral("ChannelPasswordField"), body);
  auto* hint = new QLabel(QStringLiteral("至少 4 个字符"), body);
  hint->setProperty("textStyle", QStringLiteral("bodySmall"));
  hint->setProperty("tone", QStringLiteral("muted"));
  auto* second = passwordField(QStringLiteral("再次输入密码"), QStringLiteral("ChannelPasswordRepeatField"), body);
  column->addWidget(first);
  column->addWidget(hint);
  column->addWidget(second);
  dialog->setBody(body);

  // The error shows under the first field until the next attempt.
  auto error = std::make_shared<std::optional<QString>>();
  // The validator ignores the text it is given and returns the last result the submit button
  // stored, so the message stays until the next attempt replaces it.
  first->setValidator([error](const QString&) { return *error; });
  // Read when the dialog closes: its editors go with it.
  auto typed = std::make_shared<QString>();

  // Removal is offered only when the channel already has a password.
  if (hasPassword) {
    auto* remove = new AppTextButton(QStringLiteral("取消密码"), [dialog] { dialog->finish(QStringLiteral("remove")); });
    remove->setObjectName(QStringLiteral("ChannelPasswordRemove"));
    dialog->addAction(remove);
  }
  auto* close = new AppTextButton(QStringLiteral("关闭"), [dialog] { dialog->dismiss(); });
  close->setObjectName(QStringLiteral("ChannelPasswordClose"));
  dialog->addAction(close);
  auto* submit = new AppButton(hasPassword ? QStringLiteral("修改密码") : QStringLiteral("设置密码"),
                               [dialog, first, second, error, typed] {
                                 *error = channelPasswordProblem(first->text(), second->text());
                                 // validate() runs whether or not there is a problem, so a passing
                                 // attempt also clears an earlier message.
                                 first->validate();
                                 if (*error) return;
                                 *typed = first->text();
                                 dialog->finish(QStringLiteral("set"));
                               });
  submit->setObjectName(QStringLiteral("ChannelPasswordSubmit"));
  dialog->addAction(submit);

  const std::optional<QString> result = co_await showAppDialog<QString>(page, dialog);
  // A dialog closed without a result, or a page that no longer exists, leaves the password
  // unchanged.
  if (!result || !self) co_return;
  // An empty callable in RoomCalls silently skips the matching action.
  if (*result == QLatin1String("remove") && calls.removeChannelPassword) {
    const bool removed = co_await calls.removeChannelPassword();
    if (removed && self) showAppNotice(self, QStringLiteral("频道密码已取消"));
  } else if (*result == QLatin1String("set") && calls.setChannelPassword) {
    // The notice is shown only when the call reports success and the page still exists after the
    // await.
    const bool set = co_await calls.setChannelPassword(*typed);
    if (set && self) showAppNotice(self, QStringLiteral("频道密码已更新"));
  }
}

}  // namespace qorvel
