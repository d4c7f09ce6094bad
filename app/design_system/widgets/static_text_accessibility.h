#pragma once

namespace qorvel {

// Screen readers take AppTextLine and AppTextBlock for what a QLabel is: static text, named by
// its text. Their constructors call this; the first call registers it.
void registerStaticTextAccessibility();

}  // namespace qorvel
