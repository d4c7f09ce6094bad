#pragma once

namespace qorvel {

// Whether elements animate their changes; tests and screenshots turn it off to
// see the end state at once.
namespace AppMotion {
bool enabled();
void setEnabled(bool enabled);
// The duration to use: `ms` while motion is on, else 0.
int duration(int ms);
}  // namespace AppMotion

}  // namespace qorvel
