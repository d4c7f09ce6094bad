#pragma once

#include "core/images/image_file_picker.h"

namespace qorvel {

// The real picker: a window-modal file dialog over the active window.
class FileDialogImagePicker : public ImageFilePicker {
 public:
  QCoro::Task<std::optional<QString>> pickImageFile(QStringList extensions) override;
};

}  // namespace qorvel
