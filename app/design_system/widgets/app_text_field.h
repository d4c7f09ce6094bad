#pragma once

#include <QIcon>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;

namespace qorvel {

enum class AppTextInputAction { next, done };

// The text to an error text, or null when the text is acceptable.
using AppFieldValidator = std::function<std::optional<QString>(const QString& text)>;

// One field of a form: a filled, outlined text box with a floating label, an
// optional leading icon and suffix button, and an error line under it after a
// failed validation.
class AppTextField : public QWidget {
  Q_OBJECT

 public:
  explicit AppTextField(QString label, QIcon icon = {}, QWidget* parent = nullptr);

  QLineEdit* editor() const { return editor_; }
  QString text() const;
  void setText(const QString& text);
  const QString& label() const { return label_; }

  // The field takes ownership of `button` and shows it at the end of the box.
  void setSuffixButton(QAbstractButton* button);
  void setValidator(AppFieldValidator validator);
  void setTextInputAction(AppTextInputAction action);
  void setObscure(bool obscure);
  // Called with the text when the user presses Enter in the field.
  void setOnSubmitted(std::function<void(const QString&)> onSubmitted);
  // Shown in the box while the label floats and the box is empty.
  void setHint(const QString& hint);
  // A line under the box (an error replaces it while shown).
  void setHelperText(const QString& helper);
  // The editor takes no more than `maxLength` characters; the counter shows "n/max".
  void setMaxLength(int maxLength, bool showCounter);
  QString counterText() const;

  // Runs the validator and shows its error; true when the text is acceptable.
  bool validate();
  std::optional<QString> errorText() const { return error_; }
  // Whether the label sits above the text (fully, once its motion ended).
  bool labelFloating() const { return floatProgress_ == 1.0; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  friend class AppTextFieldBox;
  void syncFloat(bool animate);
  void submit();
  void applyColors();
  void ensureHelperRow();
  void syncHelper();

  QString label_;
  QIcon icon_;
  QWidget* box_;
  QLineEdit* editor_;
  QLabel* errorLabel_;
  QWidget* helperRow_ = nullptr;
  QLabel* helperLabel_ = nullptr;
  QLabel* counterLabel_ = nullptr;
  QString hint_;
  QAbstractButton* suffix_ = nullptr;
  AppFieldValidator validator_;
  AppTextInputAction action_ = AppTextInputAction::done;
  std::function<void(const QString&)> onSubmitted_;
  std::optional<QString> error_;
  QVariantAnimation floatAnimation_;
  qreal floatProgress_ = 0;
};

// Validates every field (each shows its own error); true when all are acceptable.
bool validateAppFields(std::initializer_list<AppTextField*> fields);

}  // namespace qorvel
