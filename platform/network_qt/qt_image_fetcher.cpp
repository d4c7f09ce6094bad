#include "platform/network_qt/qt_image_fetcher.h"

#include "platform/images/image_fetch.h"
#include "platform/network_qt/held_reply.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace qorvel::network {

using images::isFetchableImageUrl;

namespace {

constexpr int kMaxRedirects = 5;

}  // namespace

QtImageFetcher::QtImageFetcher() : manager_(std::make_unique<QNetworkAccessManager>()) {}

QtImageFetcher::~QtImageFetcher() {
  // Fetches still running, and whoever waits for the same picture, end with no bytes.
  abortReplies(*manager_);
}

QCoro::Task<QByteArray> QtImageFetcher::fetch(QUrl url, qint64 maxBytes, int transferTimeoutMs) {
  if (!isFetchableImageUrl(url)) co_return QByteArray();
  // Credentials in an address would turn into an Authorization header.
  url.setUserInfo(QString());
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::UserVerifiedRedirectPolicy);
  request.setMaximumRedirectsAllowed(kMaxRedirects);
  request.setTransferTimeout(transferTimeoutMs);
  // Pictures come from many hosts: no cookies go out or are kept.
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  HeldReply reply(manager_->get(request));
  QNetworkReply* raw = reply.get();
  // Every hop must stay on http or https, and carry no credentials.
  QObject::connect(raw, &QNetworkReply::redirected, raw, [raw](const QUrl& target) {
    if (isFetchableImageUrl(target) && target.userInfo().isEmpty()) {
      emit raw->redirectAllowed();
    } else {
      raw->abort();
    }
  });
  // Given up early, so an endless or huge body is never held whole.
  QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, maxBytes] {
    const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > maxBytes) raw->abort();
  });
  QObject::connect(raw, &QNetworkReply::downloadProgress, raw,
                   [raw, maxBytes](qint64 received, qint64) {
                     if (received > maxBytes) raw->abort();
                   });
  // Awaited on the reply itself, which wakes straight from its finish (also the one
  // an abort gives when the manager goes); waitForFinished() would wake through a
  // queued event that dies with the reply.
  if (!raw->isFinished()) co_await raw;
  const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (raw->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
    co_return QByteArray();
  }
  co_return raw->readAll();
}

}  // namespace qorvel::network
