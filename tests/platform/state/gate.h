#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QCoreApplication>
#include <QObject>

namespace qorvel::state::testing {

// A point where a test fetch waits until the test lets it go on. The waiting
// coroutine resumes on the next event-loop turn (queued signal).
class Gate : public QObject {
  Q_OBJECT
 public:
  QCoro::Task<void> wait() { co_await qCoro(this, &Gate::opened); }
  void open() { emit opened(); }
  // Opens and lets the waiting fetch run to its end.
  void release() {
    open();
    QCoreApplication::processEvents();
  }

 signals:
  void opened();
};

}  // namespace qorvel::state::testing
