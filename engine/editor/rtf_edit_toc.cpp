// The table of contents: made from outline paragraphs or bookmarks between
// two "__TOC__" merge-field objects, one paragraph per entry with the
// entry text, a dotted right tab and a reference that shows the page of
// the entry's bookmark. Made again over an existing one, it replaces its
// entries.
#include "engine/editor/rtf_edit.h"

#include "engine/document/cursor_attr_interfaces.h"
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/section_props.h"
#include "engine/document/text_block.h"
#include "engine/model/attr_codes.h"
#include "engine/model/borders_tabs.h"
#include "engine/model/control_chars.h"
#include "engine/model/paragraph.h"
#include "platform/clock.h"

#include <climits>

namespace verbora {

// Carried through one CreateTableOfContents run, so that each TocExamine call continues where the
// last entry ended.
struct TWPCustomRtfEdit::TocState {
    QString BookMarkId;
    TWPCreateTableOfContentsMode Mode;
    // Starts at the tick count and goes up with each bookmark made, so names within one run
    // differ: a prefix "toc" and a start of 5000 give toc5000, then toc5001.
    int64_t nr = 0;
    int32_t count = 0;
    // The level of an entry that did not pass the outline test: the one
    // before it, 1 for the first.
    int32_t level = 1;
    uint32_t attr = 0;
    // Set while the cursor's paragraph already holds a title or an entry. The break is typed
    // before the next entry, not after the last, so paragraphs that yield no entry leave no blank
    // line.
    bool needbreak = false;
};

namespace {

constexpr char16_t kParBreak = 13;

// wptocUseParIsOutline wins when both flags are set. A missing attribute or a value of 0 means no;
// with neither flag no paragraph passes, and TocExamine goes by bookmarks alone.
bool OutlineParagraph(TParagraph* p, TWPCreateTableOfContentsMode mode) {
    int32_t v = 0;
    if (mode.contains(wptocUseParIsOutline)) return p->AGetInherited(WPAT_ParIsOutline, v) && v > 0;
    if (mode.contains(wptocUseOUTLINELEVEL)) return p->AGetInherited(WPAT_NumberLevel, v) && v > 0;
    return false;
}

TWPTextObjModes PairMode(bool closing) {
    return TWPTextObjModes{wpobjUsedPairwise, closing ? wpobjIsClosing : wpobjIsOpening};
}

} // namespace

// Reads at p but writes at the cursor, which stands inside the table of contents. The bookmark
// found or made in p names the entry's link and page reference; without one nothing is typed.
void TWPCustomRtfEdit::TocExamine(TParagraph* p, TocState& st) {
    TWPRTFDataCursor* cur = FMemo->Cursor();
    TWPTextObj* bm = nullptr;
    if (OutlineParagraph(p, st.Mode)) {
        // Reset first, so that an outline paragraph whose base style has no level does not take
        // over that of the entry before it.
        st.level = 1;
        int32_t v = 0;
        if (TWPTextStyle* style = p->ABaseStyle();
            style && style->AGet(WPAT_NumberLevel, v) && v > 0)
            st.level = v;
        bm = BookmarkFirstObjInPar(p);
        if (!bm && st.Mode.contains(wptocCreateOutlineBookmarks)) {
            TWPTextObj* opening = p->InsertNewObject(0, wpobjBookmark, true, false, st.attr);
            // CharCount is read only after the opening object went in, so the closing one is
            // placed by the new length.
            TWPTextObj* closing =
                opening ? p->InsertNewObject(p->CharCount, wpobjBookmark, true, true, st.attr)
                        : nullptr;
            if (opening && closing) {
                closing->NewTag();
                // The shared tag is what ties the two objects together as one pair.
                opening->SetTag(closing->Tag());
                opening->SetName(st.BookMarkId + QString::number(st.nr));
                ++st.nr;
                p->prop.insert(paprMustInit);
                bm = opening;
            }
        }
    } else if (!st.Mode.contains(wptocUseParIsOutline)) {
        // With wptocUseParIsOutline set this branch is closed, and only outline paragraphs make
        // entries.
        bm = BookmarkFirstObjInPar(p);
    }
    if (!bm) return;
    // The identifier may stand anywhere in the name; an empty one lets every bookmark through.
    if (!st.BookMarkId.isEmpty() && !bm->Name().contains(st.BookMarkId)) return;

    if (st.needbreak) InputString(QString(QChar(kParBreak)));
    auto newLink = [&]() {
        TWPTextObj* link = InputNewObject(wpobjHyperlink, false, false, st.attr);
        if (link) {
            link->SetSource(bm->Name());
            link->SetMode(PairMode(false));
        }
        return link;
    };
    // Opened before the text, so that the link spans the whole entry. With
    // wptocCreateHyperlinkNumbers alone it opens after the tab and spans just the page number.
    TWPTextObj* link = st.Mode.contains(wptocCreateHyperlinks) ? newLink() : nullptr;

    if (st.Mode.contains(wptocLocateTextAfterBookmark)) {
        TParagraph* target = cur->active_paragraph;
        if (TParagraph* next = p->NextPar(); next && target) {
            // Blanks and control characters before the first character of
            // the entry are left out (the first entry's paragraph already
            // holds the field object, so its length does not tell).
            bool started = false;
            for (int32_t i = 0; i < next->CharCount; ++i) {
                const char16_t c = next->CharItem[size_t(i)];
                // Tabs and lower codes are dropped throughout, codes 10 to 32 only up to the first
                // kept character: blank, tab, "A B" becomes "A B".
                if (c <= 9 || (c <= 32 && !started)) continue;
                target->AppendChar(c, st.attr);
                started = true;
            }
            target->prop.insert(paprMustInit);
            // The text went to the end of the paragraph; so does the caret,
            // or the tab and the page number would stand in front of it.
            cur->MoveTo(target, target->CharCount, false);
        }
    } else {
        InputStringW(bm->EmbeddedText());
    }

    ++st.count;
    InputString(QString(QChar(kTab)));
    TParagraph* entry = cur->active_paragraph;
    // Level 1 stands at the margin, level 3 is indented by two steps.
    entry->ASet(WPAT_IndentLeft, (st.level - 1) * WPTableOfContentsIndent);
    entry->ADel(WPAT_IndentFirst);
    if (!link && st.Mode.contains(wptocCreateHyperlinkNumbers)) link = newLink();
    // The right tab ends one indent step before the right margin: a page 12000 wide with margins
    // of 1400 gives 9200 less WPTableOfContentsIndent.
    if (TTextHeader* header = Header())
        entry->TabstopAdd(header->PageWidth() - header->LeftMargin() - header->RightMargin() -
                              WPTableOfContentsIndent,
                          tkRight, tkDots, 0);
    if (TWPTextObj* ref = InputNewObject(wpobjReference, false, false, st.attr))
        ref->SetName_Spaces(bm->Name());
    if (link) {
        // Typed after the reference, so the page number belongs to the link too.
        if (TWPTextObj* closing = InputNewObject(wpobjHyperlink, false, false, st.attr)) {
            closing->SetMode(PairMode(true));
            closing->SetTag(link->NewTag());
        }
        link->SetCParam(WPTableOfContentsLinkCParam);
    }
    entry->prop.insert(paprMustInit);
    st.needbreak = true;
}

// Finds or makes the field pair, clears what it holds, then walks the paragraphs and lets
// TocExamine type the entries. Returns their number, or 0 when there is no body or the existing
// field cannot be selected.
int32_t TWPCustomRtfEdit::CreateTableOfContents(const QString& AName, const QString& BookMarkId,
                                                TWPCreateTableOfContentsMode Mode,
                                                TParagraph* StopPar, const QString& TitleText,
                                                TParagraph* FirstPar) {
    if (!CheckHasBody()) return 0;
    TocState st;
    st.BookMarkId = BookMarkId;
    st.Mode = Mode;
    st.nr = kesto::platform::TickCount();

    TWPRTFDataCollectionBase* doc = FMemo->RTFData();
    TWPRTFDataCursor* cur = FMemo->Cursor();
    const bool undo = EditOptions().contains(wpActivateUndo);
    if (undo) {
        // One level, so that positions stored meanwhile undo with the text.
        doc->StartUndolevel();
        doc->UndoStreamStart(wputInsertObject);
        doc->UndoDisable();
    }
    FMemo->DisableProtection();
    const bool inserting = cur->Inserting();
    // Typed text must push the text behind it along, not overwrite it.
    cur->SetInserting(true);
    // Protection, insert mode and undo come back also on an exception.
    struct Restore {
        TWPCustomRtfEdit& e;
        TWPRTFDataCollectionBase* doc;
        bool undo, inserting;
        ~Restore() {
            e.FMemo->EnableProtection();
            if (e.FMemo->HasData()) e.FMemo->Cursor()->SetInserting(inserting);
            if (undo) {
                doc->UndoStreamEnd();
                doc->UndoEnable();
                doc->EndUndolevel();
            }
        }
    } restore{*this, doc, undo, inserting};

    TParagraph* fieldPar = nullptr;
    int32_t fieldPos = 0;
    TWPTextObj* open = nullptr;
    if (CodeLocate(fieldPar, fieldPos, QString::fromLatin1(WPTableOfContentsFieldName),
                   wpobjMergeField, TWPTextObjModes{wpobjIsOpening},
                   TWPCodeLocateOptions{wpCompareName}, QString())) {
        HideSelection();
        cur->MoveTo(fieldPar, fieldPos, false);
        cur->GetCharAttr(tsIgnore);
        // Taken before the old field content is selected and cleared, so the new entries use the
        // attribute found at the field.
        st.attr = cur->WritingTextAttr()->CharAttr();
        if (!SelectFieldAtCP(false, true)) return 0;
    } else {
        HideSelection();
        cur->GetCharAttr(tsIgnore);
        st.attr = cur->WritingTextAttr()->CharAttr();
        // open stays null when an existing field is reused; its closing object is already there,
        // and the end of this method adds none.
        open = InputSingleCode(wpobjMergeField, QString::fromLatin1(WPTableOfContentsFieldName),
                               AName);
        if (open) open->SetMode(PairMode(false));
    }

    ClearSelection();
    // Read after the clearing, since this is the paragraph in which the new text begins.
    TParagraph* tocpar = cur->active_paragraph;
    InputString(TitleText);
    st.needbreak = !TitleText.isEmpty();

    // The parameter hides the method of the same name, hence this->. Null starts at the document's
    // first paragraph.
    TParagraph* par = FirstPar ? FirstPar : this->FirstPar();
    while (par) {
        if (par == tocpar) {
            // The entries typed so far are passed over.
            par = cur->active_paragraph;
        } else if (Mode.contains(wptocAlsoProcessTables) && par->ParagraphType() == wpIsTable) {
            // Goes through the rows and cells of this table only; a cell is examined as one
            // paragraph.
            for (TParagraph* row = par->ChildPar(); row; row = row->NextPar())
                for (TParagraph* cell = row->ChildPar(); cell; cell = cell->NextPar())
                    TocExamine(cell, st);
        } else {
            TocExamine(par, st);
        }
        // Tested after the paragraph was examined, so StopPar itself can still give an entry.
        if (!par || par == StopPar) break;
        par = par->NextPar();
    }

    // Closes the last entry's line, so that the field's end and the text behind it start in a
    // paragraph of their own.
    if (st.needbreak) InputString(QString(QChar(kParBreak)));
    if (open) {
        if (TWPTextObj* closing = InputNewObject(wpobjMergeField, false, false, st.attr)) {
            closing->SetName(QString::fromLatin1(WPTableOfContentsFieldName));
            closing->SetSource(AName);
            closing->SetMode(PairMode(true));
            closing->SetTag(open->NewTag());
        }
    }
    ReformatAll(true, false);
    return st.count;
}

} // namespace verbora
