// The HTML reader's stack of open elements: pushing and popping keep the
// topmost element of each name and the marks of paragraph-like elements,
// so that the questions of closing tags cost no walk over the stack.
#include "engine/formats/html_open_elements_p.h"

#include "engine/formats/html_reader_p.h"

#include <algorithm>

namespace verbora {

namespace {

using html_reader::IsParagraphLike;

// Tags are asked this by the number of their name: every name here is a
// shared one.
bool StopsParagraphSearch(TWPMarkupName id) {
    switch (id) {
    case wpmn_tr:
    case wpmn_ul:
    case wpmn_ol:
    case wpmn_div:
    case wpmn_table:
    case wpmn_td:
    case wpmn_th:
        return true;
    default:
        return false;
    }
}

} // namespace

void TWPHTMLReader::OpenElements::Push(std::unique_ptr<TWPCustomHTMLTag> tag) {
    const int index = int(items.size());
    const QString& name = tag->LowercaseName();
    const TWPMarkupName id = tag->NameId();
    int& slot = id != wpmnNone ? topById[id] : top.try_emplace(name, -1).first->second;
    const int prev = slot;
    slot = index;
    if (int* stop = SearchStop(id)) *stop = index;
    if (IsParagraphLike(id) || StopsParagraphSearch(id)) paragraphMarks.push_back(index);
    items.push_back({std::move(tag), false, prev, &slot});
}

std::unique_ptr<TWPCustomHTMLTag> TWPHTMLReader::OpenElements::PopTag(bool& done) {
    Entry& e = items.back();
    const int index = int(items.size()) - 1;
    *e.topSlot = e.prevSame;
    if (int* stop = SearchStop(e.tag->NameId())) *stop = e.prevSame;
    if (!paragraphMarks.empty() && paragraphMarks.back() == index) paragraphMarks.pop_back();
    done = e.done;
    std::unique_ptr<TWPCustomHTMLTag> tag = std::move(e.tag);
    items.pop_back();
    return tag;
}

int TWPHTMLReader::OpenElements::FindForClosing(const TWPCustomHTMLTag& tag) const {
    const int pos = Top(tag);
    if (pos < 0) return -1;
    int stop = -1;
    const TWPMarkupName id = tag.NameId();
    const bool isTable = id == wpmn_table;
    if (!isTable && id != wpmn_tr) stop = std::max(stop, topTr);
    if (!isTable) stop = std::max(stop, topTable);
    if (id != wpmn_div && !isTable && id != wpmn_td && id != wpmn_th && id != wpmn_tr)
        stop = std::max(stop, topDiv);
    return pos > stop ? pos : -1;
}

int TWPHTMLReader::OpenElements::FindParagraph() const {
    if (paragraphMarks.empty()) return -1;
    const int pos = paragraphMarks.back();
    return IsParagraphLike(items[size_t(pos)].tag->NameId()) ? pos : -1;
}

} // namespace verbora
