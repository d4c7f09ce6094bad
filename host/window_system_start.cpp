/*
 * Installs a message handler for the object's lifetime. A fatal message becomes one line on stderr
 * and exit code 1. Messages in the qt.qpa categories are buffered in a static list, and all others
 * go to the previously installed handler. The destructor restores that handler and replays the
 * buffer.
 */
#include "host/window_system_start.h"

#include <QByteArray>
#include <QList>
#include <QMessageLogContext>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qorvel::host {
namespace {

QtMessageHandler g_previous = nullptr;

struct HeldMessage {
  QtMsgType type;
  QByteArray category;
  QString text;
};
QList<HeldMessage>& held() {
  static QList<HeldMessage> messages;
  return messages;
}

void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  // Any fatal message while the object lives takes this path, not only a window-system failure.
  if (type == QtFatalMsg) {
    const QByteArray display = qgetenv("DISPLAY");
    std::fprintf(stderr, "qorvel: cannot start: no window system could be reached (DISPLAY=%s)\n",
                 display.isEmpty() ? "unset" : display.constData());
    std::fflush(stderr);
    // _Exit ends the process at once, without running destructors or atexit handlers.
    std::_Exit(1);
  }
  // The six-character prefix match also takes subcategories such as qt.qpa.xcb.
  if (context.category && std::strncmp(context.category, "qt.qpa", 6) == 0) {
    held().push_back({type, context.category, text});
    return;
  }
  if (g_previous) g_previous(type, context, text);
}

}  // namespace

WindowSystemStart::WindowSystemStart() {
  g_previous = qInstallMessageHandler(&onMessage);
}

WindowSystemStart::~WindowSystemStart() {
  // Restored before the replay, so the held messages go to the earlier handler instead of being
  // held again.
  qInstallMessageHandler(g_previous);
  for (const HeldMessage& message : held()) {
    // The replayed context keeps only the category; the file, line and function are lost.
    const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
    qt_message_output(message.type, context, message.text);
  }
  held().clear();
}

}  // namespace qorvel::host
