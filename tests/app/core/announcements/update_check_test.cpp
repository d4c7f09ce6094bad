/*
 * Drives UpdateCheckResult::compute with an installed version and an AppVersionInfo, then checks
 * its two flags and the two UI helpers that read the result. In the rows, hasUpdate is set when
 * the installed version is below the latest or below a present minimum, and mustUpdate only when
 * it is below a present minimum. The banner shows only for an optional update. The gate locks only
 * for a required one. A missing result leaves both helpers false.
 */
#include "core/announcements/update_check.h"

#include <gtest/gtest.h>

namespace qorvel {
namespace {

// One row: the installed, latest and optional minimum versions, then the four expected outcomes.
struct CheckCase {
  const char* name;
  const char* installed;
  const char* latest;
  std::optional<QString> minimum;
  bool hasUpdate;
  bool mustUpdate;
  bool banner;
  bool gateLocked;
};

void PrintTo(const CheckCase& c, std::ostream* os) {
  *os << c.name;
}

class UpdateCheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(UpdateCheckTest, DecidesBannerAndGate) {
  const auto& row = GetParam();
  const AppVersionInfo info{.latestVersion = QString::fromLatin1(row.latest),
                            .minVersion = row.minimum};
  // Also checked below: compute keeps the installed string and the info exactly as given.
  const auto result = UpdateCheckResult::compute(QString::fromLatin1(row.installed), info);
  EXPECT_EQ(result.currentVersion, QString::fromLatin1(row.installed));
  EXPECT_EQ(result.info, info);
  EXPECT_EQ(result.hasUpdate, row.hasUpdate);
  EXPECT_EQ(result.mustUpdate, row.mustUpdate);
  EXPECT_EQ(updateBannerShows(result), row.banner);
  EXPECT_EQ(forceUpdateGateLocked(result), row.gateLocked);
}

// In the minimumAboveLatest row, installed equals latest (1.0.7), but the minimum 1.0.8 still sets
// both flags. So a required update locks the gate and hides the banner.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdateCheckTest,
    ::testing::Values(
        CheckCase{"optionalUpdate", "1.0.6", "1.0.7", QStringLiteral("1.0.6"), true, false, true,
                  false},
        CheckCase{"belowMinimum", "1.0.6", "1.0.7", QStringLiteral("1.0.7"), true, true, false,
                  true},
        CheckCase{"noMinimum", "0.0.1", "1.0.7", std::nullopt, true, false, true, false},
        CheckCase{"upToDate", "1.0.7", "1.0.7", QStringLiteral("1.0.0"), false, false, false,
                  false},
        CheckCase{"newerThanLatest", "1.1.0", "1.0.7", std::nullopt, false, false, false, false},
        CheckCase{"minimumAboveLatest", "1.0.7", "1.0.7", QStringLiteral("1.0.8"), true, true,
                  false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// With no result at all, the banner stays hidden and the gate stays open.
TEST(UpdateCheckTest, NoResultShowsNothingAndKeepsTheGateOpen) {
  EXPECT_FALSE(updateBannerShows(std::nullopt));
  EXPECT_FALSE(forceUpdateGateLocked(std::nullopt));
}

}  // namespace
}  // namespace qorvel
