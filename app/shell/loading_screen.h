#pragma once

#include <QWidget>

#include <chrono>

namespace qorvel {

// The page shown while the sign-in state is not known yet: empty at first, then, once the
// wait has gone on for kIndicatorDelay, a centred circular progress indicator.
class LoadingScreen : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kIndicatorDelay{400};

  explicit LoadingScreen(QWidget* parent = nullptr);
};

}  // namespace qorvel
