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
  channels::AppEntry entry() const { return _entry; }
  QString errorString() const { return _error; }

 private:
  QLibrary _library;
  channels::AppEntry _entry = nullptr;
  QString _error;
};

}  // namespace qorvel::host
