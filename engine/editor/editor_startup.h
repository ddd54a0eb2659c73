#pragma once
// The editing engine unit's start-up and shut-down: the engine lock, the
// run-time classes of documents and text blocks, the random index table
// of the filler text and the editors' global environment.
#include <QString>

#include <cstdint>
#include <mutex>
#include <vector>

namespace verbora {

// Runs once (a counter guards it); each call must be matched by a call of
// VerboraEditingEngineShutdown. The first call does the work, the last
// undoes it in reverse order.
void VerboraEditingEngineStartup();
void VerboraEditingEngineShutdown();
bool VerboraEditingEngineStarted();
// The steps run and undone since the last call, "+name" and "-name" in
// their order (diagnostics).
std::vector<QString> VerboraEditingEngineUnitTrace();

// The engine lock: one for all engines of the process; nullptr outside
// start-up and shut-down.
std::recursive_mutex* WPRTFEngineLock();

// The print lock: serialises printing across editors, re-entrant for the
// thread that holds it; nullptr outside start-up and shut-down.
std::recursive_mutex* WPPrintLock();
// No printer is installed (the system lists none): set at start-up; every
// print operation then answers false. Tests that print to their own device
// switch it off.
bool WPNoPrinterInstalled();
void SetWPNoPrinterInstalled(bool value);

// The filler text's random index table: 500 values 0 to 53, filled once per
// start-up, so that every preview shows the same text during a run. Empty
// outside start-up and shut-down.
inline constexpr int WPFillerRandomTableSize = 500;
std::vector<int32_t>& WPFillerRandomTable();

} // namespace verbora
