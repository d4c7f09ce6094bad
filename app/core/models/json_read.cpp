#include "core/models/json_read.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace qorvel::json {

const Json* field(const Json& obj, const char* key) {
  if (!obj.is_object()) return nullptr;
  const auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

const Json* firstPresent(const Json& obj, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    const Json* value = field(obj, key);
    if (!isMissing(value)) return value;
  }
  return nullptr;
}

const Json* objectField(const Json& obj, const char* key) {
  const Json* value = field(obj, key);
  return value != nullptr && value->is_object() ? value : nullptr;
}

QString plainText(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get_ref<const std::string&>());
  return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QString text(const Json* value, const QString& fallback) {
  return isMissing(value) ? fallback : plainText(*value);
}

std::optional<QString> optionalText(const Json* value) {
  if (isMissing(value)) return std::nullopt;
  if (!value->is_string()) {
    throw JsonFormatError("expected a text or null, got " + std::string(value->type_name()));
  }
  return QString::fromStdString(value->get_ref<const std::string&>());
}

namespace {
qint64 truncateSaturating(double number) {
  constexpr double kMax = 9223372036854775807.0;  // rounds to 2^63
  if (number >= kMax) return std::numeric_limits<qint64>::max();
  if (number <= -kMax) return std::numeric_limits<qint64>::min();
  return static_cast<qint64>(std::trunc(number));
}
}  // namespace

qint64 parseInt(const Json* value) {
  if (isMissing(value)) return 0;
  if (value->is_number_unsigned()) {
    const auto number = value->get<quint64>();
    return number > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                : qint64(number);
  }
  if (value->is_number_integer()) return value->get<qint64>();
  if (value->is_number_float()) return truncateSaturating(value->get<double>());
  bool ok = false;
  const qint64 parsed = plainText(*value).trimmed().toLongLong(&ok, 10);
  return ok ? parsed : 0;
}

std::optional<qint64> optionalInt(const Json* value) {
  if (isMissing(value)) return std::nullopt;
  return parseInt(value);
}

std::optional<QDateTime> parseIsoTime(const QString& text) {
  // Date, optional time with optional fraction, optional zone (Z or an offset).
  static const QRegularExpression pattern(QStringLiteral(
      R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[ Tt](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"
      R"(( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
  const auto m = pattern.match(text);
  if (!m.hasMatch()) return std::nullopt;
  const auto number = [&](int group) { return m.captured(group).toInt(); };
  const QDate date(number(1), number(2), number(3));
  int msecs = 0;
  if (m.hasCaptured(7)) msecs = (m.captured(7) + QStringLiteral("00")).left(3).toInt();
  const QTime clock(number(4), number(5), number(6), msecs);
  if (!date.isValid() || !clock.isValid()) return std::nullopt;
  if (!m.hasCaptured(8)) return QDateTime(date, clock, Qt::LocalTime);
  QDateTime utc(date, clock, Qt::UTC);
  if (m.hasCaptured(9)) {
    const int offset = (number(10) * 60 + number(11)) * 60;
    if (number(10) > 23 || number(11) > 59) return std::nullopt;
    utc = utc.addSecs(m.captured(9) == QStringLiteral("-") ? offset : -offset);
  }
  return utc;
}

}  // namespace qorvel::json
