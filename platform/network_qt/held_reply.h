#pragma once

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <memory>

namespace qorvel::network {

struct DeleteLater {
  void operator()(QObject* object) const { object->deleteLater(); }
};

// A reply awaited for one exchange, handed back to the event loop when the exchange ends.
using HeldReply = std::unique_ptr<QNetworkReply, DeleteLater>;

// Deleting a manager deletes its replies without a finish, which would leave whoever awaits
// them suspended for good: aborted first, they finish.
inline void abortReplies(QNetworkAccessManager& manager) {
  for (QNetworkReply* reply : manager.findChildren<QNetworkReply*>()) reply->abort();
}

}  // namespace qorvel::network
