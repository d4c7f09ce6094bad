/*
 * Shows two fixed notes: one on how voice connects when UDP is blocked, and one with a self-test
 * suggestion. The section reads no state and never re-renders.
 */
#include "features/profile/network_section.h"

#include "features/profile/settings_controls.h"

#include <QLabel>
#include <QVBoxLayout>

namespace qorvel {

NetworkSection::NetworkSection(SettingsContext& context, QWidget* parent)
    : SettingsSection(context, QStringLiteral("网络诊断"), parent) {
  content()->addWidget(settingsNote(
      QStringLiteral("语音质量条显示在房间顶部。若 UDP 被墙，客户端会自动经 TURN/TLS 回退。"), true, this));
  content()->addSpacing(8);
  content()->addWidget(settingsNote(
      QStringLiteral("自测建议：防火墙临时禁 UDP 443/7881 后重新进房，连接应仍可建立（延迟可能升高）。"), false, this));
}

}  // namespace qorvel
