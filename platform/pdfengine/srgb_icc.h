#pragma once
// The sRGB profile (ICC version 2) of the PDF/A output intent, built into
// the library so that the program needs no colour profile at run time.
#include <cstddef>

namespace kesto::pdfengine {
extern const unsigned char kSrgbIcc[];
extern const size_t kSrgbIccSize;
} // namespace kesto::pdfengine
