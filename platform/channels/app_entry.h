#pragma once

// The one call from the host into the application library (data/app.so).

class QWidget;

namespace qorvel::channels {
class Messenger;
}

// Builds the application into `content` (the main window's content area) and
// returns 0 once its first page stands; anything else makes the host exit with 1.
// `messenger` is the application's end of the link to the host; `argv` holds
// the program's arguments after its name, as UTF-8.
extern "C" int qorvel_app_main(qorvel::channels::Messenger* messenger, QWidget* content, int argc,
                               const char* const* argv);

namespace qorvel::channels {
inline constexpr char kAppEntryName[] = "qorvel_app_main";
using AppEntry = decltype(&qorvel_app_main);
}  // namespace qorvel::channels
