#pragma once

#include <QString>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace qorvel {

class AppDialog;

// A bottom sheet of choices: a title and a muted line over rows. The caller adds its rows
// to `rows`, then hands `body` to the dialog and shows it.
struct AppSheet {
  AppDialog* dialog = nullptr;
  QWidget* body = nullptr;  // the rows' parent
  QVBoxLayout* rows = nullptr;
  QLabel* title = nullptr;
  QLabel* subtitle = nullptr;
};

AppSheet makeAppSheet(const QString& objectName, const QString& title, const QString& subtitle);

}  // namespace qorvel
