/*
 * Builds crash report text into fixed buffers without allocating. FixedText appends characters,
 * decimals and hex, and civilTime turns epoch seconds into a Gregorian date. reportFileName and
 * formatCrashReport chain the two, and text past the buffer is cut rather than overflowing it.
 */
#include "host/logging/crash_report.h"

#include <csignal>

namespace qorvel::host::crash {

FixedText::FixedText(char* out, std::size_t capacity) : out_(out), capacity_(capacity) {
  // With zero capacity nothing is ever written, not even the terminator.
  if (capacity_ > 0) out_[0] = '\0';
}

FixedText& FixedText::put(char c) {
  // One byte always stays for the NUL: with capacity 4, text("abcd") keeps "abc".
  if (size_ + 1 < capacity_) {
    out_[size_++] = c;
    out_[size_] = '\0';
  }
  return *this;
}

FixedText& FixedText::text(const char* s) {
  for (; s && *s; ++s) put(*s);
  return *this;
}

FixedText& FixedText::decimal(std::uint64_t value, int minDigits) {
  // Twenty digits hold any uint64; the rest of the 24 leave room for minDigits padding, which is
  // capped there.
  char digits[24];
  int n = 0;
  // A do-while, so zero still yields "0"; digits are gathered lowest first and put back reversed,
  // so decimal(7, 2) writes "07".
  do {
    digits[n++] = char('0' + value % 10);
    value /= 10;
  } while (value != 0 && n < 24);
  while (n < minDigits && n < 24) digits[n++] = '0';
  while (n > 0) put(digits[--n]);
  return *this;
}

FixedText& FixedText::signedDecimal(std::int64_t value) {
  if (value < 0) {
    put('-');
    // Negated in unsigned arithmetic, so INT64_MIN becomes 2^63 instead of overflowing.
    return decimal(std::uint64_t(0) - std::uint64_t(value));
  }
  return decimal(std::uint64_t(value));
}

FixedText& FixedText::hex(std::uint64_t value, int digits) {
  // Works from the highest nibble down: hex(0xAB, 4) uses shifts 12, 8, 4 and 0 and writes "00AB";
  // nibbles above the digit count are dropped.
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) put("0123456789ABCDEF"[(value >> shift) & 0xF]);
  return *this;
}

CivilTime civilTime(std::int64_t seconds) {
  std::int64_t days = seconds / 86400;
  std::int64_t rest = seconds % 86400;
  // Floors toward the past: -1 second gives day -1 with 86399 seconds left, 23:59:59 on the day
  // before the epoch.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // Days to a date, counted from 1 March of year 0 in 400-year eras.
  const std::int64_t z = days + 719468;
  // For seconds 0: z is 719468, era 4, dayOfEra 135080, yearOfEra 369, dayOfYear 306 and mp 10,
  // which gives 1 January 1970.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t dayOfEra = z - era * 146097;
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // mp counts months from March; 10 and 11 are January and February, which belong to the next
  // civil year, hence the added year below.
  const std::int64_t mp = (5 * dayOfYear + 2) / 153;
  const unsigned day = unsigned(dayOfYear - (153 * mp + 2) / 5 + 1);
  const unsigned month = unsigned(mp < 10 ? mp + 3 : mp - 9);
  const int year = int(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
  return {year, month, day, unsigned(rest / 3600), unsigned(rest % 3600 / 60), unsigned(rest % 60)};
}

void reportFileName(std::int64_t localTime, char (&out)[kReportNameSize]) {
  const CivilTime t = civilTime(localTime);
  // 25 characters plus the terminator for four-digit years, well inside kReportNameSize.
  FixedText(out, kReportNameSize)
      .text("crash-")
      .decimal(std::uint64_t(t.year), 4)
      .decimal(t.month, 2)
      .decimal(t.day, 2)
      .text("-")
      .decimal(t.hour, 2)
      .decimal(t.minute, 2)
      .decimal(t.second, 2)
      .text(".txt");
}

const char* signalName(int signal) {
  switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
  }
}

const char* accessOperationFromPageFault(std::uint64_t errorCode) {
  constexpr std::uint64_t kWrite = 0x2;
  constexpr std::uint64_t kInstructionFetch = 0x10;
  if (errorCode & kInstructionFetch) return "dep";
  return (errorCode & kWrite) ? "write" : "read";
}

std::size_t formatCrashReport(const CrashFacts& f, char* out, std::size_t capacity) {
  FixedText r(out, capacity);
  const char* end = f.lineEnd;
  const CivilTime t = civilTime(f.localTime);
  r.text("=== Qorvel crash ===").text(end);
  r.text("time_local=").decimal(std::uint64_t(t.year), 4).text("-").decimal(t.month, 2).text("-");
  r.decimal(t.day, 2).text(" ").decimal(t.hour, 2).text(":").decimal(t.minute, 2).text(":");
  r.decimal(t.second, 2).text(end);
  r.text("pid=").decimal(f.pid).text(" tid=").decimal(f.tid).text(end);
  r.text("signal=").text(signalName(f.signal)).text(" number=").signedDecimal(f.signal);
  r.text(" code=").signedDecimal(f.signalCode).text(end);
  if (f.senderPid >= 0) r.text("sender_pid=").signedDecimal(f.senderPid).text(end);
  if (f.hasInstructionAddress) r.text("exception_address=0x").hex(f.instructionAddress, 16).text(end);
  if (f.hasFaultAddress) r.text("fault_address=0x").hex(f.faultAddress, 16).text(end);
  r.text("minidump=none (not written on this system)").text(end);
  r.text("logs_dir=").text(f.logsDir).text(end);
  r.text("version=").text(f.version).text(end);
  // Printed only when both the operation and the address it touched are known.
  if (f.accessOperation && f.hasFaultAddress) {
    r.text("access_violation op=").text(f.accessOperation).text(" address=0x").hex(f.faultAddress, 16);
    r.text(end);
  }
  r.text("stack:").text(end);
  for (int i = 0; i < f.frameCount; ++i) {
    // The frame index is padded to two digits, as in "[05]".
    r.text("  [").decimal(std::uint64_t(i), 2).text("] 0x");
    r.hex(reinterpret_cast<std::uintptr_t>(f.frames[i]), 16).text(end);
  }
  // The length excludes the terminator; a cut report ends at capacity minus one.
  return r.size();
}

}  // namespace qorvel::host::crash
