// Editing through the cursor: walking the selected text, the selection as
// plain text, the protection test of a selection, and the finder shortcut.
// Deleting lives in data_cursor_edit_delete.cpp, attribute change lists in
// data_cursor_edit_attr.cpp.
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/engine_basis.h"
#include "engine/document/text_finder.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"

#include <algorithm>

namespace verbora {

namespace {

// These nodes only hold other paragraphs. The text walk passes through them, and they reach a
// callback only as parents of a paragraph.
bool IsTableOrRow(const TParagraph* p) {
    return p->ParagraphType() == wpIsTable || p->ParagraphType() == wpIsTableRow;
}

} // namespace

// Walks a range and hands its paragraphs, characters and objects to the callbacks, each of which
// may be empty. A given range counts only if both spar and epar are set; otherwise the selection
// replaces both paragraphs and both positions. Setting Abort in a callback ends the walk.
void TWPRTFDataCursor::CallForSelectedText(void* Sender, TWPCallForSelectedTextOptions Options,
                                           const TWPParCallback& ParCallback,
                                           const TWPCharAttrCallback& CharAttCallback,
                                           const TWPCharCallback& CharCallBack,
                                           const TWPTextObjectCallback& TextObjCallback,
                                           TParagraph* spar, TParagraph* epar, int32_t spos,
                                           int32_t epos) {
    const bool givenRange = spar && epar;
    if (!givenRange) {
        spar = GetBlockStart(spos);
        epar = GetBlockEnd(epos);
    }
    if (!spar || !epar) return;
    bool Abort = false;
    const bool charCallbacks = CharAttCallback || CharCallBack || TextObjCallback;
    // At each position the attribute comes first, then the character, then the object. Abort is
    // looked at between positions, so a handler that sets it at position 3 still lets the other
    // callbacks run for 3.
    auto reportChars = [&](TParagraph* p, int32_t from, int32_t to, bool unique) {
        // An index has 24 bits and can't equal this start value, so the first character is
        // reported in every case.
        uint32_t lastIndex = 0xFFFFFFFFu;
        for (int32_t i = std::max(from, 0); i < to && i < p->CharCount && !Abort; ++i) {
            if (CharAttCallback && size_t(i) < p->CharAttr.size()) {
                uint32_t& word = p->CharAttr[size_t(i)];
                const uint32_t idx = word & 0xFFFFFFu;
                // Only neighbours are compared: the indexes 5, 5, 7, 5 are reported at positions
                // 0, 2 and 3. The comparison starts anew with each paragraph.
                if (!unique || idx != lastIndex) {
                    lastIndex = idx;
                    CharAttCallback(Sender, word, p, i, Abort);
                }
            }
            if (CharCallBack && size_t(i) < p->CharItem.size()) {
                // The handler may change the character: it is written back
                // only then, so that reading keeps a shared text shared.
                const char16_t was = std::as_const(p->CharItem)[size_t(i)];
                char16_t c = was;
                CharCallBack(Sender, c, p, i, Abort);
                if (c != was) p->CharItem.Set(size_t(i), c);
            }
            if (TextObjCallback)
                if (TWPTextObj* obj = p->GetObjectRef(i)) TextObjCallback(Sender, obj, p, i, Abort);
        }
    };
    const bool unique = Options.contains(wpReportUniqueCharAttr);

    // Cell mode: the selected cells of the start's table, row by row.
    TParagraph* table = spar->ParagraphType() == wpIsTable ? spar : spar->ParentTable();
    // A range given by the caller is walked as text even while cells are selected.
    if (!givenRange && parblock_count > 0 && table) {
        if (Options.contains(wpReportParentTables) && ParCallback)
            ParCallback(Sender, table, true, 0, -1, Abort);
        for (TParagraph* row = table->ChildPar(); row && !Abort; row = row->NextPar()) {
            bool rowReported = false;
            for (TParagraph* cell = row->ChildPar(); cell && !Abort; cell = cell->NextPar()) {
                if (!cell->prop.contains(paprCellIsSelected)) continue;
                // The row is announced once, just before its first selected cell; rows without a
                // selected cell are not announced.
                if (!rowReported && Options.contains(wpReportParentRows) && ParCallback)
                    ParCallback(Sender, row, true, 0, -1, Abort);
                rowReported = true;
                if (Abort) break;
                if (ParCallback) ParCallback(Sender, cell, true, 0, -1, Abort);
                if (charCallbacks && !Abort) reportChars(cell, 0, cell->CharCount, unique);
                for (TParagraph* c = cell->ChildPar(); c && !Abort; c = c->NextPar())
                    if (ParCallback) ParCallback(Sender, c, true, 0, -1, Abort);
            }
        }
        return;
    }

    // Text mode.
    TParagraph* firstTable = spar->ParentTable();
    TParagraph* firstRow = spar->ParentRow();
    // With wpNotReportParentsOutsideOfSelection, the table or row of the start is left out if the
    // end lies in it too, because the selection is then inside that parent. For later paragraphs
    // the start's own table and row are left out.
    auto reportParents = [&](TParagraph* p, bool first) {
        if (!ParCallback || Abort) return;
        TParagraph* t = p->ParentTable();
        TParagraph* r = p->ParentRow();
        const bool outside = Options.contains(wpNotReportParentsOutsideOfSelection);
        if (t && Options.contains(wpReportParentTables) &&
            (first ? !(outside && epar->HasParent(t)) : !(outside && t == firstTable)))
            ParCallback(Sender, t, true, 0, -1, Abort);
        if (r && Options.contains(wpReportParentRows) && !Abort &&
            (first ? !(outside && epar->HasParent(r)) : !(outside && r == firstRow)))
            ParCallback(Sender, r, true, 0, -1, Abort);
    };
    reportParents(spar, true);
    for (TParagraph* p = spar; p && !Abort; p = p->Next()) {
        const bool last = p == epar;
        if (!IsTableOrRow(p)) {
            const int32_t from = p == spar ? spos : 0;
            const int32_t to = last ? std::min(epos, p->CharCount) : p->CharCount;
            // A selection that ends at position 0 of a later paragraph holds nothing of it; with
            // this option the paragraph gets no callback at all.
            if (last && Options.contains(wpDontReportEmptyLastPar) && epos == 0 && p != spar) break;
            // Before the last paragraph the reported end is CharCount + 1, which counts the
            // paragraph break: 5 characters give 6, while the characters reported are 0 to 4.
            // wpDontReportFirstPar holds back only this call; the characters of the first
            // paragraph still follow.
            if (ParCallback && !(p == spar && Options.contains(wpDontReportFirstPar)))
                ParCallback(Sender, p, false, from, last ? epos : p->CharCount + 1, Abort);
            if (charCallbacks && !Abort) reportChars(p, from, to, unique);
            // The comparison is with the start's table and row, not with the previous paragraph's,
            // so a handler can get the same row more than once.
            if (p != spar && (p->ParentTable() != firstTable || p->ParentRow() != firstRow))
                reportParents(p, false);
        }
        if (last) break;
    }
}

QString TWPRTFDataCursor::GetSelText(int32_t Codepage) {
    (void)Codepage; // the text stays UTF-16; the code page matters to writers only
    QString out;
    out.reserve(500);
    bool first = true;
    CallForSelectedText(
        this, {},
        [&](void*, TParagraph*, bool, int32_t, int32_t, bool&) {
            // The break goes before each reported paragraph but the first, so the paragraphs "ab"
            // and "cd" give "ab", character 13, "cd" with no break at the end.
            if (!first) out.append(QChar(13));
            first = false;
        },
        {},
        [&](void*, char16_t& c, TParagraph*, int32_t, bool&) {
            // The en dash becomes a plain hyphen in the copy only; c itself stays unchanged, so
            // nothing is written back to the document.
            out.append(c == 0x2013 ? QChar('-') : QChar(c));
        },
        {});
    return out;
}

// Unlike GetSelText, this adds a break only for standard paragraphs and leaves the en dash as it
// is. The first paragraph's break is held back by the option instead of a flag, which works in
// text mode only, since the cell walk does not look at that option.
QString TWPRTFDataCursor::GetSelTextW() {
    QString out;
    CallForSelectedText(
        this, TWPCallForSelectedTextOptions{wpDontReportFirstPar},
        [&](void*, TParagraph* p, bool, int32_t, int32_t, bool&) {
            if (p->ParagraphType() == wpIsSTDPar) out.append(QChar(13));
        },
        {},
        [&](void*, char16_t& c, TParagraph*, int32_t, bool&) {
            // Drops the character codes 0 to 7; a tab, code 9, is kept.
            if (c >= 8) out.append(QChar(c));
        },
        {});
    return out;
}

// Stops at the first protected position and then also sets _SectionIsProtected, which is not reset
// here when the answer is false. Without a selection, an engine or a configured protection the
// answer is false at once.
bool TWPRTFDataCursor::IsSelectionProtected() {
    if (!IsSelected() || !FRTFEngine || FRTFEngine->ProtectedProp().empty()) return false;
    int32_t spos = 0, epos = 0;
    TParagraph* spar = GetBlockStart(spos);
    TParagraph* epar = GetBlockEnd(epos);
    if (!spar || !epar) return false;
    // Lives until the method returns, so it spans every IsProtected call of the walk.
    TWPRTFEngineBasis::ProtectionCheckScope scope(FRTFEngine);
    for (TParagraph* p = spar; p; p = p->Next()) {
        // In text mode every paragraph on the way counts. In a block only the marked ones do, and
        // these are tested from 0 to their last character whatever spos and epos say.
        if (parblock_count == 0 || p->prop.contains(paprIsSelected) ||
            p->prop.contains(paprCellIsSelected)) {
            const int32_t from = p == spar && parblock_count == 0 ? spos : 0;
            const int32_t to =
                p == epar && parblock_count == 0 ? std::min(epos, p->CharCount) : p->CharCount;
            // An empty paragraph has no character to ask about, so it is tested as a whole with
            // position -1.
            if (p->CharCount == 0) {
                if (WPProtectedAgainstDeletion(FRTFEngine->IsProtected(p, -1, true))) {
                    _SectionIsProtected = true;
                    return true;
                }
            }
            for (int32_t i = from; i < to; ++i)
                if (WPProtectedAgainstDeletion(FRTFEngine->IsProtected(p, i, true))) {
                    _SectionIsProtected = true;
                    return true;
                }
        }
        if (p == epar) break;
    }
    return false;
}

// Without FindNext the search restarts from the beginning. If nothing is found, neither of the
// move calls is made; otherwise their result is returned.
bool TWPRTFDataCursor::Find(const QString& FindStr, bool FindNext, bool MoveToEnd) {
    TWPTextFinder* finder = Finder();
    if (!finder) return false;
    if (!FindNext) finder->ToStart();
    if (!finder->Next(FindStr)) return false;
    return MoveToEnd ? finder->MoveToFoundPositionEnd() : finder->MoveToFoundPositionStart();
}

} // namespace verbora
