#include "base/config/app_config.h"

#include <gtest/gtest.h>

#include <functional>

namespace qorvel {
namespace {

// Sets one environment variable for the test's life.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const QByteArray& value) : name_(name) { qputenv(name, value); }
  ~ScopedEnv() { qunsetenv(name_); }

 private:
  const char* name_;
};

TEST(AppConfigTest, BuiltInAddresses) {
  EXPECT_EQ(AppConfig::apiUrl(), QStringLiteral("https://" QORVEL_API_HOST "/api/v1"));
  EXPECT_EQ(AppConfig::reverbAuthorizationUrl(),
            QStringLiteral("https://" QORVEL_API_HOST "/broadcasting/auth"));
  EXPECT_EQ(AppConfig::webUrl(), QStringLiteral("https://" QORVEL_WEB_HOST));
  EXPECT_EQ(AppConfig::realtimeUrl(),
            QStringLiteral("wss://" QORVEL_API_HOST ":443/app/" QORVEL_PUSHER_KEY));
}

struct OverrideCase {
  const char* variable;
  const char* value;
  const char* expected;  // nullptr: ignored, the built-in address stays
};

TEST(AppConfigTest, OverridesOnlySecureOrLoopback) {
  const OverrideCase cases[] = {
      {"QORVEL_API_URL", "http://127.0.0.1:8123/api/v1", "http://127.0.0.1:8123/api/v1"},
      {"QORVEL_API_URL", "http://127.4.5.6:8123/api/v1/", "http://127.4.5.6:8123/api/v1"},
      {"QORVEL_API_URL", "http://localhost:80/api/v1", "http://localhost:80/api/v1"},
      {"QORVEL_API_URL", "http://[::1]:9000/api/v1", "http://[::1]:9000/api/v1"},
      {"QORVEL_API_URL", "http://[0:0:0:0:0:0:0:1]:9000/api/v1", "http://[::1]:9000/api/v1"},
      {"QORVEL_API_URL", "http://[::ffff:127.0.0.1]:9000/api/v1",
       "http://[::ffff:127.0.0.1]:9000/api/v1"},
      {"QORVEL_API_URL", "http://127.1:8123/api/v1", "http://127.0.0.1:8123/api/v1"},
      {"QORVEL_API_URL", "http://[::2]/api/v1", nullptr},
      {"QORVEL_API_URL", "http://[::ffff:128.0.0.1]/api/v1", nullptr},
      {"QORVEL_API_URL", "http://127.0.0.1.example.org/api/v1", nullptr},
      {"QORVEL_API_URL", "https://staging.example.org/api/v1",
       "https://staging.example.org/api/v1"},
      {"QORVEL_API_URL", "http://example.org/api/v1", nullptr},
      {"QORVEL_API_URL", "http://128.0.0.1/api/v1", nullptr},
      {"QORVEL_API_URL", "http://localhost.example.org/api/v1", nullptr},
      {"QORVEL_API_URL", "ftp://127.0.0.1/api/v1", nullptr},
      {"QORVEL_API_URL", "http://127.0.0.1/api/v1?x=1", nullptr},
      {"QORVEL_API_URL", "http://user:pw@127.0.0.1/api/v1", nullptr},
      {"QORVEL_API_URL", "not a url", nullptr},
      {"QORVEL_WEB_URL", "http://127.0.0.1:9999", "http://127.0.0.1:9999"},
      {"QORVEL_WEB_URL", "http://evil.example", nullptr},
      {"QORVEL_REALTIME_URL", "ws://127.0.0.1:6001/app/key", "ws://127.0.0.1:6001/app/key"},
      {"QORVEL_REALTIME_URL", "wss://rt.example.org/app/key", "wss://rt.example.org/app/key"},
      {"QORVEL_REALTIME_URL", "ws://rt.example.org/app/key", nullptr},
      {"QORVEL_REALTIME_URL", "http://127.0.0.1:6001/app/key", nullptr},
  };
  for (const OverrideCase& c : cases) {
    const std::function<QString()> read =
        QByteArray(c.variable) == "QORVEL_API_URL"   ? &AppConfig::apiUrl
        : QByteArray(c.variable) == "QORVEL_WEB_URL" ? &AppConfig::webUrl
                                                     : &AppConfig::realtimeUrl;
    const QString builtIn = read();
    ScopedEnv env(c.variable, c.value);
    EXPECT_EQ(read(), c.expected ? QString::fromUtf8(c.expected) : builtIn)
        << c.variable << "=" << c.value;
  }
}

TEST(AppConfigTest, ARefusedOverrideIsReportedByNameAndAnAcceptedOneIsNot) {
  EXPECT_TRUE(AppConfig::refusedOverrides().isEmpty());
  ScopedEnv api("QORVEL_API_URL", "http://example.org/api/v1");
  ScopedEnv web("QORVEL_WEB_URL", "http://127.0.0.1:9999");
  ScopedEnv realtime("QORVEL_REALTIME_URL", "ws://127.0.0.1:6001/app/key?x=1");
  const QStringList refused = AppConfig::refusedOverrides();
  ASSERT_EQ(refused.size(), 2);
  EXPECT_TRUE(refused[0].startsWith("QORVEL_API_URL is set but refused"))
      << refused[0].toStdString();
  EXPECT_TRUE(refused[0].contains("http:// to a loopback host"));
  EXPECT_TRUE(refused[0].contains("no user, query or fragment"));
  EXPECT_TRUE(refused[1].startsWith("QORVEL_REALTIME_URL")) << refused[1].toStdString();
  // The value itself may carry a secret: it is never repeated.
  EXPECT_FALSE(refused.join(' ').contains("example.org"));
}

TEST(AppConfigTest, AuthorizationAddressSitsAtTheOverriddenHostRoot) {
  ScopedEnv env("QORVEL_API_URL", "http://127.0.0.1:8123/api/v1");
  EXPECT_EQ(AppConfig::reverbAuthorizationUrl(),
            QStringLiteral("http://127.0.0.1:8123/broadcasting/auth"));
}

}  // namespace
}  // namespace qorvel
