#pragma once

#include <cstddef>

namespace qorvel::host {

// Maps in, writable, the memory pages of [data, data + bytes) that a caller is about to fill
// whole, in one call instead of a page fault per page; where the system offers no such call,
// nothing happens. Returns whether the pages were mapped in.
bool prefaultWritable(const void* data, std::size_t bytes);

}  // namespace qorvel::host
