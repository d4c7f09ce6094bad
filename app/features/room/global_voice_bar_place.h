#pragma once

#include "platform/state/state.h"

#include <QObject>
#include <QPointer>

class QBoxLayout;

namespace qorvel {

class GlobalVoiceBar;

// The global voice bar's place at the end of a column: the bar is made when the first voice
// room opens. It is hidden until then, and most runs open none, so no start builds it.
class GlobalVoiceBarPlace : public QObject {
  Q_OBJECT

 public:
  GlobalVoiceBarPlace(state::Container& container, QBoxLayout* column, QObject* parent);

  // Null until the first room.
  GlobalVoiceBar* bar() const;

 private:
  void _make();

  state::Container& container_;
  QPointer<QBoxLayout> column_;
  QPointer<GlobalVoiceBar> bar_;
  state::Subscription room_;
  bool pending_ = false;
};

}  // namespace qorvel
