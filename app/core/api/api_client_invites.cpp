// Invite and platform endpoints.
#include "core/api/api_client.h"

#include "base/errors/errors.h"
#include "core/models/json_read.h"

#include <QUrl>

namespace qorvel {

namespace {

// Shared by both entry points as the message for an empty code.
const QString kEnterCodeText = QStringLiteral("请输入频道码");

// A pasted invite link gives its last path segment; anything else is the code itself.
QString inviteCodeOf(const QString& input) {
  const QString trimmed = input.trimmed();
  const QUrl url(trimmed, QUrl::TolerantMode);
  if (url.isValid()) {
    QString path = url.path(QUrl::FullyDecoded);
    if (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
    const QStringList segments = path.isEmpty() ? QStringList() : path.split(QLatin1Char('/'));
    if (segments.size() >= 2) return segments.constLast().toUpper();
  }
  return trimmed.toUpper();
}

}  // namespace

QCoro::Task<InvitePreview> ApiClient::invitePreview(QString code) {
  // Does not extract a code from a link. It only trims and uppercases, and it throws before any
  // request when the result is empty.
  const QString normalized = code.trimmed().toUpper();
  if (normalized.isEmpty()) throw ApiException(kEnterCodeText);
  const ApiReply reply =
      co_await http_->send("GET", QStringLiteral("/invites/") + pathSegment(normalized));
  InvitePreview preview = InvitePreview::fromJson(dataMap(reply.body));
  if (preview.code.isEmpty() || preview.communityId.isEmpty())
    throw ApiException(QStringLiteral("无法加载邀请信息"));
  co_return preview;
}

QCoro::Task<QString> ApiClient::joinCommunity(QString codeOrLink) {
  const QString code = inviteCodeOf(codeOrLink);
  // A link whose last segment is empty, such as one ending in "/", also lands here and throws.
  if (code.isEmpty()) throw ApiException(kEnterCodeText);
  const ApiReply reply = co_await http_->send(
      "POST", QStringLiteral("/invites/") + pathSegment(code) + QStringLiteral("/join"));
  const QString id = json::text(dataMap(reply.body), "id");
  // A reply without a community id throws, so a returned id is always non-empty.
  if (id.isEmpty()) throw ApiException(QStringLiteral("服务器未返回有效的社区编号"));
  co_return id;
}

QCoro::Task<QList<PlatformAnnouncement>> ApiClient::activeAnnouncements() {
  const ApiReply reply = co_await http_->send("GET", QStringLiteral("/announcements/active"));
  QList<PlatformAnnouncement> announcements;
  // Reads "data" directly as an array. When it is absent or not an array, the result is an empty
  // list. Non-object items are skipped.
  const Json* list = json::field(reply.body, "data");
  if (list == nullptr || !list->is_array()) co_return announcements;
  for (const Json& item : *list)
    if (item.is_object()) announcements.push_back(PlatformAnnouncement::fromJson(item));
  co_return announcements;
}

QCoro::Task<AppVersionInfo> ApiClient::appVersion() {
  const ApiReply reply = co_await http_->send("GET", QStringLiteral("/app/version"));
  co_return AppVersionInfo::fromJson(dataMap(reply.body));
}

}  // namespace qorvel
