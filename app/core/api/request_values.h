#pragma once

#include "base/json/json.h"

#include <QRegularExpression>
#include <QString>

// Small converters for request bodies of the REST client.
namespace qorvel::api_values {

inline Json text(const QString& value) {
  return Json(value.toStdString());
}

// A JSON null for no value, else the text.
inline Json textOrNull(const std::optional<QString>& value) {
  return value ? text(*value) : Json(nullptr);
}

// "if set": a value that is present and not empty.
inline bool isSet(const std::optional<QString>& value) {
  return value && !value->isEmpty();
}

// An id as a JSON integer when it reads as one (42 for "42"), else as text.
inline Json integerOrText(const QString& id) {
  static const QRegularExpression integer(QStringLiteral(R"(^[+-]?[0-9]+$)"));
  if (integer.match(id).hasMatch()) {
    bool ok = false;
    const qlonglong number = id.toLongLong(&ok);
    if (ok) return Json(number);
  }
  return text(id);
}

}  // namespace qorvel::api_values
