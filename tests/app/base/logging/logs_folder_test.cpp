#include "base/logging/logs_folder.h"
#include "base/logging/log_writer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qorvel {
namespace {

struct FolderCase {
  const char* name;
  LogsFolderSource source;
  const char* expected;
};

void PrintTo(const FolderCase& c, std::ostream* os) {
  *os << c.name;
}

class ChooseLogsFolder : public testing::TestWithParam<FolderCase> {};

TEST_P(ChooseLogsFolder, PicksByEnvironment) {
  EXPECT_EQ(chooseLogsFolder(GetParam().source), QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseLogsFolder,
    testing::Values(
        FolderCase{"xdg", {"/x/data", "/home/u", "/opt/q"}, "/x/data/Qorvel/logs"},
        FolderCase{"xdgTrailingSlash", {"/x/data/", "/home/u", "/opt/q"}, "/x/data/Qorvel/logs"},
        FolderCase{"noXdg", {"", "/home/u", "/opt/q"}, "/home/u/.local/share/Qorvel/logs"},
        FolderCase{"relativeXdgIgnored",
                   {"rel/data", "/home/u", "/opt/q"},
                   "/home/u/.local/share/Qorvel/logs"},
        FolderCase{"noHome", {"", "", "/opt/q"}, "/opt/q/logs"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LogsFolder, CreatedWithParentsAndKept) {
  QTemporaryDir tmp;
  LogsFolder folder({tmp.path() + "/deep/data", "", ""});
  const auto dir = folder.ensure();
  ASSERT_TRUE(dir);
  EXPECT_EQ(*dir, tmp.path() + "/deep/data/Qorvel/logs");
  EXPECT_TRUE(QDir(*dir).exists());
  // Kept for the run: removing it does not move the choice elsewhere.
  EXPECT_EQ(folder.ensure(), dir);
}

TEST(LogsFolder, CreationFailureIsReportedNotThrown) {
  QTemporaryDir tmp;
  QFile blocker(tmp.path() + "/file");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // A regular file where a parent folder should be.
  LogsFolder folder({tmp.path() + "/file", "", ""});
  EXPECT_FALSE(folder.ensure());
  LogWriter writer(folder);
  EXPECT_FALSE(writer.append(kAppLogFileName, QStringLiteral("x")));
}

TEST(LogWriter, AppendsLinesToTheNamedFile) {
  QTemporaryDir tmp;
  LogsFolder folder({tmp.path(), "", ""});
  LogWriter writer(folder);
  ASSERT_TRUE(writer.append(QStringLiteral("a.log"), QStringLiteral("one")));
  ASSERT_TRUE(writer.append(QStringLiteral("a.log"), QStringLiteral("two\n  trace")));
  QFile file(tmp.path() + "/Qorvel/logs/a.log");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = file.readAll().split('\n');
  ASSERT_EQ(lines.size(), 4);  // "one", "two", "  trace", ""
  EXPECT_TRUE(lines[0].endsWith(" one"));
  EXPECT_TRUE(lines[1].endsWith(" two"));
  EXPECT_EQ(lines[2], "  trace");
  EXPECT_EQ(lines[3], "");
}

TEST(LogWriter, TheLogsAreReadableByTheirOwnerOnly) {
  QTemporaryDir tmp;
  LogsFolder folder({tmp.path(), "", ""});
  LogWriter writer(folder);
  ASSERT_TRUE(writer.append(QStringLiteral("app.log"), QStringLiteral("one")));
  const QString dir = tmp.path() + "/Qorvel/logs";
  const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                      QFile::WriteOther | QFile::ExeOther;
  EXPECT_FALSE(QFile::permissions(dir) & others);
  EXPECT_TRUE(QFile::permissions(dir) & QFile::ExeOwner);
  EXPECT_FALSE(QFile::permissions(dir + "/app.log") & others);
  EXPECT_TRUE(QFile::permissions(dir + "/app.log") & QFile::WriteOwner);
}

}  // namespace
}  // namespace qorvel
