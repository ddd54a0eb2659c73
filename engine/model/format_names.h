#pragma once
// Format names that several layers hand to the readers and writers.

namespace verbora {

// Loading chooses the reader by the contents; saving writes the default
// format.
inline constexpr char kAutoFormat[] = "AUTO";
// Text in UTF-16 units.
inline constexpr char kUnicodeFormat[] = "UNICODE";

} // namespace verbora
