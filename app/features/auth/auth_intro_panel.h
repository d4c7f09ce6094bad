#pragma once

#include <QWidget>

namespace qorvel {

// The wide window's introduction beside the sign-in form: brand, headline,
// product line and feature labels. Static content in the theme's colours.
class AuthIntroPanel : public QWidget {
  Q_OBJECT

 public:
  explicit AuthIntroPanel(QWidget* parent = nullptr);
};

}  // namespace qorvel
