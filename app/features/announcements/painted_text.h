#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

#include <functional>

namespace qorvel {

// Text painted in a colour read at paint time (so it follows theme changes), wrapped to at
// most maxLines lines with the last one ending in an ellipsis.
class PaintedText : public QWidget {
  Q_OBJECT
 public:
  PaintedText(QFont font, std::function<QColor()> color, int maxLines, QWidget* parent = nullptr);

  void setText(const QString& text);
  const QString& text() const { return text_; }
  void setAlignment(Qt::Alignment alignment);
  // The lines as painted at the given width.
  QStringList linesForWidth(int width) const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QFont font_;
  std::function<QColor()> color_;
  int maxLines_;
  QString text_;
  Qt::Alignment alignment_ = Qt::AlignLeft;
};

}  // namespace qorvel
