#pragma once

namespace qorvel::host {

// The line end of the host's text files (its log lines, crash reports) on this system, the
// one the application's log lines in the same file use here.
extern const char kTextLineEnd[];

}  // namespace qorvel::host
