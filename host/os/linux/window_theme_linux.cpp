#include "host/os/window_theme.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

// On X11 the window managers and their decorations read the GTK theme variant from the
// window's _GTK_THEME_VARIANT property ("dark" or "light"); written on the program's own
// connection to the X server, which Qt lends.
namespace qorvel::host {
namespace {

xcb_connection_t* programConnection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
  const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  std::free(reply);
  return found;
}

}  // namespace

bool windowThemeVariantAvailable() {
  return programConnection() != nullptr;
}

bool setWindowThemeVariant(std::uint64_t window, bool dark) {
  xcb_connection_t* connection = programConnection();
  if (!connection || window == 0) return false;
  static const xcb_atom_t variant = atom(connection, "_GTK_THEME_VARIANT");
  static const xcb_atom_t utf8 = atom(connection, "UTF8_STRING");
  if (variant == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE) return false;
  const char* value = dark ? "dark" : "light";
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window), variant, utf8, 8,
                      uint32_t(std::strlen(value)), value);
  xcb_flush(connection);
  return true;
}

}  // namespace qorvel::host
