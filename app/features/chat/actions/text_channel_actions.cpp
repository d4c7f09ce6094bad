/*
 * Carries out a text channel's message actions and search. showMessageActions looks up a settled
 * message and starts runMessageActions, which works out the user's rights, shows the actions sheet
 * and passes the chosen code to carryOut; carryOut dispatches to the clipboard, the controller, or
 * the edit and report dialogs. Each coroutine rechecks a QPointer to itself and screen_ after
 * awaiting a dialog, since the screen or this object can go away while one is open.
 */
#include "features/chat/actions/text_channel_actions.h"

#include "base/async/detached.h"
#include "base/errors/errors.h"
#include "core/api/api_providers.h"
#include "core/auth/auth_controller.h"
#include "design_system/overlay/app_confirm_dialog.h"
#include "design_system/overlay/app_notice.h"
#include "features/chat/actions/message_actions_sheet.h"
#include "features/chat/actions/message_edit_dialog.h"
#include "features/chat/actions/message_report_dialog.h"
#include "features/chat/actions/message_rights.h"
#include "features/chat/actions/message_search_sheet.h"
#include "features/chat/message_store.h"
#include "features/chat/text_channel_controller.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QWidget>

namespace qorvel {

// Parented to the screen, so it is destroyed with it; the container and controller are held by
// reference.
TextChannelActions::TextChannelActions(state::Container& container, TextChannelController& controller,
                                       QString communityRole, QWidget* screen)
    : QObject(screen),
      container_(container),
      controller_(controller),
      communityRole_(std::move(communityRole)),
      screen_(screen) {}

void TextChannelActions::showMessageActions(const QString& messageId) {
  const MessageStore& store = controller_.messageStore();
  // Uses the first row with this id; an id not in the store does nothing.
  const std::optional<int> row = store.firstWithId(messageId);
  if (!row) return;
  // A copy, so the coroutine keeps its own message whatever happens to the store.
  const ChatMessage message = store.at(*row).message();
  // Pending or failed messages get no actions sheet.
  if (message.pending || message.failed) return;
  detached(runMessageActions(message), "message actions");
}

namespace {

// Kept out of the coroutines: a conditional that makes temporaries is miscompiled there by
// the compiler we build with.
std::optional<QString> signedInUserId(const AuthState& auth) {
  if (!auth.user) return std::nullopt;
  return auth.user->id;
}

// Empty details become nullopt so the report carries none rather than an empty string.
std::optional<QString> optionalText(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  return text;
}

}  // namespace

void TextChannelActions::showSearch() {
  // Skipped once screen_ is null.
  if (screen_) showMessageSearchSheet(screen_, controller_);
}

QCoro::Task<void> TextChannelActions::runMessageActions(ChatMessage message) {
  // Rights use the auth state and role as they are when the sheet opens.
  const MessageRights rights =
      MessageRights::of(message, signedInUserId(container_.read(authProvider)), communityRole_);
  QPointer<TextChannelActions> self(this);
  const std::optional<QString> code =
      co_await showMessageActionsSheet(screen_, messageActionCodes(rights, message));
  // No code means the sheet closed without a choice.
  if (!self || !screen_ || !code) co_return;
  co_await carryOut(*code, std::move(message));
}

QCoro::Task<void> TextChannelActions::carryOut(QString code, ChatMessage message) {
  QPointer<TextChannelActions> self(this);
  if (code == QLatin1String("copy")) {
    QGuiApplication::clipboard()->setText(copiedText(message));
    showAppNotice(screen_, QStringLiteral("已复制"));
  } else if (code == QLatin1String("reply")) {
    controller_.setReply(message);
  } else if (code == QLatin1String("edit")) {
    co_await editMessage(std::move(message));
  } else if (code == QLatin1String("delete")) {
    // The only branch that awaits a dialog before acting itself, so it rechecks self and screen_
    // afterwards; edit and report do their own checks.
    const bool confirmed = co_await showAppConfirmDialog(screen_, QStringLiteral("删除这条消息？"),
                                                         QStringLiteral("删除后其他成员也将看不到此消息。"),
                                                         QStringLiteral("删除"));
    if (!self || !screen_ || !confirmed) co_return;
    co_await controller_.deleteMessage(message.id);
  } else if (code == QLatin1String("pin")) {
    co_await controller_.pin(message.id);
  } else if (code == QLatin1String("unpin")) {
    co_await controller_.unpin(message.id);
  } else if (code == QLatin1String("report")) {
    co_await reportMessage(std::move(message));
  } else if (code.startsWith(QLatin1String("react:"))) {
    // 6 is the length of "react:", leaving just the emoji.
    const QString emoji = code.mid(6);
    // Toggles: the user's own reaction with this emoji is taken back, otherwise one is added.
    if (quickReactionRemoves(message, emoji)) {
      co_await controller_.unreact(message.id, emoji);
    } else {
      co_await controller_.react(message.id, emoji);
    }
  }
}

QCoro::Task<void> TextChannelActions::editMessage(ChatMessage message) {
  QPointer<TextChannelActions> self(this);
  const std::optional<QString> text = co_await showMessageEditDialog(screen_, message.body);
  // An empty answer after trimming is dropped, so an edit never blanks a message; unchanged text
  // is still sent.
  if (!self || !screen_ || !text || text->isEmpty()) co_return;
  co_await controller_.edit(message.id, *text);
}

QCoro::Task<void> TextChannelActions::reportMessage(ChatMessage message) {
  QPointer<TextChannelActions> self(this);
  const std::optional<MessageReportInput> input = co_await showMessageReportDialog(screen_);
  if (!self || !screen_ || !input) co_return;
  // The dialog never checks the reason, so an empty one gets a notice here and no request.
  if (input->reason.isEmpty()) {
    showAppNotice(screen_, QStringLiteral("请填写举报原因"));
    co_return;
  }
  std::optional<QString> failure;
  const std::optional<QString> details = optionalText(input->details);
  try {
    // Errors from submitting become the notice text instead of leaving the coroutine.
    co_await container_.read(apiClientProvider)->submitReport(message.id, input->reason, details);
  } catch (...) {
    failure = failureText(std::current_exception());
  }
  // Rechecked after the request, since the screen may close while it runs.
  if (!self || !screen_) co_return;
  // One notice either way: the failure text, or "已提交举报" on success.
  showAppNotice(screen_, failure.value_or(QStringLiteral("已提交举报")));
}

}  // namespace qorvel
