#include "shell/loading_screen.h"

#include "design_system/widgets/circular_progress_indicator.h"

#include <QGridLayout>
#include <QTimer>

namespace qorvel {

LoadingScreen::LoadingScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("LoadingScreen"));
  auto* layout = new QGridLayout(this);
  auto* indicator = new CircularProgressIndicator(this);
  layout->addWidget(indicator, 0, 0, Qt::AlignCenter);
  // Most starts know the sign-in state within a few frames: an indicator shown at once would
  // only flash, and its first turns would repaint while the display still copies the window's
  // first frame, a wait that holds back the screen that follows.
  indicator->hide();
  QTimer::singleShot(kIndicatorDelay, indicator, &QWidget::show);
}

}  // namespace qorvel
