/*
 * Builds sample layouts of each design-system widget, renders them under the light and the dark
 * theme, and saves PNGs under QORVEL_SCREENSHOT_DIR/design_system named after the widget and the
 * theme. SetUp reads the test parameter, applies the matching theme globally and creates the
 * output folder. sheet wraps each sample in a captioned page frame that takes ownership of it.
 * save shows a widget, waits until it is exposed, flushes pending events and grabs it. Before
 * grabbing, a few waits make sure asynchronous state is reached: a downloaded avatar image, a
 * floating label, or a dialog result.
 */
#include "core/images/image_loader.h"
#include "design_system/overlay/app_confirm_dialog.h"
#include "design_system/overlay/app_dialog.h"
#include "design_system/overlay/app_dialog_layer.h"
#include "design_system/overlay/app_notice.h"
#include "design_system/theme/app_theme.h"
#include "design_system/widgets/app_avatar.h"
#include "design_system/widgets/app_brand_mark.h"
#include "design_system/widgets/app_button.h"
#include "design_system/widgets/app_icons.h"
#include "design_system/widgets/app_states.h"
#include "design_system/widgets/app_text_field.h"
#include "tests/app/support/image_fixtures.h"
#include "tests/support/fake_http_server.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "tests/app/support/task_result.h"

namespace qorvel {
namespace {

// Builds a 160x160 PNG in memory for the fake HTTP server: a diagonal gradient with two
// translucent white ellipses, so the avatar loaded from a URL has a visible picture.
QByteArray portraitPng() {
  QImage image(160, 160, QImage::Format_ARGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, 160, 160);
  g.setColorAt(0, QColor(0xFF8A65));
  g.setColorAt(1, QColor(0x7E57C2));
  p.fillRect(image.rect(), g);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(255, 255, 255, 200));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(80, 62), 30, 30);
  // This ellipse is centred on the bottom edge, so only its top half lands on the image.
  p.drawEllipse(QPointF(80, 160), 58, 48);
  p.end();
  return test::encodeImage(image);
}

class GalleryTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    // Any parameter other than "dark" gives the light theme.
    dark = QString::fromLatin1(GetParam()) == QStringLiteral("dark");
    applyAppTheme(dark ? AppTheme::dark() : AppTheme::light());
    // mkpath also succeeds when the folder already exists, so every parameterised run can call it.
    QDir().mkpath(QStringLiteral(QORVEL_SCREENSHOT_DIR "/design_system"));
  }

  const AppTheme& theme() const { return dark ? AppTheme::dark() : AppTheme::light(); }

  // A page-coloured sheet with a caption, holding `content`.
  std::unique_ptr<QWidget> sheet(const QString& caption, QWidget* content, QSize size = {}) {
    // The layout reparents content into the page, so the returned unique_ptr frees the whole
    // sample tree when the test ends.
    auto page = std::make_unique<QFrame>();
    // The applied theme reads dynamic properties such as surface, textStyle and tone to pick a
    // widget's style.
    page->setProperty("surface", QStringLiteral("page"));
    auto* layout = new QVBoxLayout(page.get());
    layout->setContentsMargins(28, 24, 28, 28);
    layout->setSpacing(16);
    auto* title = new QLabel(caption);
    title->setProperty("textStyle", QStringLiteral("labelLarge"));
    title->setProperty("tone", QStringLiteral("muted"));
    layout->addWidget(title);
    layout->addWidget(content, 1);
    // A default-constructed size is invalid and leaves the page at its layout's size.
    if (size.isValid()) page->resize(size);
    return page;
  }

  void save(QWidget* widget, const QString& name) {
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
    // Pending layout and polish events are flushed, so the grab shows the settled widget.
    QCoreApplication::processEvents();
    const QImage shot = widget->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const QString path = QStringLiteral(QORVEL_SCREENSHOT_DIR "/design_system/%1-%2.png")
                             .arg(name, QString::fromLatin1(GetParam()));
    EXPECT_TRUE(shot.save(path)) << path.toStdString();
  }

  bool dark = false;
};

TEST_P(GalleryTest, Avatars) {
  // A local fake server serves the portrait, so the image-loading path runs without network
  // access.
  test::FakeHttpServer server;
  server.on("GET", "/portrait.png", test::ScriptedReply::raw(200, portraitPng(), "image/png"));
  ImageLoader loader;

  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setSpacing(20);
  const AppSemanticColors& s = theme().semantic;
  struct Sample {
    QString name;
    std::optional<QString> url;
    qreal radius;
    std::optional<QColor> status;
  };
  // The samples cover a Latin name, a CJK name, a URL image, a blank name with a URL made of
  // spaces, an emoji-led name, and two smaller radii, with and without status colours.
  const QList<Sample> samples = {
      {QStringLiteral("mia"), std::nullopt, 28, s.success},
      {QStringLiteral("张三"), std::nullopt, 28, s.warning},
      {QStringLiteral("Portrait"), server.url(QStringLiteral("/portrait.png")).toString(), 28,
       s.speaking},
      {QStringLiteral("   "), QStringLiteral("  "), 28, std::nullopt},
      {QStringLiteral("😀 笑脸"), std::nullopt, 28, s.muted},
      {QStringLiteral("zoe"), std::nullopt, 18, s.success},
      {QStringLiteral("李雷"), std::nullopt, 14, std::nullopt},
  };
  QList<AppAvatar*> avatars;
  for (const Sample& sample : samples) {
    auto* avatar = new AppAvatar(sample.name, std::nullopt, sample.radius, sample.status);
    avatar->setImageLoader(&loader);
    avatar->setImageUrl(sample.url);
    avatars.append(avatar);
    layout->addWidget(avatar, 0, Qt::AlignVCenter);
  }
  layout->addStretch();
  // Index 2 is the portrait sample; the shot waits up to 5 s for its downloaded image to be shown.
  ASSERT_TRUE(QTest::qWaitFor([&] { return avatars[2]->imageShown(); }, 5000));
  auto page = sheet(QStringLiteral("AppAvatar"), row, {620, 140});
  save(page.get(), QStringLiteral("avatar"));
}

TEST_P(GalleryTest, Buttons) {
  auto* grid = new QWidget;
  auto* column = new QVBoxLayout(grid);
  column->setSpacing(14);
  auto* first = new QHBoxLayout;
  first->setSpacing(12);
  // The first row shows the three variants with actions. The second adds an icon, a busy button,
  // two buttons disabled by a null action, and a text button.
  first->addWidget(new AppButton(QStringLiteral("加入语音"), [] {}));
  first->addWidget(new AppButton(
      QStringLiteral("邀请成员"), [] {}, AppButtonVariant::secondary));
  first->addWidget(new AppButton(
      QStringLiteral("解散社区"), [] {}, AppButtonVariant::danger));
  first->addStretch();
  column->addLayout(first);
  auto* second = new QHBoxLayout;
  second->setSpacing(12);
  auto* withIcon = new AppButton(QStringLiteral("创建频道"), [] {});
  withIcon->setButtonIcon(appIcon(AppIconKind::add));
  second->addWidget(withIcon);
  auto* busy = new AppButton(QStringLiteral("登录"), [] {});
  // Busy is set before the page is shown, so the shot captures the busy look.
  busy->setBusy(true);
  second->addWidget(busy);
  second->addWidget(new AppButton(QStringLiteral("保存"), nullptr));
  second->addWidget(new AppButton(QStringLiteral("稍后"), nullptr, AppButtonVariant::secondary));
  second->addWidget(new AppTextButton(QStringLiteral("取消"), [] {}));
  second->addStretch();
  column->addLayout(second);
  auto page = sheet(QStringLiteral("AppButton"), grid, {640, 200});
  save(page.get(), QStringLiteral("button"));
}

TEST_P(GalleryTest, TextFields) {
  auto* form = new QWidget;
  auto* column = new QVBoxLayout(form);
  column->setSpacing(14);
  auto* empty = new AppTextField(QStringLiteral("用户名"), appIcon(AppIconKind::person));
  column->addWidget(empty);
  auto* filled = new AppTextField(QStringLiteral("社区名称"), appIcon(AppIconKind::group));
  filled->setText(QStringLiteral("周末开黑小队"));
  column->addWidget(filled);
  auto* password = new AppTextField(QStringLiteral("密码"), appIcon(AppIconKind::lock));
  password->setObscure(true);
  password->setText(QStringLiteral("hunter2"));
  auto* eye = new QToolButton;
  // The suffix icon is tinted at 20 pixels with the theme's onSurfaceVariant colour.
  eye->setIcon(QIcon(
      tintedPixmap(appIcon(AppIconKind::visibility), 20, theme().colors.onSurfaceVariant, 1.0)));
  eye->setIconSize({20, 20});
  password->setSuffixButton(eye);
  column->addWidget(password);
  auto* invalid = new AppTextField(QStringLiteral("邀请码"));
  // A validator that always fails is run once, putting the field into its error state for the
  // shot.
  invalid->setValidator(
      [](const QString&) { return std::optional<QString>(QStringLiteral("请输入邀请码")); });
  invalid->validate();
  column->addWidget(invalid);
  column->addStretch();
  auto page = sheet(QStringLiteral("AppTextField"), form, {420, 400});
  page->show();
  page->activateWindow();
  // Focus only takes effect in an active window. The wait below needs the filled field's label
  // floating and the empty field's not, so the shot comes after the labels have settled.
  ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
  filled->editor()->setFocus();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return filled->labelFloating() && !empty->labelFloating(); }, 5000));
  save(page.get(), QStringLiteral("text_field"));
}

TEST_P(GalleryTest, States) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setSpacing(16);
  // Each state sits in a framed card of at least 300x300, so the three states get equal room.
  const auto card = [](QWidget* content) {
    auto* frame = new QFrame;
    frame->setProperty("card", QStringLiteral("true"));
    auto* l = new QVBoxLayout(frame);
    l->addWidget(content);
    frame->setMinimumSize(300, 300);
    return frame;
  };
  layout->addWidget(card(new AppLoadingState(QStringLiteral("正在加载频道…"))));
  auto* create = new AppButton(QStringLiteral("发送消息"), [] {});
  layout->addWidget(
      card(new AppEmptyState(appIcon(AppIconKind::chat), QStringLiteral("还没有消息"),
                             QStringLiteral("成为第一个在这里说话的人吧。"), create)));
  layout->addWidget(
      card(new AppErrorState(QStringLiteral("频道加载失败"), kNetworkRetryHint, [] {})));
  auto page =
      sheet(QStringLiteral("AppLoadingState · AppEmptyState · AppErrorState"), row, {1000, 380});
  save(page.get(), QStringLiteral("states"));
}

TEST_P(GalleryTest, BrandMarks) {
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setSpacing(18);
  layout->addWidget(new AppBrandMark(true, false));
  layout->addWidget(new AppBrandMark(true, true));
  auto* icons = new QHBoxLayout;
  icons->setSpacing(16);
  icons->addWidget(new AppBrandMark(false, false));
  icons->addWidget(new AppBrandMark(false, true, nullptr, QStringLiteral(":/missing.png")));
  icons->addWidget(new AppBrandMark(false, false, nullptr, QStringLiteral(":/missing.png")));
  icons->addStretch();
  layout->addLayout(icons);
  layout->addStretch();
  auto page = sheet(QStringLiteral("AppBrandMark"), column, {360, 260});
  save(page.get(), QStringLiteral("brand_mark"));
}

// A stand-in screen behind dialogs and notices.
std::unique_ptr<QWidget> backdrop() {
  // A themed frame with a title and three message rows; it serves as the window under dialogs and
  // notices.
  auto window = std::make_unique<QFrame>();
  window->setProperty("surface", QStringLiteral("chrome"));
  window->resize(760, 480);
  auto* layout = new QVBoxLayout(window.get());
  layout->setContentsMargins(24, 20, 24, 20);
  auto* title = new QLabel(QStringLiteral("# 闲聊"));
  title->setProperty("textStyle", QStringLiteral("titleLarge"));
  layout->addWidget(title);
  for (const char* line : {"今晚八点开黑，谁来？", "我！先把语音频道开好。", "收到，马上到。"}) {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    // Each avatar is named from its line with the first character removed.
    row->addWidget(new AppAvatar(QString::fromUtf8(line).mid(1), std::nullopt, 18));
    auto* text = new QLabel(QString::fromUtf8(line));
    text->setProperty("textStyle", QStringLiteral("bodyMedium"));
    row->addWidget(text, 1);
    layout->addLayout(row);
  }
  layout->addStretch();
  return window;
}

TEST_P(GalleryTest, ConfirmDialog) {
  auto window = backdrop();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  std::optional<bool> result;
  // storeResult records the dialog's result once it finishes. This lets the test dismiss the
  // dialog and wait for completion before the window is destroyed.
  test::storeResult(
      showAppConfirmDialog(
          window.get(), QStringLiteral("解散社区"),
          QStringLiteral("解散「周末开黑小队」后，所有频道和消息都会被删除，且无法恢复。"),
          QStringLiteral("解散")),
      &result);
  save(window.get(), QStringLiteral("confirm_dialog"));
  // Dismissing the top dialog ends the pending dialog, and the wait confirms that a result arrived
  // before the window goes away.
  AppDialogLayer::existing(window.get())->topDialog()->dismiss();
  ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 5000));
}

TEST_P(GalleryTest, Notice) {
  auto window = backdrop();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  // The notice is grabbed while it is showing and is left up until the window is destroyed at the
  // end of the test.
  showAppNotice(window.get(), QStringLiteral("已退出「周末开黑小队」"));
  save(window.get(), QStringLiteral("notice"));
}

// The name generator makes test names end in light or dark, matching the suffix save puts on each
// file.
INSTANTIATE_TEST_SUITE_P(Themes, GalleryTest, ::testing::Values("light", "dark"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace qorvel
