/*
 * Builds the text of error-log entries: the tag line, an uncaught exception's message with its
 * demangled type and place, and the calling thread's stack from the C library's backtrace. Each
 * piece is returned as text; writing it out is left to the callers.
 */
#include "base/logging/error_report.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace qorvel {
namespace {

QString demangle(const char* name) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> out(
      abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
  // Falls back to the mangled name when demangling fails.
  return QString::fromUtf8(status == 0 && out ? out.get() : name);
}

}  // namespace

QString errorEntry(const QString& tag, const QString& error, const QString& trace) {
  return tag + QStringLiteral(": ") + error + QLatin1Char('\n') + trace;
}

UncaughtDescription describeUncaught(const std::exception_ptr& error, const char* where) {
  UncaughtDescription d;
  const QString at = QStringLiteral("  at: ") + QString::fromUtf8(where ? where : "unknown");
  try {
    // Rethrows so the catch clauses below can read the exception's type; a null pointer instead
    // gives "(no exception)".
    if (error) std::rethrow_exception(error);
    d.message = QStringLiteral("(no exception)");
    d.trace = at;
  } catch (const std::exception& e) {
    d.message = QString::fromUtf8(e.what());
    d.trace = QStringLiteral("  type: ") + demangle(typeid(e).name()) + QLatin1Char('\n') + at;
  } catch (...) {
    const std::type_info* type = abi::__cxa_current_exception_type();
    d.message = QStringLiteral("non-standard exception");
    d.trace = QStringLiteral("  type: ") +
              (type ? demangle(type->name()) : QStringLiteral("unknown")) + QLatin1Char('\n') + at;
  }
  return d;
}

QString currentStackTrace(int skipFrames) {
  void* frames[64];
  // At most 64 frames are captured; a deeper stack loses its outermost frames.
  const int count = backtrace(frames, 64);
  std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames, count),
                                                       &std::free);
  QString trace;
  for (int i = skipFrames; i < count; ++i) {
    if (!trace.isEmpty()) trace += QLatin1Char('\n');
    trace += QStringLiteral("  #") + QString::number(i - skipFrames) + QLatin1Char(' ');
    // If symbol lookup fails, each frame is written as its hexadecimal address.
    trace += symbols ? QString::fromLocal8Bit(symbols.get()[i])
                     : QStringLiteral("0x") + QString::number(quintptr(frames[i]), 16);
  }
  return trace;
}

}  // namespace qorvel
