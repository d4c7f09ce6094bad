/*
 * Checks the two form rules, checkAuthNickname and checkAuthPassword, by the error text they
 * return: std::nullopt means the input passes, otherwise the exact message the form shows. Each
 * nickname row runs through one parameterised test, and the row's name becomes the case name. The
 * rows pin four things: surrounding blanks are trimmed before counting, letters of any script plus
 * underscore and hyphen pass, blanks, punctuation and emoji inside the name fail, and the 2 and 50
 * bounds are inclusive. The password test pins that its length is counted on the raw text.
 */
#include "features/auth/auth_form_rules.h"

#include <gtest/gtest.h>

namespace qorvel {
namespace {

// The messages are compared exactly, so they must match the rule's strings character for
// character; the screen tests below repeat these same texts.
const QString kTooShort = QStringLiteral("用户名至少需要 2 个字符");
const QString kTooLong = QStringLiteral("用户名最多 50 个字符");
const QString kBadChars = QStringLiteral("仅支持中文、字母、数字、下划线和短横线");

// The name field becomes the gtest case name, so it must be a unique identifier; error is nullopt
// when the text must pass.
struct NicknameRow {
  const char* name;
  QString text;
  std::optional<QString> error;
};

class NicknameRuleTest : public testing::TestWithParam<NicknameRow> {};

TEST_P(NicknameRuleTest, GivesTheErrorText) {
  EXPECT_EQ(checkAuthNickname(GetParam().text), GetParam().error);
}

// The trim comes before the length check: "  a  " trims to one letter and is too short, while " ab
// " trims to two and passes; "ab\n" trims to "ab", but a newline inside is a bad character.
INSTANTIATE_TEST_SUITE_P(
    Rules, NicknameRuleTest,
    testing::Values(
        NicknameRow{"Empty", QString(), kTooShort},
        NicknameRow{"OneLetter", QStringLiteral("a"), kTooShort},
        NicknameRow{"OneLetterInBlanks", QStringLiteral("  a  "), kTooShort},
        NicknameRow{"TwoLettersInBlanks", QStringLiteral(" ab "), std::nullopt},
        NicknameRow{"FiftyLetters", QString(50, QLatin1Char('a')), std::nullopt},
        NicknameRow{"FiftyOneLetters", QString(51, QLatin1Char('a')), kTooLong},
        NicknameRow{"TwoChinese", QStringLiteral("小鹿"), std::nullopt},
        NicknameRow{"MixedScripts", QStringLiteral("夜猫子_Ghost-07"), std::nullopt},
        NicknameRow{"OtherScripts", QStringLiteral("Ünal_Ωμέγα"), std::nullopt},
        NicknameRow{"BlankInside", QStringLiteral("ab cd"), kBadChars},
        NicknameRow{"ExclamationMark", QStringLiteral("ab!"), kBadChars},
        NicknameRow{"ChinesePunctuation", QStringLiteral("小鹿。"), kBadChars},
        NicknameRow{"Emoji", QStringLiteral("ab🎮"), kBadChars},
        NicknameRow{"TrailingNewlineTrimmed", QStringLiteral("ab\n"), std::nullopt},
        NicknameRow{"NewlineInside", QStringLiteral("ab\ncd"), kBadChars},
        // Length counts UTF-16 units: 25 characters outside the BMP are 50 units.
        NicknameRow{"AstralLettersAtLimit", QStringLiteral("𠀀").repeated(25), std::nullopt},
        NicknameRow{"AstralLettersOverLimit", QStringLiteral("𠀀").repeated(26), kTooLong}),
    [](const auto& info) { return std::string(info.param.name); });

// Seven characters fail and eight pass, with no trimming: eight blanks pass, and " 123456 " is
// eight units only because its two blanks are counted.
TEST(PasswordRuleTest, CountsEveryCharacterUntrimmed) {
  EXPECT_EQ(checkAuthPassword(QStringLiteral("1234567")), QStringLiteral("密码至少需要 8 位"));
  EXPECT_EQ(checkAuthPassword(QString()), QStringLiteral("密码至少需要 8 位"));
  EXPECT_EQ(checkAuthPassword(QStringLiteral("12345678")), std::nullopt);
  EXPECT_EQ(checkAuthPassword(QStringLiteral("        ")), std::nullopt);
  EXPECT_EQ(checkAuthPassword(QStringLiteral(" 123456 ")), std::nullopt);
}

}  // namespace
}  // namespace qorvel
