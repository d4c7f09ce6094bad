#include "tests/app/features/channels/workspace_screen_fixture.h"

namespace qorvel::test {
namespace {

struct ShotRow {
  const char* name;
  bool dark;
  int width;
  bool communities;
};

class ChannelsScreenShotTest : public WorkspaceScreenFixture, public ::testing::WithParamInterface<ShotRow> {};

TEST_P(ChannelsScreenShotTest, IsSaved) {
  const ShotRow& row = GetParam();
  applyAppTheme(row.dark ? AppTheme::dark() : AppTheme::light());
  if (row.communities) fetch.next = twoCommunities();
  show(row.width, row.width < 600 ? 820 : 760);
  save(QStringLiteral("workspace-") + QString::fromLatin1(row.name));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ChannelsScreenShotTest,
    ::testing::Values(ShotRow{"dark-desktop-landing", true, 1300, true},
                      ShotRow{"dark-desktop-no-community", true, 1300, false},
                      ShotRow{"dark-compact", true, 900, true}, ShotRow{"dark-mobile", true, 500, true},
                      ShotRow{"light-desktop-landing", false, 1300, true},
                      ShotRow{"light-desktop-no-community", false, 1300, false},
                      ShotRow{"light-compact", false, 900, true}, ShotRow{"light-mobile", false, 500, true}),
    [](const auto& info) {
      std::string name = info.param.name;
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

}  // namespace
}  // namespace qorvel::test
