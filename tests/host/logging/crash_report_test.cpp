/*
 * Exercises the crash report's helpers with fixed inputs and no real crash: epoch seconds to
 * calendar fields, the report file name, the read, write or dep reading of page-fault error bits,
 * signal names, the bounded text writer FixedText, and formatCrashReport, which turns a filled
 * CrashFacts into the report's text. Each test compares exact strings, so any change to the
 * report's layout, padding or hex case must change these expectations too. FixedText writes into a
 * caller's buffer, keeps it NUL-terminated when room runs out, and reports how many characters it
 * kept.
 */
#include "host/logging/crash_report.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace qorvel::host::crash {
namespace {

// Formats civilTime's fields as YYYY-MM-DD HH:MM:SS so whole strings can be compared; each width
// zero-pads, so month 2 becomes 02, and the 19 characters plus the terminator fit the 32 bytes.
std::string civil(std::int64_t seconds) {
  const CivilTime t = civilTime(seconds);
  char out[32];
  FixedText(out, sizeof out)
      .decimal(std::uint64_t(t.year), 4).text("-").decimal(t.month, 2).text("-").decimal(t.day, 2)
      .text(" ").decimal(t.hour, 2).text(":").decimal(t.minute, 2).text(":").decimal(t.second, 2);
  return out;
}

TEST(CrashReport, CountsSecondsToTheCalendar) {
  const struct {
    std::int64_t seconds;
    const char* civil;
  } cases[] = {
      {0, "1970-01-01 00:00:00"},
      {-1, "1969-12-31 23:59:59"},
      {951782400, "2000-02-29 00:00:00"},
      {1709210096, "2024-02-29 12:34:56"},
      {1797407757, "2026-12-16 07:55:57"},
      {4107542399, "2100-02-28 23:59:59"},
  };
  for (const auto& c : cases) EXPECT_EQ(civil(c.seconds), c.civil) << c.seconds;
}

// The input is already local seconds, so no time zone enters; 1797407757 gives the same instant as
// the calendar case above, compacted to 20261216-075557.
TEST(CrashReport, NamesTheFileByTheLocalTime) {
  char name[kReportNameSize];
  reportFileName(1797407757, name);
  EXPECT_STREQ(name, "crash-20261216-075557.txt");
}

TEST(CrashReport, ReadsThePageFaultsErrorBits) {
  const struct {
    std::uint64_t error;
    const char* operation;
  } cases[] = {
      {0x4, "read"},    // user mode, page not present, read
      {0x5, "read"},    // protection fault on a read
      {0x6, "write"},   // page not present, write
      {0x7, "write"},   // a write to a read-only page
      {0x14, "dep"},    // an instruction fetch from a page not present
      {0x15, "dep"},    // an instruction fetch from a page that may not run
  };
  // From these cases: with bit 0x10 set the operation is dep; otherwise bit 0x2 gives write and
  // its absence gives read. Bit 0x1 changes none of the answers.
  for (const auto& c : cases) EXPECT_STREQ(accessOperationFromPageFault(c.error), c.operation) << c.error;
}

TEST(CrashReport, NamesTheCrashSignals) {
  EXPECT_STREQ(signalName(SIGSEGV), "SIGSEGV");
  EXPECT_STREQ(signalName(SIGBUS), "SIGBUS");
  EXPECT_STREQ(signalName(SIGILL), "SIGILL");
  EXPECT_STREQ(signalName(SIGFPE), "SIGFPE");
  EXPECT_STREQ(signalName(SIGABRT), "SIGABRT");
  // Any signal outside the five crash signals gets the generic name.
  EXPECT_STREQ(signalName(SIGUSR1), "signal");
}

// With both address flags set, the exception and fault address lines appear, printed as 0x plus 16
// uppercase hex digits. A non-null accessOperation adds the access_violation line, which repeats
// the fault address. Frames are indexed with two digits.
TEST(CrashReport, WritesEveryLineInOrder) {
  void* frames[] = {reinterpret_cast<void*>(0x55d0c7a01234), reinterpret_cast<void*>(0x7f0000000abc)};
  CrashFacts facts;
  facts.localTime = 1797407757;
  facts.pid = 4242;
  facts.tid = 4243;
  facts.signal = SIGSEGV;
  facts.signalCode = 1;
  facts.hasInstructionAddress = true;
  facts.instructionAddress = 0x55d0c7a01234;
  facts.hasFaultAddress = true;
  facts.faultAddress = 0;
  facts.accessOperation = "write";
  facts.logsDir = "/home/u/.local/share/Qorvel/logs";
  facts.version = "1.0.6+16";
  facts.frames = frames;
  facts.frameCount = 2;
  // Large enough that nothing is cut, so the returned size is the whole report's length.
  char out[2048];
  const std::size_t size = formatCrashReport(facts, out, sizeof out);
  EXPECT_EQ(std::string(out, size),
            "=== Qorvel crash ===\n"
            "time_local=2026-12-16 07:55:57\n"
            "pid=4242 tid=4243\n"
            "signal=SIGSEGV number=11 code=1\n"
            "exception_address=0x000055D0C7A01234\n"
            "fault_address=0x0000000000000000\n"
            "minidump=none (not written on this system)\n"
            "logs_dir=/home/u/.local/share/Qorvel/logs\n"
            "version=1.0.6+16\n"
            "access_violation op=write address=0x0000000000000000\n"
            "stack:\n"
            "  [00] 0x000055D0C7A01234\n"
            "  [01] 0x00007F0000000ABC\n");
}

// senderPid adds a sender_pid line. With no address flags and no accessOperation there are no
// address or access_violation lines, and with no frames the stack heading stands alone. lineEnd
// applies to every line, the first one included.
TEST(CrashReport, ASignalFromAProcessNamesItsSenderAndNoAddress) {
  CrashFacts facts;
  facts.localTime = 0;
  facts.pid = 7;
  facts.tid = 8;
  facts.signal = SIGABRT;
  facts.signalCode = -6;
  facts.senderPid = 7;
  facts.logsDir = "/logs";
  facts.version = "1.0.6+16";
  facts.lineEnd = "\r\n";
  char out[2048];
  const std::size_t size = formatCrashReport(facts, out, sizeof out);
  EXPECT_EQ(std::string(out, size),
            "=== Qorvel crash ===\r\n"
            "time_local=1970-01-01 00:00:00\r\n"
            "pid=7 tid=8\r\n"
            "signal=SIGABRT number=6 code=-6\r\n"
            "sender_pid=7\r\n"
            "minidump=none (not written on this system)\r\n"
            "logs_dir=/logs\r\n"
            "version=1.0.6+16\r\n"
            "stack:\r\n");
}

// Eight bytes hold seven characters and the terminator: "crash-" takes six, the decimal only its
// first digit, and the hex nothing. A one-byte buffer keeps only the terminator, so its size is 0
// and the old byte is overwritten.
TEST(CrashReport, TextThatDoesNotFitIsCutAndStaysTerminated) {
  char out[8];
  FixedText text(out, sizeof out);
  text.text("crash-").decimal(123456789).hex(0xABCDEF, 6);
  EXPECT_EQ(text.size(), 7u);
  EXPECT_STREQ(out, "crash-1");
  char none[1] = {'x'};
  EXPECT_EQ(FixedText(none, 1).text("anything").size(), 0u);
  EXPECT_EQ(none[0], '\0');
}

TEST(CrashReport, WritesNumbers) {
  char out[64];
  // Zero prints as "0", not as nothing; width 3 pads 7 to 007; signedDecimal adds the minus; the
  // largest 64-bit value prints all 20 digits; hex is uppercase and padded to 8.
  FixedText(out, sizeof out).decimal(0).text(" ").decimal(7, 3).text(" ").signedDecimal(-42)
      .text(" ").decimal(18446744073709551615ull).text(" ").hex(0xbeef, 8);
  EXPECT_STREQ(out, "0 007 -42 18446744073709551615 0000BEEF");
}

}  // namespace
}  // namespace qorvel::host::crash
