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
    self_ = this;
    previous_ = qInstallMessageHandler(&WarningCapture::handle);
  }
  ~WarningCapture() {
    qInstallMessageHandler(previous_);
    self_ = nullptr;
  }
  const QStringList& warnings() const { return warnings_; }

 private:
  static void handle(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtWarningMsg && self_) self_->warnings_ << text;
  }
  inline static WarningCapture* self_ = nullptr;
  QtMessageHandler previous_ = nullptr;
  QStringList warnings_;
};

// Runs every queued delivery that is already posted (and what those post).
inline void drainEvents() {
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
}

}  // namespace qorvel::channels::testing
