/*
 * Starts the program's units in a fixed order and remembers each finished step, so that shutdown
 * can undo exactly those. The list in Running doubles as the "started" flag, while Trace is a
 * separate log that KtUnitTrace hands out and empties.
 */
#include "app/shell/app_units.h"

#include "app/shell/data_module.h"
#include "app/shell/kt_date.h"
#include "app/shell/kt_ftp.h"
#include "app/shell/kt_options.h"
#include "app/shell/kt_prog.h"
#include "app/shell/kt_vuv.h"
#include "app/shell/selection_list_select.h"

namespace kesto {

namespace {

struct Step {
    const char* Name;
    std::function<void()> Up, Down;
};

std::vector<QString>& Trace() {
    static std::vector<QString> trace;
    return trace;
}

// The steps that ran, in order; shut-down pops them.
std::vector<Step>& Running() {
    static std::vector<Step> running;
    return running;
}

// Calling an empty std::function would throw, so unset entries are skipped here.
void Call(const std::function<void()>& f) {
    if (f) f();
}

// The step is recorded only after Up returns: if Up throws, its own Down will not run, but the
// earlier steps remain listed for KtUnitsShutdown.
void Run(Step step) {
    step.Up();
    Trace().push_back(QStringLiteral("+") + QString::fromLatin1(step.Name));
    Running().push_back(std::move(step));
}

} // namespace

TKtUnitEntries& KtUnitEntries() {
    static TKtUnitEntries entries;
    return entries;
}

bool KtUnitsStartup(std::unique_ptr<TKtProg> prog) {
    if (!Running().empty()) return true;
    // The password check ends the program before anything else starts.
    if (!KtProgStartup(std::move(prog))) return false;
    Trace().push_back(QStringLiteral("+KtProg"));
    // Recorded by hand because KtProgStartup can refuse with false, which Run has no way to pass
    // on.
    Running().push_back({"KtProg", [] {}, [] { KtProgShutdown(); }});
    TKtUnitEntries& e = KtUnitEntries();
    Run({"KtDB", [] { SetDBClosing(false); }, [] {}});
    Run({"KtZeugnis", [&e] { Call(e.ZeugnisStartup); }, [&e] { Call(e.ZeugnisShutdown); }});
    Run({"KtSchule", [&e] { Call(e.SchuleStartup); }, [&e] { Call(e.SchuleShutdown); }});
    Run({"KtTextbausteine", [&e] { Call(e.TextbausteineStartup); },
         [&e] { Call(e.TextbausteineShutdown); }});
    Run({"KtEinstellungen",
         [] {
             KtOptionsStartup();
             InstallSelectionListDialogs();
         },
         [] {
             SetSelectionListDialogs({});
             KtOptionsShutdown();
         }});
    Run({"KtDatum", [] { RememberLastDate(KtToday()); }, [] {}});
    Run({"KtBrief", [&e] { Call(e.BriefStartup); }, [&e] { Call(e.BriefShutdown); }});
    Run({"KtVUV", [] { KtVUVStartup(); }, [] { KtVUVShutdown(); }});
    Run({"KtFtp",
         [&e] {
             KtFtpStartup();
             Call(e.FtpStartup);
         },
         [&e] {
             // Mirrors the start within the step: the entry goes down before the FTP unit it was
             // started after.
             Call(e.FtpShutdown);
             KtFtpShutdown();
         }});
    return true;
}

void KtUnitsShutdown() {
    while (!Running().empty()) {
        // Taken off the list before Down runs, so a Down that throws is not repeated by the next
        // call.
        Step step = std::move(Running().back());
        Running().pop_back();
        step.Down();
        Trace().push_back(QStringLiteral("-") + QString::fromLatin1(step.Name));
    }
}

bool KtUnitsStarted() {
    return !Running().empty();
}

std::vector<QString> KtUnitTrace() {
    std::vector<QString> out;
    std::swap(out, Trace());
    return out;
}

} // namespace kesto
