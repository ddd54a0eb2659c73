#pragma once
// The application's unit start-up and shut-down: one explicit list, run
// after the engine's start-ups in the program's order, each step traced as
// "+name" and undone in reverse as "-name". The school subsystem's steps
// (report-card and grade objects, school and pupil objects, text-module
// store, letter-data object) and the FTP settings call entries that their
// subsystems fill at start-up; an empty entry does nothing.
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace kesto {

class TKtProg;

// The entries of the units this library cannot call itself.
struct TKtUnitEntries {
    std::function<void()> ZeugnisStartup, ZeugnisShutdown;
    std::function<void()> SchuleStartup, SchuleShutdown;
    std::function<void()> TextbausteineStartup, TextbausteineShutdown;
    std::function<void()> BriefStartup, BriefShutdown;
    std::function<void()> FtpStartup, FtpShutdown;
};
// The entries the units call; filled before KtUnitsStartup.
TKtUnitEntries& KtUnitEntries();

// Runs the list. False when the program must end: the program password
// check failed in the first step, nothing else has started and nothing is
// left to shut down.
bool KtUnitsStartup(std::unique_ptr<TKtProg> prog);
// Undoes the steps that ran, in reverse order.
void KtUnitsShutdown();
bool KtUnitsStarted();
// The steps run and undone since the last call, in their order.
std::vector<QString> KtUnitTrace();

} // namespace kesto
