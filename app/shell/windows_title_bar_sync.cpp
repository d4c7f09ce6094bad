/*
 * Wraps the app in a widget that tells the host window's title bar whether the theme is dark, once
 * at construction and again on every palette change the widget receives.
 */
#include "shell/windows_title_bar_sync.h"

#include "core/native/host_messenger.h"
#include "core/native/title_bar_theme.h"

#include <QApplication>
#include <QEvent>
#include <QVBoxLayout>

namespace qorvel {
namespace {

bool paletteIsDark() {
  // The palette counts as dark when the window background is less light than the window text, as
  // with a dark background and light text.
  const QPalette palette = QApplication::palette();
  return palette.color(QPalette::Window).lightness() <
         palette.color(QPalette::WindowText).lightness();
}

}  // namespace

WindowsTitleBarSync::WindowsTitleBarSync(state::Container& container, QWidget* child,
                                         QWidget* parent)
    : QWidget(parent),
      titleBar_(std::make_unique<TitleBarThemeSync>(container.read(hostMessengerProvider))) {
  setObjectName(QStringLiteral("WindowsTitleBarSync"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(child);
  // Runs once at construction, so the title bar matches before any palette change arrives.
  sync();
}

void WindowsTitleBarSync::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The theme reaches every widget as a palette change.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
    sync();
}

WindowsTitleBarSync::~WindowsTitleBarSync() = default;

void WindowsTitleBarSync::sync() {
  titleBar_->sync(paletteIsDark());
}

}  // namespace qorvel
