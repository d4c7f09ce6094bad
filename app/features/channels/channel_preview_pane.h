#pragma once

#include "core/models/channel.h"

#include <QLabel>

namespace qorvel {

class WorkspaceController;

// Placeholder until the channel preview is built: the focused channel's name.
class ChannelPreviewPane : public QLabel {
  Q_OBJECT

 public:
  ChannelPreviewPane(WorkspaceController& workspace, Channel channel, QWidget* parent = nullptr)
      : QLabel(channel.name, parent), channel_(std::move(channel)) {
    (void)workspace;
    setObjectName(QStringLiteral("ChannelPreviewPane"));
    setAlignment(Qt::AlignCenter);
  }
  const Channel& channel() const { return channel_; }

 private:
  Channel channel_;
};

}  // namespace qorvel
