#pragma once

#include <QCoreApplication>
#include <QStringList>
#include <QtGlobal>

#include <functional>

namespace qorvel::channels::testing {

// Collects qWarning output while alive.
class WarningCapture {
 public:
  WarningCapture() {
    _self = this;
    _previous = qInstallMessageHandler(&WarningCapture::handle);
  }
  ~WarningCapture() {
    qInstallMessageHandler(_previous);
    _self = nullptr;
  }
  const QStringList& warnings() const { return _warnings; }

 private:
  static void handle(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtWarningMsg && _self) _self->_warnings << text;
  }
  inline static WarningCapture* _self = nullptr;
  QtMessageHandler _previous = nullptr;
  QStringList _warnings;
};

// Runs every queued delivery that is already posted (and what those post).
inline void drainEvents() {
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
}

}  // namespace qorvel::channels::testing
