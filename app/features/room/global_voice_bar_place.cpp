/*
 * Waits for the first voice room state that is not none, then builds the global voice bar once and
 * adds it to the end of the given column.
 */
#include "features/room/global_voice_bar_place.h"

#include "features/room/global_voice_bar.h"
#include "features/room/voice_room_controller.h"

#include <QBoxLayout>
#include <QMetaObject>

namespace qorvel {

GlobalVoiceBarPlace::GlobalVoiceBarPlace(state::Container& container, QBoxLayout* column,
                                         QObject* parent)
    : QObject(parent), container_(container), column_(column) {
  room_ = container_.listen(
      voiceRoomProvider,
      [this](const VoiceRoomState& room) {
        if (pending_ || room.none()) return;
        pending_ = true;
        // After this change has reached every listener: the bar listens to the room itself.
        QMetaObject::invokeMethod(this, [this] { _make(); }, Qt::QueuedConnection);
      },
      /*fireImmediately=*/true);
}

GlobalVoiceBar* GlobalVoiceBarPlace::bar() const {
  return bar_;
}

void GlobalVoiceBarPlace::_make() {
  // Closing the subscription makes this a one-off, so later rooms never build a second bar.
  room_.close();
  // If the column or its widget has gone, no bar is made and bar() stays null.
  if (!column_ || !column_->parentWidget()) return;
  bar_ = new GlobalVoiceBar(container_, column_->parentWidget());
  column_->addWidget(bar_);
}

}  // namespace qorvel
