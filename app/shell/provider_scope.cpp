/*
 * Owns a provider container built from the overrides and the one view that fills the scope, and
 * tears the view down before the container.
 */
#include "shell/provider_scope.h"

#include <QVBoxLayout>

namespace qorvel {

ProviderScope::ProviderScope(std::vector<state::Override> overrides, QWidget* parent)
    : QWidget(parent), container_(std::make_unique<state::Container>(std::move(overrides))) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
}

ProviderScope::~ProviderScope() {
  // Views hold subscriptions and may read providers while they go.
  delete child_.data();
  container_.reset();
}

void ProviderScope::setChild(QWidget* child) {
  // Deletes any previous child first, so the scope holds only one child at a time.
  delete child_.data();
  child_ = child;
  child->setParent(this);
  layout()->addWidget(child);
}

}  // namespace qorvel
