#pragma once
// A stamp of the paragraphs' line records. The formatter and the line
// breaker bump it whenever they rebuild, cut back or drop the lines of a
// paragraph, so a value kept from the lines (the line count of the status
// bar) is still right while the stamp is unchanged, also after a reformat
// that changed no text (page size, margins, layout options). Where the
// paragraph is known it is noted in a log of the thread as well, so that
// such a value can be brought up to date from the paragraphs named there.
#include <cstdint>
#include <vector>

namespace verbora {

class TParagraph;

// The current stamp; it only grows.
uint64_t LineGeneration();
// Called after the lines of some paragraphs were rebuilt or changed in
// number: the stamp moves, and the log can no longer name them all.
void LinesChanged();
// Called after the lines of `par` were rebuilt or changed in number: the
// stamp moves and `par` is noted in the log.
void LinesChangedOf(const TParagraph* par);

// The paragraphs whose lines changed on a thread since its log was last
// taken, each once; a log that could not keep them all (or was told of a
// change without its paragraph) says so. Pointers only: a paragraph may be
// gone since.
struct LineChangeLog {
    const TParagraph* Last = nullptr;
    std::vector<const TParagraph*> Pars;
    bool Overflow = false;
};
// The log so far; the thread starts a new one.
LineChangeLog TakeLineChangeLog();

} // namespace verbora
