/*
 * Fills a ForegroundWindow from X11 window properties through xcb. The constructor connects to the
 * display, takes the first screen's root and interns every atom it will read, storing them in
 * atoms_ in the order of the names array, which the Atom enum indexes. Each foregroundWindow()
 * call reads the root's active-window property, then that window's attributes, type, state, frame
 * extents, geometry, Motif hints and size hints through the values() and className() helpers. A
 * failed connection or a display without screens leaves the probe answering none on every call.
 */
#include "host/os/foreground_window.h"

#include <QByteArray>
#include <QList>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

// The focused window by the window manager's own word (EWMH _NET_ACTIVE_WINDOW), on a
// connection of our own: xcb answers errors as values, so a window that vanished between two
// requests costs nothing.
namespace qorvel::host {

namespace {

// xcb replies are malloc'd and freed by the caller, so Reply frees each one on every return path.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// Motif's hints: flags, functions, decorations, input mode, status.
constexpr uint32_t kMotifDecorationsFlag = 1u << 1;
// ICCCM WM_NORMAL_HINTS: flags, then x, y, w, h, min w, min h, max w, max h, ...
constexpr uint32_t kMinSizeFlag = 1u << 4;
constexpr uint32_t kMaxSizeFlag = 1u << 5;
// ICCCM IconicState: the first item of WM_STATE holds this when the window is iconified.
constexpr uint32_t kIconicState = 3;

class XcbForegroundWindowProbe : public ForegroundWindowProbe {
 public:
  // An empty display passes null to xcb_connect, which then uses the DISPLAY environment variable.
  explicit XcbForegroundWindowProbe(const QString& display) {
    const QByteArray name = display.toLocal8Bit();
    connection_ = xcb_connect(display.isEmpty() ? nullptr : name.constData(), nullptr);
    // xcb_connect returns a connection object even on failure; it is kept so the destructor
    // disconnects it and foregroundWindow() sees the error.
    if (xcb_connection_has_error(connection_)) return;
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    // No screen: root_ stays none and atoms_ stays empty, so every query answers none.
    if (screens.rem == 0) return;
    root_ = screens.data->root;
    // The order must match the Atom enum below, since atom() indexes atoms_ by it.
    const char* names[] = {"_NET_ACTIVE_WINDOW",
                           "_NET_WM_PID",
                           "_NET_WM_WINDOW_TYPE",
                           "_NET_WM_WINDOW_TYPE_DESKTOP",
                           "_NET_WM_WINDOW_TYPE_DOCK",
                           "_NET_WM_WINDOW_TYPE_MENU",
                           "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
                           "_NET_WM_WINDOW_TYPE_POPUP_MENU",
                           "_NET_WM_WINDOW_TYPE_TOOLTIP",
                           "_NET_WM_WINDOW_TYPE_NOTIFICATION",
                           "_NET_WM_STATE",
                           "_NET_WM_STATE_HIDDEN",
                           "_NET_WM_STATE_MAXIMIZED_VERT",
                           "_NET_WM_STATE_MAXIMIZED_HORZ",
                           "_NET_WM_STATE_FULLSCREEN",
                           "_NET_FRAME_EXTENTS",
                           "_MOTIF_WM_HINTS",
                           "WM_STATE"};
    // Every intern request is sent before any reply is awaited, so the round trips overlap instead
    // of running one after another.
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (const char* atomName : names)
      cookies.push_back(xcb_intern_atom(connection_, 0, uint16_t(strlen(atomName)), atomName));
    for (const xcb_intern_atom_cookie_t& cookie : cookies) {
      Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection_, cookie, nullptr));
      // A failed intern stores none, which the checks below never treat as a match.
      atoms_.push_back(reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE));
    }
  }

  ~XcbForegroundWindowProbe() override {
    if (connection_) xcb_disconnect(connection_);
  }

  std::optional<ForegroundWindow> foregroundWindow() override {
    if (!connection_ || xcb_connection_has_error(connection_) || root_ == XCB_WINDOW_NONE)
      return std::nullopt;
    // The root's active-window property names the focused window; empty or zero means no window
    // has focus.
    const std::vector<uint32_t> active = values(root_, atom(kActiveWindow), XCB_ATOM_WINDOW);
    if (active.empty() || active.front() == XCB_WINDOW_NONE) return std::nullopt;
    const xcb_window_t window = active.front();

    Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, window), nullptr));
    if (!attributes) return std::nullopt;  // gone already

    ForegroundWindow w;
    w.id = window;
    // Left at 0 when the client sets no pid.
    if (const auto pid = values(window, atom(kPid), XCB_ATOM_CARDINAL); !pid.empty())
      w.processId = pid.front();
    w.className = className(window);
    // Any type from desktop through notification marks a shell surface, which relies on those enum
    // entries being contiguous.
    for (const uint32_t type : values(window, atom(kWindowType), XCB_ATOM_ATOM)) {
      for (int shell = kTypeDesktop; shell <= kTypeNotification; ++shell) {
        if (type != XCB_ATOM_NONE && type == atom(shell)) w.shellSurface = true;
      }
    }
    bool fullScreen = false;
    bool maximisedVertically = false;
    bool maximisedHorizontally = false;
    // Maximised needs both the vertical and the horizontal state; either alone leaves it false.
    for (const uint32_t state : values(window, atom(kState), XCB_ATOM_ATOM)) {
      if (state == XCB_ATOM_NONE) continue;
      if (state == atom(kStateHidden)) w.minimised = true;
      if (state == atom(kStateMaximizedVert)) maximisedVertically = true;
      if (state == atom(kStateMaximizedHorz)) maximisedHorizontally = true;
      if (state == atom(kStateFullscreen)) fullScreen = true;
    }
    // WM_STATE's type is WM_STATE itself, hence the atom twice; either this or the hidden state
    // sets minimised.
    if (const auto wmState = values(window, atom(kWmState), atom(kWmState));
        !wmState.empty() && wmState.front() == kIconicState)
      w.minimised = true;
    w.maximised = maximisedVertically && maximisedHorizontally;
    w.visible = attributes->map_state == XCB_MAP_STATE_VIEWABLE;

    // The frame the window manager draws: left, right, top, bottom.
    std::vector<uint32_t> extents = values(window, atom(kFrameExtents), XCB_ATOM_CARDINAL);
    // Without all four extents the frame is taken as zero on each side, so frame equals the client
    // area and extents[2] is 0.
    if (extents.size() < 4) extents.assign(4, 0);
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    // The origin comes from translating (0, 0) into root coordinates, since geometry's x and y are
    // relative to the parent; only its width and height are used.
    Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr));
    if (geometry && origin) {
      // Example: client at root (100, 80), 800×600, extents left 2, right 2, top 30, bottom 2,
      // gives a frame at (98, 50) of 804×632.
      w.frame = QRect(origin->dst_x - int(extents[0]), origin->dst_y - int(extents[2]),
                      geometry->width + int(extents[0] + extents[1]),
                      geometry->height + int(extents[2] + extents[3]));
    }

    const std::vector<uint32_t> motif = values(window, atom(kMotifHints), atom(kMotifHints));
    // Undecorated when the decorations flag is set in the first word and the decorations word, the
    // third, is zero.
    const bool undecorated =
        motif.size() >= 3 && (motif[0] & kMotifDecorationsFlag) && motif[2] == 0;
    // A caption also needs a nonzero top extent, where the title bar is drawn.
    w.captioned = !fullScreen && !undecorated && extents[2] > 0;
    const std::vector<uint32_t> hints =
        values(window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS);
    // Fixed only when both min and max flags are set and min width and height (words 5, 6) equal
    // max width and height (words 7, 8); missing hints count as resizable.
    const bool fixedSize = hints.size() >= 9 && (hints[0] & kMinSizeFlag) &&
                           (hints[0] & kMaxSizeFlag) && hints[5] == hints[7] &&
                           hints[6] == hints[8];
    w.sizingBorder = !fixedSize;
    return w;
  }

 private:
  enum Atom {
    kActiveWindow,
    kPid,
    kWindowType,
    kTypeDesktop,
    kTypeDock,
    kTypeMenu,
    kTypeDropdownMenu,
    kTypePopupMenu,
    kTypeTooltip,
    kTypeNotification,
    kState,
    kStateHidden,
    kStateMaximizedVert,
    kStateMaximizedHorz,
    kStateFullscreen,
    kFrameExtents,
    kMotifHints,
    kWmState,
  };

  // Out of range, as when the constructor stopped before interning, gives none.
  xcb_atom_t atom(int which) const {
    return which < int(atoms_.size()) ? atoms_[size_t(which)] : xcb_atom_t(XCB_ATOM_NONE);
  }

  Reply<xcb_get_property_reply_t> property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type,
                                           uint32_t maxWords) const {
    // A none name sends no request, so an atom that failed to intern costs no round trip.
    if (name == XCB_ATOM_NONE) return nullptr;
    return Reply<xcb_get_property_reply_t>(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, name, type, 0, maxWords), nullptr));
  }

  // A property of 32-bit items; empty when absent or of another type.
  std::vector<uint32_t> values(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) const {
    // At most 64 items are read; a longer property comes back cut to its first 64.
    const Reply<xcb_get_property_reply_t> reply = property(window, name, type, 64);
    // On a type mismatch the server answers with the actual type and no data, which this turns
    // into empty.
    if (!reply || reply->type != type || reply->format != 32) return {};
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes, so dividing by 4 gives the item count.
    return {data, data + xcb_get_property_value_length(reply.get()) / 4};
  }

  // WM_CLASS holds the instance and the class, each ending with a zero byte.
  QString className(xcb_window_t window) const {
    const Reply<xcb_get_property_reply_t> reply =
        property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 64);
    if (!reply || reply->format != 8) return {};
    const QByteArray text(static_cast<const char*>(xcb_get_property_value(reply.get())),
                          xcb_get_property_value_length(reply.get()));
    // Example: "game\0Game\0" splits into "game", "Game" and an empty tail; the second part, the
    // class, is returned.
    const QList<QByteArray> parts = text.split('\0');
    return parts.size() >= 2 ? QString::fromLocal8Bit(parts[1]) : QString();
  }

  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = XCB_WINDOW_NONE;
  // Interned atoms in Atom order; empty when the constructor returned early.
  std::vector<xcb_atom_t> atoms_;
};

}  // namespace

std::unique_ptr<ForegroundWindowProbe> createForegroundWindowProbe(const QString& display) {
  return std::make_unique<XcbForegroundWindowProbe>(display);
}

}  // namespace qorvel::host
