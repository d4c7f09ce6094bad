/*
 * Drives the X11 keyboard hook end to end on a private Xvfb display. A second X client injects
 * keys through XTEST, the hook reports them through PushToTalkHandler as keyDown and keyUp events
 * on a message channel, and the tests compare those events with what was pressed. The fixture's
 * members are built in declaration order, so the display exists before the key sender and the hook
 * connect to it, and the handler is destroyed before the hook it points at. The last tests check
 * start without a display and the keysym and keycode tables on their own.
 */
#include "host/channels/push_to_talk_handler.h"
#include "host/os/linux/x11_virtual_keys.h"
#include "host/os/system_keyboard_hook.h"
#include "platform/channels/event_channel.h"
#include "platform/channels/messenger.h"
#include "tests/support/channel_call.h"
#include "tests/support/xvfb_service.h"

#include <QTest>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace qorvel::host {
namespace {

using channels::Value;
using channels::ValueList;
using channels::ValueMap;

constexpr int kWaitMs = 20000;  // CI machines are small and busy

// A second client on the test display: it sends keys through XTEST, as a
// remote-control program would, and owns a focused window that records what
// reaches it.
class XTestClient {
 public:
  explicit XTestClient(const QByteArray& display) {
    int screenNumber = 0;
    c_ = xcb_connect(display.constData(), &screenNumber);
    if (xcb_connection_has_error(c_)) return;
    const xcb_setup_t* setup = xcb_get_setup(c_);
    root_ = xcb_setup_roots_iterator(setup).data->root;
    // This is the number of keycodes in the server's range, which XCB takes as an 8-bit value.
    const auto count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
        c_, xcb_get_keyboard_mapping(c_, setup->min_keycode, count), nullptr);
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping);
    // Only the first keysym of each keycode is read, and for a Latin-1 keysym the lowest keycode
    // wins. So keycode() gives one fixed key per character, or 0 for a character with no key.
    for (int i = 0; i < count; ++i)
      if (const xcb_keysym_t sym = syms[i * mapping->keysyms_per_keycode]; sym < 0x100)
        if (keycodes_[sym] == 0)
          keycodes_[sym] = static_cast<xcb_keycode_t>(setup->min_keycode + i);
    std::free(mapping);

    // The window asks only for key events and is mapped and focused so that injected keys land on
    // it.
    window_ = xcb_generate_id(c_);
    const uint32_t events = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE;
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, root_, 0, 0, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &events);
    xcb_map_window(c_, window_);
    xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, window_, XCB_CURRENT_TIME);
    // sync waits for a reply, so every request before it has reached the server when the
    // constructor returns.
    sync();
  }
  ~XTestClient() { xcb_disconnect(c_); }

  bool ok() const { return !xcb_connection_has_error(c_); }
  xcb_keycode_t keycode(char latin1) const { return keycodes_[static_cast<uint8_t>(latin1)]; }
  void press(char key) { send(XCB_KEY_PRESS, key); }
  void release(char key) { send(XCB_KEY_RELEASE, key); }

  // What reached the focused window, as "press v" / "release v".
  QStringList received() {
    while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
      // The top bit of response_type marks events sent with SendEvent; masking it keeps such
      // events as well.
      const uint8_t type = e->response_type & 0x7f;
      if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
        const auto* key = reinterpret_cast<xcb_key_press_event_t*>(e);
        // Each keycode is mapped back to its character by scanning the table; a keycode with no
        // Latin-1 entry adds nothing.
        for (int sym = 0; sym < 0x100; ++sym)
          if (keycodes_[sym] == key->detail)
            received_ << QStringLiteral("%1 %2").arg(
                type == XCB_KEY_PRESS ? QStringLiteral("press") : QStringLiteral("release"),
                QChar(sym));
      }
      std::free(e);
    }
    // received_ keeps every key seen so far, so each call returns the whole history and not only
    // the new events.
    return received_;
  }

 private:
  void send(uint8_t type, char key) {
    // The keycode comes from the table, and XCB_CURRENT_TIME lets the server apply the event at
    // once; sync() makes each key wait for the one before it.
    xcb_test_fake_input(c_, type, keycode(key), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
  }
  void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

  xcb_connection_t* c_ = nullptr;
  xcb_window_t root_ = 0;
  xcb_window_t window_ = 0;
  xcb_keycode_t keycodes_[0x100] = {};
  QStringList received_;
};

class SystemKeyboardHookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without the Xvfb binary the tests are skipped rather than failed.
    if (xvfb.missing()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(xvfb.running()) << xvfb.error().toStdString();
    ASSERT_TRUE(keys.ok());
    // Every event the handler sends on the events channel is stored in order for the tests to
    // compare.
    events.listen([this](const Value& e) { received.push_back(e); });
  }
  QString call(const QString& method, Value args = {}) {
    return qorvel::testing::describe(qorvel::testing::callAndWait(
        link.app(), QStringLiteral("app/windows_ptt/methods"), method, std::move(args)));
  }
  static Value event(const char* type, int vk, int scan) {
    // injected is true in every expected event, because every key here comes from XTEST.
    return ValueMap{{"type", type}, {"virtualKey", vk}, {"scanCode", scan}, {"injected", true}};
  }

  qorvel::testing::XvfbService xvfb;
  XTestClient keys{xvfb.display().toLocal8Bit()};
  channels::MessengerLink link;
  std::unique_ptr<KeyboardHook> hook = makeSystemKeyboardHook(xvfb.display().toLocal8Bit());
  PushToTalkHandler handler{link.host(), hook.get()};
  channels::EventChannel events{link.app(), QStringLiteral("app/windows_ptt/events")};
  ValueList received;
};

TEST_F(SystemKeyboardHookTest, InjectedKeysGiveCleanEdgesAndStillReachTheFocusedWindow) {
  // 86 is the virtual key code for V, the same value the X11VirtualKeys test checks for 'v'.
  ASSERT_EQ(call("start", ValueMap{{"virtualKey", 86}}), "success true");  // V
  EXPECT_EQ(call("isListening"), "success true");
  const int scan = keys.keycode('v') - 8;  // the evdev code: 47 on a PC keyboard
  keys.press('v');
  keys.press('v');  // as auto-repeat would
  keys.press('b');
  keys.release('b');
  keys.release('v');
  keys.press('v');
  keys.release('v');
  // Anything extra (the repeat, the other key) would sit between these.
  EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() >= 4; }, kWaitMs));
  EXPECT_EQ(received, (ValueList{event("keyDown", 86, scan), event("keyUp", 86, scan),
                                 event("keyDown", 86, scan), event("keyUp", 86, scan)}));
  EXPECT_EQ(scan, 47);

  // The hook only watches: the focused program got every key (a repeated
  // press may or may not reach a plain X client; that is the server's choice).
  const QStringList all{"press v", "press b", "release b", "release v", "press v", "release v"};
  // reached() collapses runs of the same entry, so a repeated press that did reach the window
  // still matches the list once.
  const auto reached = [&] {
    QStringList once;
    for (const QString& key : keys.received())
      if (once.isEmpty() || once.back() != key) once << key;
    return once;
  };
  EXPECT_TRUE(QTest::qWaitFor([&] { return reached().size() >= all.size(); }, kWaitMs));
  EXPECT_EQ(reached(), all) << reached().join(',').toStdString();
}

TEST_F(SystemKeyboardHookTest, ChangingTheKeyWhileHeldReleasesItAndWatchesTheNewOne) {
  ASSERT_EQ(call("start", ValueMap{{"virtualKey", 32}}), "success true");  // Space
  keys.press(' ');
  ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 1; }, kWaitMs));
  // Switching to Z while Space is held must report Space's keyUp at once, before the real release
  // arrives.
  ASSERT_EQ(call("start", ValueMap{{"virtualKey", 90}}), "success true");  // Z
  keys.release(' ');  // no recorded press of Z's hook: nothing
  keys.press('z');
  keys.release('z');
  // The real release of Space adds nothing, so the four events are Space down, Space up, Z down
  // and Z up.
  EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() >= 4; }, kWaitMs));
  const int space = keys.keycode(' ') - 8;
  const int z = keys.keycode('z') - 8;
  EXPECT_EQ(received, (ValueList{event("keyDown", 32, space), event("keyUp", 32, space),
                                 event("keyDown", 90, z), event("keyUp", 90, z)}));

  // stop answers with a null result, and afterwards isListening is false.
  EXPECT_EQ(call("stop"), "success null");
  EXPECT_EQ(call("isListening"), "success false");
  // These keys come while no hook is installed and must not be reported.
  keys.press('z');
  keys.release('z');
  // Installed again, the hook sees keys again: the earlier ones never came.
  ASSERT_EQ(call("start", ValueMap{{"virtualKey", 90}}), "success true");
  keys.press('z');
  EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() >= 5; }, kWaitMs));
  // There must be exactly five events: one new keyDown and nothing from the keys pressed while
  // stopped.
  EXPECT_EQ(received.size(), 5u);
  EXPECT_EQ(received.back(), event("keyDown", 90, z));
}

TEST_F(SystemKeyboardHookTest, ALostDisplayReleasesTheHeldKeyAndStopsListening) {
  ASSERT_EQ(call("start", ValueMap{{"virtualKey", 86}}), "success true");
  keys.press('v');
  ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 1; }, kWaitMs));
  const int scan = keys.keycode('v') - 8;
  // Stopping the display server cuts the hook's connection while v is still down.
  xvfb.stop();
  // The key's release can't be seen any more: it is reported released, and nothing listens.
  EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() == 2; }, kWaitMs));
  EXPECT_EQ(received, (ValueList{event("keyDown", 86, scan), event("keyUp", 86, scan)}));
  EXPECT_EQ(call("isListening"), "success false");
}

TEST(SystemKeyboardHook, WithoutADisplayStartFailsWithItsCode) {
  // DISPLAY is saved and removed so that makeSystemKeyboardHook without an argument finds no
  // display, and it is put back before the rest of the test.
  const QByteArray display = qgetenv("DISPLAY");
  qunsetenv("DISPLAY");
  channels::MessengerLink link;
  std::unique_ptr<KeyboardHook> hook = makeSystemKeyboardHook();
  PushToTalkHandler handler{link.host(), hook.get()};
  const auto call = [&](const QString& method, Value args = {}) {
    return qorvel::testing::describe(qorvel::testing::callAndWait(
        link.app(), QStringLiteral("app/windows_ptt/methods"), method, std::move(args)));
  };
  // The handler passes on the install error with a code, a message and a details map; this is the
  // channel's text form of that error.
  EXPECT_EQ(
      call("start", ValueMap{{"virtualKey", 86}}),
      R"(error hook_install_failed "Unable to install the Windows keyboard hook" {"win32Error": 1L})");
  EXPECT_EQ(call("isListening"), "success false");
  if (!display.isEmpty()) qputenv("DISPLAY", display);

  // Given a display name that nobody serves, install itself returns kNoDisplay, without the
  // channel in between.
  EXPECT_EQ(
      makeSystemKeyboardHook(":4000")->install([](KeyTransition, const KeyRecord&) {}).errorCode,
      keyboard_hook_error::kNoDisplay);
}

TEST(X11VirtualKeys, KeysymsMapToTheCodesOfTheLowLevelHook) {
  // Lower- and upper-case letters give the same code, while 0, an unknown value and a keysym
  // without a key of its own all give 0.
  const std::vector<std::pair<quint32, qint32>> cases{
      {0x20, 32},
      {'a', 65},
      {'v', 86},
      {'z', 90},
      {'A', 65},
      {'Z', 90},
      {'0', 48},
      {'9', 57},
      {0xffbe, 0x70},      // F1
      {0xffd5, 0x87},      // F24
      {0xffb0, 0x60},      // KP_0
      {0xffe1, 0xa0},      // Shift_L
      {0xffe4, 0xa3},      // Control_R
      {0xffe9, 0xa4},      // Alt_L
      {0xff52, 0x26},      // Up
      {0x60, 0xc0},        // grave
      {0x1008ff12, 0xad},  // XF86AudioMute
      {0, 0},
      {0x1234, 0},
      {0xfe50, 0},  // dead_grave: no key of its own
  };
  for (const auto& [keysym, vk] : cases) EXPECT_EQ(virtualKeyForKeysym(keysym), vk) << keysym;
  // Scan codes are X keycodes minus 8, so 55 gives 47, and 7, which is below 8, gives 0.
  EXPECT_EQ(scanCodeForKeycode(55), 47);
  EXPECT_EQ(scanCodeForKeycode(7), 0);
}

}  // namespace
}  // namespace qorvel::host
