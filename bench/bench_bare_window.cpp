// A bare Qt window of the main window's size showing Chinese text, the yardstick for
// scripts/bench-startup. Reports its first paint as the program's sign-in screen does.
#include "app/base/bench/first_frame_report.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace {

class BareWindow : public QWidget {
 protected:
  void paintEvent(QPaintEvent* event) override {
    QWidget::paintEvent(event);
    if (painted_) return;
    painted_ = true;
    qorvel::reportFirstFrameForBenchmark();
  }

 private:
  bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  BareWindow window;
  window.setWindowTitle(QStringLiteral("Qorvel"));
  auto* column = new QVBoxLayout(&window);
  column->addWidget(new QLabel(QStringLiteral("小队开黑，一键进房。")));
  column->addWidget(new QLabel(QStringLiteral("登录即代表同意 隐私政策 · 用户协议")));
  window.setGeometry(10, 10, 1280, 720);
  window.show();
  return QApplication::exec();
}
