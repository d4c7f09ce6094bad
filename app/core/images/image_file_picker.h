#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include "platform/state/state.h"

#include <memory>

#include <optional>

namespace qorvel {

// The platform's file picker for one image file. Tests give a path instead.
class ImageFilePicker {
 public:
  virtual ~ImageFilePicker() = default;
  // The picked file's path, or nothing when the user cancelled. The picker
  // only offers files with one of the given extensions (lower case, no dot).
  virtual QCoro::Task<std::optional<QString>> pickImageFile(QStringList extensions) = 0;
};

// The picker screens use: null until the shell gives the platform's dialog.
extern const state::Provider<std::shared_ptr<ImageFilePicker>> imageFilePickerProvider;

}  // namespace qorvel
