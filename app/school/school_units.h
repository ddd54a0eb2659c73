#pragma once
// The school subsystem's part of the program's start-up: fills the unit
// entries and hooks the shell leaves for it. The program calls this once,
// before it runs.

namespace kesto {

void RegisterSchoolUnits();

} // namespace kesto
