#pragma once

#include <QWidget>

namespace qorvel {

// The page shown while the sign-in state is not known yet: nothing but a
// centred circular progress indicator.
class LoadingScreen : public QWidget {
  Q_OBJECT

 public:
  explicit LoadingScreen(QWidget* parent = nullptr);
};

}  // namespace qorvel
