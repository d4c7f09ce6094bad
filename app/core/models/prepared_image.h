#pragma once

#include <QByteArray>
#include <QString>

namespace qorvel {

// An image ready for upload: the file content and a safe file name with the right extension.
struct PreparedImage {
  QByteArray bytes{};
  QString filename{};
};

}  // namespace qorvel
