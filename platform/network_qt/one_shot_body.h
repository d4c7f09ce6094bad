#pragma once

#include <QByteArray>
#include <QIODevice>

namespace qorvel::network {

// A request body that can be read only once. Qt's HTTP layer sends a request
// again by itself when its connection drops before the reply; for a request
// that is not idempotent (a registration, a message) that would do the work
// twice, so such bodies refuse to rewind and the drop is reported instead.
class OneShotBody : public QIODevice {
 public:
  explicit OneShotBody(QByteArray bytes, QObject* parent = nullptr);

  bool isSequential() const override { return true; }
  // Refused, so the network layer cannot start the body over.
  bool reset() override { return false; }
  qint64 bytesAvailable() const override;
  qint64 size() const override { return bytes_.size(); }

 protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QByteArray bytes_;
  qint64 read_ = 0;
};

}  // namespace qorvel::network
