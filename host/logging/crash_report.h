#pragma once

#include <cstddef>
#include <cstdint>

// The crash report's text, made inside a crash handler: nothing here allocates, locks or
// calls the C library's formatting, so it is safe in a signal handler.
namespace qorvel::host::crash {

// What a report says; every text is NUL-terminated.
struct CrashFacts {
  std::int64_t localTime = 0;  // seconds since the epoch, moved to local time
  std::uint64_t pid = 0;
  std::uint64_t tid = 0;
  int signal = 0;
  int signalCode = 0;
  std::int64_t senderPid = -1;  // a signal sent by a process, not raised by a fault: its id
  bool hasInstructionAddress = false;
  std::uintptr_t instructionAddress = 0;  // where the fault happened
  bool hasFaultAddress = false;
  std::uintptr_t faultAddress = 0;  // what the faulting instruction touched
  const char* accessOperation = nullptr;  // "read", "write" or "dep"; null when not known
  const char* logsDir = "";
  const char* version = "";
  const char* lineEnd = "\n";
  void* const* frames = nullptr;
  int frameCount = 0;
};

inline constexpr int kMaxFrames = 32;

// The report up to the stack's last frame, cut to the capacity; returns its length.
std::size_t formatCrashReport(const CrashFacts& facts, char* out, std::size_t capacity);

// "crash-YYYYMMDD-HHMMSS.txt" of the local time, NUL-terminated.
inline constexpr std::size_t kReportNameSize = 32;
void reportFileName(std::int64_t localTime, char (&out)[kReportNameSize]);

// "SIGSEGV", "SIGBUS", ...; "signal" for one without a name here.
const char* signalName(int signal);

// What a page fault was doing, by the x86-64 error code's bits: an instruction fetch ("dep",
// a page that may not run), else a write, else a read.
const char* accessOperationFromPageFault(std::uint64_t errorCode);

// Civil time of seconds since the epoch (proleptic Gregorian calendar).
struct CivilTime {
  int year;
  unsigned month, day, hour, minute, second;
};
CivilTime civilTime(std::int64_t seconds);

// Appends to a fixed buffer, keeping it NUL-terminated; what doesn't fit is cut.
class FixedText {
 public:
  FixedText(char* out, std::size_t capacity);
  FixedText& text(const char* s);
  FixedText& decimal(std::uint64_t value, int minDigits = 1);
  FixedText& signedDecimal(std::int64_t value);
  // Upper-case, zero-padded to the digits.
  FixedText& hex(std::uint64_t value, int digits);
  std::size_t size() const { return size_; }

 private:
  FixedText& put(char c);
  char* out_;
  std::size_t capacity_;
  std::size_t size_ = 0;
};

}  // namespace qorvel::host::crash
