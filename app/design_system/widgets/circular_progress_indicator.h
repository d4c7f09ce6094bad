#pragma once

#include <QTimer>
#include <QWidget>

namespace qorvel {

// An indeterminate circular progress indicator: a spinning arc in the
// palette's accent colour.
class CircularProgressIndicator : public QWidget {
  Q_OBJECT

 public:
  explicit CircularProgressIndicator(QWidget* parent = nullptr);

  QSize sizeHint() const override { return {36, 36}; }
  int strokeWidth() const { return 4; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QTimer ticker_;
  int step_ = 0;
};

}  // namespace qorvel
