/*
 * Builds the about-and-updates settings section: a version row, an update-check row ending in a
 * check button, and three link rows that open web paths. `aboutRow` lays out each row, and
 * `LinkRow` wraps one so the whole row is the tap target. `render` reads the package-info and
 * update-check providers and writes the two subtitle labels that `aboutRow` left empty.
 * `checkUpdate` invalidates three providers and awaits a fresh check. It then toasts the outcome
 * and may open the download page. `linkButton` finds link rows again by their shared object name
 * and their accessible name.
 */
#include "features/profile/about_section.h"

#include "base/async/detached.h"
#include "core/announcements/announcement_providers.h"
#include "core/announcements/app_download.h"
#include "design_system/widgets/app_icons.h"
#include "design_system/widgets/element_colors.h"
#include "features/profile/settings_controls.h"
#include "features/profile/settings_rules.h"
#include "features/profile/system_audio_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qorvel {

namespace {

// One row: an icon, a title and an optional subtitle, and what the row ends with.
QWidget* aboutRow(AppIconKind icon, const QString& title, QLabel** subtitle, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(title);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 4, 0, 4);
  line->setSpacing(12);
  const ElementColors c = elementColors(parent);
  auto* glyph = new QLabel(row);
  // Colors and the device pixel ratio come from `parent`. That is the section itself, or the
  // `LinkRow` that wraps the row.
  glyph->setPixmap(tintedPixmap(appIcon(icon), 22, c.onSurfaceVariant, parent->devicePixelRatioF()));
  line->addWidget(glyph);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(settingsHeading(title, row));
  // The subtitle label is made only when the caller asks for it. `LinkRow` passes null, so its
  // rows have a title only. The label starts empty, and `render` fills it later.
  if (subtitle) {
    *subtitle = settingsNote(QString(), true, row);
    texts->addWidget(*subtitle);
  }
  // Stretch 1 lets the texts take the spare width. Anything added to `line` afterwards, such as
  // the check button, then sits at the row's right end.
  line->addLayout(texts, 1);
  return row;
}

// A row that opens a page: the whole row is the tap area.
class LinkRow : public QAbstractButton {
 public:
  LinkRow(AppIconKind icon, const QString& title, QWidget* parent) : QAbstractButton(parent) {
    // Every link row shares this object name, and `linkButton` depends on it. Only the accessible
    // name set next tells the rows apart.
    setObjectName(QStringLiteral("link"));
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* row = aboutRow(icon, title, nullptr, this);
    // The inner row ignores the mouse, so presses reach the `LinkRow` button and the whole row
    // emits `clicked`.
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(row);
  }

 protected:
  // `QAbstractButton::paintEvent` is pure virtual, so it must be overridden. The inner row draws
  // everything, so nothing is painted here.
  void paintEvent(QPaintEvent*) override {}
};

}  // namespace

AboutSection::AboutSection(SettingsContext& context, QWidget* parent)
    : SettingsSection(context, QStringLiteral("关于与更新"), parent) {
  content()->addWidget(aboutRow(AppIconKind::info, QStringLiteral("当前版本"), &version_, this));
  version_->setObjectName(QStringLiteral("versionText"));
  QWidget* updateRow = aboutRow(AppIconKind::update, QStringLiteral("检查更新"), &update_, this);
  update_->setObjectName(QStringLiteral("updateText"));
  auto* check = new QPushButton(QStringLiteral("检查"), updateRow);
  check->setObjectName(QStringLiteral("checkUpdate"));
  check->setProperty("variant", QStringLiteral("text"));
  // `detached` starts the coroutine without awaiting it and labels it with the given text. The
  // click handler returns at once.
  connect(check, &QPushButton::clicked, this, [this] { detached(checkUpdate(), "check for updates"); });
  check_ = check;
  // The cast depends on `aboutRow` giving the row a `QHBoxLayout`. The button lands after the
  // stretched texts, at the row's end.
  static_cast<QHBoxLayout*>(updateRow->layout())->addWidget(check);
  content()->addWidget(updateRow);

  struct Link {
    AppIconKind icon;
    const char* title;
    const char* path;
  };
  static const Link links[] = {{AppIconKind::help, "帮助中心", "/help/"},
                               {AppIconKind::shield, "隐私政策", "/privacy.html"},
                               {AppIconKind::document, "用户协议", "/terms.html"}};
  for (const Link& link : links) {
    auto* row = new LinkRow(link.icon, QString::fromUtf8(link.title), this);
    const QString path = QString::fromUtf8(link.path);
    // `path` is copied into each lambda. Each row therefore opens its own page, not the last one
    // in the loop.
    connect(row, &QAbstractButton::clicked, this, [this, path] { openWebPage(context_.container, path); });
    content()->addWidget(row);
  }
  // Fills the version and update subtitles, which were created empty.
  render();
}

QAbstractButton* AboutSection::linkButton(const QString& title) const {
  for (QAbstractButton* b : findChildren<QAbstractButton*>(QStringLiteral("link"))) {
    if (b->accessibleName() == title) return b;
  }
  return nullptr;
}

void AboutSection::render() {
  state::Container& container = context_.container;
  const auto installed = container.read(packageInfoProvider);
  // The placeholder shows only on a first load. While it reloads with a cached value, that value
  // stays on screen.
  if (installed.isLoading() && !installed.hasValue()) {
    version_->setText(QStringLiteral("读取中…"));
  } else if (const PackageInfo* info = installed.valueOrNull()) {
    version_->setText(installedVersionText(info->version, info->buildNumber));
  } else {
    version_->setText(QStringLiteral("未知"));
  }
  const auto check = container.read(updateCheckProvider);
  UpdateCheckView view;
  // Loading, error and a possible value are copied separately. `updateCheckSubtitle` then picks
  // the text from their mix.
  view.checking = check.isLoading();
  view.failed = check.hasError();
  if (const auto* result = check.valueOrNull()) view.result = *result;
  update_->setText(updateCheckSubtitle(view));
}

QCoro::Task<void> AboutSection::checkUpdate() {
  SettingsContext& context = context_;
  // After the await, only locals are used. The page pointer then decides whether there is still
  // anything to toast on.
  const QPointer<QWidget> page = context.page;
  state::Container& container = context.container;
  // Invalidating all three providers makes the awaited future fetch anew rather than return a
  // cached check. It also refreshes the version shown by `render`.
  container.invalidate(updateCheckProvider);
  container.invalidate(appVersionInfoProvider);
  container.invalidate(packageInfoProvider);
  std::optional<UpdateCheckResult> result;
  try {
    result = co_await container.future(updateCheckProvider);
  } catch (...) {
    // Any failure becomes an empty result. `updateCheckOutcome` then chooses the message for that
    // case.
    result.reset();
  }
  if (!page) co_return;
  const UpdateCheckOutcome outcome = updateCheckOutcome(result);
  context.toast(outcome.toast);
  if (outcome.openDownload) openAppDownload(container, result->info.windowsDownloadUrl);
}

}  // namespace qorvel
