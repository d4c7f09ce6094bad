#pragma once

#include <QStringList>

class QWidget;

namespace qorvel::channels {
class Messenger;
}

namespace qorvel {

// The application's start-up, in order: the error log, the desktop shell's
// window set-up, then the root view inside its provider scope, built into
// `content`. Returns 0 once the first page stands.
int appMain(channels::Messenger* messenger, QWidget* content, const QStringList& arguments);

}  // namespace qorvel
