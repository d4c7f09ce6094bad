/*
 * Pure functions that turn a VoiceRoomState and the page's channel into the texts, tones, colours
 * and decisions the room page shows. They keep no state and touch no widgets, so the page can call
 * them on every render.
 */
#include "features/room/room_page_rules.h"

#include "design_system/theme/app_color_scheme.h"

namespace qorvel::room_rules {

using Status = VoiceConnectionStatus;

QString statusText(VoiceConnectionStatus status) {
  switch (status) {
    case Status::idle:
      return QStringLiteral("尚未连接");
    case Status::connecting:
      return QStringLiteral("正在连接…");
    case Status::connected:
      return QStringLiteral("已连接");
    case Status::reconnecting:
      return QStringLiteral("正在重新连接…");
    case Status::disconnected:
      return QStringLiteral("连接已断开");
    case Status::error:
      return QStringLiteral("连接失败");
  }
  // Reached only for a value outside the listed cases, which then gets an empty text.
  return {};
}

AppConnectionTone statusTone(VoiceConnectionStatus status) {
  switch (status) {
    case Status::connected:
      return AppConnectionTone::connected;
    case Status::connecting:
    case Status::reconnecting:
      return AppConnectionTone::connecting;
    case Status::idle:
    case Status::disconnected:
      return AppConnectionTone::disconnected;
    case Status::error:
      return AppConnectionTone::warning;
  }
  // The same fallback applies here: an unlisted status counts as disconnected.
  return AppConnectionTone::disconnected;
}

bool isActive(VoiceConnectionStatus status) {
  return status == Status::connecting || status == Status::connected ||
         status == Status::reconnecting;
}

QString rttText(const VoiceRoomState& state) {
  if (!state.serverRttMs) return QStringLiteral("…ms");
  return QString::number(*state.serverRttMs) + QStringLiteral("ms");
}

QColor latencyColor(const VoiceRoomState& state, const AppColorScheme& c) {
  const auto either = [](const QColor& preferred, const QColor& fallback) {
    return preferred.isValid() ? preferred : fallback;
  };
  // An unknown round trip gets the muted colour before quality or loss are looked at.
  if (!state.serverRttMs) return either(c.onSurfaceVariant, c.onSurface);
  const int rtt = *state.serverRttMs;
  // Missing loss counts as 0%.
  const double loss = state.audioPacketLossPercent.value_or(0.0);
  // A lost link, a round trip of 200 ms or more, or loss of 5% or more gives the error colour.
  // Primary needs quality other than poor, a round trip of at most 99 ms and loss under 2%.
  // Everything else gets tertiary. Example: 120 ms with 1% loss falls between the two and gets
  // tertiary.
  if (state.connectionQuality == livekit::ConnectionQuality::lost) return c.error;
  if (rtt >= 200 || loss >= 5.0) return c.error;
  if (state.connectionQuality != livekit::ConnectionQuality::poor && rtt <= 99 && loss < 2.0)
    return c.primary;
  return either(c.tertiary, c.secondary);
}

const Channel& currentChannel(const VoiceRoomState& state, const Channel& pageChannel) {
  return state.channel ? *state.channel : pageChannel;
}

std::optional<Channel> movedToChannel(const VoiceRoomState& state, const Channel& pageChannel, bool wasOnPageChannel) {
  // All four must hold: the room was on the page's channel at the last render, it has a channel,
  // that channel differs from the page's, and the status is active.
  if (!wasOnPageChannel || !state.channel || state.channel->id == pageChannel.id || !isActive(state.status))
    return std::nullopt;
  return state.channel;
}

bool isManager(const VoiceRoomState& state, const Channel& pageChannel) {
  const QString& role = currentChannel(state, pageChannel).communityRole;
  // Compared exactly, so any other spelling or case of the role does not count.
  return role == QLatin1String("owner") || role == QLatin1String("admin");
}

std::optional<ParticipantView> sharer(const VoiceRoomState& state) {
  for (const ParticipantView& p : state.participants) {
    // The order of state.participants decides which sharer wins.
    if (p.screenSharing) return p;
  }
  return std::nullopt;
}

QString chatBadgeText(qsizetype count) {
  if (count <= 0) return {};
  // Example: 150 gives "99+", while 0 or a negative count gives an empty string.
  if (count >= 100) return QStringLiteral("99+");
  return QString::number(count);
}

QString chatTimeText(const QDateTime& createdAt) {
  return createdAt.toLocalTime().toString(QStringLiteral("HH:mm"));
}

}  // namespace qorvel::room_rules
