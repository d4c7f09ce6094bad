#include "shell/windows_title_bar_sync.h"

#include "base/async/detached.h"
#include "core/native/host_messenger.h"
#include "platform/channels/method_channel.h"

#include <QApplication>
#include <QEvent>
#include <QVBoxLayout>

namespace qorvel {
namespace {

bool paletteIsDark() {
  const QPalette palette = QApplication::palette();
  return palette.color(QPalette::Window).lightness() <
         palette.color(QPalette::WindowText).lightness();
}

}  // namespace

WindowsTitleBarSync::WindowsTitleBarSync(state::Container& container, QWidget* child,
                                         QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("WindowsTitleBarSync"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(child);
  sync();
}

void WindowsTitleBarSync::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The theme reaches every widget as a palette change.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
    sync();
}

void WindowsTitleBarSync::sync() {
  const bool dark = paletteIsDark();
  if (lastDark_ == dark) return;
  lastDark_ = dark;
  detached(_syncTitleBar(dark), "title bar sync");
}

QCoro::Task<void> WindowsTitleBarSync::_syncTitleBar(bool dark) {
  channels::MethodChannel channel(container_.read(hostMessengerProvider),
                                  QStringLiteral("zandrel/window_style"));
  if (!channel.messenger()) co_return;
  try {
    co_await channel.invoke(QStringLiteral("setTitleBarTheme"), channels::Value(dark));
  } catch (const channels::MissingHostError&) {
    // No host behind the channel: nothing to colour.
  }
}

}  // namespace qorvel
