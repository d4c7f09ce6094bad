// Sign-in, profile and presence endpoints.
#include "core/api/api_client.h"

#include "base/errors/errors.h"
#include "core/api/api_error_text.h"
#include "core/api/request_values.h"
#include "core/models/json_read.h"

#include <algorithm>

namespace qorvel {

using api_values::text;
using api_values::textOrNull;

// Trims the nickname, then posts to the register or login path. Registering adds a confirmation
// field. On success it returns a token that has passed the checks below, plus a user.
QCoro::Task<AuthResult> ApiClient::authenticate(QString nickname, QString password,
                                                bool registering) {
  // The trimmed nickname is what gets sent, and it is also the nickname given to the fallback user
  // when the reply has no "user" object.
  const QString sentNickname = nickname.trimmed();
  Json body{{"nickname", text(sentNickname)},
            {"password", text(password)},
            {"device_name", "qorvel-client"}};
  // The confirmation always copies the password, so a mismatch can never start from this client.
  if (registering) body["password_confirmation"] = text(password);
  const QString path = registering ? QStringLiteral("/auth/register") : QStringLiteral("/auth/login");
  const ApiReply reply = co_await http_->send("POST", path, body);

  // A 202 is only special when registering. On login, a 202 goes on to the token checks below.
  if (registering && reply.status == 202) {
    // Accepted for review: no sign-in yet.
    const QString message = _extractErrorMessage(reply.body);
    // If the server gives only the generic failure text, a fixed notice replaces it. The caller
    // still receives it as an exception, not as a result.
    throw ApiException(message == kRequestFailedText ? QStringLiteral("注册申请已提交，请等待审核")
                                                     : message);
  }
  const Json data = dataMap(reply.body);
  AuthResult result;
  const Json* token = json::field(data, "token");
  // A token that is absent, JSON null or an empty string gets its own message. A token of any
  // other non-string type fails at the next check.
  if (!token || token->is_null() ||
      (token->is_string() && token->get_ref<const std::string&>().empty()))
    throw ApiException(QStringLiteral("服务器未返回登录令牌"));
  // The token goes into a header of every later request: anything but one line of
  // visible ASCII could add headers of its own, so such a reply is unusable.
  if (!token->is_string()) throw ApiException(kRequestFailedText);
  result.token = QString::fromStdString(token->get_ref<const std::string&>());
  // Accepts only 0x21 through 0x7e. For example, "ab cd" is rejected because the space is 0x20,
  // and so is any token holding a non-ASCII letter.
  if (std::any_of(result.token.cbegin(), result.token.cend(),
                  [](QChar c) { return c.unicode() < 0x21 || c.unicode() > 0x7e; }))
    throw ApiException(kRequestFailedText);
  // With a "user" object the full record is parsed. Without one, a minimal user is built from
  // "user_id" and the sent nickname, with no avatar and original screen share off.
  if (const Json* user = json::objectField(data, "user")) {
    result.user = AppUser::fromJson(*user);
  } else {
    result.user.id = json::text(data, "user_id");
    result.user.nickname = sentNickname;
    result.user.avatarUrl = std::nullopt;
    result.user.canOriginalScreenShare = false;
  }
  co_return result;
}

// Only asks the server to end the session. Nothing held locally is cleared here.
QCoro::Task<void> ApiClient::logout() {
  co_await call("POST", QStringLiteral("/auth/logout"));
}

QCoro::Task<AppUser> ApiClient::me() {
  const ApiReply reply = co_await http_->send("GET", QStringLiteral("/me"));
  co_return AppUser::fromJson(dataMap(reply.body));
}

// The nickname is trimmed before sending. The returned user is parsed from the reply, not from the
// value sent.
QCoro::Task<AppUser> ApiClient::updateProfile(QString nickname) {
  const Json payload = Json{{"nickname", text(nickname.trimmed())}};
  const ApiReply reply = co_await http_->send("PATCH", QStringLiteral("/me"), payload);
  co_return AppUser::fromJson(dataMap(reply.body));
}

// The form has no plain fields, only the image part, named "avatar".
QCoro::Task<AppUser> ApiClient::uploadAvatar(PreparedImage image) {
  const ApiReply reply =
      co_await http_->sendForm(QStringLiteral("/me/avatar"), QList<FormField>(),
                               QStringLiteral("avatar"), image.filename, image.bytes);
  co_return AppUser::fromJson(dataMap(reply.body));
}

// The new password is sent twice, as the password and as its confirmation.
QCoro::Task<void> ApiClient::updatePassword(QString currentPassword, QString newPassword) {
  const Json payload = Json{{"current_password", text(currentPassword)},
                            {"password", text(newPassword)},
                            {"password_confirmation", text(newPassword)}};
  co_await call("PUT", QStringLiteral("/me/password"), payload);
}

// Both keys are sent on every call, whether or not the optionals hold a value.
QCoro::Task<void> ApiClient::updatePresence(std::optional<QString> activityType,
                                            std::optional<QString> activityName) {
  const Json payload = Json{{"activity_type", textOrNull(activityType)},
                            {"activity_name", textOrNull(activityName)}};
  co_await call("PUT", QStringLiteral("/me/presence"), payload);
}

// The reply's "data" is read directly instead of through dataMap. When it is not an object, a
// default VoiceRelocation is returned rather than an exception thrown.
QCoro::Task<VoiceRelocation> ApiClient::peekVoiceRelocation() {
  const ApiReply reply = co_await http_->send("GET", QStringLiteral("/me/voice-relocation"));
  const Json* data = json::objectField(reply.body, "data");
  if (data == nullptr) co_return VoiceRelocation{};
  co_return VoiceRelocation{json::text(*data, "community_id"),
                            json::text(*data, "destination_channel_id"),
                            json::text(*data, "ticket")};
}

// An empty destination id throws, so a caller that gets a result always has a non-empty channel
// id.
QCoro::Task<QString> ApiClient::claimVoiceRelocation(QString ticket) {
  const Json payload = Json{{"ticket", text(ticket)}};
  const ApiReply reply =
      co_await http_->send("POST", QStringLiteral("/me/voice-relocation/claim"), payload);
  const QString destination = json::text(dataMap(reply.body), "destination_channel_id");
  if (destination.isEmpty()) throw ApiException(QStringLiteral("移动目标无效"));
  co_return destination;
}

}  // namespace qorvel
