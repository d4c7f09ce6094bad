#pragma once

#include "platform/state/state.h"

#include <QVBoxLayout>
#include <QWidget>

namespace qorvel {

// Placeholder until the tray bridge's view is built: shows its child unchanged.
class DesktopShellHost : public QWidget {
  Q_OBJECT

 public:
  // Takes ownership of child.
  DesktopShellHost(state::Container& container, QWidget* child, QWidget* parent = nullptr) : QWidget(parent) {
    setObjectName(QStringLiteral("DesktopShellHost"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
  }
};

}  // namespace qorvel
