// A child process for the host suite: what must happen in a process of its own.
//   host_test_helper claim <name>   claims the single instance, prints "first", "second" or
//                                   "failed", then, when first, serves until killed and prints
//                                   "show" for each request to show the window
//   host_test_helper overlay <display> <png>  a voice overlay with three members over the game
//                                   that <display> says is active; once it shows, prints
//                                   "shown x y w h" (Qt's coordinates) and saves its picture
//   host_test_helper title-bar      shows the main window, prints "window <id>", then for each
//                                   line "dark" or "light" on its input sets the title bar's
//                                   theme and prints "applied" or "unserved"
//   host_test_helper crash <kind> [...]  installs crash logging, prints "installed", then crashes:
//                                   write-null, read-null, jump-null, abort, pure-virtual,
//                                   divide-by-zero, trap, bus-error, stack-overflow,
//                                   crash-on-thread, stack-overflow-on-thread,
//                                   stack-overflow-on-qt-thread
#include "host/host_window.h"
#include "host/logging/crash_logging.h"
#include "host/os/foreground_window.h"
#include "host/overlay/voice_overlay.h"
#include "host/overlay/voice_overlay_window.h"
#include "host/single_instance.h"

#include <QApplication>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include <sys/mman.h>
#include <unistd.h>

// Outside the unnamed namespace: the compiler can't know every class derived from Base, so it
// keeps the call through the object's table instead of resolving it to the one override.
struct Base;
__attribute__((noinline)) void callThrough(Base* object);

// Its constructor reaches the pure function through the object being built.
struct Base {
  Base() { callThrough(this); }
  virtual ~Base() = default;
  virtual void run() = 0;
};

struct Derived : Base {
  void run() override {}
};

void callThrough(Base* object) {
  asm volatile("" : "+r"(object));
  object->run();
}

void callPureVirtual() { Derived(); }

namespace {

void say(const char* word) {
  std::printf("%s\n", word);
  std::fflush(stdout);
}

int claim(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  qorvel::host::SingleInstance instance(QString::fromLocal8Bit(argv[2]));
  switch (instance.claim()) {
    case qorvel::host::SingleInstance::Claim::Second:
      say("second");
      return 0;
    case qorvel::host::SingleInstance::Claim::Failed:
      say("failed");
      return 1;
    case qorvel::host::SingleInstance::Claim::First:
      break;
  }
  QObject::connect(&instance, &qorvel::host::SingleInstance::showRequested, [] { say("show"); });
  say("first");
  return QCoreApplication::exec();
}

// The faults are made through volatile values, so the compiler can't see them coming (and the
// undefined-behaviour checks of a sanitizer build don't stop them first).
int overlay(int argc, char** argv) {
  QApplication app(argc, argv);
  qorvel::host::VoiceOverlay overlay(
      nullptr, qorvel::host::createForegroundWindowProbe(QString::fromLocal8Bit(argv[2])), nullptr);
  qorvel::host::VoiceOverlayState state;
  state.active = true;
  for (const char* name : {"Ann", "Bo", "Cy"})
    state.members.push_back({.name = QString::fromLatin1(name), .avatarUrl = {}});
  state.members[1].speaking = true;
  overlay.refresh(state);
  const QString picture = QString::fromLocal8Bit(argv[3]);
  QTimer poll;
  int polls = 0;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* window = overlay.window();
    if (!window->isVisible()) {
      if (++polls > 100) QCoreApplication::exit(1);
      return;
    }
    const QRect g = window->geometry();
    window->grab().save(picture);
    std::printf("shown %d %d %d %d\n", g.x(), g.y(), g.width(), g.height());
    std::fflush(stdout);
    QCoreApplication::exit(0);
  });
  poll.start(50);
  return QCoreApplication::exec();
}

int titleBar(int argc, char** argv) {
  QApplication app(argc, argv);
  qorvel::host::HostWindow window;
  window.show();
  std::printf("window %llu\n", static_cast<unsigned long long>(window.winId()));
  std::fflush(stdout);
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char line[64];
    if (!std::fgets(line, sizeof line, stdin)) return QCoreApplication::quit();
    const bool applied = window.setTitleBarTheme(std::strncmp(line, "dark", 4) == 0);
    say(applied ? "applied" : "unserved");
  });
  return QCoreApplication::exec();
}

#define QORVEL_REAL_FAULT __attribute__((noinline, no_sanitize("undefined")))

QORVEL_REAL_FAULT void writeNull() {
  volatile int* volatile target = nullptr;
  *target = 1;
}

QORVEL_REAL_FAULT int readNull() {
  int* volatile source = nullptr;
  return *source;
}

QORVEL_REAL_FAULT void jumpNull() {
  void (*volatile code)() = nullptr;
  code();
}

QORVEL_REAL_FAULT int divideByZero() {
  volatile int zero = 0;
  volatile int one = 1;
  return one / zero;
}

// Reads a mapped page beyond the end of its file.
QORVEL_REAL_FAULT int busError() {
  char path[] = "/tmp/qorvel-bus-XXXXXX";
  const int fd = mkstemp(path);
  unlink(path);
  if (fd < 0 || ftruncate(fd, 0) != 0) return -1;
  auto* page = static_cast<volatile char*>(mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0));
  return page[0];
}

QORVEL_REAL_FAULT int overflowStack(int depth) {
  volatile char block[4096];
  block[0] = char(depth);
  if (depth > (1 << 30)) return 0;  // never: the stack ends long before
  return overflowStack(depth + 1) + block[0];
}

int crash(const char* kind) {
  qorvel::host::installCrashLogging();
  say("installed");
  if (!std::strcmp(kind, "write-null")) writeNull();
  if (!std::strcmp(kind, "read-null")) return readNull();
  if (!std::strcmp(kind, "jump-null")) jumpNull();
  if (!std::strcmp(kind, "abort")) std::abort();
  if (!std::strcmp(kind, "pure-virtual")) callPureVirtual();
  if (!std::strcmp(kind, "divide-by-zero")) return divideByZero();
  if (!std::strcmp(kind, "trap")) __builtin_trap();
  if (!std::strcmp(kind, "bus-error")) return busError();
  if (!std::strcmp(kind, "stack-overflow")) return overflowStack(0);
  if (!std::strcmp(kind, "crash-on-thread")) std::thread([] { writeNull(); }).join();
  if (!std::strcmp(kind, "stack-overflow-on-thread")) std::thread([] { overflowStack(0); }).join();
  if (!std::strcmp(kind, "stack-overflow-on-qt-thread")) {
    std::unique_ptr<QThread> thread(QThread::create([] { overflowStack(0); }));
    thread->start();
    thread->wait();
  }
  return 3;  // no crash
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "claim") == 0) return claim(argc, argv);
  // What follows the kind is ignored (a test passes a secret there, to see it kept out).
  if (argc >= 3 && std::strcmp(argv[1], "crash") == 0) return crash(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "overlay") == 0) return overlay(argc, argv);
  if (argc == 2 && std::strcmp(argv[1], "title-bar") == 0) return titleBar(argc, argv);
  std::fprintf(stderr,
               "usage: host_test_helper claim <name> | overlay <display> <png> | title-bar | crash "
               "<kind>\n");
  return 2;
}
