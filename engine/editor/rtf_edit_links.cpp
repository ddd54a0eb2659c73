// Hyperlinks, bookmarks and footnotes through the editor: inserting,
// reading, finding, moving to, listing and removing them, and turning the
// old link notation (double-underlined text followed by hidden text) into
// link pairs.
#include "engine/editor/rtf_edit.h"
#include "engine/editor/rtf_edit_p.h"

#include "engine/document/cursor_attr_interfaces.h"
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/char_attr.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_obj_list.h"
#include "platform/string_list.h"

#include <algorithm>

namespace verbora {

namespace {

// The underline mode of the old link notation: double.
constexpr int32_t kOldLinkUnderlineMode = 6;

// Null for a position outside the paragraph, including pos == CharCount, so callers can pass a
// cursor position at the paragraph end without testing it first.
TWPTextObj* ObjectAt(TParagraph* p, int32_t pos) {
    if (!p || pos < 0 || pos >= p->CharCount || !p->IsCharObject(pos)) return nullptr;
    return p->GetObjectRef(pos);
}

// The character attributes of one character, empty outside the text.
TWPCharAttr CharRecord(TParagraph* p, int32_t pos) {
    TWPCharAttr rec;
    // CharAttr is measured on its own as well: if it is shorter than CharCount, the caller gets
    // the empty record and nothing is read past the array.
    if (!p || pos < 0 || pos >= p->CharCount || size_t(pos) >= p->CharAttr.size()) return rec;
    TWPRTFProps* props = p->RTFProps();
    if (props && props->Attributes())
        props->Attributes()->GetCharAttr(p->CharAttr[size_t(pos)] & WPCharAttrIndexBits, rec);
    return rec;
}

// The code has to be present and have the right value. A character with no underline mode of its
// own does not count.
bool DoubleUnderlined(TParagraph* p, int32_t pos) {
    const TWPCharAttr rec = CharRecord(p, pos);
    return rec.HasCode(WPAT_UnderlineMode) &&
           rec.Value(WPAT_UnderlineMode) == kOldLinkUnderlineMode;
}

// False at pos == CharCount. The link converter relies on this, because it asks about the position
// right behind a run that may end with the paragraph.
bool Hidden(TParagraph* p, int32_t pos) {
    if (!p || pos < 0 || pos >= p->CharCount) return false;
    const TWPCharAttr rec = CharRecord(p, pos);
    return rec.HasCode(WPAT_CharStyleON) && (rec.Value(WPAT_CharStyleON) & WPSTY_HIDDEN) != 0;
}

} // namespace

// Puts value in place of the first "%d" and turns "%%" into "%"; everything else is copied as it
// stands. With value 7, "a%d%%b%d" becomes "a7%b%d": the first %d is used up, the pair of percent
// signs shrinks to one, and the second %d stays as text. Forms with a width, such as "%3d", are
// not recognised.
QString WPFormatOneInteger(const QString& format, int32_t value) {
    QString out;
    out.reserve(format.size() + 12);
    bool used = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        // A percent sign at the very end has no partner to look at and is copied like any other
        // character.
        if (c == QLatin1Char('%') && i + 1 < format.size()) {
            const QChar n = format[i + 1];
            if (n == QLatin1Char('%')) {
                out += QLatin1Char('%');
                ++i;
                continue;
            }
            if (n == QLatin1Char('d') && !used) {
                out += QString::number(value);
                used = true;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// ---------------------------------------------------------------------------
// Hyperlinks
// ---------------------------------------------------------------------------

TWPTextObj* TWPCustomRtfEdit::InputHyperlink(const QString& link, const QString& URL) {
    // The selection goes first so that the wrap option below finds no old text to enclose; only
    // the text passed as link is meant to stand between the tags.
    HideSelection();
    // The pair and its text are one step to undo.
    StartUndolevel();
    // A local destructor closes the undo level on every way out, including the early return when
    // no object could be made.
    struct EndLevel {
        TWPCustomRtfEdit& e;
        ~EndLevel() { e.EndUndolevel(); }
    } end{*this};
    TWPTextObj* obj =
        InputCode(wpobjHyperlink, QString(), URL,
                  TWPInputCodeOptions{wpinpWrapSelectedText, wpinpPlaceCursorAfterStart});
    if (!obj) return nullptr;
    // InputCode was told to leave the cursor behind the opening object, so this text lands between
    // the two objects. The step after it carries the cursor over the closing object, and further
    // typing falls outside the link.
    InputStringW(link);
    CPMoveNext();
    return obj;
}

// Gives the selected text a link. If the objects directly around the selection already form one
// hyperlink pair, that pair gets the new URL; otherwise a new pair is wrapped around the
// selection, which avoids nesting one link in another.
TWPTextObj* TWPCustomRtfEdit::InputHyperlink(const QString& URL) {
    if (FMemo->HasData()) {
        TWPRTFDataCursor* cur = FMemo->Cursor();
        TWPTextObj* before = cur->ObjBeforeSelection();
        TWPTextObj* after = cur->ObjAfterSelection();
        // The tags must agree because two hyperlink objects around a selection need not belong
        // together: the text between two links has the closing object of one before it and the
        // opening object of the next behind it.
        if (before && after && before->ObjType() == wpobjHyperlink &&
            after->ObjType() == wpobjHyperlink && before->Tag() == after->Tag()) {
            before->SetSource(URL);
            after->SetSource(URL);
            return before;
        }
    }
    return InputCode(wpobjHyperlink, QString(), URL,
                     TWPInputCodeOptions{wpinpWrapSelectedText, wpinpPlaceCursorAfterStart});
}

// Both results are emptied first, so after a false return they hold nothing from an earlier call.
// On success link gets the text of the link and stamp its source, the same field in which the URL
// is searched and replaced.
bool TWPCustomRtfEdit::ReadHyperlink(QString& link, QString& stamp) {
    link.clear();
    stamp.clear();
    TWPTextObj* obj = OpenCodesAtCP(nullptr, wpobjHyperlink);
    if (!obj) return false;
    link = obj->EmbeddedText();
    stamp = obj->Source();
    return true;
}

TWPTextObj* TWPCustomRtfEdit::HyperlinkAtCP() {
    if (!FMemo->HasData()) return nullptr;
    TWPRTFDataCursor* cur = FMemo->Cursor();
    // An object directly at the cursor is handled before the surrounding pair is looked up. On a
    // closing object its start tag is returned, so callers such as DeleteHyperlink can work from
    // the opening end.
    if (TWPTextObj* here = cur->ObjAtCP(); here && here->ObjType() == wpobjHyperlink)
        return here->IsClosing() ? here->StartTag() : here;
    return CodeInsideOf(cur->active_paragraph, cur->active_posinpar, wpobjHyperlink);
}

bool TWPCustomRtfEdit::HyperlinkSelect(const QString& URL, bool OnlyText) {
    return CodeSelect(URL, wpobjHyperlink, OnlyText, false, TWPCodeLocateOptions{wpCompareSource});
}

// AName is compared with the source of the link, which holds the URL, and not with the object's
// name. Only opening objects qualify, so the cursor arrives at the start of a link.
bool TWPCustomRtfEdit::HyperlinkMoveTo(const QString& AName) {
    return CodeMoveTo(AName, wpobjHyperlink, TWPTextObjModes{wpobjIsOpening},
                      TWPCodeLocateOptions{wpCompareSource});
}

// Works on the link at the cursor and does nothing if there is none. With RemoveText the text goes
// together with both objects; if the closing object is missing or stands in no paragraph, the call
// falls through to the second way, which keeps the text.
void TWPCustomRtfEdit::DeleteHyperlink(bool RemoveText) {
    TWPTextObj* link = HyperlinkAtCP();
    if (!link || !link->ParentPar()) return;
    TWPRTFDataCursor* cur = FMemo->Cursor();
    TWPTextObj* closing = link->EndTag();
    if (RemoveText && closing && closing->ParentPar()) {
        HideSelection();
        cur->SelectFromHere(link->ParentPar(), link->ParentPosInPar());
        // The end of a selection is exclusive, so one is added to take in the closing object. With
        // the opening object at 4 and the closing one at 9, the selection runs from 4 to 10 and
        // covers six characters.
        cur->SelectToHere(closing->ParentPar(), closing->ParentPosInPar() + 1, false, false);
        ClearSelection(true, true);
        return;
    }
    // The delete key on the opening object takes the pair and leaves the
    // text between.
    HideSelection();
    cur->MoveTo(link->ParentPar(), link->ParentPosInPar(), false);
    InputString(QString(QChar(char16_t(127))));
}

// Walks through the text and handles one run at a time: a is the start of the double-underlined
// text, b its end, c the end of the hidden text behind it. Take "Home" at 0 to 3 and hidden
// "x.htm" at 4 to 8: a=0, b=4, c=9. The hidden text becomes the target and is deleted, the pair is
// wrapped around 0 to 4, and its objects then stand at 0 and 5. Runs end with their paragraph.
// Returns the number of links made.
int32_t TWPCustomRtfEdit::HyperlinkConvertOldVRB3Links(bool OnlyIfHiddenTextWasFound) {
    if (!CheckHasBody()) return 0;
    TWPRTFDataCursor* cur = FMemo->Cursor();
    int32_t count = 0;
    HideSelection();
    TParagraph* first = cur->RTFData() ? cur->RTFData()->_FFirstPar() : nullptr;
    if (!first) return 0;
    cur->MoveTo(first, 0, false);
    for (;;) {
        TParagraph* par = cur->active_paragraph;
        const int32_t a = cur->active_posinpar;
        // At the paragraph end there is no character to test, so the cursor simply moves on.
        // CPMoveNext returning false is what ends the walk.
        if (!par || a >= par->CharCount || !DoubleUnderlined(par, a)) {
            if (!cur->CPMoveNext()) break;
            continue;
        }
        int32_t b = a;
        // A character that is both hidden and double-underlined ends the visible run, because it
        // belongs to the target.
        while (b < par->CharCount && !Hidden(par, b) && DoubleUnderlined(par, b))
            ++b;
        QString target;
        if (Hidden(par, b)) {
            int32_t c = b;
            while (c < par->CharCount && Hidden(par, c))
                ++c;
            cur->SelectFromHere(par, b);
            cur->SelectToHere(par, c, false, true);
            target = cur->GetSelTextW();
            // The hidden text has to be read before this deletion. It lies behind b, so a and b
            // still fit afterwards and can be used for wrapping.
            cur->ClearSelection(true, true, false);
            cur->HideSelection();
        }
        // With the flag set, underlined text without a target is left as it was. Without the flag
        // it becomes a link with an empty source.
        if (!(OnlyIfHiddenTextWasFound && target.isEmpty())) {
            cur->HideSelection();
            cur->SelectFromHere(par, a);
            cur->SelectToHere(par, b, false, true);
            InputCode(wpobjHyperlink, QString(), target,
                      TWPInputCodeOptions{wpinpWrapSelectedText});
            // Both objects inside the selection: the link loses the marks
            // of the old notation.
            cur->HideSelection();
            cur->SelectFromHere(par, a);
            // Wrapping added two characters, one object before the run and one behind it, so the
            // exclusive end moves from b to b + 2. In the example above that is 6.
            cur->SelectToHere(par, b + 2, false, true);
            TWPSelectedTextAttrInterface* sel = cur->SelectedTextAttr();
            sel->ExcludeStyles(WrtStyle{afsUnderline, afsHidden});
            // The underline mode has to go as well as the styles, since it is what
            // DoubleUnderlined tests; if it stayed, a second conversion would take the same text
            // for an old link again.
            sel->SetIntValue(WPAT_UnderlineMode, 0);
            cur->HideSelection();
            b += 2;
            ++count;
        }
        // On behind the link; what stands there is looked at next.
        cur->HideSelection();
        // b now lies behind the closing object, or behind the untouched run if nothing was
        // converted, so the same run is not met twice.
        cur->MoveTo(par, std::min(b, par->CharCount), false);
        if (b >= par->CharCount && !cur->CPMoveNext()) break;
    }
    // One reformat for all links, and none if the text was not changed.
    if (count > 0) ReformatAll(false, false);
    return count;
}

// ---------------------------------------------------------------------------
// Bookmarks
// ---------------------------------------------------------------------------

TWPTextObj* TWPCustomRtfEdit::BookmarkInput(const QString& AName, bool PlaceCursorBetweenTags) {
    // Selected text ends up between the two tags. The option decides only whether the cursor is
    // then placed behind the opening tag.
    TWPInputCodeOptions options{wpinpWrapSelectedText};
    if (PlaceCursorBetweenTags) options.insert(wpinpPlaceCursorAfterStart);
    return InputCode(wpobjBookmark, AName, QString(), options);
}

bool TWPCustomRtfEdit::BookmarkSelect(const QString& AName, bool OnlyText) {
    return CodeSelect(AName, wpobjBookmark, OnlyText, false, TWPCodeLocateOptions{wpCompareName});
}

bool TWPCustomRtfEdit::BookmarkMoveTo(const QString& AName, bool DoGlobalSearch) {
    TWPCodeLocateOptions options{wpCompareName};
    if (DoGlobalSearch) options.insert(wpGlobalSearch);
    return CodeMoveTo(AName, wpobjBookmark, TWPTextObjModes{wpobjIsOpening}, options);
}

// The search begins at the cursor and not at the start of the text. With FindAnyName the name is
// not compared at all, so AName has no effect.
bool TWPCustomRtfEdit::BookmarkMoveToNext(const QString& AName, bool FindAnyName) {
    TWPCodeLocateOptions options{wpStartAtCursorPosition};
    if (!FindAnyName) options.insert(wpCompareName);
    return CodeMoveTo(AName, wpobjBookmark, TWPTextObjModes{wpobjIsOpening}, options);
}

// Returns the character position of the opening object, or -1 if no bookmark has this name.
// Without DoGlobalSearch the search is not widened by wpGlobalSearch.
int32_t TWPCustomRtfEdit::BookmarkFind(const QString& AName, bool DoGlobalSearch) {
    TWPCodeLocateOptions options{wpCompareName};
    if (DoGlobalSearch) options.insert(wpGlobalSearch);
    TParagraph* par = nullptr;
    int32_t pos = 0;
    if (!CodeLocate(par, pos, AName, wpobjBookmark, TWPTextObjModes{wpobjIsOpening}, options,
                    QString()) ||
        !par)
        return -1;
    // Counted in the displayed text; a bookmark of another block counts in
    // its own.
    TWPRTFDataBlock* block = FMemo->DisplayedText();
    if (!block || BlockOf(par) != block) block = BlockOf(par);
    return block ? block->GetPosition(par, pos) : -1;
}

void TWPCustomRtfEdit::BookmarkDeleteAllMarkers() {
    BookmarkDeleteMarkers(QString::fromLatin1(kAllNames));
}

// Removes the tags of the matching bookmarks and keeps the text between them. The list is complete
// before the first object is freed, so the deletions cannot disturb the search.
void TWPCustomRtfEdit::BookmarkDeleteMarkers(const QString& AName) {
    TWPTextObjList list;
    if (!GetCodeTags(&list, wpobjBookmark, AName, true)) return;
    for (int32_t i = 0; i < list.Count(); ++i) {
        TWPTextObj* opening = list.GetAItem(i);
        TWPTextObj* closing = list.GetAClosing(i);
        // The paragraphs have to be fetched before the objects are deleted, since afterwards there
        // is nothing left to ask. Either end may be missing.
        TParagraph* spar = opening ? opening->ParentPar() : nullptr;
        TParagraph* epar = closing ? closing->ParentPar() : nullptr;
        // Freeing an object marks its character; the paragraphs then drop
        // the marked characters.
        delete closing;
        delete opening;
        if (epar) epar->DeleteMarkedChar(false);
        // If both ends stood in one paragraph, the call above has already dropped both marked
        // characters.
        if (spar && spar != epar) spar->DeleteMarkedChar(false);
    }
    DelayedReformat();
}

// Without text only the markers go, whatever Marks says. With text the bookmark is selected and
// the selection deleted; Marks then decides whether the selection includes the two markers or just
// what lies between them.
void TWPCustomRtfEdit::BookmarkDelete(const QString& AName, bool Marks, bool text) {
    if (!text) {
        BookmarkDeleteMarkers(AName);
        return;
    }
    if (BookmarkSelect(AName, !Marks)) ClearSelection(false, true);
}

// Deletes the bookmark objects in this paragraph whose names begin with NameStart, ignoring case:
// "_toc" also matches "_Toc12". Opening and closing objects are treated alike, and an empty
// NameStart matches every bookmark object here. Returns whether something was removed.
bool TWPCustomRtfEdit::BookmarkDeleteInPar(const QString& NameStart, TParagraph* par) {
    if (!par || !par->HasObjects(false, TWPTextObjTypes{wpobjBookmark})) return false;
    const QString prefix = NameStart.toUpper();
    bool freed = false;
    for (int32_t pos = par->CharCount - 1; pos >= 0; --pos) {
        TWPTextObj* obj = ObjectAt(par, pos);
        if (obj && obj->ObjType() == wpobjBookmark && obj->Name().toUpper().startsWith(prefix)) {
            delete obj;
            freed = true;
        }
    }
    // Deleting an object only marks its character, so positions stayed valid during the loop. The
    // characters are taken out here in one go.
    if (freed) par->DeleteMarkedChar(false);
    return freed;
}

void TWPCustomRtfEdit::BookmarkGetList(kesto::platform::StringList* list, bool FromAllBlock) {
    if (!list) return;
    list->Clear();
    if (!FMemo->HasData()) return;
    TWPRTFDataBlock* only = FromAllBlock ? nullptr : FMemo->DisplayedText();
    // A null block means all blocks to LoopAllObj. Without this test, a request for the displayed
    // block would list the whole document when nothing is displayed.
    if (!FromAllBlock && !only) return;
    FMemo->RTFData()->LoopAllObj(
        nullptr,
        [&](TWPRTFDataCollectionBase*, TWPRTFDataBlock*, TParagraph*, TWPTextObj* obj, void*) {
            // Only opening objects count, so a bookmark appears once and not once for each end.
            // The list entry also carries the object itself, which stays owned by the text.
            if (obj && obj->ObjType() == wpobjBookmark && obj->IsOpening() &&
                !obj->Name().isEmpty())
                list->AddObject(obj->Name(), obj);
        },
        only);
}

void TWPCustomRtfEdit::BookmarkGetList(TWPTextObjList* list, bool FromAllBlock) {
    if (!list) return;
    list->Clear();
    GetCodeTags(list, wpobjBookmark, QString::fromLatin1(kAllNames), FromAllBlock);
}

bool TWPCustomRtfEdit::BookmarkAtXY(int32_t X, int32_t Y, TWPTextObj*& Bookmark) {
    // Bookmark is overwritten in either case and is null when the function returns false.
    Bookmark = CodeInsideOf(X, Y, wpobjBookmark);
    return Bookmark != nullptr;
}

TWPTextObj* TWPCustomRtfEdit::BookmarkAtCP() {
    if (!FMemo->HasData()) return nullptr;
    TWPRTFDataCursor* cur = FMemo->Cursor();
    return CodeInsideOf(cur->active_paragraph, cur->active_posinpar, wpobjBookmark);
}

// Closing objects are passed over: one found here may end a bookmark that began in an earlier
// paragraph.
TWPTextObj* TWPCustomRtfEdit::BookmarkFirstObjInPar(TParagraph* par) {
    if (!par || !par->HasObjects(false, TWPTextObjTypes{wpobjBookmark})) return nullptr;
    for (int32_t pos = 0; pos < par->CharCount; ++pos) {
        TWPTextObj* obj = ObjectAt(par, pos);
        if (obj && obj->ObjType() == wpobjBookmark && obj->IsOpening()) return obj;
    }
    return nullptr;
}

QString TWPCustomRtfEdit::BookmarkFirstInPar(TParagraph* par) {
    TWPTextObj* obj = BookmarkFirstObjInPar(par);
    return obj ? obj->Name() : QString();
}

// Looks only at the character at this position and returns an opening or a closing object alike.
// It does not search for a bookmark that surrounds the position.
TWPTextObj* TWPCustomRtfEdit::BookmarkAtParLin(TParagraph* par, int32_t pos_in_par) {
    TWPTextObj* obj = ObjectAt(par, pos_in_par);
    return obj && obj->ObjType() == wpobjBookmark ? obj : nullptr;
}

// Makes sure the paragraph has a bookmark and returns its name. An existing one keeps its name and
// frmstr is ignored; otherwise the paragraph is wrapped in a new one. An empty result means that
// no bookmark could be made or that the one found has no name.
QString TWPCustomRtfEdit::BookmarkForceInPar(TParagraph* par, const QString& frmstr) {
    if (!par) return QString();
    if (TWPTextObj* has = BookmarkFirstObjInPar(par)) return has->Name();
    TWPRTFDataCursor* cur = TextCursor();
    if (!cur) return QString();
    // An empty paragraph selects nothing: the pair goes in at its start.
    cur->MoveTo(par, 0, false);
    SelectParagraph(par);
    TWPTextObj* obj = BookmarkInput(QString(), false);
    if (!obj) return QString();
    // The tag is known only once the object exists, so the pair is inserted without a name and
    // named here. With "sec%d" and tag 12 the name becomes "sec12".
    obj->SetName(WPFormatOneInteger(frmstr, obj->Tag()));
    HideSelection();
    return obj->Name();
}

// ---------------------------------------------------------------------------
// Footnotes and object lists
// ---------------------------------------------------------------------------

TWPTextObj* TWPCustomRtfEdit::FootNoteInsert(QChar C, int32_t nr, const QString& str) {
    (void)nr;
    Changing();
    TWPTextObj* obj = InputSingleCode(wpobjFootnote, QString(), QString());
    if (!obj) return nullptr;
    obj->SetName(QString());
    // The character is kept in the parameters; a null character leaves them empty. InputFootnote
    // passes '#', the overload without a character passes null.
    obj->SetParams(C.isNull() ? QString() : QString(C));
    obj->SetSource(str);
    // Comes after the setters so that the object is initialised with its final parameters and
    // source.
    obj->Initialize();
    ChangeApplied();
    return obj;
}

TWPTextObj* TWPCustomRtfEdit::FootNoteInsert(int32_t nr, const QString& str) {
    return FootNoteInsert(QChar(), nr, str);
}

TWPTextObj* TWPCustomRtfEdit::InputFootnote(const QString& InitText, TWPInputFootnoteModes Mode) {
    (void)Mode;
    return FootNoteInsert(QLatin1Char('#'), 0, InitText);
}

TWPTextObj* TWPCustomRtfEdit::InputFootnote(bool PlaceCursor, bool CreateNumber,
                                            const QString& InitText) {
    TWPInputFootnoteModes mode;
    if (PlaceCursor) mode.insert(wpPlaceCursorInFootnote);
    if (CreateNumber) mode.insert(wpCreateNumberInFootnote);
    return InputFootnote(InitText, mode);
}

// Only an object directly at the cursor counts; the characters next to it are not examined.
TWPTextObj* TWPCustomRtfEdit::FootNoteAtCP() {
    TWPRTFDataCursor* cur = TextCursor();
    TWPTextObj* obj = cur ? cur->ObjAtCP() : nullptr;
    return obj && obj->ObjType() == wpobjFootnote ? obj : nullptr;
}

namespace {
// Moves the cursor one step at a time to the next or previous footnote. The step comes before the
// test, so a footnote already under the cursor is not found again and repeated calls advance.
bool FindFootnote(TWPRTFDataCursor* cur, bool forward) {
    if (!cur) return false;
    const int32_t marker = cur->DropMarker();
    for (;;) {
        if (!(forward ? cur->MoveNext(1, false) : cur->MoveBack(1, false))) {
            // Nothing was found before the text ended, so the cursor returns to where the search
            // began. On success the marker is just discarded and the cursor stays on the footnote.
            cur->GotoMarker(true, marker);
            return false;
        }
        TWPTextObj* obj = cur->ObjAtCP();
        if (obj && obj->ObjType() == wpobjFootnote) {
            cur->CollectMarker(marker);
            return true;
        }
    }
}
} // namespace

bool TWPCustomRtfEdit::FootnoteFindNext() {
    return FindFootnote(TextCursor(), true);
}

bool TWPCustomRtfEdit::FootnoteFindPrior() {
    return FindFootnote(TextCursor(), false);
}

namespace {
// Visits the objects of one type in document order: every block, or the
// displayed one only.
template <class Visit>
void ObjectsOfType(TWPRTFEnginePaint* memo, TWPTextObjType type, bool FromAllBlock, Visit visit) {
    if (!memo->HasData()) return;
    TWPRTFDataBlock* only = FromAllBlock ? nullptr : memo->DisplayedText();
    // As in BookmarkGetList, null stands for all blocks, so a missing displayed block has to end
    // the call here.
    if (!FromAllBlock && !only) return;
    memo->RTFData()->LoopAllObj(
        nullptr,
        [&](TWPRTFDataCollectionBase*, TWPRTFDataBlock*, TParagraph*, TWPTextObj* obj, void*) {
            if (obj && obj->ObjType() == type) visit(obj);
        },
        only);
}
} // namespace

void TWPCustomRtfEdit::FootnoteGetList(kesto::platform::StringList* list, bool FromAllBlock) {
    if (!list) return;
    list->Clear();
    ObjectsOfType(FMemo.get(), wpobjFootnote, FromAllBlock, [&](TWPTextObj* obj) {
        // Each entry reads "name=source". FootNoteInsert leaves the name empty, so a footnote with
        // the source "See p. 4" is listed as "=See p. 4" unless it was named later.
        list->AddObject(obj->Name() + QLatin1Char('=') + obj->Source(), obj);
    });
}

void TWPCustomRtfEdit::FootnoteGetList(TWPTextObjList* list, bool FromAllBlock) {
    if (!list) return;
    list->Clear();
    ObjectsOfType(FMemo.get(), wpobjFootnote, FromAllBlock,
                  [&](TWPTextObj* obj) { list->Add(obj); });
}

void TWPCustomRtfEdit::ImageGetList(TWPTextObjList* list, bool FromAllBlock) {
    if (!list) return;
    list->Clear();
    ObjectsOfType(FMemo.get(), wpobjImage, FromAllBlock, [&](TWPTextObj* obj) { list->Add(obj); });
}

} // namespace verbora
