#include "platform/router/router_view.h"

#include <QWidget>

#include <algorithm>

namespace qorvel::router {

RouterView::RouterView(Router* router, QWidget* parent) : QStackedWidget(parent), router_(router) {
  connect(router_, &Router::changed, this, &RouterView::sync);
  sync();
}

QList<QWidget*> RouterView::pages() const {
  QList<QWidget*> list;
  for (const auto& page : shown_) list.append(page.widget);
  return list;
}

void RouterView::sync() {
  // A page built here may navigate at once; that change is applied afterwards.
  if (syncing_) {
    again_ = true;
    return;
  }
  syncing_ = true;
  do {
    again_ = false;
    std::vector<Shown> next;
    auto old = std::move(shown_);
    shown_.clear();
    const std::vector<PageEntry> stack = router_->stack();  // a builder may change the router's
    for (const PageEntry& entry : stack) {
      auto same = std::find_if(old.begin(), old.end(), [&](const Shown& s) {
        return s.widget && s.pageKey == entry.state.pageKey && s.location == entry.state.location;
      });
      if (same != old.end()) {
        next.push_back(std::move(*same));
        old.erase(same);
        continue;
      }
      std::unique_ptr<QWidget> built = entry.route->builder(entry.state, this);
      if (!built) built = std::make_unique<QWidget>(this);
      QWidget* widget = built.release();
      addWidget(widget);  // the view owns it from here
      next.push_back({entry.state.pageKey, entry.state.location, widget});
    }
    for (auto& gone : old) {
      if (!gone.widget) continue;
      removeWidget(gone.widget);
      // Later: the page may be the one whose handler navigated.
      gone.widget->deleteLater();
    }
    shown_ = std::move(next);
    if (!shown_.empty() && shown_.back().widget) setCurrentWidget(shown_.back().widget);
  } while (again_);
  syncing_ = false;
}

}  // namespace qorvel::router
