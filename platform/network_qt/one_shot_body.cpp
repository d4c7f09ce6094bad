/*
 * Serves one byte array as a read-only device. Each read copies the next slice and moves the
 * offset forward for good.
 */
#include "platform/network_qt/one_shot_body.h"

#include <algorithm>
#include <cstring>

namespace qorvel::network {

OneShotBody::OneShotBody(QByteArray bytes, QObject* parent)
    : QIODevice(parent), bytes_(std::move(bytes)) {
  open(QIODevice::ReadOnly);
}

qint64 OneShotBody::bytesAvailable() const {
  // Counts the unread bytes here plus any that QIODevice already buffered from earlier readData
  // calls.
  return bytes_.size() - read_ + QIODevice::bytesAvailable();
}

qint64 OneShotBody::readData(char* data, qint64 maxSize) {
  const qint64 count = std::min(maxSize, qint64(bytes_.size()) - read_);
  if (count <= 0) return -1;  // the end: nothing more will come
  std::memcpy(data, bytes_.constData() + read_, size_t(count));
  read_ += count;
  return count;
}

}  // namespace qorvel::network
