#include "design_system/theme/app_theme.h"
#include "design_system/widgets/app_brand_mark.h"
#include "design_system/widgets/app_button.h"
#include "design_system/widgets/app_icons.h"
#include "design_system/widgets/app_states.h"
#include "design_system/widgets/app_text_field.h"
#include "design_system/widgets/element_colors.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include <gtest/gtest.h>

namespace qorvel {
namespace {

// A see-through widget is drawn in the theme of what shows through it.
TEST(ElementThemeTest, ATransparentBackgroundTakesItsParentsTheme) {
  for (const AppTheme* theme : {&AppTheme::light(), &AppTheme::dark()}) {
    applyAppTheme(*theme);
    QWidget page;
    auto* list = new QListView(&page);
    list->setStyleSheet(QStringLiteral("QListView { background-color: transparent; }"));
    page.show();
    EXPECT_EQ(&elementTheme(list), theme);
    EXPECT_EQ(&elementTheme(&page), theme);
  }
  applyAppTheme(AppTheme::light());
}

TEST(AppButtonTest, PressCallsTheAction) {
  int pressed = 0;
  AppButton button(QStringLiteral("加入"), [&] { ++pressed; });
  button.show();
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(pressed, 1);
  EXPECT_TRUE(button.labelShown());
}

TEST(AppButtonTest, BusyIgnoresPressesAndHidesTheLabel) {
  int pressed = 0;
  AppButton button(QStringLiteral("登录"), [&] { ++pressed; });
  button.show();
  const QSize idle = button.sizeHint();
  button.setBusy(true);
  QTest::mouseClick(&button, Qt::LeftButton);
  button.click();
  EXPECT_EQ(pressed, 0);
  EXPECT_FALSE(button.isEnabled());
  EXPECT_FALSE(button.labelShown());
  EXPECT_EQ(button.sizeHint(), idle);
  button.setBusy(false);
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(pressed, 1);
}

TEST(AppButtonTest, WithoutActionItIsDisabled) {
  AppButton button(QStringLiteral("保存"), nullptr, AppButtonVariant::secondary);
  EXPECT_FALSE(button.isEnabled());
  button.setOnPressed([] {});
  EXPECT_TRUE(button.isEnabled());
  EXPECT_GE(button.sizeHint().height(), 44);
}

TEST(AppStatesTest, ErrorStateOffersReloadThatRetries) {
  int retries = 0;
  AppErrorState state(QStringLiteral("加载失败"), kNetworkRetryHint, [&] { ++retries; });
  state.show();
  EXPECT_EQ(state.title(), QStringLiteral("加载失败"));
  EXPECT_EQ(state.message(), QStringLiteral("请检查网络连接后重试。"));
  ASSERT_NE(state.retryButton(), nullptr);
  EXPECT_EQ(state.retryButton()->label(), QStringLiteral("重新加载"));
  EXPECT_EQ(state.retryButton()->variant(), AppButtonVariant::primary);
  QTest::mouseClick(state.retryButton(), Qt::LeftButton);
  EXPECT_EQ(retries, 1);
}

TEST(AppStatesTest, EmptyStateWithoutActionAndLoadingLabel) {
  AppEmptyState empty(appIcon(AppIconKind::chat), QStringLiteral("还没有消息"),
                      QStringLiteral("发送第一条消息吧"));
  EXPECT_EQ(empty.action(), nullptr);
  AppLoadingState loading(QStringLiteral("正在加载…"));
  EXPECT_EQ(loading.accessibleName(), QStringLiteral("正在加载…"));
  loading.setMessage(QStringLiteral("正在连接…"));
  EXPECT_EQ(loading.message(), QStringLiteral("正在连接…"));
}

TEST(AppTextFieldTest, ValidatesAndShowsTheError) {
  AppTextField name(QStringLiteral("用户名"));
  AppTextField password(QStringLiteral("密码"));
  name.setValidator([](const QString& t) -> std::optional<QString> {
    if (t.trimmed().isEmpty()) return QStringLiteral("请输入用户名");
    return std::nullopt;
  });
  password.setObscure(true);
  EXPECT_EQ(password.editor()->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(validateAppFields({&name, &password}));
  EXPECT_EQ(name.errorText(), std::optional<QString>(QStringLiteral("请输入用户名")));
  EXPECT_FALSE(password.errorText().has_value());
  name.setText(QStringLiteral("mia"));
  EXPECT_TRUE(validateAppFields({&name, &password}));
  EXPECT_FALSE(name.errorText().has_value());
}

TEST(AppTextFieldTest, EnterMovesOnOrSubmits) {
  QWidget form;
  auto* name = new AppTextField(QStringLiteral("用户名"), {}, &form);
  auto* password = new AppTextField(QStringLiteral("密码"), {}, &form);
  name->setTextInputAction(AppTextInputAction::next);
  QString submitted;
  password->setOnSubmitted([&](const QString& t) { submitted = t; });
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  name->editor()->setFocus();
  QTest::keyClick(name->editor(), Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), password->editor());
  QTest::keyClicks(password->editor(), QStringLiteral("secret"));
  QTest::keyClick(password->editor(), Qt::Key_Return);
  EXPECT_EQ(submitted, QStringLiteral("secret"));
}

TEST(AppBrandMarkTest, CompactWithNameShowsOnlyTheShortName) {
  AppBrandMark compact(true, true);
  EXPECT_TRUE(compact.nameShown());
  EXPECT_FALSE(compact.longNameShown());
  AppBrandMark full(true, false);
  EXPECT_TRUE(full.longNameShown());
  AppBrandMark iconOnly(false, false);
  EXPECT_FALSE(iconOnly.nameShown());
  EXPECT_FALSE(iconOnly.longNameShown());
}

TEST(AppBrandMarkTest, IconComesFromTheAssetElseTheFallback) {
  EXPECT_TRUE(QFile::exists(QString::fromLatin1(kBrandIconPath)));
  AppBrandMark mark(false, false);
  EXPECT_TRUE(mark.iconLoaded());
  AppBrandMark missing(false, true, nullptr, QStringLiteral(":/no/such/icon.png"));
  EXPECT_FALSE(missing.iconLoaded());
  const QWidget* icon = missing.findChild<QWidget*>();
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->size(), QSize(36, 36));
  EXPECT_EQ(icon->accessibleName(), QStringLiteral("Qorvel 标志"));
}

}  // namespace
}  // namespace qorvel
