/*
 * Declares the QWebSocket-backed SocketLink. The socket is a child of the link, handlers_ holds
 * the callbacks passed to open, and goneReported_ keeps the gone handler to a single call.
 */
#pragma once

#include "platform/network/socket_link.h"

#include <QPointer>

class QWebSocket;

namespace qorvel::network {

class QtSocketLink : public SocketLink {
 public:
  explicit QtSocketLink(QObject* parent = nullptr);
  ~QtSocketLink() override;

  void open(const QUrl& url, qint64 maxMessageBytes, Handlers handlers) override;
  bool isConnected() const override;
  void sendText(const QString& text) override;
  void shut() override;
  int closeCode() const override;
  QString closeReason() const override;
  QString errorString() const override;

 private:
  void reportGone();

  QWebSocket* socket_;
  Handlers handlers_;
  bool goneReported_ = false;
};

}  // namespace qorvel::network
