#pragma once

#include "platform/state/state.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

namespace qorvel {

// Holds the provider container of everything inside it; the child view goes
// before the container does.
class ProviderScope : public QWidget {
  Q_OBJECT

 public:
  explicit ProviderScope(std::vector<state::Override> overrides = {}, QWidget* parent = nullptr);
  ~ProviderScope() override;

  state::Container& container() { return *container_; }
  // Takes the view that fills the scope.
  void setChild(QWidget* child);

 private:
  std::unique_ptr<state::Container> container_;
  QPointer<QWidget> child_;
};

}  // namespace qorvel
