/*
 * Adapts a QWebSocket to SocketLink. open installs the caller's handlers and size limits and
 * forwards text frames to textReceived. A disconnect or socket error reaches the gone handler at
 * most once, through reportGone. shut marks the link as gone before closing, so a close the owner
 * asked for never calls gone.
 */
#include "platform/network_qt/qt_socket_link.h"

#include <QTimer>
#include <QWebSocket>

namespace qorvel::network {

QtSocketLink::QtSocketLink(QObject* parent)
    : SocketLink(parent),
      socket_(new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this)) {}

QtSocketLink::~QtSocketLink() {
  // Cuts this object's connections so the socket, a child deleted after this body runs, cannot
  // call back into a half-destroyed link.
  socket_->disconnect(this);
}

void QtSocketLink::open(const QUrl& url, qint64 maxMessageBytes, Handlers handlers) {
  handlers_ = std::move(handlers);
  socket_->setMaxAllowedIncomingMessageSize(quint64(maxMessageBytes));
  socket_->setMaxAllowedIncomingFrameSize(quint64(maxMessageBytes));
  connect(socket_, &QWebSocket::textMessageReceived, this, [this](const QString& message) {
    if (handlers_.textReceived) handlers_.textReceived(message);
  });
  connect(socket_, &QWebSocket::disconnected, this, [this] { reportGone(); });
  // An error may come just before "disconnected" with the close code; let that go first.
  connect(socket_, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
          [this](QAbstractSocket::SocketError) {
            // Deferred by one event-loop turn so that a following disconnected signal reports
            // first and carries the close code; goneReported_ then drops this later call.
            QTimer::singleShot(0, this, [this] { reportGone(); });
          });
  socket_->open(url);
}

void QtSocketLink::reportGone() {
  if (goneReported_) return;
  goneReported_ = true;
  if (handlers_.gone) handlers_.gone();
}

bool QtSocketLink::isConnected() const {
  return socket_->state() == QAbstractSocket::ConnectedState;
}

void QtSocketLink::sendText(const QString& text) {
  socket_->sendTextMessage(text);
}

void QtSocketLink::shut() {
  // Set first: a reportGone already queued by an error signal is not removed by disconnect, so
  // this flag is what silences it.
  goneReported_ = true;
  socket_->disconnect(this);
  if (isConnected()) {
    socket_->close(QWebSocketProtocol::CloseCodeNormal);
  } else {
    socket_->abort();
  }
}

int QtSocketLink::closeCode() const {
  return socket_->closeCode();
}

QString QtSocketLink::closeReason() const {
  return socket_->closeReason();
}

QString QtSocketLink::errorString() const {
  return socket_->errorString();
}

}  // namespace qorvel::network
