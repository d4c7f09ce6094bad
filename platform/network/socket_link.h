#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

namespace qorvel::network {

// A WebSocket carrying text frames. A QObject for its owner's deleteLater() and QPointer; it
// declares no signals of its own, because its code lives in the network module and signals
// are looked up by the address of their function, which differs between the two libraries.
class SocketLink : public QObject {
 public:
  struct Handlers {
    std::function<void(const QString&)> textReceived;
    // Once, when the connection closes or fails; closeCode() and the texts then say how.
    std::function<void()> gone;
  };

  using QObject::QObject;

  // Handlers run on this object's thread, never after shut() or after it is gone.
  virtual void open(const QUrl& url, qint64 maxMessageBytes, Handlers handlers) = 0;
  virtual bool isConnected() const = 0;
  virtual void sendText(const QString& text) = 0;
  // Closes with the normal code when connected, else aborts.
  virtual void shut() = 0;
  virtual int closeCode() const = 0;
  virtual QString closeReason() const = 0;
  virtual QString errorString() const = 0;
};

}  // namespace qorvel::network
