#pragma once

#include "platform/router/router.h"

#include <QPointer>
#include <QStackedWidget>

#include <vector>

namespace qorvel::router {

// Shows the router's page stack: builds each page from its route, keeps the
// pages beneath the top alive, and shows the top one.
class RouterView : public QStackedWidget {
  Q_OBJECT

 public:
  explicit RouterView(Router* router, QWidget* parent = nullptr);

  Router* router() const { return router_; }
  // The page widget of each stack entry, bottom first.
  QList<QWidget*> pages() const;

 private:
  struct Shown {
    QString pageKey;
    QString location;
    QPointer<QWidget> widget;
  };
  void sync();

  Router* router_;
  std::vector<Shown> shown_;
  bool syncing_ = false;
  bool again_ = false;
};

}  // namespace qorvel::router
