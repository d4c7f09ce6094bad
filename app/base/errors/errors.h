#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace qorvel {

// A failure whose message is already fit to show to the user.
class ApiException : public std::exception {
 public:
  explicit ApiException(QString message)
      : message_(std::move(message)), utf8_(message_.toStdString()) {}
  const QString& message() const noexcept { return message_; }
  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  QString message_;
  std::string utf8_;
};

// The HTTP transport's failure for a failed request; it always carries the
// user-facing ApiException as its inner error.
class TransportFailure : public std::exception {
 public:
  enum class Kind { badStatus, timeout, connection, cancelled, other };

  TransportFailure(Kind kind, std::optional<int> status, ApiException inner)
      : kind_(kind), status_(status), inner_(std::move(inner)) {}
  Kind kind() const noexcept { return kind_; }
  // The HTTP status when a reply arrived.
  std::optional<int> status() const noexcept { return status_; }
  const ApiException& inner() const noexcept { return inner_; }
  const char* what() const noexcept override { return inner_.what(); }

 private:
  Kind kind_;
  std::optional<int> status_;
  ApiException inner_;
};

// The user-facing failure of preparing a picked image for upload.
class ImageUploadException : public std::exception {
 public:
  explicit ImageUploadException(QString message)
      : message_(std::move(message)), utf8_(message_.toStdString()) {}
  const QString& message() const noexcept { return message_; }
  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  QString message_;
  std::string utf8_;
};

inline const QString kGenericFailureText = QStringLiteral("操作失败，请检查网络后重试");

// The one user-facing error rule: an ApiException's message (also inside a
// transport failure), an image-preparation failure's own text, else the generic text.
QString failureText(const std::exception_ptr& error);

}  // namespace qorvel
