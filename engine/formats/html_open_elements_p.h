#pragma once
// The HTML reader's stack of open elements, private to the reader's own
// sources.
//
// Each closing tag and each paragraph-like opening tag asks for the topmost
// open element of a name above the topmost element that stops the search.
// The topmost element of every name is kept, each linked to the one of its
// name below it, so that such a question costs no walk over the stack, and
// closing pops what it passes: reading stays linear however many elements
// are left open.
#include "engine/document/markup_tag.h"
#include "engine/formats/html_reader.h"

#include <QString>
#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

namespace verbora {

struct TWPHTMLReader::OpenElements {
    struct Entry {
        std::unique_ptr<TWPCustomHTMLTag> tag;
        bool done = false;      // closed directly (font, span): popped silently
        int prevSame = -1;      // the open element of the same name below it
        int* topSlot = nullptr; // where the topmost of its name is kept
        const QString& Name() const { return tag->LowercaseName(); }
    };
    std::vector<Entry> items;
    // Names hashed in line: tag names are short.
    struct NameHash {
        size_t operator()(const QString& s) const noexcept {
            uint64_t h = 14695981039346656037ull;
            for (QChar c : s)
                h = (h ^ c.unicode()) * 1099511628211ull;
            return size_t(h);
        }
    };
    // The topmost open element of each name (-1 when none is open); each
    // entry links to the one of its name below it. A name once met keeps
    // its place, so that an entry can keep where its name's value lies.
    std::unordered_map<QString, int, NameHash> top;
    // The same for the shared names, by their numbers: no hashing.
    std::array<int, wpmnCount> topById = [] {
        std::array<int, wpmnCount> a;
        a.fill(-1);
        return a;
    }();
    // Positions of paragraph-like elements and of the elements that stop
    // the search for them.
    std::vector<int> paragraphMarks;
    // The topmost "tr", "table" and "div", which every closing tag asks for.
    int topTr = -1, topTable = -1, topDiv = -1;

    int* SearchStop(TWPMarkupName id) {
        if (id == wpmn_tr) return &topTr;
        if (id == wpmn_table) return &topTable;
        if (id == wpmn_div) return &topDiv;
        return nullptr;
    }
    // The tag's lower-case name is its name on the stack.
    void Push(std::unique_ptr<TWPCustomHTMLTag> tag);
    // Pop without moving the whole entry: its tag, and whether it was
    // closed directly.
    std::unique_ptr<TWPCustomHTMLTag> PopTag(bool& done);
    // The topmost open element of the tag's name.
    int Top(const TWPCustomHTMLTag& tag) const {
        if (tag.NameId() != wpmnNone) return topById[tag.NameId()];
        const auto it = top.find(tag.LowercaseName());
        return it == top.end() ? -1 : it->second;
    }
    // The element a closing tag closes, or -1.
    int FindForClosing(const TWPCustomHTMLTag& tag) const;
    // The open paragraph-like element a new block closes, or -1.
    int FindParagraph() const;
};

} // namespace verbora
