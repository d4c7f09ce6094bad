#pragma once

#include "platform/channels/messenger.h"
#include "platform/state/state.h"

#include <QString>
#include <QWidget>

#include <memory>

namespace qorvel::router {
class Router;
}

namespace qorvel::e2e {

// The application's whole widget tree, started through its entry point in a window of
// the test process, with the host's end of the channels left unserved.
class AppWindow {
 public:
  AppWindow();
  ~AppWindow();

  QWidget* window() const { return window_.get(); }
  state::Container& container() const;
  router::Router& router() const;
  QString location() const;

  template <class W>
  W* find(const QString& name) const {
    return window_->findChild<W*>(name);
  }
  // Saves a picture of the window under build/screenshots/.
  void screenshot(const QString& name) const;

 private:
  channels::MessengerLink link_;
  std::unique_ptr<QWidget> window_;
};

}  // namespace qorvel::e2e
