#pragma once

#include "base/json/json.h"

#include <QDateTime>
#include <QString>

#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string_view>

// Readers shared by every record's fromJson: they never fail on a missing key and turn
// whatever JSON type the server sends into the field's type by one set of rules.
namespace qorvel::json {

// A value of a kind the record cannot take at all (an optional text that is a number).
class JsonFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The value under key, or nullptr when obj is not an object or lacks the key.
const Json* field(const Json& obj, const char* key);

// "A, else B": the first of the keys whose value is present and not null, or nullptr.
const Json* firstPresent(const Json& obj, std::initializer_list<const char*> keys);

// A value that is absent or JSON null.
inline bool isMissing(const Json* value) {
  return value == nullptr || value->is_null();
}

// The object under key, or nullptr when the value is anything else.
const Json* objectField(const Json& obj, const char* key);

// Plain text form of any value: a text unchanged, 42 -> "42", 42.5 -> "42.5", true -> "true".
QString plainText(const Json& value);

// Text of a value: the default when absent or null, else its plain text form.
QString text(const Json* value, const QString& fallback = {});
inline QString text(const Json& obj, const char* key, const QString& fallback = {}) {
  return text(field(obj, key), fallback);
}
inline QString text(const Json& obj, std::initializer_list<const char*> keys,
                    const QString& fallback = {}) {
  return text(firstPresent(obj, keys), fallback);
}

// Optional text: a text, or nullopt when absent or null; any other kind throws JsonFormatError.
std::optional<QString> optionalText(const Json* value);
inline std::optional<QString> optionalText(const Json& obj, const char* key) {
  return optionalText(field(obj, key));
}

// Integer: an integer stays itself, another number is truncated (saturating), anything else
// is read from its text as a decimal integer; unreadable text and null give 0.
qint64 parseInt(const Json* value);
inline qint64 parseInt(const Json& obj, const char* key) {
  return parseInt(field(obj, key));
}

// Like parseInt, but nullopt when the value is absent or null.
std::optional<qint64> optionalInt(const Json* value);
inline std::optional<qint64> optionalInt(const Json& obj, const char* key) {
  return optionalInt(field(obj, key));
}

// Flag: true only for the JSON value true.
inline bool flag(const Json* value) {
  return value != nullptr && value->is_boolean() && value->get<bool>();
}
inline bool flag(const Json& obj, const char* key) {
  return flag(field(obj, key));
}

// An ISO-8601 date and time: UTC when the text names a zone or offset, local time otherwise;
// nullopt when the text does not parse.
std::optional<QDateTime> parseIsoTime(const QString& text);

// A time's text (UTF-8) parsed as above; the common form is read without the pattern.
std::optional<QDateTime> timeFromText(std::string_view utf8);

// Time of a value: its text (default empty) parsed as above.
std::optional<QDateTime> time(const Json* value);
inline std::optional<QDateTime> time(const Json& obj, std::initializer_list<const char*> keys) {
  return time(firstPresent(obj, keys));
}

}  // namespace qorvel::json
