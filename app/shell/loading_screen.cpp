#include "shell/loading_screen.h"

#include "design_system/widgets/circular_progress_indicator.h"

#include <QGridLayout>

namespace qorvel {

LoadingScreen::LoadingScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("LoadingScreen"));
  auto* layout = new QGridLayout(this);
  layout->addWidget(new CircularProgressIndicator(this), 0, 0, Qt::AlignCenter);
}

}  // namespace qorvel
