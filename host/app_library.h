#pragma once

#include "platform/channels/app_entry.h"

#include <QLibrary>
#include <QString>

namespace qorvel::host {

// The application library beside the program: "data/app" with the platform's
// library suffix. It is never
// unloaded: the application's objects live until the process ends.
class AppLibrary {
 public:
  static QString defaultPath();

  // Loads the library and finds its entry point; false with errorString() otherwise.
  bool load(const QString& path);
  channels::AppEntry entry() const { return entry_; }
  QString errorString() const { return error_; }

 private:
  QLibrary library_;
  channels::AppEntry entry_ = nullptr;
  QString error_;
};

}  // namespace qorvel::host
