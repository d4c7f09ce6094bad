#pragma once

#include <QFont>
#include <QString>
#include <QTextLayout>

namespace qorvel::test {

// Laid out as one paragraph in lines of 1000 px, as a label or a row draws it.
struct DrawnText {
  explicit DrawnText(const QString& text, const QFont& font = QFont()) : text(text), layout(text, font) {
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(1000);
      line.setPosition(QPointF(0, y));
      y += line.height();
      ++lines;
    }
    layout.endLayout();
  }
  // Where the last `c` of the text is drawn, on its line.
  qreal x(QChar c) const {
    const int at = int(text.lastIndexOf(c));
    return layout.lineForTextPosition(at).cursorToX(at);
  }
  // Whether the last `a` is drawn left of the last `b`.
  bool leftOf(QChar a, QChar b) const { return x(a) < x(b); }

  QString text;
  QTextLayout layout;
  int lines = 0;
};

}  // namespace qorvel::test
