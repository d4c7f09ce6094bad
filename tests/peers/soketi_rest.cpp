/*
 * Posts one event to soketi's HTTP events API, signed the Pusher way. The query carries the key,
 * the timestamp and an MD5 of the body, with its keys in sorted order. Method, path and query are
 * then signed with HMAC-SHA256 using the app secret. The call blocks in a local event loop until
 * the reply finishes.
 */
#include "soketi_rest.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QEventLoop>
#include <QMessageAuthenticationCode>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

namespace qorvel::peers {

int triggerEvent(const SoketiPeer& peer, const QString& channel, const QString& event,
                 const nlohmann::ordered_json& data) {
  const nlohmann::ordered_json payload{{"name", event.toStdString()},
                                       {"channel", channel.toStdString()},
                                       {"data", data.dump()}};
  const QByteArray body = QByteArray::fromStdString(payload.dump());
  const QString path = QStringLiteral("/apps/%1/events").arg(peer.app().id);
  // The query, keys in sorted order, is part of what is signed.
  const QString query =
      QStringLiteral("auth_key=%1&auth_timestamp=%2&auth_version=1.0&body_md5=%3")
          .arg(peer.app().key)
          .arg(QDateTime::currentSecsSinceEpoch())
          .arg(QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex()));
  // For example "POST\n/apps/qorvel-test/events\nauth_key=…&body_md5=…", three lines joined by
  // newlines.
  const QByteArray toSign = "POST\n" + path.toUtf8() + '\n' + query.toUtf8();
  const QByteArray signature = QMessageAuthenticationCode::hash(toSign, peer.app().secret.toUtf8(),
                                                                QCryptographicHash::Sha256)
                                   .toHex();
  QUrl url(QStringLiteral("http://127.0.0.1:%1%2?%3&auth_signature=%4")
               .arg(peer.port())
               .arg(path, query, QString::fromLatin1(signature)));
  QNetworkAccessManager network;
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
  // The transfer timeout guarantees finished is emitted even if the server never answers.
  request.setTransferTimeout(10000);
  QNetworkReply* reply = network.post(request, body);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // Returns after success, error or timeout; a reply without a status yields 0.
  loop.exec();
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  reply->deleteLater();
  return status;
}

}  // namespace qorvel::peers
