// The HTML reader's tags and its open-element stack: a tag is read into a
// reused tag object, the fragment markers and skipped sections are sorted
// out, and each opening tag is pushed on the stack of open elements while
// each closing tag (or a block that cannot nest in an open paragraph)
// closes the elements down to the one it ends, so that missing closing
// tags are repaired as they go. The stack itself is html_open_elements.cpp;
// what each tag does to the document is html_tags.cpp and html_tables.cpp.
#include "engine/formats/html_open_elements_p.h"
#include "engine/formats/html_reader.h"
#include "engine/formats/html_reader_p.h"

#include "engine/document/markup_tag.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"

#include <memory>
#include <utility>

namespace verbora {

using html_reader::IsParagraphLike;

namespace {

// Tags are asked this by the number of their name: every name here is a
// shared one.
bool AlwaysEmpty(TWPMarkupName id) {
    switch (id) {
    case wpmn_img:
    case wpmn_br:
    case wpmn_meta:
    case wpmn_input:
    case wpmn_pagenr:
    case wpmn_tab:
    case wpmn_page:
    case wpmn_pagecount:
    case wpmn_hr:
        return true;
    default:
        return false;
    }
}

} // namespace

std::unique_ptr<TWPCustomHTMLTag> TWPHTMLReader::SpareTag() {
    if (FSpareTags.empty()) return std::make_unique<TWPCustomHTMLTag>();
    std::unique_ptr<TWPCustomHTMLTag> tag = std::move(FSpareTags.back());
    FSpareTags.pop_back();
    return tag;
}

void TWPHTMLReader::ReadTag(TWPSimpleTagTried simple) {
    // The tag object stays for the next tag unless the tag opened an
    // element, which keeps it on the open-element stack.
    if (!FTag) FTag = SpareTag();
    FTag->ReadCreate(this, simple);
    if (FTag->Typ() == wpXMLUndefined) {
        FFastText = false;
        TextChar('<', false);
        return;
    }
    HandleTag(FTag);
}

void TWPHTMLReader::HandleTag(std::unique_ptr<TWPCustomHTMLTag>& tagPtr) {
    const bool wasFast = FFastText;
    FFastText = false;
    // The paragraph and last character of the run the short way wrote, for
    // text after a link to take the short way again.
    TParagraph* const runPar = wasFast && !FRun.empty() ? FRunPar : nullptr;
    const char16_t runLast = runPar ? FRun.back() : u'\0';
    const bool keepsRun = !FRun.empty() && KeepsRun(*tagPtr);
    if (!FRun.empty() && !keepsRun)
        FlushRun(FRunPar != FSizedPar && FRunPar == FCurrentParagraph ? RoomAfterTag(*tagPtr)
                                                                      : kParagraphEnds);
    TWPCustomHTMLTag& tag = *tagPtr;
    const TWPCustomHTMLTagTyp typ = tag.Typ();
    if (WaitForFragment()) {
        if (typ == wpXMLStartFragment) {
            FWaiting = false;
            FIgnoreText = false;
            return;
        }
        if (typ == wpXMLEndFragment) {
            FWaiting = true;
            return;
        }
        if (FWaiting && typ == wpXMLOpeningTag) FWaiting = false;
    }
    if (FWaiting) return;
    if (typ != wpXMLOpeningTag && typ != wpXMLClosingTag && typ != wpXMLClosedTag) return;
    // The tag object outlives this call (the caller's, or the stack's once
    // pushed), and nothing reads another tag into it meanwhile.
    const QString& name = tag.LowercaseName();
    const TWPMarkupName id = tag.NameId();
    if (typ == wpXMLOpeningTag && AlwaysEmpty(id)) tag.SetTyp(wpXMLClosedTag);
    if (!FSkipTagsUntil.isEmpty()) {
        if (tag.Typ() != wpXMLClosingTag || name != FSkipTagsUntil) return;
        FSkipTagsUntil.clear();
    }
    if (id == wpmn_tbody) return;
    if (id == wpmn_center && FCurrentParagraph &&
        (FCurrentParagraph->ParagraphType() == wpIsTable ||
         FCurrentParagraph->ParagraphType() == wpIsTableRow)) {
        if (tag.Typ() == wpXMLOpeningTag && FCurrentTable && FCurrentTable->FTable)
            FCurrentTable->FTable->ASet(WPAT_Box_Align, 8);
        return;
    }
    const bool fontLike = id == wpmn_font || id == wpmn_span;
    switch (tag.Typ()) {
    case wpXMLClosingTag:
        if (fontLike) {
            // Closed here; the stack entry is passed over when a later
            // closing tag sweeps past it.
            const int pos = FOpen->Top(tag);
            if (pos >= 0) FOpen->items[size_t(pos)].done = true;
            ProcessHTMLTag(tag, true);
        } else {
            const int pos = FOpen->FindForClosing(tag);
            if (pos >= 0) CloseTo(pos);
        }
        break;
    case wpXMLOpeningTag:
        if (IsParagraphLike(id) || id == wpmn_div) {
            const int pos = FOpen->FindParagraph();
            if (pos >= 0) {
                // "<li><p>x": the p ends the list item, but while the item
                // holds nothing the p goes on in its paragraph, so that
                // the number stays with the text.
                FCarryListItem = id != wpmn_li && id != wpmn_div &&
                                 FOpen->items[size_t(pos)].tag->NameId() == wpmn_li;
                CloseTo(pos);
                FCarryListItem = false;
            }
        }
        FOpen->Push(std::move(tagPtr));
        ProcessHTMLTag(*FOpen->items.back().tag, false);
        break;
    default:
        ProcessHTMLTag(tag, false);
        break;
    }
    FLastTagWasTable = id == wpmn_table;
    // Character formatting in the middle of plain text changes nothing but
    // the attribute: the text after it takes the short way at once, in a
    // part of the run of its own.
    if (wasFast && keepsRun && !FRun.empty() && FRunPar == FCurrentParagraph) {
        if (FRunAttr != CurrentCharAttr()) {
            FRunParts.push_back({FRun.size(), FRunAttr});
            FRunAttr = CurrentCharAttr();
        }
        FFastText = true;
    } else if (id == wpmn_a && runPar && runPar == FCurrentParagraph && ResumesShortWay(runLast)) {
        // The link's object went in after the run; the text after it goes
        // on the short way in a new run.
        FRunPar = FCurrentParagraph;
        FRunAttr = CurrentCharAttr();
        FRunParts.clear();
        FFastText = true;
    }
}

// Closes the elements from the top of the stack down to `index`, each as a
// closing tag with the attributes of its opening tag.
void TWPHTMLReader::CloseTo(int index) {
    while (int(FOpen->items.size()) > index) {
        bool done = false;
        std::unique_ptr<TWPCustomHTMLTag> tag = FOpen->PopTag(done);
        if (!done) ProcessHTMLTag(*tag, true);
        // A few spare tags are enough: only the tags of open elements are away.
        if (FSpareTags.size() < 16) FSpareTags.push_back(std::move(tag));
    }
}

} // namespace verbora
