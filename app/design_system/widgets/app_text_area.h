#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPlainTextEdit;

namespace qorvel {

// A text box of several lines: an optional label above, a hint while empty, a height
// that grows with the text between a least and a most number of lines, and an optional
// limit on its length with a counter under the box.
class AppTextArea : public QWidget {
  Q_OBJECT

 public:
  explicit AppTextArea(QString label = {}, QWidget* parent = nullptr);

  QPlainTextEdit* editor() const { return editor_; }
  QString text() const;
  void setText(const QString& text);
  void setHint(const QString& hint);
  // Equal numbers give a fixed height.
  void setLines(int minLines, int maxLines);
  // Typing or pasting past the limit keeps only what fits.
  void setMaxLength(int maxLength, bool showCounter);
  int maxLength() const { return maxLength_; }
  QString counterText() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void enforceLimit();
  void fit();
  void syncCounter();
  void applyColors();

  QLabel* label_ = nullptr;
  QPlainTextEdit* editor_;
  QLabel* counter_;
  int minLines_ = 1;
  int maxLines_ = 1;
  int maxLength_ = -1;
  bool enforcing_ = false;
};

}  // namespace qorvel
