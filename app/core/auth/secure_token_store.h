#pragma once

#include "core/auth/token_store.h"

namespace qorvel {

// The token in the platform's protected store for secrets (the Secret Service
// here), never in a plain file: the insecure fallback stays off.
class SecureTokenStore : public TokenStore {
 public:
  static inline const QString kService = QStringLiteral("Qorvel");
  static inline const QString kEntry = QStringLiteral("rsbsgkd_cbmfvy_aioqu");

  explicit SecureTokenStore(QString service = kService);

  QCoro::Task<std::optional<QString>> read() override;
  QCoro::Task<void> write(QString token) override;
  QCoro::Task<void> clear() override;

 private:
  QString service_;
};

}  // namespace qorvel
