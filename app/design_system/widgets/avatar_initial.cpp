#include "design_system/widgets/avatar_initial.h"

#include <QTextBoundaryFinder>

namespace qorvel {

QString avatarInitial(const QString& name) {
  // Leading blanks are skipped: a name that starts with a space would
  // otherwise show an empty circle.
  qsizetype start = 0;
  while (start < name.size() && name.at(start).isSpace()) ++start;
  if (start == name.size()) return QStringLiteral("?");
  const QString rest = name.mid(start);
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, rest);
  const qsizetype end = graphemes.toNextBoundary();
  return rest.left(end > 0 ? end : rest.size()).toUpper();
}

bool avatarHasImage(const QString& imageUrl) {
  return !imageUrl.trimmed().isEmpty();
}

}  // namespace qorvel
