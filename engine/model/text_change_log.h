#pragma once
// Which paragraphs had their text changed: each change of a paragraph's
// characters through the paragraph's own edits notes the paragraph in a
// log of its thread, so that a value kept per paragraph (the words the
// status bar counts) is read again for those paragraphs only. A reader
// filling a paragraph it made (TParagraph::AppendQuickly) notes nothing:
// new paragraphs change the tree generation, and anything kept is taken
// anew then.
#include <vector>

namespace verbora {

class TParagraph;

// The paragraphs whose text changed on a thread since its log was last
// taken, each once, in the order of their first change; a log that could
// not keep them all says so (then any paragraph may have changed).
// Pointers only: a paragraph may be gone since.
struct TextChangeLog {
    const TParagraph* Last = nullptr;
    std::vector<const TParagraph*> Pars;
    bool Overflow = false;
};

// Notes a change of `par`'s text in this thread's log.
void NoteTextChangeOf(const TParagraph* par);
// The log so far; the thread starts a new one.
TextChangeLog TakeTextChangeLog();

} // namespace verbora
