/*
 * Lets the user pick one existing image file in an application-modal file dialog filtered by the
 * given extensions, and resolves with its path or with none.
 */
#include "shell/platform/file_dialog_image_picker.h"

#include <QCoroSignal>
#include <QFileDialog>

#include <memory>

namespace qorvel {

QCoro::Task<std::optional<QString>> FileDialogImagePicker::pickImageFile(QStringList extensions) {
  QStringList patterns;
  // For example, {"png", "jpg"} becomes the filter "*.png *.jpg".
  for (const QString& ext : extensions) patterns << QStringLiteral("*.") + ext;
  // Owned by this frame, so the wait below always ends with the dialog alive.
  auto dialog = std::make_unique<QFileDialog>();
  dialog->setWindowModality(Qt::ApplicationModal);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setNameFilter(QStringLiteral("图片 (%1)").arg(patterns.join(QLatin1Char(' '))));
  dialog->open();
  const std::optional<int> finished = co_await qCoro(dialog.get(), &QDialog::finished);
  // A missing value means the wait ended without the signal, and a rejected dialog also yields
  // none.
  if (!finished || *finished != QDialog::Accepted) co_return std::nullopt;
  const QStringList files = dialog->selectedFiles();
  if (files.isEmpty()) co_return std::nullopt;
  co_return files.first();
}

}  // namespace qorvel
