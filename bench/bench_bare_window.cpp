// A bare Qt window of the main window's size: the yardstick for scripts/bench-startup.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Qorvel"));
  window.setGeometry(10, 10, 1280, 720);
  window.show();
  return QApplication::exec();
}
