#pragma once

#include "platform/state/state.h"

#include <QWidget>

namespace qorvel {

// Placeholder until the voice controls are built: hidden, as no room is open.
class GlobalVoiceBar : public QWidget {
  Q_OBJECT

 public:
  explicit GlobalVoiceBar(state::Container& container, QWidget* parent = nullptr) : QWidget(parent) {
    setObjectName(QStringLiteral("GlobalVoiceBar"));
    setFixedHeight(0);
  }
};

}  // namespace qorvel
