#include "features/channels/join_invite_rules.h"

#include <QUrl>

namespace qorvel {

InviteMainButton inviteMainButton(bool signedIn, const InvitePreview& preview) {
  const bool reachable = preview.isUsable || preview.alreadyMember;
  if (!signedIn) return {QStringLiteral("登录后加入服务器"), reachable, reachable ? InviteAction::signIn : InviteAction::none};
  if (preview.alreadyMember) return {QStringLiteral("进入服务器"), true, InviteAction::enterCommunity};
  if (preview.isUsable) return {QStringLiteral("加入服务器"), true, InviteAction::join};
  return {QStringLiteral("邀请已失效"), false, InviteAction::none};
}

QString inviteSignInLocation(const QString& inviteCode) {
  // Encoded as one URI component, so the code cannot add query items or segments of its own.
  return QStringLiteral("/auth?redirect=") +
         QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("/join/") + inviteCode, "!*'()"));
}

}  // namespace qorvel
