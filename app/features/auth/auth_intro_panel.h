#pragma once

#include <QWidget>

#include <QList>

class QLabel;

namespace qorvel {

// The wide window's introduction beside the sign-in form: brand, headline,
// product line and feature labels. Static content in the theme's colours.
class AuthIntroPanel : public QWidget {
  Q_OBJECT

 public:
  explicit AuthIntroPanel(QWidget* parent = nullptr);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void applyColors();

  struct Feature {
    QLabel* icon;
    int kind;
  };
  QList<Feature> features_;
};

}  // namespace qorvel
