#include "core/api/api_error_text.h"

#include "core/models/json_read.h"

#include <QHash>
#include <QRegularExpression>

namespace qorvel {

namespace {

const QString kUsernameApiMissingText =
    QStringLiteral("服务器尚未升级为用户名注册，请先部署最新 API");

const QHash<QString, QString>& knownTexts() {
  static const QHash<QString, QString> table{
      {QStringLiteral("validation.required"), QStringLiteral("请填写必填项")},
      {QStringLiteral("validation.confirmed"), QStringLiteral("两次输入的密码不一致")},
      {QStringLiteral("validation.unique"), QStringLiteral("该用户名已被占用")},
      {QStringLiteral("validation.min.string"), QStringLiteral("内容过短")},
      {QStringLiteral("validation.max.string"), QStringLiteral("内容过长")},
      {QStringLiteral("validation.regex"), QStringLiteral("用户名格式不正确")},
      {QStringLiteral("validation.email"), QStringLiteral("邮箱格式不正确")},
      {QStringLiteral("Server Error"), QStringLiteral("服务器暂时繁忙，请稍后重试")},
      {QStringLiteral("The password field confirmation does not match."),
       QStringLiteral("两次输入的密码不一致")},
      {QStringLiteral("The email field is required."), kUsernameApiMissingText},
  };
  return table;
}

// Longer server texts are cut: a reply can carry megabytes, and the screen shows a line or two.
constexpr qsizetype kMaxShownChars = 300;

bool isNonEmptyList(const Json& value) {
  return value.is_array() && !value.empty();
}

// Only a text is shown; a number, object or list would put raw JSON on the screen.
std::optional<QString> textValue(const Json* value) {
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return QString::fromStdString(value->get_ref<const std::string&>());
}

// A field error's text: the first entry of a list, or the value itself.
std::optional<QString> errorEntryText(const Json& value) {
  return textValue(isNonEmptyList(value) ? &value.front() : &value);
}

// The text of the first field error, or nullopt to fall through to "message".
std::optional<QString> fieldErrorText(const Json& errors) {
  if (const Json* email = json::field(errors, "email")) {
    const QString text = errorEntryText(*email).value_or(QString());
    if (text.contains(QLatin1String("required")) || text.contains(QStringLiteral("必须")))
      return kUsernameApiMissingText;
  }
  for (const char* key : {"nickname", "username", "password", "email"}) {
    const Json* value = json::field(errors, key);
    if (value == nullptr || !isNonEmptyList(*value)) continue;
    if (auto text = textValue(&value->front())) return _localizeValidation(*text);
  }
  if (auto text = errorEntryText(errors.begin().value())) return _localizeValidation(*text);
  return std::nullopt;
}

}  // namespace

QString _extractErrorMessage(const Json& body) {
  if (!body.is_object()) return kRequestFailedText;
  if (const Json* errors = json::objectField(body, "errors");
      errors != nullptr && !errors->empty()) {
    if (auto text = fieldErrorText(*errors)) return *text;
  }
  for (const char* key : {"message", "error"}) {
    const std::optional<QString> message = textValue(json::field(body, key));
    if (message && !message->trimmed().isEmpty()) return _localizeValidation(*message);
  }
  return kRequestFailedText;
}

QString _localizeValidation(const QString& text) {
  QString result = text.trimmed();
  if (result.isEmpty()) return kRequestFailedText;
  static const QRegularExpression trailingNote(QStringLiteral(R"(\s*\(and \d+ more errors?\)$)"));
  const QRegularExpressionMatch match = trailingNote.match(result);
  if (match.hasMatch()) {
    result.remove(match.capturedStart(), match.capturedLength());
    // A field error can be the note alone; the screen then says the request failed.
    if (result.isEmpty()) return kRequestFailedText;
  }
  if (const auto it = knownTexts().constFind(result); it != knownTexts().constEnd()) return *it;
  if (result.startsWith(QLatin1String("validation.")))
    return QStringLiteral("输入有误，请检查后重试");
  if (result.size() > kMaxShownChars) {
    qsizetype cut = kMaxShownChars - 1;
    if (result.at(cut - 1).isHighSurrogate()) --cut;  // keep a character whole
    result = result.left(cut) + QChar(0x2026);
  }
  return result;
}

}  // namespace qorvel
