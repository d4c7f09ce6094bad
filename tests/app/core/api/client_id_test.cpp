/*
 * Checks that generateClientId gives lower-case version 4 UUIDs and that 200 calls in a row give
 * 200 different ids.
 */
#include "core/api/client_id.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace qorvel {
namespace {

TEST(GenerateClientIdTest, IsALowerCaseVersion4UuidAndNeverRepeats) {
  const QRegularExpression format(
      QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
  QSet<QString> seen;
  for (int i = 0; i < 200; ++i) {
    const QString id = generateClientId();
    EXPECT_TRUE(format.match(id).hasMatch()) << id.toStdString();
    seen.insert(id);
  }
  // The set drops duplicates, so any repeat among the 200 ids leaves its size below 200.
  EXPECT_EQ(seen.size(), 200);
}

}  // namespace
}  // namespace qorvel
