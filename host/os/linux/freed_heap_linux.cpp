/*
 * Asks glibc's allocator to return free heap pages; elsewhere does nothing.
 */
#include "host/os/freed_heap.h"

#include <malloc.h>

namespace qorvel::host {

void releaseFreedHeap() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace qorvel::host
