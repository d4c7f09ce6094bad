#include "shell/provider_scope.h"

#include <QVBoxLayout>

namespace qorvel {

ProviderScope::ProviderScope(std::vector<state::Override> overrides, QWidget* parent)
    : QWidget(parent), _container(std::make_unique<state::Container>(std::move(overrides))) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
}

ProviderScope::~ProviderScope() {
  // Views hold subscriptions and may read providers while they go.
  delete _child.data();
  _container.reset();
}

void ProviderScope::setChild(QWidget* child) {
  delete _child.data();
  _child = child;
  child->setParent(this);
  layout()->addWidget(child);
}

}  // namespace qorvel
