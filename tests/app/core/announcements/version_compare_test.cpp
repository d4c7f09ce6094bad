/*
 * Pins down how loosely compareSemver reads versions, and how versionWithoutBuild strips build
 * text. Each row is checked in both argument orders, and only the sign of the result counts. Rows
 * show that a leading "v", missing parts, a fourth part, text after "+", empty parts and
 * unreadable or overlong numbers are all tolerated without failing.
 */
#include "core/announcements/version_compare.h"

#include <gtest/gtest.h>

namespace qorvel {
namespace {

struct CompareCase {
  const char* a;
  const char* b;
  // Expected sign of compare(a, b): -1, 0 or 1.
  int sign;
};

void PrintTo(const CompareCase& c, std::ostream* os) {
  *os << c.a << " vs " << c.b;
}

class CompareSemverTest : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareSemverTest, ComparesTriples) {
  const auto& row = GetParam();
  const int result = compareSemver(QString::fromLatin1(row.a), QString::fromLatin1(row.b));
  // (result > 0) - (result < 0) maps any int to -1, 0 or 1, so the comparer may return any
  // magnitude.
  EXPECT_EQ((result > 0) - (result < 0), row.sign);
  const int reverse = compareSemver(QString::fromLatin1(row.b), QString::fromLatin1(row.a));
  // Swapping the arguments must flip the sign, which makes every equal row a two-way check.
  EXPECT_EQ((reverse > 0) - (reverse < 0), -row.sign);
}

// Parts compare as numbers, not text ("1.0.10" beats "1.0.9", "1.10.0" beats "1.9.0"); "1.0" reads
// as 1.0.0, "abc" and "" as 0.0.0, and "1..2" as 1.0.2.
INSTANTIATE_TEST_SUITE_P(
    Table, CompareSemverTest,
    ::testing::Values(CompareCase{"1.0.10", "1.0.9", 1},  //
                      CompareCase{"1.0", "1.0.0", 0},     //
                      CompareCase{"v1.2.3", "1.2.3", 0},  //
                      CompareCase{"1.0.7-beta", "1.0.7", 0},
                      CompareCase{"1.0.6+17", "1.0.6", 0},  // build suffix cut off
                      CompareCase{"1.0.6+17", "1.0.7", -1},
                      CompareCase{"1.0.6-rc1+5", "1.0.61",
                                  0},  // suffix digits before "+" still join
                      CompareCase{"abc", "0.0.0", 0}, CompareCase{"", "0", 0},
                      CompareCase{"1.2.3.4", "1.2.3", 0}, CompareCase{"2", "1.9.9", 1},
                      CompareCase{"1..2", "1.0.2", 0},
                      CompareCase{"1.0.99999999999999999999", "1.0.0", 0},  // too large: 0
                      CompareCase{"0.9.9", "1.0.0", -1}, CompareCase{"1.10.0", "1.9.0", 1}),
    [](const auto& info) { return "row" + std::to_string(info.index); });

// Everything from the first "+" on is dropped, even with a second "+"; a version without "+" comes
// back unchanged.
TEST(VersionTest, BuildSuffixIsCutAtTheFirstPlus) {
  EXPECT_EQ(versionWithoutBuild(QStringLiteral("1.0.6+16")), QStringLiteral("1.0.6"));
  EXPECT_EQ(versionWithoutBuild(QStringLiteral("1.0.6+16+x")), QStringLiteral("1.0.6"));
  EXPECT_EQ(versionWithoutBuild(QStringLiteral("1.0.6")), QStringLiteral("1.0.6"));
}

}  // namespace
}  // namespace qorvel
