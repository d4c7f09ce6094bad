#include "features/auth/auth_form_rules.h"

#include <QRegularExpression>

namespace qorvel {

std::optional<QString> checkAuthNickname(const QString& text) {
  const QString nickname = text.trimmed();
  if (nickname.size() < 2) return QStringLiteral("用户名至少需要 2 个字符");
  if (nickname.size() > 50) return QStringLiteral("用户名最多 50 个字符");
  // Letters and digits of any script, underscore and hyphen; nothing else.
  static const QRegularExpression allowed(
      QRegularExpression::anchoredPattern(QStringLiteral("[\\p{L}\\p{N}_\\-]+")),
      QRegularExpression::UseUnicodePropertiesOption);
  if (!allowed.match(nickname).hasMatch()) {
    return QStringLiteral("仅支持中文、字母、数字、下划线和短横线");
  }
  return std::nullopt;
}

std::optional<QString> checkAuthPassword(const QString& text) {
  // Not trimmed: blanks count as characters.
  if (text.size() < 8) return QStringLiteral("密码至少需要 8 位");
  return std::nullopt;
}

}  // namespace qorvel
