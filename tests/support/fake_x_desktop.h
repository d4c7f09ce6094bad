#pragma once

#include <QByteArray>
#include <QString>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace qorvel::testing {

// Plays the window manager's part on a private X server: makes windows and writes the
// properties a window manager would.
class FakeDesktop {
 public:
  // xcb_connect returns a connection object even when it fails, so the error is checked and
  // screen_ stays null; that makes ok() false. On success the first screen of the setup is used.
  explicit FakeDesktop(const QString& display) {
    connection_ = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(connection_)) return;
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
  }
  // An errored connection still has to be passed to xcb_disconnect to be freed.
  ~FakeDesktop() { xcb_disconnect(connection_); }
  bool ok() const { return screen_ != nullptr; }

  // only_if_exists is 0, so an unknown name is created rather than refused. The result is
  // XCB_ATOM_NONE only when the request fails. Each call is one round trip.
  xcb_atom_t atom(const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
  }

  // The window is a direct child of the root with no border and no attributes. Position and size
  // are cast to 16 bits. It is mapped unless told not to be. The sync makes the id usable by other
  // clients as soon as this returns.
  xcb_window_t window(int x, int y, int w, int h, bool map = true) {
    const xcb_window_t id = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, id, screen_->root, int16_t(x), int16_t(y),
                      uint16_t(w), uint16_t(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen_->root_visual, 0, nullptr);
    if (map) xcb_map_window(connection_, id);
    sync();
    return id;
  }
  void destroy(xcb_window_t id) {
    xcb_destroy_window(connection_, id);
    sync();
  }

  // Format 32 with the element count as length; REPLACE drops any earlier value of the property.
  void set32(xcb_window_t w, xcb_atom_t property, xcb_atom_t type, std::vector<uint32_t> values) {
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, w, property, type, 32,
                        uint32_t(values.size()), values.data());
    sync();
  }
  // Each name is interned first, so setAtoms(w, "_NET_WM_STATE", {"_NET_WM_STATE_HIDDEN"}) stores
  // one ATOM-typed value.
  void setAtoms(xcb_window_t w, const char* property, std::vector<const char*> names) {
    std::vector<uint32_t> atoms;
    for (const char* n : names) atoms.push_back(atom(n));
    set32(w, atom(property), XCB_ATOM_ATOM, atoms);
  }
  // The bytes are written exactly as given. The caller therefore supplies the instance and class
  // strings with their separating NULs.
  void setClass(xcb_window_t w, const QByteArray& instanceAndClass) {
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING,
                        8, uint32_t(instanceAndClass.size()), instanceAndClass.constData());
    sync();
  }
  // A text property of a window, as its owner wrote it; empty when it has none.
  QByteArray text(xcb_window_t w, const char* property) {
    // The length of 1024 is counted in 32-bit units, so at most 4096 bytes are read. A property in
    // a format other than 8 reads as empty.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection_,
        xcb_get_property(connection_, 0, w, atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
        nullptr);
    QByteArray value;
    if (reply && reply->format == 8)
      value = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                         xcb_get_property_value_length(reply));
    std::free(reply);
    return value;
  }
  // The window the window manager calls active; none when it names none.
  xcb_window_t active() {
    // Only the WINDOW type is asked for. A property of another type comes back with no value, so
    // its length is not 4 and the result is XCB_WINDOW_NONE.
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(connection_,
                               xcb_get_property(connection_, 0, screen_->root,
                                                atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1),
                               nullptr);
    xcb_window_t w = XCB_WINDOW_NONE;
    if (reply && xcb_get_property_value_length(reply) == 4)
      w = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return w;
  }
  // The client that owns a selection (the tray host owns "_NET_SYSTEM_TRAY_S0"); none when none.
  xcb_window_t selectionOwner(const char* selection) {
    xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, atom(selection)), nullptr);
    const xcb_window_t owner = reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
    std::free(reply);
    return owner;
  }
  // Every window below `top` (the root when none), depth first.
  std::vector<xcb_window_t> tree(xcb_window_t top = XCB_WINDOW_NONE) {
    std::vector<xcb_window_t> all;
    std::vector<xcb_window_t> pending{top == XCB_WINDOW_NONE ? screen_->root : top};
    while (!pending.empty()) {
      const xcb_window_t w = pending.back();
      pending.pop_back();
      xcb_query_tree_reply_t* reply =
          xcb_query_tree_reply(connection_, xcb_query_tree(connection_, w), nullptr);
      // A window that cannot be queried, for instance one destroyed meanwhile, is skipped along
      // with its subtree.
      if (!reply) continue;
      const xcb_window_t* children = xcb_query_tree_children(reply);
      for (int i = 0; i < xcb_query_tree_children_length(reply); ++i) {
        all.push_back(children[i]);
        pending.push_back(children[i]);
      }
      std::free(reply);
    }
    return all;
  }
  // A 32-bit property's first value; -1 when the window has none.
  qint64 cardinal(xcb_window_t w, const char* property) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection_,
        xcb_get_property(connection_, 0, w, atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 1),
        nullptr);
    qint64 value = -1;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
      value = *static_cast<const uint32_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return value;
  }
  // VIEWABLE requires the window and all its ancestors to be mapped. An unmapped or unknown window
  // gives false.
  bool viewable(xcb_window_t w) {
    xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, w), nullptr);
    const bool mapped = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return mapped;
  }
  // Where a window stands on the root, and its size.
  struct Place {
    int x = 0, y = 0, width = 0, height = 0;
  };
  // Geometry x and y are relative to the parent, so the window's origin is translated to root
  // coordinates instead. If either query fails, all four values stay 0.
  Place place(xcb_window_t w) {
    Place p;
    xcb_get_geometry_reply_t* g =
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, w), nullptr);
    xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, w, screen_->root, 0, 0), nullptr);
    if (g && t) p = {t->dst_x, t->dst_y, g->width, g->height};
    std::free(g);
    std::free(t);
    return p;
  }
  // Asks the window manager to make a window active, as a pager would.
  void requestActive(xcb_window_t w) {
    // In EWMH, source indication 2 is the pager value. The last field, the requester's active
    // window, is left as none.
    clientMessage(w, "_NET_ACTIVE_WINDOW", {2, XCB_CURRENT_TIME, 0});
  }
  // Asks the window manager to minimise a window (ICCCM's iconic state).
  void requestIconic(xcb_window_t w) { clientMessage(w, "WM_CHANGE_STATE", {3}); }
  // At most five 32-bit values fit; extra values are dropped and missing ones stay 0. EWMH has
  // such messages sent to the root with the substructure-redirect and substructure-notify masks,
  // so a window manager selecting those receives them.
  void clientMessage(xcb_window_t w, const char* type, std::vector<uint32_t> data) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = w;
    event.type = atom(type);
    for (size_t i = 0; i < data.size() && i < 5; ++i) event.data.data32[i] = data[i];
    xcb_send_event(connection_, 0, screen_->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    sync();
  }
  // A click of the pointer at a point of the root, sent through XTEST as a person's would be.
  void click(int x, int y, uint8_t button = 1) {
    // A motion with detail 0 is absolute, so the pointer jumps to (x, y) on the root. The press
    // and release then land wherever it now is.
    xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen_->root,
                        int16_t(x), int16_t(y), 0);
    xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0,
                        0, 0);
    xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_WINDOW_NONE,
                        0, 0, 0);
    sync();
  }
  void activate(xcb_window_t w) {
    // Writes the property directly as the window manager itself would, whereas requestActive only
    // asks for the change.
    set32(screen_->root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, {w});
  }

 private:
  // GetInputFocus is a cheap round trip. Once its reply arrives, the server has handled every
  // request sent before it.
  void sync() {
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  }

  xcb_connection_t* connection_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
};

}  // namespace qorvel::testing
