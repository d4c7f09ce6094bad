#include "host/host_main.h"
#include "host/log_category.h"

#include "host/app_library.h"
#include "host/audio/mic_gain_capture_processing.h"
#include "host/audio/rnnoise_capture_processing.h"
#include "host/first_frame.h"
#include "host/host_parts.h"
#include "host/host_window.h"
#include "host/logging/crash_logging.h"
#include "host/logging/host_log.h"
#include "host/os/freed_heap.h"
#include "host/os/single_instance_name.h"
#include "host/program_icon.h"
#include "host/qt_texts.h"
#include "host/single_instance.h"
#include "host/tray/qt_tray_shell.h"
#include "host/window_system_start.h"
#include "platform/channels/messenger.h"

#include <QApplication>
#include <QByteArray>
#include <QDebug>
#include <QFontDatabase>
#include <QThreadPool>
#include <QTimer>

#include <optional>
#include <vector>

Q_LOGGING_CATEGORY(lcHost, "qorvel.host")

namespace qorvel::host {
namespace {

// The program's arguments after its name, as UTF-8, with the pointer array the
// entry point takes. Copied before QApplication, which removes the options it knows.
struct Utf8Arguments {
  std::vector<QByteArray> storage;
  std::vector<const char*> pointers;

  Utf8Arguments(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) storage.push_back(QString::fromLocal8Bit(argv[i]).toUtf8());
    for (const auto& argument : storage) pointers.push_back(argument.constData());
    pointers.push_back(nullptr);
  }
  int count() const { return static_cast<int>(storage.size()); }
};

}  // namespace

int runHost(int argc, char** argv) {
  installCrashLogging();
  const Utf8Arguments arguments(argc, argv);
  std::optional<WindowSystemStart> windowSystemStart(std::in_place);
  QApplication application(argc, argv);
  windowSystemStart.reset();
  // Qt's painter spreads antialiased fills of more than a few dozen lines over the
  // global pool, up to a thread per core, each kept 30 s when idle; two serve this
  // program's small fills. Long work (the app's image preparation) has a pool of its own.
  QThreadPool::globalInstance()->setMaxThreadCount(2);
  // Settings and data live under the program's own name.
  QApplication::setOrganizationName(QStringLiteral("Qorvel"));
  QApplication::setApplicationName(QStringLiteral("Qorvel"));
  QApplication::setApplicationVersion(QStringLiteral(QORVEL_VERSION));
  // One program per user session: a second start brings the first one's window to the front.
  SingleInstance instance(singleInstanceServerName());
  switch (instance.claim()) {
    case SingleInstance::Claim::First:
      break;
    case SingleInstance::Claim::Second:
      return 0;
    case SingleInstance::Claim::Failed:
      qCCritical(lcHost).noquote() << "cannot keep to one instance:" << instance.errorString();
      return 1;
  }
  if (!installChineseQtTexts(application, qtTranslationsPath()))
    qCWarning(lcHost) << "Qt's own texts stay untranslated: no translation in" << qtTranslationsPath();

  // The host's native parts write their events to the host log.
  const HostEventLog eventLog = [](const QString& line) { hostLog().appendLogLine(line.toUtf8()); };
  MicGainCaptureProcessing::instance().setEventLog(eventLog);
  RnnoiseCaptureProcessing::instance().setEventLog(eventLog);
  // Only the tray shell's quit ends the program; hiding to the tray is no exit.
  QApplication::setQuitOnLastWindowClosed(false);
  // The program's icon is the window's and the tray's; when it can't be read, none.
  const QIcon programIcon = loadProgramIcon(programIconPath());

  // Declared before the window: the link outlives every channel on it. The window goes last,
  // with the application's widgets inside it.
  channels::MessengerLink link;
  HostWindow window;
  AppLibrary library;
  if (!library.load(AppLibrary::defaultPath())) {
    qCCritical(lcHost).noquote() << "cannot load the application:" << library.errorString();
    return 1;
  }
  int code = 0;
  {
    HostParts parts(link.host(), &window, programIcon, eventLog);
    QtTrayShell* trayShell = parts.trayShell();
    QObject::connect(&instance, &SingleInstance::showRequested, trayShell, [trayShell] {
      appendLogLine("single_instance_show_requested");
      trayShell->showAndActivate();
    });
    if (library.entry()(link.app(), window.content(), arguments.count(), arguments.pointers.data()) != 0) {
      qCCritical(lcHost) << "the application did not start";
      return 1;
    }
    // The first page stands; show the window once it has been laid out.
    QTimer::singleShot(0, &window, [&window] { showInOneFrame(&window); });
    // Its icon a moment after its first frame: on X11 setting it converts and sends the
    // full-size image, which would hold back the first screen.
    afterFirstFrame(&window, kDecorationDelay,
                    [programIcon] { QApplication::setWindowIcon(programIcon); });
    // The loading page has no text: the font database is read just after its frame, not
    // before the first window, and before the first screen with text.
    afterFirstFrame(&window, std::chrono::milliseconds(0), [] { QFontDatabase::families(); });
    // By then the first screen has painted and start-up's passing allocations are freed.
    QTimer::singleShot(3000, &window, [] { releaseFreedHeap(); });
    code = QApplication::exec();
    // The next start may be the first while this one shuts down.
    instance.release();
  }
  return code == 0 ? 0 : 1;
}

}  // namespace qorvel::host
