/*
 * Tests how appDownloadTarget picks the address a download link opens, and how openAppDownload
 * hands that address to a UrlLauncher. A table feeds appDownloadTarget an optional URL and the web
 * host kWeb. Trimmed http or https addresses with a host pass through, with the scheme lowercased.
 * Anything else (missing, blank, other schemes, relative, hostless) becomes the web host plus
 * "/downloads/". RecordingLauncher logs every open call and answers from a scripted queue, which
 * shows the external mode is tried first and the platform default only after it fails. The last
 * test goes through a state::Container instead and checks that its launcher and
 * AppConfig::webUrl() are used.
 */
#include "core/announcements/app_download.h"

#include "base/config/app_config.h"

#include <gtest/gtest.h>

#include <vector>

namespace qorvel {
namespace {

const QString kWeb = QStringLiteral("https://web.example");

// One row: name labels the gtest instance, url is what the server sent (nullopt for no URL at
// all), and expected is the exact text the resulting QUrl must print.
struct TargetCase {
  const char* name;
  std::optional<QString> url;
  const char* expected;
};

// Lets gtest print a failing row by its name rather than as raw bytes.
void PrintTo(const TargetCase& c, std::ostream* os) {
  *os << c.name;
}

class DownloadTargetTest : public ::testing::TestWithParam<TargetCase> {};

TEST_P(DownloadTargetTest, OpensOnlyWebAddresses) {
  EXPECT_EQ(appDownloadTarget(GetParam().url, kWeb).toString(),
            QString::fromLatin1(GetParam().expected));
}

// The name generator turns each row name into the test name, so names must stay unique and use
// only letters.
INSTANTIATE_TEST_SUITE_P(
    Table, DownloadTargetTest,
    ::testing::Values(
        TargetCase{"https", QStringLiteral("  https://dl.example/q.exe  "),
                   "https://dl.example/q.exe"},
        TargetCase{"http", QStringLiteral("http://dl.example/q.exe"), "http://dl.example/q.exe"},
        TargetCase{"upperScheme", QStringLiteral("HTTPS://dl.example/q.exe"),
                   "https://dl.example/q.exe"},
        TargetCase{"none", std::nullopt, "https://web.example/downloads/"},
        TargetCase{"blank", QStringLiteral("   "), "https://web.example/downloads/"},
        TargetCase{"file", QStringLiteral("file:///etc/passwd"), "https://web.example/downloads/"},
        TargetCase{"javascript", QStringLiteral("javascript:alert(1)"),
                   "https://web.example/downloads/"},
        TargetCase{"customScheme", QStringLiteral("ms-settings:privacy"),
                   "https://web.example/downloads/"},
        TargetCase{"relative", QStringLiteral("/downloads/q.exe"),
                   "https://web.example/downloads/"},
        TargetCase{"noHost", QStringLiteral("https:///q.exe"), "https://web.example/downloads/"}),
    [](const auto& info) { return std::string(info.param.name); });

// Fake launcher that records each (url, mode) pair in calls and returns scripted answers in order.
class RecordingLauncher final : public UrlLauncher {
 public:
  explicit RecordingLauncher(std::vector<bool> answers) : answers_(std::move(answers)) {}
  bool open(const QUrl& url, Mode mode) override {
    calls.emplace_back(url, mode);
    // Once the scripted answers run out, every further call succeeds, so a test scripts only the
    // answers it cares about.
    const bool answer = answers_.empty() ? true : answers_.front();
    if (!answers_.empty()) answers_.erase(answers_.begin());
    return answer;
  }
  std::vector<std::pair<QUrl, Mode>> calls;

 private:
  std::vector<bool> answers_;
};

// With a first answer of true, openAppDownload stops after a single externalApplication call with
// the given URL.
TEST(OpenAppDownloadTest, OpensExternallyOnce) {
  RecordingLauncher launcher({true});
  EXPECT_TRUE(openAppDownload(launcher, QStringLiteral("https://dl.example/q.exe"), kWeb));
  ASSERT_EQ(launcher.calls.size(), 1u);
  EXPECT_EQ(launcher.calls[0].first, QUrl(QStringLiteral("https://dl.example/q.exe")));
  EXPECT_EQ(launcher.calls[0].second, UrlLauncher::Mode::externalApplication);
}

// Both answers fail: with no URL the fallback address is used, the second try switches to
// platformDefault, and the function gives up after exactly two calls.
TEST(OpenAppDownloadTest, RetriesInDefaultModeAfterAFailure) {
  RecordingLauncher launcher({false, false});
  EXPECT_FALSE(openAppDownload(launcher, std::nullopt, kWeb));
  ASSERT_EQ(launcher.calls.size(), 2u);
  EXPECT_EQ(launcher.calls[1].first, QUrl(QStringLiteral("https://web.example/downloads/")));
  EXPECT_EQ(launcher.calls[1].second, UrlLauncher::Mode::platformDefault);
}

// ftp is not accepted, so the fallback is used, and its base comes from AppConfig::webUrl() rather
// than kWeb.
TEST(OpenAppDownloadTest, ContainerUsesItsLauncherAndTheWebHost) {
  auto launcher = std::make_shared<RecordingLauncher>(std::vector<bool>{true});
  // The override makes the container hand out this recording instance, so its calls can be read
  // back through the shared pointer.
  state::Container container({urlLauncherProvider.overrideWithValue(launcher)});
  EXPECT_TRUE(openAppDownload(container, QStringLiteral("ftp://dl.example/q.exe")));
  ASSERT_EQ(launcher->calls.size(), 1u);
  EXPECT_EQ(launcher->calls[0].first.toString(),
            AppConfig::webUrl() + QStringLiteral("/downloads/"));
}

}  // namespace
}  // namespace qorvel
