#pragma once

#include <QByteArray>
#include <QString>
#include <QTcpServer>
#include <QUrl>

namespace qorvel::peers {

// A private-channel authorisation endpoint on 127.0.0.1, as a real API serves it:
// it answers a form POST of "socket_id" and "channel_name" with
// {"auth": "<key>:<HMAC-SHA256 of "socket_id:channel_name" with the secret>"}.
class SigningAuthEndpoint : public QObject {
  Q_OBJECT

 public:
  SigningAuthEndpoint(QString key, QByteArray secret, QObject* parent = nullptr);

  QUrl url() const;
  // Signs with another secret from now on, so the server must refuse the signature.
  void signWith(QByteArray secret) { secret_ = std::move(secret); }
  int requestCount() const { return requests_; }
  QByteArray lastAuthorization() const { return lastAuthorization_; }

  static QString signature(const QByteArray& secret, const QString& socketId,
                           const QString& channel);

 private:
  void onConnection();

  QTcpServer server_;
  QString key_;
  QByteArray secret_;
  int requests_ = 0;
  QByteArray lastAuthorization_;
};

}  // namespace qorvel::peers
