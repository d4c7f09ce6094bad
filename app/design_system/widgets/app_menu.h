#pragma once

#include <QList>
#include <QMenu>
#include <QString>

#include <functional>

namespace qorvel {

struct AppMenuItem {
  QString code;
  QString label;
  // Drawn in the error colour (dissolve, delete).
  bool danger = false;
};

// A pop-up menu of text entries; choosing one calls `onChosen` with its code. The menu
// is a child of `anchor`, opens below it without blocking, and deletes itself when closed.
QMenu* showAppMenu(QWidget* anchor, const QList<AppMenuItem>& items,
                   std::function<void(const QString& code)> onChosen);

}  // namespace qorvel
