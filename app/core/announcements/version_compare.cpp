/*
 * Compares dotted versions numerically by reducing each one to a three-number triple and comparing
 * the parts from major to patch.
 */
#include "core/announcements/version_compare.h"

#include <QRegularExpression>

#include <array>

namespace qorvel {

namespace {

std::array<qint64, 3> versionTriple(const QString& version) {
  static const QRegularExpression notDigitOrDot(QStringLiteral("[^0-9.]"));
  // "v1.2-beta.3+7" is cut to "v1.2-beta.3", stripped to "1.2.3" and read as {1, 2, 3}.
  const QString cleaned = versionWithoutBuild(version).remove(notDigitOrDot);
  const QStringList pieces = cleaned.split(QLatin1Char('.'));
  std::array<qint64, 3> triple{0, 0, 0};
  for (int i = 0; i < 3 && i < pieces.size(); ++i) {
    bool ok = false;
    const qint64 number = pieces[i].toLongLong(&ok, 10);
    triple[i] = ok ? number : 0;
  }
  return triple;
}

}  // namespace

QString versionWithoutBuild(const QString& version) {
  const qsizetype plus = version.indexOf(QLatin1Char('+'));
  return plus < 0 ? version : version.left(plus);
}

int compareSemver(const QString& a, const QString& b) {
  const auto left = versionTriple(a);
  const auto right = versionTriple(b);
  for (int i = 0; i < 3; ++i) {
    // The first part that differs decides: "1.10.0" against "1.9.5" returns 1, because 10 is
    // greater than 9.
    if (left[i] != right[i]) return left[i] < right[i] ? -1 : 1;
  }
  return 0;
}

}  // namespace qorvel
