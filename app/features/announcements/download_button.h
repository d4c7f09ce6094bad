#pragma once

#include <QAbstractButton>

namespace qorvel {

// The banner's outlined "下载安装" button in the primary colour.
class DownloadButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit DownloadButton(QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;
};

}  // namespace qorvel
