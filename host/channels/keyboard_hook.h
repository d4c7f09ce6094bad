#pragma once

#include <QtGlobal>

#include <functional>

namespace qorvel::host {

struct KeyRecord {
  qint32 virtualKey = 0;  // Windows virtual-key code
  qint32 scanCode = 0;
  bool injected = false;  // synthesised by software
};

enum class KeyTransition { down, up };

// A system-wide keyboard watcher. It reports every raw press and release
// (auto-repeat included) of every key and never swallows one.
class KeyboardHook {
 public:
  using KeyCallback = std::function<void(KeyTransition, const KeyRecord&)>;
  using LostCallback = std::function<void()>;
  struct InstallResult {
    bool installed = false;
    qint64 errorCode = 0;  // the system's error when not installed
  };

  virtual ~KeyboardHook() = default;
  virtual InstallResult install(KeyCallback onKey) = 0;
  virtual void uninstall() = 0;
  // Called when an installed hook stops seeing keys by itself (its display went away); it
  // sees none until installed again. A hook that cannot be lost never calls it.
  virtual void setLostCallback(LostCallback onLost) { (void)onLost; }
};

}  // namespace qorvel::host
