#include "shell/zandrel_app.h"

#include "base/async/detached.h"
#include "core/auth/auth_controller.h"
#include "core/presence/presence_service.h"
#include "design_system/overlay/app_notice.h"
#include "design_system/theme/theme_binding.h"
#include "features/announcements/force_update_gate.h"
#include "features/room/global_voice_bar_place.h"
#include "features/room/voice_cues.h"
#include "features/room/voice_overlay_feed.h"
#include "features/room/voice_room_controller.h"
#include "platform/router/router_view.h"
#include "shell/desktop_shell/desktop_shell_host.h"
#include "shell/router/app_router.h"
#include "shell/router/root_navigator_key.h"
#include "shell/windows_title_bar_sync.h"

#include <QApplication>
#include <QEvent>
#include <QVBoxLayout>

namespace qorvel {

ZandrelApp::ZandrelApp(state::Container& container, QWidget* parent)
    : QWidget(parent), container_(container), theme_(followThemeMode(container)) {
  setObjectName(QStringLiteral("ZandrelApp"));

  // Every signed-out state leaves the voice room, also the one a failed sign-in publishes.
  // With no room there is nothing to leave: an idle leave would only sound the leave cue,
  // at every signed-out start and after every failed sign-in.
  signedOut_ = container.listen(authProvider, [&container](const AuthState& next) {
    if (next.status != AuthStatus::signedOut) return;
    const VoiceRoomState room = container.read(voiceRoomProvider);
    if (room.none()) return;
    detached(container.notifier(voiceRoomProvider).leave(), "leave on sign-out");
  });

  // A join the voice room refuses without touching the running session.
  connect(container.notifier(voiceRoomProvider).notices(), &VoiceRoomNotices::notice, this,
          [this](const QString& text) { showAppNotice(this, text); });

  // Kept for the whole run: presence follows the sign-in state on its own, the
  // overlay feed the voice room and the overlay settings.
  container.read(presenceServiceProvider);
  container.read(voiceOverlaySyncProvider);

  // The wrappers first, around a column still empty: the pages and the bar built into it
  // afterwards are styled once, in place, where a tree built apart is polished again, all
  // of it, at each reparenting.
  auto* column = new QWidget;
  auto* gate = new ForceUpdateGate(container, column, nullptr, kVersionCheckDelay);
  auto* titleBar = new WindowsTitleBarSync(container, gate);
  auto* shell = new DesktopShellHost(container, titleBar);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(shell);

  auto* columnLayout = new QVBoxLayout(column);
  columnLayout->setContentsMargins(0, 0, 0, 0);
  columnLayout->setSpacing(0);
  auto* pages = new router::RouterView(container.read(routerProvider).get(), column);
  pages->setObjectName(QStringLiteral("RouterView"));
  columnLayout->addWidget(pages, 1);
  new GlobalVoiceBarPlace(container, columnLayout, column);
  container.read(rootNavigatorKeyProvider)->currentWidget = pages;

  // Every press anywhere lets sound cues play; the press itself goes on.
  qApp->installEventFilter(this);
}

ZandrelApp::~ZandrelApp() {
  qApp->removeEventFilter(this);
}

bool ZandrelApp::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType())
    detached(VoiceCues::unlock(), "cue unlock");
  return QWidget::eventFilter(watched, event);
}

}  // namespace qorvel
