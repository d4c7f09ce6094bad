#pragma once

#include "core/models/channel.h"
#include "platform/state/state.h"

#include <QLabel>
#include <QWidget>

namespace qorvel {

// Placeholder until the text channel screen is built.
class TextChannelScreen : public QLabel {
  Q_OBJECT

 public:
  TextChannelScreen(state::Container& container, Channel channel, QWidget* parent = nullptr)
      : QLabel(channel.name, parent), channel_(std::move(channel)) {
    setObjectName(QStringLiteral("TextChannelScreen"));
    setAlignment(Qt::AlignCenter);
  }
  const Channel& channel() const { return channel_; }

 private:
  Channel channel_;
};

}  // namespace qorvel
