/*
 * Keeps the access token in the platform's protected credential store through QtKeychain jobs that
 * share one service name and one entry key. Each of read, write and clear makes its own job and
 * runs it to the end with runJob. It then turns the job's error code into a value, an empty answer
 * or a thrown TokenStoreError carrying the job's message.
 */
#include "core/auth/secure_token_store.h"

#include <qt6keychain/keychain.h>
#include <QCoroSignal>

#include <memory>

namespace qorvel {
namespace {

// Runs a job to its end; the job is owned here, not deleted by itself.
template <typename J>
QCoro::Task<void> runJob(J& job) {
  // The caller's unique_ptr owns the job and still reads its error and data after it finishes, so
  // the job must not delete itself.
  job.setAutoDelete(false);
  // With the fallback off, the job never stores the token outside the protected store.
  job.setInsecureFallback(false);
  job.setKey(SecureTokenStore::kEntry);
  job.start();
  co_await qCoro(&job, &QKeychain::Job::finished);
}

TokenStoreError failure(const char* what, const QKeychain::Job& job) {
  return TokenStoreError(std::string(what) + ": " + job.errorString().toStdString());
}

}  // namespace

const state::Provider<std::shared_ptr<TokenStore>> tokenStoreProvider([](state::Ref&) {
  return std::static_pointer_cast<TokenStore>(std::make_shared<SecureTokenStore>());
});

SecureTokenStore::SecureTokenStore(QString service) : service_(std::move(service)) {}

QCoro::Task<std::optional<QString>> SecureTokenStore::read() {
  auto job = std::make_unique<QKeychain::ReadPasswordJob>(service_);
  co_await runJob(*job);
  // A missing entry is the normal empty case, not a failure.
  if (job->error() == QKeychain::EntryNotFound) co_return std::nullopt;
  if (job->error() != QKeychain::NoError) throw failure("token read failed", *job);
  co_return job->textData();
}

QCoro::Task<void> SecureTokenStore::write(QString token) {
  auto job = std::make_unique<QKeychain::WritePasswordJob>(service_);
  job->setTextData(token);
  co_await runJob(*job);
  if (job->error() != QKeychain::NoError) throw failure("token write failed", *job);
}

QCoro::Task<void> SecureTokenStore::clear() {
  auto job = std::make_unique<QKeychain::DeletePasswordJob>(service_);
  co_await runJob(*job);
  // Clearing an entry that does not exist counts as success.
  if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
    throw failure("token clear failed", *job);
}

}  // namespace qorvel
