#pragma once

#include <QUrl>

namespace qorvel::images {

// An address pictures may be fetched from: http or https with a host. The fetching itself is
// the network module's (platform/network/image_fetcher.h).
bool isFetchableImageUrl(const QUrl& url);

}  // namespace qorvel::images
