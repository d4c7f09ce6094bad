/*
 * Builds a sample workspace window from plain Qt widgets, applies the light or dark theme, grabs
 * the window as an image, checks one pixel against the theme and saves a PNG per theme. The
 * helpers only tag widgets with dynamic properties such as textStyle, tone, surface and variant,
 * so every colour and font in the picture comes from the stylesheet that applyAppTheme installs.
 * The theme is applied before the window is built and shown, and the grab happens only after the
 * window is exposed and pending events have run.
 */
#include "design_system/theme/app_theme.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qorvel {
namespace {

// Returns an unparented label; the layout it is added to takes ownership. The tone property is set
// only when a tone is given, so a label without a tone carries no tone property at all, not an
// empty one.
QLabel* label(const QString& text, const char* style, const char* tone = nullptr) {
  auto* l = new QLabel(text);
  l->setProperty("textStyle", QString::fromLatin1(style));
  if (tone) l->setProperty("tone", QString::fromLatin1(tone));
  return l;
}

// Both name and value are stored as strings, so a flag such as divider is the string "true", not a
// bool.
QFrame* frame(const char* property, const char* value) {
  auto* f = new QFrame;
  f->setProperty(property, QString::fromLatin1(value));
  return f;
}

// Without a variant the property stays unset and the button keeps its default look.
QPushButton* button(const QString& text, const char* variant = nullptr) {
  auto* b = new QPushButton(text);
  if (variant) b->setProperty("variant", QString::fromLatin1(variant));
  return b;
}

// Author and time share a header row whose trailing stretch pushes them to the left, and the body
// label wraps so long messages grow the row's height instead of its width.
QWidget* message(const QString& author, const QString& time, const QString& body) {
  auto* row = new QWidget;
  auto* layout = new QVBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  auto* head = new QHBoxLayout;
  head->setSpacing(8);
  head->addWidget(label(author, "titleSmall"));
  head->addWidget(label(time, "bodySmall", "muted"));
  head->addStretch();
  layout->addLayout(head);
  auto* text = label(body, "bodyMedium");
  text->setWordWrap(true);
  layout->addWidget(text);
  return row;
}

// A workspace-like sample: server rail, channel list, a conversation and a form card.
std::unique_ptr<QWidget> sampleWindow() {
  // The size fixes the geometry the pixel check relies on: rail 72 plus sidebar 248 leaves 800 for
  // the main area from x 320, and with 20 of body margin and a fixed 300 card, the conversation
  // column spans about x 340 to 780.
  auto window = std::make_unique<QWidget>();
  window->resize(1120, 680);
  auto* root = new QHBoxLayout(window.get());
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  QFrame* rail = frame("surface", "rail");
  // The fixed widths of rail, sidebar and card leave all of the extra width to the main area,
  // which takes stretch 1 when it is added to the root.
  rail->setFixedWidth(72);
  auto* railLayout = new QVBoxLayout(rail);
  railLayout->setContentsMargins(14, 14, 14, 14);
  railLayout->setSpacing(10);
  // Three checkable server buttons with only the first checked, so both the checked and unchecked
  // looks appear in the picture.
  for (const QString& name : {QStringLiteral("夜"), QStringLiteral("A"), QStringLiteral("+")}) {
    auto* server = new QToolButton;
    server->setText(name);
    server->setCheckable(true);
    server->setChecked(name == QStringLiteral("夜"));
    railLayout->addWidget(server);
  }
  railLayout->addStretch();
  root->addWidget(rail);

  QFrame* sidebar = frame("surface", "sidebar");
  sidebar->setFixedWidth(248);
  auto* sideLayout = new QVBoxLayout(sidebar);
  sideLayout->setContentsMargins(12, 16, 12, 16);
  sideLayout->setSpacing(8);
  sideLayout->addWidget(label(QStringLiteral("夜猫子战队"), "titleMedium"));
  sideLayout->addWidget(label(QStringLiteral("12 人在线 · 3 个频道"), "bodySmall", "muted"));
  sideLayout->addWidget(frame("divider", "true"));
  sideLayout->addWidget(label(QStringLiteral("文字频道"), "labelMedium", "muted"));
  auto* channels = new QListWidget;
  // Unlike the frame helpers, flat is set as a bool here.
  channels->setProperty("flat", true);
  // Stretch factor 1 lets the channel list take all of the sidebar's leftover height.
  sideLayout->addWidget(channels, 1);
  channels->addItems({QStringLiteral("# 综合闲聊"), QStringLiteral("# 开黑组队"),
                      QStringLiteral("# 截图分享"), QStringLiteral("🔊 语音大厅"),
                      QStringLiteral("🔊 排位车队")});
  // Selecting the first row puts the selected-item look in the screenshot.
  channels->setCurrentRow(0);
  root->addWidget(sidebar);

  QFrame* main = frame("surface", "chrome");
  auto* mainLayout = new QVBoxLayout(main);
  mainLayout->setContentsMargins(0, 0, 0, 0);
  mainLayout->setSpacing(0);
  QFrame* topBar = frame("topBar", "true");
  auto* topLayout = new QHBoxLayout(topBar);
  topLayout->setContentsMargins(20, 12, 12, 12);
  topLayout->addWidget(label(QStringLiteral("# 综合闲聊"), "titleLarge"));
  // The muted subtitle takes stretch 1, which pushes the search button to the right end of the top
  // bar.
  topLayout->addWidget(label(QStringLiteral("今晚八点开黑，不见不散"), "bodyMedium", "muted"), 1);
  auto* search = new QToolButton;
  search->setText(QStringLiteral("⌕"));
  search->setToolTip(QStringLiteral("搜索"));
  topLayout->addWidget(search);
  mainLayout->addWidget(topBar);
  mainLayout->addWidget(frame("divider", "true"));

  auto* body = new QHBoxLayout;
  body->setContentsMargins(20, 16, 20, 16);
  body->setSpacing(20);
  auto* conversation = new QVBoxLayout;
  conversation->setSpacing(16);
  conversation->addWidget(message(QStringLiteral("小鹿"), QStringLiteral("今天 19:42"),
                                  QStringLiteral("有人一起上分吗？我今天状态不错 🎮")));
  conversation->addWidget(message(QStringLiteral("Ghost_07"), QStringLiteral("今天 19:45"),
                                  QStringLiteral("算我一个，十分钟后语音大厅见。Ready!")));
  conversation->addWidget(message(QStringLiteral("阿凯"), QStringLiteral("今天 19:46"),
                                  QStringLiteral("我在排位车队等你们，记得开麦。")));
  // The stretch holds the composer at the bottom, so the space between the last message and the
  // input field shows only the chrome surface.
  conversation->addStretch();
  auto* composer = new QHBoxLayout;
  composer->setSpacing(8);
  auto* field = new QLineEdit;
  field->setPlaceholderText(QStringLiteral("发送消息到 # 综合闲聊"));
  composer->addWidget(field, 1);
  composer->addWidget(button(QStringLiteral("发送")));
  conversation->addLayout(composer);
  body->addLayout(conversation, 1);

  // The card is fixed at 300 wide on the right of the body row, beside the conversation column.
  QFrame* card = frame("card", "true");
  card->setFixedWidth(300);
  auto* cardLayout = new QVBoxLayout(card);
  cardLayout->setContentsMargins(20, 20, 20, 20);
  cardLayout->setSpacing(12);
  cardLayout->addWidget(label(QStringLiteral("欢迎回来"), "headlineSmall"));
  auto* hint = label(QStringLiteral("使用用户名登录继续你的频道。"), "bodyMedium", "muted");
  hint->setWordWrap(true);
  cardLayout->addWidget(hint);
  auto* name = new QLineEdit(QStringLiteral("夜猫子"));
  cardLayout->addWidget(name);
  auto* password = new QLineEdit;
  password->setPlaceholderText(QStringLiteral("密码"));
  password->setEchoMode(QLineEdit::Password);
  cardLayout->addWidget(password);
  // The error tone appears only on this label, so the screenshot includes the error text colour.
  cardLayout->addWidget(label(QStringLiteral("用户名或密码错误"), "bodySmall", "error"));
  cardLayout->addWidget(button(QStringLiteral("登录")));
  auto* row = new QHBoxLayout;
  row->addWidget(button(QStringLiteral("邀请"), "secondary"));
  row->addWidget(button(QStringLiteral("退出"), "danger"));
  cardLayout->addLayout(row);
  // A disabled copy of the default button puts the disabled state in the same picture.
  auto* disabled = button(QStringLiteral("处理中…"));
  disabled->setEnabled(false);
  cardLayout->addWidget(disabled);
  cardLayout->addWidget(button(QStringLiteral("注册账号"), "text"), 0, Qt::AlignHCenter);
  cardLayout->addStretch();
  body->addWidget(card);
  mainLayout->addLayout(body, 1);
  root->addWidget(main, 1);
  return window;
}

class ThemeScreenshotTest : public testing::TestWithParam<const char*> {};

TEST_P(ThemeScreenshotTest, SampleWindowIsSaved) {
  // The parameter is compared as text; any value other than "dark" selects the light theme.
  const bool dark = QString::fromLatin1(GetParam()) == QStringLiteral("dark");
  applyAppTheme(dark ? AppTheme::dark() : AppTheme::light());
  auto window = sampleWindow();
  window->show();
  // Grabbing before the window is exposed could give an empty or unpolished image, so the test
  // stops here if the wait fails.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  QCoreApplication::processEvents();  // item views lay out again after polishing
  // The assertion below stops the test before any pixel is read from a null image.
  const QImage shot = window->grab().toImage();
  ASSERT_FALSE(shot.isNull());
  // The page takes the theme's colours (the chrome surface in the conversation).
  EXPECT_EQ(shot.pixelColor(700, 500).rgb(),
            (dark ? AppTheme::dark() : AppTheme::light()).surfaces.chrome.rgb());
  // QORVEL_SCREENSHOT_DIR is a string literal supplied at build time; mkpath creates it with any
  // missing parents and succeeds if it already exists.
  QDir().mkpath(QStringLiteral(QORVEL_SCREENSHOT_DIR));
  // The parameter fills %1, so the dark run writes theme-dark.png and the light run
  // theme-light.png.
  const QString path = QStringLiteral(QORVEL_SCREENSHOT_DIR "/theme-%1.png").arg(GetParam());
  EXPECT_TRUE(shot.save(path));
}

// The name generator turns each parameter into the test name, giving cases called light and dark.
INSTANTIATE_TEST_SUITE_P(Brightness, ThemeScreenshotTest, testing::Values("light", "dark"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace qorvel
