#pragma once

namespace qorvel::host {

// Hands the heap pages that are free again back to the system. The C library keeps what
// start-up allocated and freed (the style sheet's parse, decoded images, font set-up) as part
// of the program's resident memory otherwise.
void releaseFreedHeap();

}  // namespace qorvel::host
