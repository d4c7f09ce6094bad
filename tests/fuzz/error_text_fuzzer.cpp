// What reaches the screen and the log from outside text: the error text of a failed
// request's body, and the secret scrubber every log line passes. A secret placed in any
// of the usual forms, between lines of arbitrary text, never survives the scrubber.
#include "fuzz_support.h"

#include "base/logging/log_line.h"
#include "core/api/api_error_text.h"
#include "platform/json/bounded_json.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QDateTime>

#include <cctype>
#include <cstdio>
#include <cstdlib>

using namespace qorvel;

namespace {

void checkShownText(const QString& shown) {
  // A line or two on the screen: never empty, never the megabytes a reply can carry.
  if (shown.trimmed().isEmpty() || shown.size() > 300) std::abort();
}

// A secret the scrubber must recognise by its place alone: token characters only, with a
// digit, so it cannot be a piece of the fixed text around it or of the marker.
QString secretFrom(FuzzedDataProvider& input) {
  QString secret;
  const std::string raw = input.ConsumeRandomLengthString(48);
  for (const char c : raw) {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '~' || c == '-')
      secret += QLatin1Char(c);
  }
  secret += QStringLiteral("7q");
  while (secret.size() < 8) secret += QLatin1Char('x');
  return secret;
}

QString placed(int form, const QString& s) {
  switch (form) {
    case 0: return QStringLiteral("Authorization: Bearer ") + s;
    case 1: return QStringLiteral("{\"token\":\"") + s + QStringLiteral("\",\"user\":{}}");
    case 2: return QStringLiteral("POST /login password=") + s + QStringLiteral("&remember=1");
    case 3: return QStringLiteral("GET https://alice:") + s + QStringLiteral("@api.example/x");
    case 4: return QStringLiteral("Cookie: session=") + s + QStringLiteral("; theme=dark");
    case 5: return QStringLiteral("\"password_confirmation\": \"") + s + QLatin1Char('"');
    case 6: return QStringLiteral("accessToken=") + s;
    case 7: return QStringLiteral("{\\\"api_key\\\":\\\"") + s + QStringLiteral("\\\"}");
    default: return QStringLiteral("failed: bearer ") + s + QStringLiteral(" refused");
  }
}

void checkScrubber(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const int form = input.ConsumeIntegralInRange(0, 8);
  const QString secret = secretFrom(input);
  const QString before = QString::fromStdString(input.ConsumeRandomLengthString(512));
  const QString after = QString::fromStdString(input.ConsumeRemainingBytesAsString());
  if (before.contains(secret) || after.contains(secret)) return;
  const QString text = before + QLatin1Char('\n') + placed(form, secret) + QLatin1Char('\n') + after;
  const QString scrubbed = scrubSecrets(text);
  if (scrubbed.contains(secret)) {
    const auto shown = [](const QString& t) {
      return t.toUtf8().replace('\0', "\\0").toStdString();
    };
    std::fprintf(stderr, "secret %s survived:\n%s\n---\n%s\n", shown(secret).c_str(),
                 shown(text).c_str(), shown(scrubbed).c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::startApplication(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString text = fuzz::textOf(data, size);
  const Json body = boundedjson::parse<Json>(fuzz::bytesOf(data, size));
  checkShownText(_extractErrorMessage(body.is_discarded() ? Json() : body));
  checkShownText(_localizeValidation(text));
  formatLogLine(QDateTime::currentDateTime(), text);
  checkScrubber(data, size);
  return 0;
}
