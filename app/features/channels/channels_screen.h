#pragma once

#include "platform/state/state.h"

#include <QLabel>

namespace qorvel {

// Placeholder until the workspace is built.
class ChannelsScreen : public QLabel {
  Q_OBJECT

 public:
  explicit ChannelsScreen(state::Container& container, QWidget* parent = nullptr) : QLabel(parent) {
    setObjectName(QStringLiteral("ChannelsScreen"));
  }
};

}  // namespace qorvel
