// A child process for the host suite: what must happen in a process of its own.
//   host_test_helper claim <name>   claims the single instance, prints "first", "second" or
//                                   "failed", then, when first, serves until killed and prints
//                                   "show" for each request to show the window
#include "host/single_instance.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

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

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "claim") == 0) return claim(argc, argv);
  std::fprintf(stderr, "usage: host_test_helper claim <name>\n");
  return 2;
}
