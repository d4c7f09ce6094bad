#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QUrl>

class QNetworkAccessManager;

namespace qorvel::images {

// An address pictures may be fetched from: http or https with a host.
bool isFetchableImageUrl(const QUrl& url);

// The body of a picture at `url` over `network`, or empty bytes when the address is not
// fetchable, the transfer fails or stalls for `transferTimeoutMs`, the status is not 2xx, or the
// body passes `maxBytes` (given up as soon as the announced length or the bytes received pass
// it). Credentials in the address and cookies never go out; every redirect must stay fetchable
// and carry no credentials. The manager must carry no API token. Never throws.
QCoro::Task<QByteArray> fetchImageBytes(QNetworkAccessManager* network, QUrl url, qint64 maxBytes,
                                        int transferTimeoutMs = 30000);

}  // namespace qorvel::images
