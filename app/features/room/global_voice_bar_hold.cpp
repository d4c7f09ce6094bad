/*
 * Watches the page's Show and Hide events and registers or drops this object as a holder of the
 * hide flag whenever "wanted and visible" changes.
 */
#include "features/room/global_voice_bar_hold.h"

#include "features/room/hide_global_voice_bar.h"

#include <QEvent>
#include <QWidget>

namespace qorvel {

GlobalVoiceBarHold::GlobalVoiceBarHold(state::Container& container, QWidget* page, bool wanted)
    : QObject(page), container_(container), page_(page), wanted_(wanted) {
  page->installEventFilter(this);
  apply();
}

GlobalVoiceBarHold::~GlobalVoiceBarHold() {
  // Releases the hold on destruction, so a page that goes away while shown does not leave the bar
  // hidden.
  if (holding_) container_.notifier(hideGlobalVoiceBarProvider).hold(this, false);
}

void GlobalVoiceBarHold::setWanted(bool wanted) {
  wanted_ = wanted;
  apply();
}

bool GlobalVoiceBarHold::eventFilter(QObject* watched, QEvent* event) {
  if (watched == page_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) apply();
  return QObject::eventFilter(watched, event);
}

void GlobalVoiceBarHold::apply() {
  const bool hold = wanted_ && page_->isVisible();
  // Notifies only on a change, so repeated Show events do not re-send the same hold.
  if (hold == holding_) return;
  holding_ = hold;
  container_.notifier(hideGlobalVoiceBarProvider).hold(this, hold);
}

}  // namespace qorvel
