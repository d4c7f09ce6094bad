/*
 * Unit tests for the design system's widgets: theme lookup through a transparent background,
 * AppButton presses, busy state and sizing, the error, empty and loading states, text-field
 * validation and Enter handling, and how the brand mark loads and paints its icon. The first test
 * switches the process-wide theme with applyAppTheme and sets it back to light afterwards, so
 * later tests do not inherit dark. The brand-mark paint tests count Qt pool threads by reading
 * /proc/self/task. They drain the global thread pool before taking a baseline.
 */
#include "design_system/theme/app_theme.h"
#include "design_system/widgets/app_brand_mark.h"
#include "design_system/widgets/app_button.h"
#include "design_system/widgets/app_icons.h"
#include "design_system/widgets/app_states.h"
#include "design_system/widgets/app_text_field.h"
#include "design_system/widgets/element_colors.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cstdlib>

namespace qorvel {
namespace {

// A see-through widget is drawn in the theme of what shows through it.
TEST(ElementThemeTest, ATransparentBackgroundTakesItsParentsTheme) {
  // Both themes are tried, so a lookup that only returned one fixed theme would fail for the
  // other.
  for (const AppTheme* theme : {&AppTheme::light(), &AppTheme::dark()}) {
    applyAppTheme(*theme);
    QWidget page;
    auto* list = new QListView(&page);
    // With a transparent stylesheet background, the list has no colour of its own to judge by, so
    // the expectation is that it reports the same theme as the page behind it.
    list->setStyleSheet(QStringLiteral("QListView { background-color: transparent; }"));
    // Showing the page polishes the stylesheet before elementTheme is asked.
    page.show();
    EXPECT_EQ(&elementTheme(list), theme);
    EXPECT_EQ(&elementTheme(&page), theme);
  }
  // The loop ends on dark, so the global theme is reset to light for whatever test runs next.
  applyAppTheme(AppTheme::light());
}

TEST(AppButtonTest, PressCallsTheAction) {
  int pressed = 0;
  AppButton button(QStringLiteral("加入"), [&] { ++pressed; });
  button.show();
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(pressed, 1);
  // After an ordinary press the label stays shown; contrast the busy case below.
  EXPECT_TRUE(button.labelShown());
}

TEST(AppButtonTest, BusyIgnoresPressesAndHidesTheLabel) {
  int pressed = 0;
  AppButton button(QStringLiteral("登录"), [&] { ++pressed; });
  button.show();
  // The size is taken before busy is set, so the last check can prove that turning busy on does
  // not resize the button.
  const QSize idle = button.sizeHint();
  button.setBusy(true);
  // Both a real mouse click and the programmatic click() are tried; a disabled QAbstractButton
  // ignores each, so neither may reach the action.
  QTest::mouseClick(&button, Qt::LeftButton);
  button.click();
  EXPECT_EQ(pressed, 0);
  EXPECT_FALSE(button.isEnabled());
  EXPECT_FALSE(button.labelShown());
  EXPECT_EQ(button.sizeHint(), idle);
  // Clearing busy must re-enable the button, or this press would not count.
  button.setBusy(false);
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(pressed, 1);
}

// The send button of the composer: 24 pixels either side of an 18-pixel icon.
TEST(AppButtonTest, AnIconWithoutLabelSitsInThePadding) {
  AppButton button(QString(), [] {});
  button.setButtonIcon(appIcon(AppIconKind::send));
  // Worked width: 24 padding + 18 icon + 24 padding = 66, at the same 44-pixel height the
  // secondary button below must reach.
  EXPECT_EQ(button.sizeHint(), QSize(24 + 18 + 24, 44));
}

TEST(AppButtonTest, WithoutActionItIsDisabled) {
  // With nullptr as the action the button comes up disabled; a later setOnPressed must enable it.
  AppButton button(QStringLiteral("保存"), nullptr, AppButtonVariant::secondary);
  EXPECT_FALSE(button.isEnabled());
  button.setOnPressed([] {});
  EXPECT_TRUE(button.isEnabled());
  EXPECT_GE(button.sizeHint().height(), 44);
}

TEST(AppStatesTest, ErrorStateOffersReloadThatRetries) {
  int retries = 0;
  // kNetworkRetryHint supplies the message checked below; the callback counts presses of the
  // built-in reload button.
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
  // With no action widget passed, the empty state exposes none.
  EXPECT_EQ(empty.action(), nullptr);
  AppLoadingState loading(QStringLiteral("正在加载…"));
  // The loading label is also the accessible name, which screen readers announce.
  EXPECT_EQ(loading.accessibleName(), QStringLiteral("正在加载…"));
  loading.setMessage(QStringLiteral("正在连接…"));
  EXPECT_EQ(loading.message(), QStringLiteral("正在连接…"));
}

TEST(AppTextFieldTest, ValidatesAndShowsTheError) {
  AppTextField name(QStringLiteral("用户名"));
  AppTextField password(QStringLiteral("密码"));
  // The validator returns an error for input that is blank after trimming and std::nullopt
  // otherwise, so whitespace-only names fail too.
  name.setValidator([](const QString& t) -> std::optional<QString> {
    if (t.trimmed().isEmpty()) return QStringLiteral("请输入用户名");
    return std::nullopt;
  });
  password.setObscure(true);
  EXPECT_EQ(password.editor()->echoMode(), QLineEdit::Password);
  // The result is false while any field fails; the password field has no validator, so it gets no
  // error text.
  EXPECT_FALSE(validateAppFields({&name, &password}));
  EXPECT_EQ(name.errorText(), std::optional<QString>(QStringLiteral("请输入用户名")));
  EXPECT_FALSE(password.errorText().has_value());
  name.setText(QStringLiteral("mia"));
  // Once the name is filled, validating again returns true and also clears the earlier error.
  EXPECT_TRUE(validateAppFields({&name, &password}));
  EXPECT_FALSE(name.errorText().has_value());
}

TEST(AppTextFieldTest, EnterMovesOnOrSubmits) {
  QWidget form;
  auto* name = new AppTextField(QStringLiteral("用户名"), {}, &form);
  auto* password = new AppTextField(QStringLiteral("密码"), {}, &form);
  // Only the name field is set to move on. The password field keeps its default, under which Enter
  // passes its text to onSubmitted.
  name->setTextInputAction(AppTextInputAction::next);
  QString submitted;
  password->setOnSubmitted([&](const QString& t) { submitted = t; });
  form.show();
  form.activateWindow();
  // Keyboard focus needs an active window; without one, setFocus and the key clicks would not move
  // focus reliably.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  name->editor()->setFocus();
  QTest::keyClick(name->editor(), Qt::Key_Return);
  // Focus lands on the next field's inner editor, not on the AppTextField wrapper.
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
  // The asset path must resolve, or iconLoaded below could not be true.
  EXPECT_TRUE(QFile::exists(QString::fromLatin1(kBrandIconPath)));
  AppBrandMark mark(false, false);
  EXPECT_TRUE(mark.iconLoaded());
  // A resource path that does not exist forces the fallback. With the second argument true it is
  // 36x36, while the non-compact mark in the paint tests is 42x42.
  AppBrandMark missing(false, true, nullptr, QStringLiteral(":/no/such/icon.png"));
  EXPECT_FALSE(missing.iconLoaded());
  const QWidget* icon = missing.findChild<QWidget*>();
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->size(), QSize(36, 36));
  EXPECT_EQ(icon->accessibleName(), QStringLiteral("Qorvel 标志"));
}

// Threads of any Qt thread pool in this process.
int pooledThreads() {
  // This counts the entries of /proc/self/task whose comm starts with the name Qt gives pool
  // threads. Where /proc is absent the count is 0.
  int count = 0;
  const QDir tasks(QStringLiteral("/proc/self/task"));
  for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
    // A comm file that cannot be opened, such as one for a thread that exited after the listing,
    // is not counted.
    if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("Thread (pooled)")) ++count;
  }
  return count;
}

// The global pool emptied: its threads joined and gone from the process.
int pooledThreadsAfterEmptyingThePool() {
  // waitForDone removes the global pool's threads; the loop then waits for their entries to leave
  // the task list.
  QThreadPool::globalInstance()->waitForDone();
  int count = pooledThreads();
  QElapsedTimer waited;
  waited.start();
  // A joined thread leaves the task list a moment after its QThread reports it finished.
  while (waited.elapsed() < 2000) {
    QThread::msleep(20);
    const int now = pooledThreads();
    // The count is settled when two readings 20 ms apart agree, for example 3, then 1, then 1
    // returns 1. The 2000 ms cap stops a count that keeps changing from hanging the test.
    if (now == count) break;
    count = now;
  }
  return count;
}

// True only if red, green, blue and alpha each differ by at most tolerance. For example,
// 0xFF102030 against 0xFF182030 differs by 8 in red, which is within 24.
bool near(QRgb a, QRgb b, int tolerance) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance && std::abs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

// The icon is drawn from a copy made once at its size: drawing the large asset scaled and clipped
// on every paint spread the fill over Qt's thread pool, which started threads at the first frame.
TEST(AppBrandMarkTest, IconPaintsAtItsSizeWithoutThePoolsThreads) {
  // The asset is decoded separately from the widget and serves as the reference that the drawn
  // icon must match once scaled down.
  const QImage asset = QImage(QString::fromLatin1(kBrandIconPath)).convertToFormat(QImage::Format_ARGB32);
  ASSERT_FALSE(asset.isNull());
  AppBrandMark mark(false, false);
  QWidget* icon = mark.findChild<QWidget*>();
  ASSERT_NE(icon, nullptr);
  // Non-compact marks are 42x42; the pixel positions below assume that size.
  ASSERT_EQ(icon->size(), QSize(42, 42));
  // The asset is a small copy: it must still cover the mark on a 3x screen.
  EXPECT_GE(asset.width(), 3 * icon->width());

  // The baseline is taken after draining the pool, so threads left over from earlier tests are not
  // blamed on this paint.
  const int before = pooledThreadsAfterEmptyingThePool();
  QImage painted(icon->size(), QImage::Format_ARGB32);
  // Several frames are rendered, so repeated painting is covered and not only the first frame.
  for (int frame = 0; frame < 3; ++frame) {
    // Magenta is refilled before each frame and shows through wherever the icon leaves pixels
    // unpainted, such as the rounded corners.
    painted.fill(Qt::magenta);
    icon->render(&painted, QPoint(), QRegion(), QWidget::DrawChildren);
  }
  EXPECT_LE(pooledThreads(), before);

  // The rounded corner lets the background through; inside, the asset shows.
  EXPECT_EQ(painted.pixel({0, 0}), QColor(Qt::magenta).rgba());
  // This is the opposite corner of the 42x42 image.
  EXPECT_EQ(painted.pixel({41, 41}), QColor(Qt::magenta).rgba());
  // A smooth scale of the reference gives the expected colours. The tolerance of 24 per channel
  // allows for resampling differences between this and what the widget draws.
  const QImage scaled = asset.scaled(42, 42, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  for (const QPoint at : {QPoint(21, 21), QPoint(21, 1), QPoint(3, 21), QPoint(30, 12)})
    EXPECT_TRUE(near(painted.pixel(at), scaled.pixel(at), 24))
        << at.x() << "," << at.y() << " " << std::hex << painted.pixel(at) << " "
        << scaled.pixel(at);
}

// Where the mark is shown at whole pixel ratios it is drawn from the copy made at those pixels,
// not from the large asset decoded and scaled down.
TEST(AppBrandMarkTest, IconAtAWholeRatioIsTheCopyDrawnAtItsPixels) {
  // The path names the 128-pixel file; the other sizes are found by swapping that suffix.
  const QString largest = QString::fromLatin1(kBrandIconPath);
  // 36 and 42 are the compact and normal mark sizes, and 72 and 84 are the same sizes at a pixel
  // ratio of 2.
  for (int side : {36, 42, 72, 84}) {
    const QString sized = QString(largest).replace(QStringLiteral("-128.png"),
                                                   QStringLiteral("-%1.png").arg(side));
    const QImage copy(sized);
    ASSERT_FALSE(copy.isNull()) << sized.toStdString();
    EXPECT_EQ(copy.size(), QSize(side, side));
  }
  // At a ratio of 1, the 42-pixel mark should be drawn straight from the 42-pixel file, so the
  // tolerance below is only 1.
  const QImage copy = QImage(QString(largest).replace(QStringLiteral("-128.png"),
                                                      QStringLiteral("-42.png")))
                          .convertToFormat(QImage::Format_ARGB32);
  AppBrandMark mark(false, false);
  QWidget* icon = mark.findChild<QWidget*>();
  ASSERT_NE(icon, nullptr);
  QImage painted(icon->size(), QImage::Format_ARGB32);
  painted.fill(Qt::magenta);
  icon->render(&painted, QPoint(), QRegion(), QWidget::DrawChildren);
  for (const QPoint at : {QPoint(21, 21), QPoint(21, 1), QPoint(3, 21), QPoint(30, 12)})
    EXPECT_TRUE(near(painted.pixel(at), copy.pixel(at), 1))
        << at.x() << "," << at.y() << " " << std::hex << painted.pixel(at) << " " << copy.pixel(at);
}

}  // namespace
}  // namespace qorvel
