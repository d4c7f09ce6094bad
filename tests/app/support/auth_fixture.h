#pragma once

#include "core/api/api_providers.h"
#include "core/auth/auth_controller.h"
#include "shell/auth_hooks.h"
#include "tests/app/support/memory_token_store.h"
#include "tests/support/await_task.h"
#include "tests/support/fake_http_server.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace qorvel::test {

// A container whose REST client talks to a fake server and whose token store
// lives in memory; the session and everything else are the real ones.
class AuthFixture : public ::testing::Test {
 protected:
  FakeHttpServer server;
  std::shared_ptr<MemoryTokenStore> store = std::make_shared<MemoryTokenStore>();
  std::unique_ptr<state::Container> container;

  // What a suite puts in place beyond the REST client and the token store.
  virtual std::vector<state::Override> extraOverrides() { return {}; }

  void SetUp() override {
    const QString base = server.origin() + QStringLiteral("/api/v1");
    std::vector<state::Override> overrides{
        tokenStoreProvider.overrideWithValue(store),
        authHooksProvider.overrideWithValue(shellAuthHooks()),
        tokenStoreWaitProvider.overrideWithValue(std::chrono::milliseconds(300)),
        apiClientProvider.overrideWith([base](state::Ref& ref) {
          std::weak_ptr<ApiSession> session = ref.read(apiSessionProvider);
          return std::make_shared<ApiClient>(
              [session]() -> std::optional<QString> {
                auto live = session.lock();
                return live ? live->token : std::nullopt;
              },
              [session](const QString& message) {
                auto live = session.lock();
                if (live && live->onBanned) live->onBanned(message);
              },
              base);
        }),
    };
    for (auto& extra : extraOverrides()) overrides.push_back(std::move(extra));
    container = std::make_unique<state::Container>(std::move(overrides));
  }
  void TearDown() override { container.reset(); }

  AuthState auth() { return container->read(authProvider); }
  AuthController& controller() { return container->notifier(authProvider); }
  ApiSession& session() { return *container->read(apiSessionProvider); }
  // Builds the controller and waits until restoring has ended loading.
  void restore() {
    controller();
    ASSERT_TRUE(QTest::qWaitFor([&] { return auth().status != AuthStatus::loading; }, 5000));
  }
  static Json userJson(const char* id, const char* nickname) {
    return Json{{"id", id}, {"nickname", nickname}};
  }
};

}  // namespace qorvel::test
