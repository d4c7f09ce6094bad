#pragma once

#include <QString>

#include <exception>

namespace qorvel {

// The text of an error-log entry: "<tag>: <error>", a line feed, then the trace.
QString errorEntry(const QString& tag, const QString& error, const QString& trace);

// An uncaught exception's message, plus a trace naming its type and where it
// was caught (the throw site's stack is gone by then on Linux).
struct UncaughtDescription {
  QString message;
  QString trace;
};
UncaughtDescription describeUncaught(const std::exception_ptr& error, const char* where);

// The calling thread's stack, one frame a line (symbols as far as the binary exports them).
QString currentStackTrace(int skipFrames = 1);

}  // namespace qorvel
