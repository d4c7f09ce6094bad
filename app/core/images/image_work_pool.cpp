#include "core/images/image_work_pool.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

namespace qorvel {

QThreadPool* imageWorkPool() {
  static QPointer<QThreadPool> pool;
  if (!pool) {
    // Kept with the application, which waits for its work when it ends.
    pool = new QThreadPool(QCoreApplication::instance());
    pool->setMaxThreadCount(qBound(2, QThread::idealThreadCount() / 2, 4));
  }
  return pool;
}

}  // namespace qorvel
