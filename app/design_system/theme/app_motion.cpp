/*
 * Holds one process-wide switch, on at start, that turns every requested duration into zero.
 */
#include "design_system/theme/app_motion.h"

namespace qorvel::AppMotion {
namespace {
bool motion = true;
}

bool enabled() { return motion; }
void setEnabled(bool enabled) { motion = enabled; }
int duration(int ms) { return motion ? ms : 0; }

}  // namespace qorvel::AppMotion
