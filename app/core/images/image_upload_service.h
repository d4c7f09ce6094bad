#pragma once

#include "core/images/image_file_picker.h"
#include "core/models/prepared_image.h"
#include "platform/state/state.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace qorvel {

// Turns one picked image into bytes ready for upload: a JPEG within 5 MB, or
// a valid GIF of at most 5 MB passed on unchanged. Failures are
// ImageUploadException with a text for the user; a failure of the picker
// itself passes through unchanged.
class ImageUploadService {
 public:
  // Without a picker nothing is ever picked.
  explicit ImageUploadService(std::shared_ptr<ImageFilePicker> picker);

  // Nothing when the user cancels the picker. Decoding and encoding run on a
  // worker thread.
  QCoro::Task<std::optional<PreparedImage>> pickAndPrepare(int maxDimension);

  // Reads and prepares the file at path (any thread); throws ImageUploadException.
  static PreparedImage prepareFile(const QString& path, int maxDimension);
  // The upload name: the name without its last extension, every character but
  // ASCII letters, digits, "_" and "-" replaced by "_", "image" when empty.
  static QString safeUploadName(const QString& name, const QString& extension);

 private:
  std::shared_ptr<ImageFilePicker> picker_;
};

// The service on the picker the shell installed.
extern const state::Provider<std::shared_ptr<ImageUploadService>> imageUploadServiceProvider;

}  // namespace qorvel
