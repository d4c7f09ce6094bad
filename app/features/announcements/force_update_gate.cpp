/*
 * Stacks the wrapped application widget and, once needed, a lock page in one QStackedLayout,
 * switching between them from update-check results. Listening starts in the constructor, or after
 * checkAfter through a single-shot timer. Each result goes to showResult, which builds the lock
 * page on the first lock and fills its version message and notes. It also picks the visible page
 * and emits lockedChanged only when the state flips. The page's button opens the download URL and
 * shows a notice if that fails, and its icons are re-tinted on palette or style changes.
 */
#include "features/announcements/force_update_gate.h"
#include "design_system/overlay/app_notice.h"

#include "base/async/detached.h"
#include "core/announcements/announcement_providers.h"
#include "core/announcements/app_download.h"
#include "design_system/theme/app_theme.h"
#include "design_system/widgets/app_button.h"
#include "design_system/widgets/app_icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace qorvel {

namespace {

// The lock page's own background in the theme's surface colour.
class LockPage : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    // An opaque surface fill, so nothing shows through behind the lock content.
    QPainter(this).fillRect(rect(), AppTheme::current().colors.surface);
  }
};

QLabel* centredLabel(const char* textStyle) {
  auto* label = new QLabel;
  // Each label carries its style name in a dynamic "textStyle" property, and is centred, wrapping
  // and selectable by mouse.
  label->setProperty("textStyle", QString::fromLatin1(textStyle));
  label->setAlignment(Qt::AlignHCenter);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

}  // namespace

ForceUpdateGate::ForceUpdateGate(state::Container& container, QWidget* child, QWidget* parent,
                                 std::chrono::milliseconds checkAfter)
    : QWidget(parent), container_(container), child_(child), stack_(new QStackedLayout(this)) {
  stack_->setContentsMargins(0, 0, 0, 0);
  // The child is the stack's first page, so it shows until a lock.
  stack_->addWidget(child_);
  // A zero or negative delay starts listening at once.
  if (checkAfter.count() > 0) {
    // The timer uses this as its context, so it does not fire once the gate is gone.
    QTimer::singleShot(checkAfter, this, [this] { listen(); });
  } else {
    listen();
  }
}

void ForceUpdateGate::listen() {
  // Every result from the check replaces the stored one through showResult.
  subscription_ = listenUpdateCheck(container_, [this](std::optional<UpdateCheckResult> result) {
    showResult(std::move(result));
  });
}

// Almost every run stays unlocked, so the page (selectable labels, tinted icons) waits for the
// first lock instead of costing the start.
void ForceUpdateGate::buildLockPage() {
  lockPage_ = new LockPage;
  lockIcon_ = new QLabel;
  message_ = centredLabel("bodyMedium");
  notes_ = centredLabel("bodySmall");
  button_ = new AppButton(QStringLiteral("下载安装"), [this] { openDownload(); });
  // The page becomes the stack's second page; the parentless widgets below are adopted when added
  // to its layouts.
  stack_->addWidget(lockPage_);

  auto* column = new QWidget;
  // The column is capped at 420 px of content plus its 24 px margins on each side, 468 in all.
  column->setMaximumWidth(420 + 2 * 24);
  auto* content = new QVBoxLayout(column);
  content->setContentsMargins(24, 24, 24, 24);
  content->setSpacing(0);
  lockIcon_->setAlignment(Qt::AlignHCenter);
  auto* headline = centredLabel("headlineSmall");
  headline->setText(QStringLiteral("版本过旧"));
  notes_->setProperty("tone", QStringLiteral("muted"));
  button_->setCursor(Qt::PointingHandCursor);
  content->addWidget(lockIcon_);
  content->addSpacing(16);
  content->addWidget(headline);
  content->addSpacing(12);
  content->addWidget(message_);
  content->addSpacing(8);
  content->addWidget(notes_);
  content->addSpacing(24);
  content->addWidget(button_, 0, Qt::AlignHCenter);

  auto* centre = new QHBoxLayout;
  centre->addStretch(1);
  // Stretch factors of 1, 100 and 1 let the column take nearly all the width up to its cap, with
  // the rest split evenly either side.
  centre->addWidget(column, 100);
  centre->addStretch(1);
  auto* page = new QVBoxLayout(lockPage_);
  page->addStretch(1);
  page->addLayout(centre);
  page->addStretch(1);
  // Tints the icons now, because refreshIcons does nothing until the page exists.
  refreshIcons();
}

void ForceUpdateGate::showResult(std::optional<UpdateCheckResult> result) {
  result_ = std::move(result);
  const bool locked = forceUpdateGateLocked(result_);
  if (locked) {
    if (!lockPage_) buildLockPage();
    const AppVersionInfo& info = result_->info;
    // A missing minimum version leaves that part of the message empty.
    message_->setText(QStringLiteral("当前 ") + result_->currentVersion +
                      QStringLiteral("，最低要求 ") + info.minVersion.value_or(QString()) +
                      QStringLiteral("。请下载安装最新版本 ") + info.latestVersion +
                      QStringLiteral(" 后继续。"));
    notes_->setText(info.releaseNotes.value_or(QString()));
    // The notes label is hidden when there are no release notes.
    notes_->setVisible(info.releaseNotes.has_value());
  }
  // An unlocked gate always shows the child, whether or not the page was ever built.
  stack_->setCurrentWidget(locked ? lockPage_ : child_);
  // lockedChanged fires only on a change, so repeated results with the same outcome stay silent.
  if (locked != locked_) {
    locked_ = locked;
    emit lockedChanged(locked_);
  }
}

void ForceUpdateGate::openDownload() {
  guarded(
      [this] {
        // With no result stored, the click does nothing; a failed open shows a notice instead.
        if (result_ && !openAppDownload(container_, result_->info.windowsDownloadUrl))
          showAppNotice(this, kDownloadUnopenedText);
      },
      "forced update download");
}

void ForceUpdateGate::refreshIcons() {
  // There is nothing to tint before the first lock.
  if (!lockPage_) return;
  const AppTheme& theme = AppTheme::current();
  // Uses the widget's pixel ratio so the pixmaps stay sharp on high-DPI screens.
  const qreal ratio = devicePixelRatioF();
  // A 48 px lock in the error colour, and an 18 px download icon in the filled-button foreground.
  lockIcon_->setPixmap(tintedPixmap(appIcon(AppIconKind::lock), 48, theme.colors.error, ratio));
  button_->setButtonIcon(
      QIcon(tintedPixmap(appIcon(AppIconKind::download), 18, theme.filledButtonForeground, ratio)));
}

void ForceUpdateGate::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
    refreshIcons();
  QWidget::changeEvent(event);
}

}  // namespace qorvel
