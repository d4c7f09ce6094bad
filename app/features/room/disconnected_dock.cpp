/*
 * Builds the dock shown while no voice session runs: a bold status line above a muted, wrapped
 * detail line, then a text button back to the preview and a primary join button with a headphones
 * icon. The two callbacks are fixed at construction, setStatus is the only way the texts change,
 * and the two accessors read the labels back.
 */
#include "features/room/disconnected_dock.h"

#include "design_system/widgets/app_button.h"
#include "design_system/widgets/app_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qorvel {

namespace {

// Detail text shown whenever setStatus gets no error, or one that is only whitespace.
const QString kLeftText = QStringLiteral("你已离开语音房间，麦克风与闭音控件不可用");

}  // namespace

DisconnectedDock::DisconnectedDock(std::function<void()> onJoin, std::function<void()> onBack,
                                   QWidget* parent)
    : QFrame(parent) {
  setObjectName(QStringLiteral("DisconnectedDock"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 10, 12, 10);
  row->setSpacing(12);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("DockStatus"));
  status_->setProperty("textStyle", QStringLiteral("titleSmall"));
  status_->setProperty("emphasis", QStringLiteral("bold"));
  status_->setTextFormat(Qt::PlainText);
  detail_ = new QLabel(this);
  detail_->setObjectName(QStringLiteral("DockDetail"));
  detail_->setProperty("textStyle", QStringLiteral("bodySmall"));
  detail_->setProperty("tone", QStringLiteral("muted"));
  detail_->setTextFormat(Qt::PlainText);
  detail_->setWordWrap(true);
  // Two lines at most.
  detail_->setMaximumHeight(detail_->fontMetrics().lineSpacing() * 2 + 2);
  texts->addWidget(status_);
  texts->addWidget(detail_);
  row->addLayout(texts, 1);
  back_ = new QPushButton(QStringLiteral("返回预览"), this);
  back_->setObjectName(QStringLiteral("DockBack"));
  back_->setProperty("variant", QStringLiteral("text"));
  back_->setCursor(Qt::PointingHandCursor);
  // An empty onBack is allowed, and the click is then ignored.
  connect(back_, &QPushButton::clicked, this, [onBack = std::move(onBack)] {
    if (onBack) onBack();
  });
  row->addWidget(back_);
  join_ = new AppButton(QStringLiteral("加入语音"), std::move(onJoin), AppButtonVariant::primary, this);
  join_->setObjectName(QStringLiteral("DockJoin"));
  join_->setButtonIcon(appIcon(AppIconKind::headphones));
  row->addWidget(join_);
}

void DisconnectedDock::setStatus(const QString& statusText, const std::optional<QString>& error) {
  status_->setText(statusText);
  // A missing, empty or whitespace-only error counts as blank, so the detail line is never left
  // empty. A real error is shown untrimmed.
  const bool blank = !error || error->trimmed().isEmpty();
  detail_->setText(blank ? kLeftText : *error);
  // The tooltip repeats the text because the label is capped at two lines and may cut it off.
  detail_->setToolTip(detail_->text());
}

QString DisconnectedDock::statusText() const {
  return status_->text();
}

QString DisconnectedDock::detailText() const {
  return detail_->text();
}

}  // namespace qorvel
