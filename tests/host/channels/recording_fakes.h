/*
 * Recording fakes of the host's native pieces: a title bar, tray, activity detector, sidetone
 * monitor, capture gain, denoiser, overlay view and keyboard hook. Each fake holds an EffectLog by
 * reference and appends a text line for its calls, so one ordered list covers all of them. Public
 * fields such as applies, found, startSucceeds, throws and failWith set what the next call returns
 * or does. The log must outlive every fake that refers to it. FakeKeyboardHook also keeps the
 * callbacks it was given, so a test can deliver keys or take the hook away by hand.
 */
#pragma once

#include "host/channels/activity_detector.h"
#include "host/channels/capture_gain.h"
#include "host/channels/denoise_processor.h"
#include "host/channels/keyboard_hook.h"
#include "host/channels/sidetone_monitor.h"
#include "host/channels/title_bar.h"
#include "host/channels/tray_shell.h"
#include "host/channels/voice_overlay_view.h"

#include <QStringList>

#include <optional>
#include <stdexcept>

// Recording fakes of the host's native pieces. Every fake writes what it was
// asked into one shared list, so a test compares one sequence of effects.
namespace qorvel::host::testing {

// QString::number uses its default short format, so 0.25 logs as "0.25" and 1.0 logs as "1". That
// is why a start with volume 1 reads "start(,,1)".
inline QString num(double v) {
  return QString::number(v);
}
inline QString flag(bool v) {
  return v ? QStringLiteral("true") : QStringLiteral("false");
}

// The effects list is public so that tests can clear it or compare it directly.
struct EffectLog {
  QStringList effects;
  void add(const QString& e) { effects << e; }
};

class FakeTitleBar : public TitleBar {
 public:
  explicit FakeTitleBar(EffectLog& log) : _log(log) {}
  bool setTitleBarTheme(bool dark) override {
    _log.add("setTitleBarTheme(" + flag(dark) + ")");
    // Setting applies to false makes the theme change report failure, while the attempt is still
    // logged.
    return applies;
  }
  bool applies = true;

 private:
  EffectLog& _log;
};

class FakeTrayShell : public TrayShell {
 public:
  explicit FakeTrayShell(EffectLog& log) : _log(log) {}
  void ensureTrayIcon() override { _log.add("ensureTrayIcon"); }
  void hideToTray() override { _log.add("hideToTray"); }
  void showAndActivate() override { _log.add("showAndActivate"); }
  void quit() override { _log.add("quit"); }

 private:
  EffectLog& _log;
};

class FakeActivityDetector : public ActivityDetector {
 public:
  explicit FakeActivityDetector(EffectLog& log) : _log(log) {}
  // The call is logged before returning, so a detection that finds nothing still appears in the
  // order of effects. The found field is empty until a test sets it.
  std::optional<DetectedActivity> detectActivity() override {
    _log.add("detectActivity");
    return found;
  }
  std::optional<DetectedActivity> found;

 private:
  EffectLog& _log;
};

class FakeSidetoneMonitor : public SidetoneMonitor {
 public:
  explicit FakeSidetoneMonitor(EffectLog& log) : _log(log) {}
  // The coroutine finishes at once with startSucceeds. The log joins input, output and volume with
  // commas, so empty device names give "start(,,1)".
  QCoro::Task<bool> start(QString in, QString out, double volume) override {
    _log.add("start(" + in + "," + out + "," + num(volume) + ")");
    co_return startSucceeds;
  }
  void setVolume(double volume) override { _log.add("setVolume(" + num(volume) + ")"); }
  void stop() override { _log.add("stop"); }
  bool startSucceeds = true;

 private:
  EffectLog& _log;
};

class FakeCaptureGain : public CaptureGain {
 public:
  explicit FakeCaptureGain(EffectLog& log) : _log(log) {}
  void setGain(double gain) override { _log.add("setGain(" + num(gain) + ")"); }

 private:
  EffectLog& _log;
};

class FakeDenoiseProcessor : public DenoiseProcessor {
 public:
  explicit FakeDenoiseProcessor(EffectLog& log) : _log(log) {}
  void setWet(double wet) override {
    _log.add("setWet(" + num(wet) + ")");
    // The throw comes after the log line, so a call that fails is still recorded.
    if (throws) throw std::runtime_error("denoiser broke");
  }
  void setEnabled(bool enabled) override { _log.add("setEnabled(" + flag(enabled) + ")"); }
  bool throws = false;

 private:
  EffectLog& _log;
};

// The whole overlay state becomes one log line. Each member is written as
// name/speaking/muted/avatarUrl, and the members are joined by commas. For example, member A,
// speaking, not muted, with no URL, gives "A/true/false/".
inline QString describe(const VoiceOverlayState& s) {
  QStringList members;
  for (const auto& m : s.members)
    members << m.name + "/" + flag(m.speaking) + "/" + flag(m.muted) + "/" + m.avatarUrl;
  return QStringLiteral(
             "refresh(enabled=%1 scale=%2 opacity=%3 position=%4 active=%5 members=[%6])")
      .arg(flag(s.enabled), num(s.scale), num(s.opacity), s.position, flag(s.active),
           members.join(','));
}

class FakeVoiceOverlayView : public VoiceOverlayView {
 public:
  explicit FakeVoiceOverlayView(EffectLog& log) : _log(log) {}
  QCoro::Task<void> loadAvatars(QStringList urls) override {
    _log.add("loadAvatars(" + urls.join(',') + ")");
    co_return;
  }
  // Logging the described state lets a test check every field the view was handed in one entry.
  void refresh(const VoiceOverlayState& state) override { _log.add(describe(state)); }

 private:
  EffectLog& _log;
};

class FakeKeyboardHook : public KeyboardHook {
 public:
  explicit FakeKeyboardHook(EffectLog& log) : _log(log) {}
  // When failWith is set, the callback given is dropped and {false, code} comes back. On success,
  // the kept callback is what installed() reports.
  InstallResult install(KeyCallback onKey) override {
    _log.add("install");
    if (failWith) return {false, *failWith};
    _onKey = std::move(onKey);
    return {true, 0};
  }
  void uninstall() override {
    _log.add("uninstall");
    // Clearing the callback makes key() do nothing and installed() return false.
    _onKey = {};
  }
  // This call is not logged. The callback is only run by lose().
  void setLostCallback(LostCallback onLost) override { _onLost = std::move(onLost); }
  // Simulates the system taking the hook away (its display went).
  void lose() {
    // The key callback is cleared before the lost callback runs, so code reacting to the loss
    // already sees the hook as uninstalled.
    _onKey = {};
    if (_onLost) _onLost();
  }
  // Simulates the system reporting a key (only while installed).
  void key(KeyTransition t, qint32 vk, qint32 scan, bool injected = false) {
    if (_onKey) _onKey(t, KeyRecord{vk, scan, injected});
  }
  bool installed() const { return static_cast<bool>(_onKey); }
  // While this is set, each install fails with this code and leaves any stored key callback as it
  // was.
  std::optional<qint64> failWith;

 private:
  EffectLog& _log;
  KeyCallback _onKey;
  LostCallback _onLost;
};

}  // namespace qorvel::host::testing
