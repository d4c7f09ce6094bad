/*
 * Three placeholder widgets for screens with nothing else to show. AppLoadingState stacks a
 * spinner over a wrapped message. AppEmptyState stacks a tinted icon, a title, a message and an
 * optional action in a column capped at 420 px. AppErrorState is an empty state with a cloud-off
 * icon and a retry button as its action. Each sets its colours from the element colours at
 * construction and again on every palette change.
 */
#include "design_system/widgets/app_states.h"

#include "design_system/widgets/app_button.h"
#include "design_system/widgets/app_icons.h"
#include "design_system/widgets/app_progress_spinner.h"
#include "design_system/widgets/element_colors.h"
#include "design_system/widgets/element_text.h"

#include <QAccessible>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace qorvel {

namespace {

constexpr int kEmptyIconSize = 52;
constexpr int kEmptyMaxWidth = 420;
constexpr int kEmptyMargin = 24;

// Colour goes through the palette rather than a stylesheet, so the next palette-change recolouring
// can replace it.
void setTextColor(QLabel* label, const QColor& color) {
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, color);
  label->setPalette(p);
}

QLabel* makeLabel(const QString& text, const AppTextStyle& style, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(style.font());
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  // Plain text, so any markup in a message is shown literally rather than rendered.
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

AppLoadingState::AppLoadingState(QString message, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setAlignment(Qt::AlignCenter);
  spinner_ = new AppProgressSpinner(28, 3, this);
  layout->addWidget(spinner_, 0, Qt::AlignHCenter);
  layout->addSpacing(12);
  message_ = makeLabel(message, kText.bodyMedium, this);
  layout->addWidget(message_, 0, Qt::AlignHCenter);
  // With spacing zero, only the explicit 12 px gap separates the spinner from the message.
  layout->setSpacing(0);
  setAccessibleName(message);
  applyColors();
}

void AppLoadingState::setMessage(const QString& message) {
  message_->setText(message);
  setAccessibleName(message);
  // Screen readers announce the new text like a live region.
  QAccessibleEvent event(this, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&event);
}

QString AppLoadingState::message() const {
  return message_->text();
}

void AppLoadingState::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) applyColors();
  QWidget::changeEvent(event);
}

void AppLoadingState::applyColors() {
  setTextColor(message_, elementColors(this).onSurface);
}

AppEmptyState::AppEmptyState(QIcon icon, QString title, QString message, QWidget* action,
                             QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), action_(action) {
  auto* outer = new QVBoxLayout(this);
  // The 24 px margin keeps the content off the edges, and the column's 420 px cap makes long
  // messages wrap.
  outer->setContentsMargins(kEmptyMargin, kEmptyMargin, kEmptyMargin, kEmptyMargin);
  outer->setAlignment(Qt::AlignCenter);

  auto* column = new QWidget(this);
  column->setMaximumWidth(kEmptyMaxWidth);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  iconLabel_ = new QLabel(column);
  iconLabel_->setAlignment(Qt::AlignCenter);
  layout->addWidget(iconLabel_, 0, Qt::AlignHCenter);
  layout->addSpacing(16);
  title_ = makeLabel(title, kText.titleMedium, column);
  layout->addWidget(title_);
  layout->addSpacing(8);
  message_ = makeLabel(message, kText.bodyMedium, column);
  layout->addWidget(message_);
  if (action_) {
    layout->addSpacing(24);
    // The action is reparented into the column, so the widget tree owns and deletes it with the
    // empty state.
    action_->setParent(column);
    layout->addWidget(action_, 0, Qt::AlignHCenter);
  }
  outer->addWidget(column, 0, Qt::AlignCenter);
  applyColors();
}

QString AppEmptyState::title() const {
  return title_->text();
}

QString AppEmptyState::message() const {
  return message_->text();
}

void AppEmptyState::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) applyColors();
  QWidget::changeEvent(event);
}

void AppEmptyState::applyColors() {
  const ElementColors colors = elementColors(this);
  // The icon is tinted again on each palette change at the current device pixel ratio, 52 logical
  // pixels square.
  iconLabel_->setPixmap(
      tintedPixmap(icon_, kEmptyIconSize, colors.onSurfaceVariant, devicePixelRatioF()));
  setTextColor(title_, colors.onSurface);
  setTextColor(message_, colors.onSurfaceVariant);
}

AppErrorState::AppErrorState(QString message, QString hint, std::function<void()> onRetry,
                             QWidget* parent)
    : AppEmptyState(
          appIcon(AppIconKind::cloudOff), std::move(message), std::move(hint),
          [&] {
            auto* retry = new AppButton(QStringLiteral("重新加载"), std::move(onRetry),
                                        AppButtonVariant::primary);
            retry->setButtonIcon(appIcon(AppIconKind::refresh));
            return retry;
          }(),
          parent) {}

AppButton* AppErrorState::retryButton() const {
  // The static cast holds because the constructor always passes an AppButton as the action.
  return static_cast<AppButton*>(action());
}

}  // namespace qorvel
