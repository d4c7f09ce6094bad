/*
 * Implements the lenient JSON readers that the models share. They look a value up by key or by the
 * first non-null of several keys, and turn any value into text or into a saturated 64-bit integer.
 * Timestamps go first through a hand-written reader of the common ISO form and then through a
 * general pattern. Both give local time when no zone is given and a UTC instant otherwise. Only
 * optionalText throws.
 */
#include "core/models/json_read.h"

#include <QRegularExpression>

#include <cmath>
#include <string_view>
#include <limits>

namespace qorvel::json {

// Returns nullptr for an input that is not an object as well as for an absent key, so lookups can
// be chained on any value.
const Json* field(const Json& obj, const char* key) {
  if (!obj.is_object()) return nullptr;
  const auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

// A key holding null is passed over and the next one is tried. The result is nullptr when every
// key is absent or null.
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

// Strings come back as they are and integers as their digits. Anything else comes back as compact
// JSON with invalid UTF-8 replaced, so true becomes "true".
QString plainText(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get_ref<const std::string&>());
  if (value.is_number_unsigned()) return QString::number(value.get<quint64>());
  if (value.is_number_integer()) return QString::number(value.get<qint64>());
  return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QString text(const Json* value, const QString& fallback) {
  return isMissing(value) ? fallback : plainText(*value);
}

// Absent or null gives nullopt, while a number, boolean, object or array throws rather than being
// converted.
std::optional<QString> optionalText(const Json* value) {
  if (isMissing(value)) return std::nullopt;
  if (!value->is_string()) {
    throw JsonFormatError("expected a text or null, got " + std::string(value->type_name()));
  }
  return QString::fromStdString(value->get_ref<const std::string&>());
}

namespace {
qint64 truncateSaturating(double number) {
  // Because that bound equals 2^63, any double at or above it is too large to cast and saturates
  // instead.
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
    // Unsigned values above the signed maximum saturate, so 18446744073709551615 becomes
    // 9223372036854775807.
    return number > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                : qint64(number);
  }
  if (value->is_number_integer()) return value->get<qint64>();
  // Floats truncate toward zero, so 3.9 gives 3 and -3.9 gives -3.
  if (value->is_number_float()) return truncateSaturating(value->get<double>());
  bool ok = false;
  // Text such as " 42 " parses after trimming. Anything that fails, including booleans and
  // objects, reads as 0.
  const qint64 parsed = plainText(*value).trimmed().toLongLong(&ok, 10);
  return ok ? parsed : 0;
}

std::optional<qint64> optionalInt(const Json* value) {
  if (isMissing(value)) return std::nullopt;
  return parseInt(value);
}

namespace {

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar.
constexpr qint64 daysFromCivil(int year, int month, int day) {
  // Counting years from March puts the leap day last, so dayOfYear needs no leap test. January and
  // February count as months 10 and 11 of the year before.
  const int y = year - (month <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yearOfEra = y - era * 400;
  const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // The final subtraction re-bases the count so that 1970-01-01 is day 0, as the assertion below
  // checks.
  return qint64(era) * 146097 + dayOfEra - 719468;
}
static_assert(daysFromCivil(1970, 1, 1) == 0 && daysFromCivil(2000, 3, 1) == 11017 &&
              daysFromCivil(1, 1, 1) == -719162);

// The form servers send nearly always, "2026-01-02T03:04:05(.fff)(Z|+08:00)", read without
// the general pattern; nullopt hands anything else to it. Same results as the pattern.
std::optional<QDateTime> parseCommonIsoTime(std::string_view s) {
  const auto digits = [&](std::size_t at, std::size_t count, int& out) {
    if (at + count > s.size()) return false;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
      if (s[i] < '0' || s[i] > '9') return false;
      value = value * 10 + (s[i] - '0');
    }
    out = value;
    return true;
  };
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // Text shorter than 19 characters, or with a separator out of place, is left to the general
  // pattern. The date and time may be split by T, t or a space.
  if (s.size() < 19 || s[4] != '-' || s[7] != '-' || (s[10] != 'T' && s[10] != 't' && s[10] != ' ') ||
      s[13] != ':' || s[16] != ':' || !digits(0, 4, year) || !digits(5, 2, month) ||
      !digits(8, 2, day) || !digits(11, 2, hour) || !digits(14, 2, minute) ||
      !digits(17, 2, second)) {
    return std::nullopt;
  }
  std::size_t at = 19;
  int msecs = 0;
  if (at < s.size() && (s[at] == '.' || s[at] == ',')) {
    std::size_t end = ++at;
    while (end < s.size() && s[end] >= '0' && s[end] <= '9') ++end;
    if (end == at) return std::nullopt;
    // Only the first three fraction digits count, padded with zeros, so .5 gives 500 ms and
    // .123456 gives 123 ms.
    for (std::size_t i = 0; i < 3; ++i) msecs = msecs * 10 + (at + i < end ? s[at + i] - '0' : 0);
    at = end;
  }
  if (at == s.size()) {
    const QDate date(year, month, day);
    const QTime clock(hour, minute, second, msecs);
    if (!date.isValid() || !clock.isValid()) return std::nullopt;
    return QDateTime(date, clock, Qt::LocalTime);
  }
  int offset = 0;
  if ((s[at] == 'Z' || s[at] == 'z') && at + 1 == s.size()) {
    // UTC
  } else if ((s[at] == '+' || s[at] == '-') && at + 6 == s.size() && s[at + 3] == ':') {
    int hours = 0, minutes = 0;
    if (!digits(at + 1, 2, hours) || !digits(at + 4, 2, minutes)) return std::nullopt;
    if (hours > 23 || minutes > 59) return std::nullopt;
    // For example, -05:30 gives -19800 seconds, which is later subtracted to reach UTC.
    offset = (hours * 60 + minutes) * 60 * (s[at] == '-' ? -1 : 1);
  } else {
    return std::nullopt;
  }
  // A time with its zone is an instant: counted here (proleptic Gregorian days, as QDate
  // counts them) rather than through the calendar classes.
  static constexpr int kDaysIn[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  // Calendar validity is checked by hand because no QDate is built on this path, and a year below
  // 1 is refused.
  if (year < 1 || month < 1 || month > 12 || day < 1 ||
      day > kDaysIn[month - 1] + (month == 2 && leap ? 1 : 0) || hour > 23 || minute > 59 ||
      second > 59) {
    return std::nullopt;
  }
  const qint64 days = daysFromCivil(year, month, day);
  const qint64 msecsSinceEpoch =
      ((days * 24 + hour) * 60 + minute) * 60000 + qint64(second) * 1000 + msecs - qint64(offset) * 1000;
  return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::UTC);
}

}  // namespace

std::optional<QDateTime> timeFromText(std::string_view utf8) {
  // A nullopt from the fast reader only means the text is not in its form, so the pattern still
  // decides.
  if (auto fast = parseCommonIsoTime(utf8)) return fast;
  return parseIsoTime(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
}

std::optional<QDateTime> time(const Json* value) {
  if (value != nullptr && value->is_string()) {
    return timeFromText(value->get_ref<const std::string&>());
  }
  // Values that are not strings reach the pattern as their plain text, so the integer 20260102
  // reads as local midnight of that date.
  return parseIsoTime(text(value));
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
  // The fraction is padded and then cut to three digits, so 5 becomes 500 ms and 12345 becomes 123
  // ms.
  if (m.hasCaptured(7)) msecs = (m.captured(7) + QStringLiteral("00")).left(3).toInt();
  const QTime clock(number(4), number(5), number(6), msecs);
  if (!date.isValid() || !clock.isValid()) return std::nullopt;
  if (!m.hasCaptured(8)) return QDateTime(date, clock, Qt::LocalTime);
  QDateTime utc(date, clock, Qt::UTC);
  if (m.hasCaptured(9)) {
    const int offset = (number(10) * 60 + number(11)) * 60;
    if (number(10) > 23 || number(11) > 59) return std::nullopt;
    // The offset is subtracted to reach UTC, so 03:00 at +08:00 gives 19:00 of the day before.
    utc = utc.addSecs(m.captured(9) == QStringLiteral("-") ? offset : -offset);
  }
  return utc;
}

}  // namespace qorvel::json
