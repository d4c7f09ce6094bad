#pragma once

#include "platform/state/state.h"

#include <QLabel>

namespace qorvel {

// Placeholder until the settings screen is built.
class SettingsScreen : public QLabel {
  Q_OBJECT

 public:
  explicit SettingsScreen(state::Container& container, QWidget* parent = nullptr) : QLabel(parent) {
    setObjectName(QStringLiteral("SettingsScreen"));
  }
};

}  // namespace qorvel
