#pragma once

#include "core/models/channel.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace qorvel {

// What the channel edit dialog gives back: both texts trimmed.
struct ChannelDraft {
  QString name;
  QString description;
};

inline constexpr int kChannelNameMaxLength = 32;
inline constexpr int kChannelDescriptionMaxLength = 255;

// "编辑频道资料": the channel's name (at most 32 characters) and description (at most 255,
// two to four lines), each with its counter. "保存" does nothing while the trimmed name is
// empty; "取消", a click outside and Escape give nothing.
QCoro::Task<std::optional<ChannelDraft>> showChannelEditDialog(QWidget* context, Channel channel);

}  // namespace qorvel
