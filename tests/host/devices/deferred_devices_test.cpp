/*
 * Tests the deferred wrappers, which put off making the device-backed keyboard hook and sidetone
 * monitor until first use. Each wrapper gets a factory lambda that counts its calls. The hook
 * wrapper makes the real hook at the first install and reuses it. When the factory returns null,
 * that install fails with kNoDeviceModule and the next install asks again. The monitor wrapper
 * asks for the real monitor at its first start, and writes its own stopped and start-failed lines
 * only while it has none. A last test loads the real device module.
 */
#include "host/devices/deferred_keyboard_hook.h"
#include "host/devices/deferred_sidetone_monitor.h"
#include "host/devices/host_devices_module.h"
#include "host/os/system_keyboard_hook.h"
#include "tests/host/channels/recording_fakes.h"
#include "tests/support/await_task.h"

#include <gtest/gtest.h>

namespace qorvel::host::testing {
namespace {

using qorvel::testing::awaitTask;

TEST(DeferredKeyboardHook, MakesTheRealHookAtTheFirstInstallAndForwardsToIt) {
  EffectLog log;
  FakeKeyboardHook* real = nullptr;
  int made = 0;
  // The factory stores the raw pointer, so the test can deliver keys and set failures on the hook
  // that the wrapper owns.
  DeferredKeyboardHook hook([&]() -> std::unique_ptr<KeyboardHook> {
    ++made;
    auto fake = std::make_unique<FakeKeyboardHook>(log);
    real = fake.get();
    return fake;
  });
  hook.uninstall();  // nothing installed: nothing to make
  EXPECT_EQ(made, 0);

  QList<qint32> keys;
  const auto result = hook.install([&](KeyTransition, const KeyRecord& r) { keys << r.virtualKey; });
  EXPECT_TRUE(result.installed);
  ASSERT_EQ(made, 1);
  // A key reported by the real hook reaches the callback given to the wrapper's install, which
  // shows that calls are forwarded.
  real->key(KeyTransition::down, 86, 47);
  EXPECT_EQ(keys, QList<qint32>{86});
  hook.uninstall();
  EXPECT_TRUE(hook.install([](KeyTransition, const KeyRecord&) {}).installed);
  // A second install reuses the hook already made instead of calling the factory again.
  EXPECT_EQ(made, 1);
  EXPECT_EQ(log.effects, (QStringList{"install", "uninstall", "install"}));

  // The real hook's own failure comes through as it is.
  real->failWith = 2;
  // The error code from the real hook is passed on unchanged.
  const auto failed = hook.install([](KeyTransition, const KeyRecord&) {});
  EXPECT_FALSE(failed.installed);
  EXPECT_EQ(failed.errorCode, 2);
}

TEST(DeferredKeyboardHook, WithoutTheModuleTheInstallFailsAndTheNextAsksAgain) {
  int asked = 0;
  DeferredKeyboardHook hook([&]() -> std::unique_ptr<KeyboardHook> {
    ++asked;
    return nullptr;
  });
  // Each pass asks the factory again, because no hook was kept after a null result.
  for (int i = 0; i < 2; ++i) {
    const auto result = hook.install([](KeyTransition, const KeyRecord&) {});
    EXPECT_FALSE(result.installed);
    EXPECT_EQ(result.errorCode, keyboard_hook_error::kNoDeviceModule);
  }
  EXPECT_EQ(asked, 2);
  // Here uninstall is called when no hook was ever made.
  hook.uninstall();
}

TEST(DeferredSidetoneMonitor, TakesTheRealMonitorAtTheFirstStartAndForwardsToIt) {
  EffectLog log;
  FakeSidetoneMonitor real(log);
  int made = 0;
  QStringList lines;
  // The first lambda receives the wrapper's log lines. The second returns a non-owning pointer,
  // here to a monitor on the test's stack.
  DeferredSidetoneMonitor monitor([&](const QString& line) { lines << line; },
                                  [&]() -> SidetoneMonitor* {
                                    ++made;
                                    return &real;
                                  });
  monitor.setVolume(0.5);
  monitor.stop();
  EXPECT_EQ(made, 0);  // nothing runs: nothing to change or stop
  EXPECT_TRUE(log.effects.isEmpty());

  EXPECT_EQ(lines, QStringList{"sidetone_stopped"});  // a stop logs even when nothing ran
  lines.clear();
  EXPECT_TRUE(awaitTask(monitor.start("in", "out", 0.25)));
  monitor.setVolume(0.5);
  monitor.stop();
  // This start fails on the real monitor, yet made stays 1 because the wrapper keeps the pointer
  // it got.
  real.startSucceeds = false;
  EXPECT_FALSE(awaitTask(monitor.start("", "", 1)));
  EXPECT_EQ(made, 1);
  EXPECT_EQ(log.effects,
            (QStringList{"start(in,out,0.25)", "setVolume(0.5)", "stop", "start(,,1)"}));
  EXPECT_TRUE(lines.isEmpty()) << "the real monitor writes its own lines";
}

TEST(DeferredSidetoneMonitor, WithoutTheModuleAStartIsFalseAndTheNextAsksAgain) {
  int asked = 0;
  QStringList lines;
  DeferredSidetoneMonitor monitor([&](const QString& line) { lines << line; },
                                  [&]() -> SidetoneMonitor* {
                                    ++asked;
                                    return nullptr;
                                  });
  EXPECT_FALSE(awaitTask(monitor.start("in", "out", 0.5)));
  EXPECT_FALSE(awaitTask(monitor.start("in", "out", 0.5)));
  EXPECT_EQ(asked, 2);
  // Each failed start writes sidetone_stopped before sidetone_start_failed.
  EXPECT_EQ(lines, (QStringList{"sidetone_stopped", "sidetone_start_failed", "sidetone_stopped",
                                "sidetone_start_failed"}));
  monitor.stop();
}

TEST(HostDevicesModule, TheBuiltModuleLoadsAndGivesTheHookAndTheMonitor) {
  const HostDevicesTable* devices = hostDevices();
  ASSERT_NE(devices, nullptr) << hostDevicesError().toStdString();
  EXPECT_NE(devices->makeKeyboardHook(), nullptr);
  SidetoneMonitor* monitor = devices->sidetoneMonitor([](const QString&) {});
  ASSERT_NE(monitor, nullptr);
  EXPECT_EQ(devices->sidetoneMonitor([](const QString&) {}), monitor);  // one per process
  monitor->stop();
  // A second call to hostDevices returns the same table.
  EXPECT_EQ(hostDevices(), devices);
}

}  // namespace
}  // namespace qorvel::host::testing
