#include "host/os/crash_signals.h"

#include "host/logging/crash_report.h"
#include "host/logging/host_log.h"
#include "host/os/text_line_end.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace qorvel::host {
namespace {

// Everything the handler touches is here, made before any crash: it can't allocate.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
const HostLog* g_log = nullptr;
std::atomic<int> g_reports{0};  // 0 none yet, 1 one being written, 2 written
alignas(16) char g_alternateStack[64 * 1024];
char g_report[16 * 1024];
char g_path[4096 + crash::kReportNameSize];
char g_mapsChunk[4096];
char g_mapsLine[512];

void writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= std::size_t(n);
  }
}

void writeText(int fd, const char* text) {
  std::size_t size = 0;
  while (text[size]) ++size;
  writeAll(fd, text, size);
}

// "start-end perms offset device inode path": kept when the mapping may run code.
void writeMappingIfExecutable(int fd, const char* line, std::size_t size) {
  std::size_t i = 0;
  while (i < size && line[i] != ' ') ++i;
  if (i + 3 >= size || line[i + 3] != 'x') return;
  writeText(fd, "  ");
  writeAll(fd, line, size);
  writeText(fd, kTextLineEnd);
}

// The program's and libraries' code mappings: their load addresses place the stack's
// addresses in their files (the addresses differ from run to run).
void writeCodeMappings(int fd) {
  const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (maps < 0) return;
  writeText(fd, "modules:");
  writeText(fd, kTextLineEnd);
  std::size_t length = 0;
  for (;;) {
    const ssize_t n = ::read(maps, g_mapsChunk, sizeof g_mapsChunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (g_mapsChunk[i] == '\n') {
        writeMappingIfExecutable(fd, g_mapsLine, length);
        length = 0;
      } else if (length < sizeof g_mapsLine) {
        g_mapsLine[length++] = g_mapsChunk[i];  // a longer line is cut
      }
    }
  }
  if (length > 0) writeMappingIfExecutable(fd, g_mapsLine, length);
  ::close(maps);
}

void writeReport(int signal, const siginfo_t* info, const void* context) {
  const char* folder = g_log ? g_log->logsDirectoryNative() : nullptr;
  if (!folder) return;
  void* frames[crash::kMaxFrames];
  const int frameCount = ::backtrace(frames, crash::kMaxFrames);

  crash::CrashFacts facts;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  facts.localTime = std::int64_t(now.tv_sec) + g_log->localTimeOffset();
  facts.pid = std::uint64_t(::getpid());
  facts.tid = std::uint64_t(::syscall(SYS_gettid));
  facts.signal = signal;
  facts.signalCode = info ? info->si_code : 0;
  if (info && info->si_code <= 0) {
    facts.senderPid = info->si_pid;  // kill(), raise(), abort()
  } else if (info) {
    facts.hasFaultAddress = true;
    facts.faultAddress = reinterpret_cast<std::uintptr_t>(info->si_addr);
  }
#if defined(__x86_64__)
  if (context) {
    const mcontext_t& machine = static_cast<const ucontext_t*>(context)->uc_mcontext;
    facts.hasInstructionAddress = true;
    facts.instructionAddress = std::uintptr_t(machine.gregs[REG_RIP]);
    constexpr greg_t kPageFault = 14;
    if (signal == SIGSEGV && facts.hasFaultAddress && machine.gregs[REG_TRAPNO] == kPageFault)
      facts.accessOperation = crash::accessOperationFromPageFault(std::uint64_t(machine.gregs[REG_ERR]));
  }
#endif
  facts.logsDir = folder;
  facts.version = QORVEL_VERSION;
  facts.lineEnd = kTextLineEnd;
  facts.frames = frames;
  facts.frameCount = frameCount;

  char name[crash::kReportNameSize];
  crash::reportFileName(facts.localTime, name);
  crash::FixedText(g_path, sizeof g_path).text(folder).text("/").text(name);
  const int fd = ::open(g_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  writeAll(fd, g_report, crash::formatCrashReport(facts, g_report, sizeof g_report));
  writeCodeMappings(fd);
  ::close(fd);
}

void onCrashSignal(int signal, siginfo_t* info, void* context) {
  int none = 0;
  if (g_reports.compare_exchange_strong(none, 1)) {
    writeReport(signal, info, context);
    g_reports.store(2);
  } else {
    // Another thread crashed first: its report is finished before the process ends.
    for (int i = 0; i < 500 && g_reports.load() == 1; ++i) {
      const timespec pause{0, 10 * 1000 * 1000};
      ::nanosleep(&pause, nullptr);
    }
  }
  // The crash goes on as it would have without us: the default action ends the process once
  // this handler returns (a fault raised again by its instruction, or the signal raised here).
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  ::raise(signal);
}

}  // namespace

void installCrashSignalHandlers(const HostLog& log) {
  g_log = &log;
  // The first backtrace() loads the unwinder, which allocates: done now, not in a crash.
  void* frame[1];
  ::backtrace(frame, 1);
  // A stack of its own for the main thread's handler, so that running out of stack is reported.
  stack_t alternate{};
  alternate.ss_sp = g_alternateStack;
  alternate.ss_size = sizeof g_alternateStack;
  ::sigaltstack(&alternate, nullptr);

  struct sigaction action {};
  action.sa_sigaction = &onCrashSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  // A crash inside the handler ends the process at once instead of entering it again.
  sigemptyset(&action.sa_mask);
  for (const int signal : kCrashSignals) sigaddset(&action.sa_mask, signal);
  for (const int signal : kCrashSignals) ::sigaction(signal, &action, nullptr);
}

}  // namespace qorvel::host

// A pure virtual function was called (through an object being built or destroyed): logged,
// then aborted, so the crash report follows. Replaces the C++ runtime's own, which prints and
// terminates.
extern "C" [[noreturn]] void __cxa_pure_virtual() {
  qorvel::host::appendLogLine("pure_virtual_call");
  std::abort();
}
