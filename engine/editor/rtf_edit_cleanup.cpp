// Clean-up commands for the text a mail merge or an import leaves behind:
// paragraphs deleted or hidden by a condition, paragraph breaks removed,
// blank paragraphs trimmed at the end and the start; and small helpers of
// the editor (deleting characters, font lists for a combo box, counting
// characters into cursor positions). They change the text as it stands:
// only DeleteParagraphBreaks records an undo step.
#include "engine/editor/rtf_edit.h"
#include "engine/editor/rtf_edit_table_commands_p.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/model/attr_cache.h"
#include "engine/model/control_chars.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_obj.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include <algorithm>
#include <vector>

namespace verbora {

using table_commands::RecordingOff;
using table_commands::UndoLevelGuard;

// Hands out a reference to one static object, so a source assigned here is used by later
// FontListAssign calls. While it is unset, FontListAssign asks Qt's font database instead.
TWPScreenFontSource& WPScreenFontSource() {
    static TWPScreenFontSource source;
    return source;
}

namespace {

constexpr int32_t kMaxFavoriteFonts = 10;

bool IsWhite(char16_t c) {
    return c == kSpace || c == kNoBreakSpace || c == kTab;
}

// Accepts null, so callers can pass a neighbour such as PrevPar() without testing it first.
bool IsStandard(const TParagraph* p) {
    return p && p->ParagraphType() == wpIsSTDPar;
}

// Nothing but white space in the paragraph's own text (objects count as
// content, merge fields not when `fieldsBlank`), and no children.
bool IsBlankPar(const TParagraph* p, bool fieldsBlank) {
    // Children make the paragraph a container, so it counts as filled however empty its own text
    // is.
    if (p->ChildPar()) return false;
    for (int32_t i = 0; i < p->CharCount; ++i) {
        if (TWPTextObj* o = p->GetObjectRef(i)) {
            if (fieldsBlank && o->ObjType() == wpobjMergeField) continue;
            return false;
        }
        if (!IsWhite(p->CharItem[size_t(i)])) return false;
    }
    return true;
}

// The paragraph's own text holds something but white space and objects.
bool HoldsText(const TParagraph* p) {
    // Objects are skipped here, not counted as content as in IsBlankPar: a paragraph holding
    // nothing but an image is not blank, yet holds no text. The joining rules rely on this second
    // meaning.
    for (int32_t i = 0; i < p->CharCount; ++i)
        if (!p->GetObjectRef(i) && !IsWhite(p->CharItem[size_t(i)])) return true;
    return false;
}

// A merge field and, fields not counted, nothing but blanks.
bool HasOnlyEmptyFields(const TParagraph* p) {
    // Stays false when no merge field turns up, so a merely blank or empty paragraph is not taken
    // for one with empty fields. Outside the fields only the plain space is accepted; a tab or a
    // no-break space makes the answer false.
    bool field = false;
    for (int32_t i = 0; i < p->CharCount; ++i) {
        if (TWPTextObj* o = p->GetObjectRef(i)) {
            if (o->ObjType() != wpobjMergeField) return false;
            field = true;
            continue;
        }
        if (p->CharItem[size_t(i)] != kSpace) return false;
    }
    return field;
}

// A place in the text that follows the paragraphs as they are joined and
// trimmed (the selection's ends, the cursor).
struct Anchor {
    TParagraph* par = nullptr;
    int32_t pos = 0;
};

// Holds plain pointers to anchors owned by the caller, which must outlive the set. Whoever removes
// characters or joins paragraphs has to report it here, or the anchors point at the wrong place
// afterwards.
class AnchorSet {
public:
    void Add(Anchor* a) { FAnchors.push_back(a); }
    // `count` characters removed from `par` at `at`.
    void Removed(TParagraph* par, int32_t at, int32_t count) {
        // An anchor behind the cut moves back by the cut's length, one inside it lands on the
        // cut's start. With 3 characters removed at 4, position 10 becomes 7 and position 5
        // becomes 4, as min(3, 5 - 4) is 1.
        for (Anchor* a : FAnchors)
            if (a->par == par && a->pos > at) a->pos -= std::min(count, a->pos - at);
    }
    // `from` was appended to `into` at `offset`.
    void Joined(TParagraph* from, TParagraph* into, int32_t offset) {
        // The offset is the length of the receiving paragraph just before the join, a separator
        // included. If "abc" got a separator first, the offset is 4 and position 2 of the joined
        // paragraph becomes 6.
        for (Anchor* a : FAnchors)
            if (a->par == from) {
                a->par = into;
                a->pos += offset;
            }
    }

private:
    std::vector<Anchor*> FAnchors;
};

// The white space at the start of the paragraph removed; the count.
int32_t TrimLeadingWhite(TParagraph* p, AnchorSet& anchors) {
    // Stops at the first object, so a field or an image at the start protects the white space
    // behind it. The returned count tells the caller whether its stored facts about the paragraph
    // need to be worked out again.
    int32_t n = 0;
    while (n < p->CharCount && !p->GetObjectRef(n) && IsWhite(p->CharItem[size_t(n)]))
        ++n;
    if (n == 0) return 0;
    p->DeleteChars(0, n);
    anchors.Removed(p, 0, n);
    p->prop.insert(paprMustInit);
    return n;
}

// After the leading blanks, every run of two or three blanks becomes one;
// longer runs stay, as they are meant to line something up.
void FoldDoubleBlanks(TParagraph* p, AnchorSet& anchors) {
    // Leading blanks are passed over untouched, as they may be an indent and StartsWithThreeBlanks
    // still has to see them.
    int32_t i = 0;
    while (i < p->CharCount && p->CharItem[size_t(i)] == kSpace && !p->GetObjectRef(i))
        ++i;
    // Collected first and removed from the end, so one pass stays linear
    // in the length of the paragraph.
    std::vector<std::pair<int32_t, int32_t>> cuts;
    while (i < p->CharCount) {
        if (p->CharItem[size_t(i)] != kSpace || p->GetObjectRef(i)) {
            ++i;
            continue;
        }
        int32_t j = i;
        while (j < p->CharCount && p->CharItem[size_t(j)] == kSpace && !p->GetObjectRef(j))
            ++j;
        const int32_t run = j - i;
        // The first blank of the run stays and the rest is cut. In "ab  cd   ef" the runs start at
        // 2 and 6, which gives the cuts (3, 1) and (7, 2); a run of four gives none.
        if (run == 2 || run == 3) cuts.emplace_back(i + 1, run - 1);
        i = j;
    }
    if (cuts.empty()) return;
    // Going backwards keeps the collected positions valid, since a cut moves only the characters
    // behind it.
    for (auto it = cuts.rbegin(); it != cuts.rend(); ++it) {
        p->DeleteChars(it->first, it->second);
        anchors.Removed(p, it->first, it->second);
    }
    p->prop.insert(paprMustInit);
}

// What the text behind a paragraph break looks like once the paragraphs
// after it that will be joined are taken together: its length, its first
// three characters and whether it holds text.
struct JoinedText {
    int32_t length = 0;
    QString prefix;
    bool holdsText = false;
};

// Takes the characters as stored, objects included, and gives fewer than n when the paragraph is
// shorter.
QString FirstChars(const TParagraph* p, int32_t n) {
    QString s;
    for (int32_t i = 0; i < p->CharCount && s.size() < n; ++i)
        s += QChar(p->CharItem[size_t(i)]);
    return s;
}

// Plain and no-break spaces count here, a tab does not, unlike in IsWhite.
bool StartsWithThreeBlanks(const JoinedText& t) {
    if (t.length <= 2 || t.prefix.size() < 3) return false;
    for (int k = 0; k < 3; ++k)
        if (t.prefix[k] != QChar(kSpace) && t.prefix[k] != QChar(kNoBreakSpace)) return false;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Deleting and hiding paragraphs by condition
// ---------------------------------------------------------------------------

bool TWPCustomRtfEdit::DeleteParWithCondition(const TWPCheckParagraph& Condition) {
    // Walks the top level from the last paragraph to the first and fetches the predecessor before
    // anything is deleted, as a deleted paragraph can no longer be asked for it. Standard
    // paragraphs are tested directly; tables are worked through by row, cell and paragraph of the
    // cell. Standard paragraphs flagged paprIsTable are left alone.
    TWPRTFDataBlock* block = GetActiveText();
    if (!block || !Condition) return false;
    TWPRTFDataCollectionBase* doc = GetRTData();
    RecordingOff off(doc);
    bool changed = false;
    auto matches = [&](TParagraph* p) { return Condition(this, p); };
    for (TParagraph* p = block->LastPar(); p;) {
        TParagraph* before = p->PrevPar();
        if (IsStandard(p) && !p->prop.contains(paprIsTable)) {
            if (matches(p)) {
                p->DeleteParagraph();
                changed = true;
            }
        } else if (p->ParagraphType() == wpIsTable) {
            for (TParagraph* row = p->LastChild(); row;) {
                TParagraph* rowBefore = row->PrevPar();
                if (row->ParagraphType() != wpIsTableRow) {
                    row = rowBefore;
                    continue;
                }
                // Stays true only while the cells and the paragraphs in them match. One cell child
                // that does not match, or is not a standard paragraph, keeps the row.
                bool fully = true;
                for (TParagraph* cell = row->ChildPar(); cell; cell = cell->NextPar()) {
                    for (TParagraph* c = cell->LastChild(); c;) {
                        TParagraph* cBefore = c->PrevPar();
                        if (IsStandard(c) && matches(c)) {
                            c->DeleteParagraph();
                            changed = true;
                        } else {
                            fully = false;
                        }
                        c = cBefore;
                    }
                    // The cell is itself a paragraph with the first line of its text, so it is
                    // tested apart from its children, and after them. It is emptied rather than
                    // deleted, which keeps the row's columns in place unless the whole row goes.
                    if (matches(cell)) {
                        if (cell->CharCount > 0) {
                            cell->ClearText(false);
                            cell->prop.insert(paprMustInit);
                            changed = true;
                        }
                        // The emptied line of the cell goes: its first
                        // paragraph moves up into it.
                        if (cell->ChildPar() && cell->DeleteParagraphEnd()) changed = true;
                    } else {
                        fully = false;
                    }
                }
                if (fully) {
                    row->DeleteParagraph();
                    changed = true;
                }
                row = rowBefore;
            }
            // A table whose last row has just been deleted goes too, so no empty frame is left
            // behind.
            if (!p->ChildPar()) {
                p->DeleteParagraph();
                changed = true;
            }
        }
        p = before;
    }
    if (changed) {
        // The text keeps one paragraph for the cursor.
        block->FirstPar();
        // The cursor may have stood in a deleted paragraph, so it is put at the start of the text.
        SetCPPosition(0);
        DelayedReformat();
    }
    return changed;
}

// Works through DeleteParWithCondition, so lines of table cells holding only merge fields and
// blanks go as well, and a row in which nothing else is left.
bool TWPCustomRtfEdit::DeleteParWithEmptyFields() {
    return DeleteParWithCondition([](void*, TParagraph* p) { return p && HasOnlyEmptyFields(p); });
}

// The text is kept in a member, which the condition reads through the editor while the paragraphs
// are walked; it stays there after the call.
bool TWPCustomRtfEdit::DeleteParWithText(const QString& FindText) {
    FFindInParText = FindText;
    return DeleteParWithCondition(
        [this](void*, TParagraph* p) { return p && p->HasTextW(FFindInParText, false, false); });
}

// Sets the hidden state on matching standard paragraphs and, unless DontShowOther is set, takes it
// off the others. An empty Condition matches nothing, so such a call shows these paragraphs again.
// The result tells whether something matched, not whether a state changed. The walk stays on the
// top level and does not enter tables.
bool TWPCustomRtfEdit::HideParWithCondition(const TWPCheckParagraph& Condition,
                                            bool DontShowOther) {
    TWPRTFDataBlock* block = GetActiveText();
    if (!block) return false;
    bool hidden = false;
    for (TParagraph* p = block->FirstPar(); p; p = p->NextPar()) {
        if (!IsStandard(p) || p->prop.contains(paprIsTable)) continue;
        TParOneParStateSet st = p->State();
        if (Condition && Condition(this, p)) {
            st.insert(wpstHidden);
            hidden = true;
        } else if (!DontShowOther) {
            st.erase(wpstHidden);
        }
        p->SetState(st);
    }
    return hidden;
}

// ---------------------------------------------------------------------------
// Removing paragraph breaks
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::DeleteParagraphBreaks(TWPDeleteParagraphBreakModes Mode) {
    // Works in three stages: collect the paragraphs, decide from the last to the first which
    // breaks go and what replaces them, then join from the first to the last. Text is trimmed and
    // folded during the second stage, while the paragraphs are still separate, and the anchors
    // carry the cursor and the selection through both.
    TWPRTFDataBlock* block = GetActiveText();
    TWPRTFDataCollectionBase* doc = GetRTData();
    TWPRTFDataCursor* cur = TextCursor();
    if (!block || !doc || !cur) return;

    // The paragraphs to work on, in order; the first one's break and those
    // up to the one before the last are removed where the rules allow.
    std::vector<TParagraph*> pars;
    Anchor selStart, selEnd, cursor{cur->active_paragraph, cur->active_posinpar};
    bool withSelection = false;
    if (Mode.contains(wpWorkWithSelection)) {
        int32_t spos = 0, epos = 0;
        TParagraph* first = cur->IsSelected(true) ? cur->GetBlockStart(spos) : nullptr;
        TParagraph* last = first ? cur->GetBlockEnd(epos) : nullptr;
        // The joins run along one chain of siblings, so a selection within one paragraph, or one
        // whose ends have different parents, is left unchanged.
        if (!first || !last || first == last || first->ParentPar() != last->ParentPar()) return;
        for (TParagraph* p = first; p; p = p->NextPar()) {
            pars.push_back(p);
            if (p == last) break;
        }
        // The chain ran out before the selection's last paragraph was met, so the list does not
        // cover the selection and nothing is touched.
        if (pars.back() != last) return;
        selStart = {first, spos};
        selEnd = {last, epos};
        withSelection = true;
    } else {
        for (TParagraph* p = block->FirstPar(); p; p = p->NextPar())
            pars.push_back(p);
    }
    if (pars.empty()) return;

    // The order matters: the complete text is stored for undo first, and only then is recording
    // switched off, so the many single edits below come back as one step.
    UndoLevelGuard level(doc, EditOptions().contains(wpActivateUndo));
    if (level.Active()) doc->UndoStoreComplete();
    RecordingOff off(doc);

    AnchorSet anchors;
    anchors.Add(&cursor);
    if (withSelection) {
        anchors.Add(&selStart);
        anchors.Add(&selEnd);
    }
    // What this option trims here is the white space at the start of a paragraph that is about to
    // be joined, and at the start of the first paragraph.
    const bool trimWhite = Mode.contains(wpDeleteTrailingSpaces);
    const int n = int(pars.size());
    // Decided from the last break to the first, as the rules look at the
    // text behind each break with everything after it already joined; the
    // joining itself runs forwards afterwards, so each paragraph's text is
    // moved once and the work stays linear in the length of the text.
    std::vector<char> join(size_t(n), 0);
    // The separator belongs to the break behind the paragraph of the same index, as the join mark
    // does; 0 means the texts meet directly.
    std::vector<char16_t> separator(size_t(n), 0);
    // For a paragraph k, behind[k] describes its text together with what will be joined to it. It
    // is filled from the end, so behind[k + 1] must be up to date before combined(k) is called.
    std::vector<JoinedText> behind(static_cast<size_t>(n));
    auto own = [&](int k) {
        JoinedText t;
        t.length = pars[size_t(k)]->CharCount;
        t.prefix = FirstChars(pars[size_t(k)], 3);
        t.holdsText = HoldsText(pars[size_t(k)]);
        return t;
    };
    // Adds up the paragraph, its separator and the text joined behind it, without moving
    // characters. "ab", a space and "cd" give the length 5 and the prefix "ab ".
    auto combined = [&](int k) {
        JoinedText t = own(k);
        if (!join[size_t(k)] || k + 1 >= n) return t;
        const JoinedText& rest = behind[size_t(k + 1)];
        QString sep = separator[size_t(k)] ? QString(QChar(separator[size_t(k)])) : QString();
        t.length += int32_t(sep.size()) + rest.length;
        t.prefix = (t.prefix + sep + rest.prefix).left(3);
        t.holdsText = t.holdsText || rest.holdsText;
        return t;
    };
    // Set before the loop because with a selection the loop starts one paragraph earlier and would
    // never fill this entry.
    behind[size_t(n - 1)] = own(n - 1);
    // The break behind the last selected paragraph lies outside the selection. Without a selection
    // the last paragraph is visited too; it has nothing to join, but its double blanks are folded.
    const int lastP = withSelection ? n - 2 : n - 1;
    for (int i = lastP; i >= 0; --i) {
        TParagraph* P = pars[size_t(i)];
        // Tables and other special paragraphs are never joined, and they end the run of text on
        // both sides.
        if (!IsStandard(P)) {
            behind[size_t(i)] = own(i);
            continue;
        }
        if (Mode.contains(wpDeleteDoubleSpaceBetweenWord)) FoldDoubleBlanks(P, anchors);
        const bool hasNext = i + 1 < n && IsStandard(pars[size_t(i + 1)]);
        bool doJoin = false;
        bool skipBefore = false;
        if (hasNext) {
            const JoinedText& N = behind[size_t(i + 1)];
            const bool pText = HoldsText(P);
            // Here a blank paragraph marks the end of a logical one. From "a", "b", "", "c" the
            // breaks behind "a" and "b" go, while the one behind the blank stays, as "b" before it
            // holds text. With spaces as replacement the result is "a b" and "c".
            if (Mode.contains(wpKeepLogicalPar)) {
                if (pText) {
                    doJoin = true;
                } else if (Mode.contains(wpKeepIfStartWith3SPC) && StartsWithThreeBlanks(N)) {
                    skipBefore = true;
                } else {
                    // Of several blank paragraphs in a row only the first keeps its break, so "a",
                    // "", "", "b" ends as "a" and "b". Blank paragraphs at the very start, with
                    // nothing before them, are joined to what follows.
                    TParagraph* before = P->PrevPar();
                    doJoin = !before || (IsStandard(before) && !HoldsText(before));
                }
            } else {
                doJoin = !(Mode.contains(wpKeepIfStartWith3SPC) && StartsWithThreeBlanks(N));
            }
            if (doJoin) {
                // The three-blank rule was answered on the untrimmed text, so trimming must not
                // come earlier. It changes the length and the prefix of the next paragraph, hence
                // the renewed entry.
                if (trimWhite && TrimLeadingWhite(pars[size_t(i + 1)], anchors) > 0)
                    behind[size_t(i + 1)] = combined(i + 1);
                const JoinedText& rest = behind[size_t(i + 1)];
                // A line feed wins when both replacements are asked for. A space is set only if
                // text follows, which spares the paragraph a trailing blank; behind a paragraph
                // without text neither is set.
                if (pText && Mode.contains(wpReplaceWithNL))
                    separator[size_t(i)] = kLineFeed;
                else if (pText && Mode.contains(wpReplaceWithSPC) && rest.holdsText)
                    separator[size_t(i)] = kSpace;
                join[size_t(i)] = 1;
            }
        }
        // Has to follow the decision above, because combined reads the join mark and the separator
        // of this very break.
        behind[size_t(i)] = combined(i);
        if (i == 0 || !P->PrevPar()) {
            if (trimWhite) TrimLeadingWhite(P, anchors);
            break;
        }
        if (skipBefore) {
            // The blank paragraph and the one before it stay as they are.
            --i;
            if (i >= 0) behind[size_t(i)] = own(i);
        }
    }

    // The joins, forwards: each run of joined paragraphs goes into its first.
    for (int i = 0; i < n; ++i) {
        // A paragraph without the mark either stands alone or was the last of a run that is
        // already done.
        if (!join[size_t(i)]) continue;
        TParagraph* head = pars[size_t(i)];
        int k = i;
        // The head grows while k moves on, so the next paragraph to take in is always the head's
        // current neighbour. With the marks 1, 1, 0, 1, 0 the first paragraph takes in the second
        // and third, and the fourth takes in the fifth.
        for (; k < n - 1 && join[size_t(k)]; ++k) {
            TParagraph* next = pars[size_t(k + 1)];
            // Joining works on direct neighbours only; if the chain differs from the collected
            // list, the run ends here.
            if (head->NextPar() != next) break;
            if (const char16_t sep = separator[size_t(k)]) {
                // The separator takes the attributes of the character before it, so it does not
                // stand out from the text. A head with no characters or no matching attribute
                // entry falls back to its loaded attribute.
                uint32_t attr = head->LoadedCharAttr();
                if (head->CharCount > 0 && int32_t(head->CharAttr.size()) > head->CharCount - 1)
                    attr = head->CharAttr[size_t(head->CharCount - 1)] & 0xFFFFFFu;
                head->AppendChar(sep, attr);
            }
            // Taken after the separator and before the join, when the length is exactly where the
            // next paragraph's first character will land.
            const int32_t offset = head->CharCount;
            if (!head->DeleteParagraphEnd()) {
                // The paragraphs refuse to be joined: no separator either.
                if (separator[size_t(k)]) head->DeleteChars(head->CharCount - 1, 1);
                break;
            }
            // The joined paragraph serves only as a key to compare with here; its contents are not
            // read any more.
            anchors.Joined(next, head, offset);
        }
        // Goes on behind the last paragraph taken in. After a refused join that is the refusing
        // paragraph, which can then head a run of its own.
        i = k;
    }

    if (withSelection) {
        // The anchors now name places in the joined text, so both positions are worked out from it
        // before the cursor is moved.
        const int32_t start = block->GetPosition(selStart.par, selStart.pos);
        const int32_t end = block->GetPosition(selEnd.par, selEnd.pos);
        cur->MoveTo(selStart.par, selStart.pos);
        SetSelStart(start);
        SetSelLength(std::max(end - start, 0));
    } else if (cursor.par) {
        cur->MoveTo(cursor.par, std::clamp(cursor.pos, 0, cursor.par->CharCount));
    }
    DelayedReformat();
    ChangeApplied();
}

// ---------------------------------------------------------------------------
// Blank paragraphs at the end and at the start
// ---------------------------------------------------------------------------

bool TWPCustomRtfEdit::DeleteTrailingSpace(bool EmptyFieldsToo, bool KeepPageBreakAtEnd) {
    // Deletes blank paragraphs from the end until one has to stay, then trims the white space at
    // that one's end. The result reports deleted paragraphs only; trimming alone asks for a
    // reformat but returns false.
    TWPRTFDataBlock* block = GetActiveText();
    TWPRTFDataCursor* cur = TextCursor();
    if (!block || !cur) return false;
    RecordingOff off(GetRTData());
    bool deleted = false, trimmed = false;
    TParagraph* p = block->LastPar();
    while (p) {
        const bool keep = !IsStandard(p) || p->prop.contains(paprIsTable) ||
                          !IsBlankPar(p, EmptyFieldsToo) ||
                          (KeepPageBreakAtEnd && p->prop.contains(paprNewPage));
        if (keep) break;
        TParagraph* before = p->PrevPar();
        if (!before) break; // the text keeps one paragraph
        p->DeleteParagraph();
        deleted = true;
        p = before;
    }
    // If the loop ended because only one paragraph was left, that paragraph can itself be blank
    // and is emptied here. Objects stop the trimming, merge fields included, even with
    // EmptyFieldsToo.
    if (p && IsStandard(p) && !p->prop.contains(paprIsTable)) {
        int32_t end = p->CharCount;
        while (end > 0 && !p->GetObjectRef(end - 1) && IsWhite(p->CharItem[size_t(end - 1)]))
            --end;
        if (end < p->CharCount) {
            p->DeleteChars(end, p->CharCount - end);
            p->prop.insert(paprMustInit);
            trimmed = true;
            // A cursor standing in the trimmed blanks would lie behind the end of the paragraph,
            // so it is pulled back to the new end.
            if (cur->active_paragraph == p && cur->active_posinpar > end) {
                cur->active_posinpar = end;
                FShowCursorAfterReformat = true;
            }
        }
    }
    if (deleted || trimmed) DelayedReformat();
    return deleted;
}

// Counterpart of DeleteTrailingSpace for the start of the text. The test for a following paragraph
// keeps the last one from being deleted. Unlike there, trimming the first remaining paragraph also
// counts as a change in the result.
bool TWPCustomRtfEdit::DeleteLeadingSpace(bool EmptyFieldsToo, bool InFirstPar) {
    TWPRTFDataBlock* block = GetActiveText();
    if (!block) return false;
    RecordingOff off(GetRTData());
    bool changed = false;
    TParagraph* p = block->FirstPar();
    while (p && IsStandard(p) && !p->prop.contains(paprIsTable) && IsBlankPar(p, EmptyFieldsToo) &&
           p->NextPar()) {
        TParagraph* next = p->NextPar();
        p->DeleteParagraph();
        changed = true;
        p = next;
    }
    if (InFirstPar && p && IsStandard(p)) {
        // No place has to be followed, as the cursor is set to the start below in any case.
        AnchorSet none;
        if (TrimLeadingWhite(p, none) > 0) changed = true;
    }
    SetCPPosition(0);
    if (changed) DelayedReformat();
    return changed;
}

// ---------------------------------------------------------------------------
// Small operations
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::DeletePage(int32_t index) {
    if (FMemo) FMemo->DeletePage(index);
}

// Collects the reformat requests of the single deletions and passes on one at the end, instead of
// one per character. A count of zero or less does nothing.
void TWPCustomRtfEdit::DeleteChar(int32_t Count) {
    if (!FMemo || !FMemo->HasData()) return;
    bool full = false;
    for (int32_t i = 0; i < Count; ++i) {
        bool need = false;
        FMemo->DeleteOne(need);
        full = full || need;
    }
    if (full) StartUpdate(WPUPD_Reformat, 0);
}

void TWPCustomRtfEdit::GetCharAttr(TThreeState Lock) {
    if (TWPRTFDataCursor* cur = TextCursor()) cur->GetCharAttr(Lock);
}

// Builds the list as favourites, separator, then screen fonts, and returns how many entries the
// first two take: three favourites with a separator give 4. Without favourites there is no
// separator either, and the result is 0.
int32_t TWPCustomRtfEdit::FontListAssign(QStringList& list, TWPFontListAssignMode Modes) {
    const bool atStart = Modes.contains(wpfla_InsertAtStart);
    // Moves on with each name inserted at the start, so the names keep their order instead of
    // being reversed. It stays 0 when names are appended.
    int32_t insertAt = 0;
    auto add = [&](const QString& name) {
        if (atStart)
            list.insert(insertAt++, name);
        else
            list.append(name);
    };
    if (Modes.contains(wpfla_Clear)) list.clear();
    int32_t favourites = 0;
    if (Modes.contains(wpfla_Favorites)) {
        QStringList names;
        TWPRTFDataCollectionBase* doc = GetRTData();
        TWPRTFProps* props = doc ? doc->RTFProps() : nullptr;
        if (props && props->Attributes())
            props->Attributes()->GetFontFavorites(doc, &names, kMaxFavoriteFonts);
        while (names.size() > kMaxFavoriteFonts)
            names.removeLast();
        names.sort();
        for (const QString& name : names)
            add(name);
        favourites = int32_t(names.size());
        if (favourites > 0 && Modes.contains(wpfla_Seperator)) {
            add(WPFontListSeparator());
            ++favourites;
        }
    }
    const bool noAt = Modes.contains(wpfla_No_AT_Fonts);
    if (Modes.contains(wpfla_Screen)) {
        // A source set by the host comes first. Qt's font database needs a running GUI
        // application, so without one the list stays empty.
        const QStringList screen = WPScreenFontSource() ? WPScreenFontSource()()
                                   : qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                       ? QFontDatabase::families()
                                       : QStringList();
        for (const QString& name : screen) {
            if (name.isEmpty() || (noAt && name.startsWith(QLatin1Char('@')))) continue;
            add(name);
        }
    } else if (noAt) {
        // Without the screen fonts, the option cleans the names already in the list. Going
        // backwards keeps the remaining indexes valid after a removal, and names just inserted at
        // the start are not looked at.
        for (qsizetype i = list.size() - 1; i >= insertAt; --i)
            if (list[i].startsWith(QLatin1Char('@'))) list.removeAt(i);
    }
    return favourites;
}

// Gives the position at which the counted character stands. Objects and paragraph breaks move the
// position on but are not counted. For "abc" and "de", a count of 5 and a CountForCR of 1, the
// first paragraph leaves position 4 and count 2, and the loop returns 5, the place of "e". A count
// beyond the text gives the position behind its end.
int32_t TWPCustomRtfEdit::ConvertToCPPosition(int32_t CountOfChar, int32_t CountForCR) {
    TWPRTFDataBlock* block = GetActiveText();
    if (!block || CountOfChar <= 0) return 0;
    int32_t pos = 0;
    int32_t count = CountOfChar;
    for (TParagraph* p = block->FirstPar(); p; p = p->Next()) {
        // Passes over a whole paragraph at once when it holds no objects and the character sought
        // lies behind it. The comparison must be strict: with equal numbers the character is this
        // paragraph's last one.
        if (!p->HasObjects() && p->CharCount < count) {
            pos += p->CharCount;
            count -= p->CharCount;
        } else {
            for (int32_t i = 0; i < p->CharCount; ++i) {
                if (!p->GetObjectRef(i) && --count == 0) return pos;
                ++pos;
            }
        }
        pos += CountForCR;
    }
    return pos;
}

// The index starts at 0 and follows Next(), the same order in which ConvertToCPPosition walks. A
// negative index or one behind the last paragraph gives null.
TParagraph* TWPCustomRtfEdit::GetPar(int32_t ParIndex) {
    TWPRTFDataBlock* block = GetActiveText();
    if (!block || ParIndex < 0) return nullptr;
    TParagraph* p = block->FirstPar();
    for (int32_t i = 0; p && i < ParIndex; ++i)
        p = p->Next();
    return p;
}

} // namespace verbora
