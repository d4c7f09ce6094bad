#pragma once

#include "platform/router/route.h"

#include <QWidget>

#include <memory>

namespace qorvel::test {

// A page builder for routes whose pages a test does not look at: an empty widget.
inline router::PageBuilder blankPage() {
  return
      [](const router::RouteState&, QWidget* parent) { return std::make_unique<QWidget>(parent); };
}

// "/channels" and its ":channelId" child, both blank: the pages the workspace's widgets push.
inline router::Route blankChannelRoutes() {
  return {"/channels", blankPage(), {{":channelId", blankPage(), {}}}};
}

}  // namespace qorvel::test
