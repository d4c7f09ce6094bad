#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QUrl>

namespace qorvel::network {

// Fetches pictures from anywhere, so it carries no API token and keeps no cookies.
class ImageFetcher {
 public:
  virtual ~ImageFetcher() = default;  // fetches still running end with empty bytes

  // The body of a picture at `url`, or empty bytes when the address is not fetchable
  // (isFetchableImageUrl), the transfer fails or stalls for `transferTimeoutMs`, the status is
  // not 2xx, or the body passes `maxBytes` (given up as soon as the announced length or the
  // bytes received pass it). Credentials in the address never go out; every redirect must stay
  // fetchable and carry no credentials. Never throws.
  virtual QCoro::Task<QByteArray> fetch(QUrl url, qint64 maxBytes, int transferTimeoutMs) = 0;
};

}  // namespace qorvel::network
