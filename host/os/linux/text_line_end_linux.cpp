#include "host/os/text_line_end.h"

namespace qorvel::host {

const char kTextLineEnd[] = "\n";

}  // namespace qorvel::host
