/*
 * Shows a community's invite as a dialog: the code and the link as selectable labels, and two
 * buttons that copy one of them to the clipboard and finish the dialog. The returned task
 * completes when presentAppDialog returns, whether a button or something else closed the dialog.
 */
#include "features/channels/actions/invite_dialog.h"

#include "design_system/overlay/app_dialog.h"
#include "design_system/overlay/app_dialog_layer.h"
#include "design_system/widgets/app_button.h"
#include "design_system/widgets/styled_label.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace qorvel {
namespace {

// Names the label for lookup, lets mouse and keyboard select its text and wraps long links;
// returns the same label so it can wrap a styledLabel call.
QLabel* selectable(QLabel* l, const char* name) {
  l->setObjectName(QString::fromLatin1(name));
  l->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  l->setWordWrap(true);
  return l;
}

}  // namespace

QCoro::Task<void> showInviteDialog(QWidget* context, QString communityName, CommunityInvite invite) {
  auto* dialog = new AppDialog(QStringLiteral("邀请加入") + communityName);
  dialog->setObjectName(QStringLiteral("inviteDialog"));
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(styledLabel(QStringLiteral("频道码"), "labelMedium", "muted", body));
  auto* code = selectable(styledLabel(invite.code, "headlineSmall", nullptr, body), "inviteCode");
  column->addWidget(code);
  column->addSpacing(16);
  column->addWidget(styledLabel(QStringLiteral("邀请链接"), "labelMedium", "muted", body));
  column->addWidget(selectable(styledLabel(invite.url, "bodyMedium", nullptr, body), "inviteLink"));
  dialog->setBody(body);

  // copier makes one click handler per text; the copy always happens, while the guard skips
  // finishing a dialog that was destroyed or already closed.
  QPointer<AppDialog> guard(dialog);
  auto copier = [guard](QString text) {
    return [guard, text] {
      QGuiApplication::clipboard()->setText(text);
      // The true value only closes the dialog; this function never reads it.
      if (guard && !guard->isClosed()) guard->finish(true);
    };
  };
  auto* copyCode = new AppTextButton(QStringLiteral("复制频道码"), copier(invite.code));
  copyCode->setObjectName(QStringLiteral("copyInviteCode"));
  dialog->addAction(copyCode);
  auto* copyLink = new AppButton(QStringLiteral("复制链接"), copier(invite.url), AppButtonVariant::primary);
  copyLink->setObjectName(QStringLiteral("copyInviteLink"));
  dialog->addAction(copyLink);
  co_await presentAppDialog(context, dialog);
}

}  // namespace qorvel
