/*
 * Serves one HTTP POST per connection on loopback. Bytes are collected until the headers and the
 * Content-Length body have arrived. The endpoint records the Authorization header, answers with
 * the signed auth JSON and closes the connection.
 */
#include "signing_auth_endpoint.h"

#include <QMessageAuthenticationCode>
#include <QTcpSocket>
#include <QUrlQuery>

namespace qorvel::peers {

SigningAuthEndpoint::SigningAuthEndpoint(QString key, QByteArray secret, QObject* parent)
    : QObject(parent), key_(std::move(key)), secret_(std::move(secret)) {
  // Port 0 lets the system pick a free port; url() reads it back.
  server_.listen(QHostAddress::LocalHost, 0);
  connect(&server_, &QTcpServer::newConnection, this, &SigningAuthEndpoint::onConnection);
}

QUrl SigningAuthEndpoint::url() const {
  return QUrl(QStringLiteral("http://127.0.0.1:%1/broadcasting/auth").arg(server_.serverPort()));
}

QString SigningAuthEndpoint::signature(const QByteArray& secret, const QString& socketId,
                                       const QString& channel) {
  // The message is socket id, colon, channel; for example "1.2" and "private-channels.7" sign
  // "1.2:private-channels.7", and the result is lowercase hex.
  return QString::fromLatin1(QMessageAuthenticationCode::hash((socketId + ':' + channel).toUtf8(),
                                                              secret, QCryptographicHash::Sha256)
                                 .toHex());
}

void SigningAuthEndpoint::onConnection() {
  // Drains every pending connection, since one signal can cover several.
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    socket->setParent(this);
    // Each socket gets its own buffer, shared with the lambda, because a request can arrive over
    // several readyRead signals.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
      buffer->append(socket->readAll());
      const int headerEnd = int(buffer->indexOf("\r\n\r\n"));
      // Headers are not complete yet; wait for more bytes.
      if (headerEnd < 0) return;
      const QByteArray head = buffer->left(headerEnd);
      qsizetype length = 0;
      for (const QByteArray& line : head.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        const int colon = int(trimmed.indexOf(':'));
        if (colon < 0) continue;
        const QByteArray name = trimmed.left(colon).toLower();
        const QByteArray value = trimmed.mid(colon + 1).trimmed();
        // Names are lowercased so the match ignores case; with no Content-Length the body length
        // stays 0.
        if (name == "content-length") length = value.toLongLong();
        if (name == "authorization") lastAuthorization_ = value;
      }
      const QByteArray body = buffer->mid(headerEnd + 4);
      // The body is still short of Content-Length; wait for more.
      if (body.size() < length) return;
      ++requests_;
      const QUrlQuery form(QString::fromUtf8(body.left(length)));
      const QString socketId = form.queryItemValue(QStringLiteral("socket_id"), QUrl::FullyDecoded);
      const QString channel =
          form.queryItemValue(QStringLiteral("channel_name"), QUrl::FullyDecoded);
      const QByteArray reply =
          "{\"auth\":\"" + key_.toUtf8() + ':' + signature(secret_, socketId, channel).toUtf8() +
          "\"}";
      socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                    "Content-Length: " +
                    QByteArray::number(reply.size()) + "\r\n\r\n" + reply);
      // The reply says Connection: close; the socket is deleted once it disconnects.
      socket->disconnectFromHost();
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  }
}

}  // namespace qorvel::peers
