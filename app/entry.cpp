#include "platform/channels/app_entry.h"
#include "shell/app_main.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

// The application's one entry point; the host calls it once its window exists.
extern "C" Q_DECL_EXPORT int qorvel_app_main(qorvel::channels::Messenger* messenger,
                                             QWidget* content, int argc, const char* const* argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromUtf8(argv[i]);
  return qorvel::appMain(messenger, content, arguments);
}
