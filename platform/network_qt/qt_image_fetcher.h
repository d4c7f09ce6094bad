/*
 * Declares the Qt-backed ImageFetcher, which owns one network access manager shared by all its
 * fetches.
 */
#pragma once

#include "platform/network/image_fetcher.h"

#include <memory>

class QNetworkAccessManager;

namespace qorvel::network {

class QtImageFetcher : public ImageFetcher {
 public:
  QtImageFetcher();
  ~QtImageFetcher() override;

  QCoro::Task<QByteArray> fetch(QUrl url, qint64 maxBytes, int transferTimeoutMs) override;

 private:
  std::unique_ptr<QNetworkAccessManager> manager_;
};

}  // namespace qorvel::network
