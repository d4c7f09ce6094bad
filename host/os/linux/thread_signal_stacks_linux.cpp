// Every thread started through pthread_create (ours, Qt's and the loaded libraries') gets an
// alternate signal stack for its life, so that a thread that runs out of stack still writes
// its crash report. Linked into the program only, which exports it to the libraries it loads.
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>

#include <cerrno>
#include <new>

namespace {

constexpr size_t kStackBytes = 64 * 1024;

using CreateThread = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

struct ThreadStart {
  void* (*routine)(void*);
  void* argument;
};

class SignalStack {
 public:
  SignalStack() {
    // A thread that has one already (a sanitizer's, a language runtime's) keeps it.
    stack_t current{};
    if (::sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE)) return;
    void* memory = ::mmap(nullptr, kStackBytes, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (memory == MAP_FAILED) return;
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = kStackBytes;
    if (::sigaltstack(&stack, nullptr) != 0) {
      ::munmap(memory, kStackBytes);
      return;
    }
    memory_ = memory;
  }
  ~SignalStack() {
    if (!memory_) return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    ::sigaltstack(&off, nullptr);
    ::munmap(memory_, kStackBytes);
  }
  SignalStack(const SignalStack&) = delete;
  SignalStack& operator=(const SignalStack&) = delete;

 private:
  void* memory_ = nullptr;
};

// Runs on the new thread; the stack goes when the routine returns or the thread exits (an
// exit unwinds through here).
void* startWithSignalStack(void* argument) {
  const ThreadStart start = *static_cast<ThreadStart*>(argument);
  delete static_cast<ThreadStart*>(argument);
  SignalStack stack;
  return start.routine(start.argument);
}

CreateThread systemCreateThread() {
  static const auto create = reinterpret_cast<CreateThread>(::dlsym(RTLD_NEXT, "pthread_create"));
  return create;
}

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*routine)(void*), void* argument) noexcept {
  const CreateThread create = systemCreateThread();
  if (!create) return EAGAIN;
  auto* start = new (std::nothrow) ThreadStart{routine, argument};
  if (!start) return create(thread, attributes, routine, argument);
  const int result = create(thread, attributes, &startWithSignalStack, start);
  if (result != 0) delete start;
  return result;
}
