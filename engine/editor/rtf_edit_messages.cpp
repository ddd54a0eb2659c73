// The edit-control messages: what screen readers and dictation programs
// read and set through the editor (text, selection, character format), the
// dictation insert with its corrections, and the clipboard messages. Every
// handler answers 0 while HandleRichEditMsg is off.
#include "engine/editor/edit_control_messages.h"
#include "engine/editor/editor_environment.h"
#include "engine/editor/rtf_edit.h"

#include "engine/document/cursor_attr_interfaces.h"
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/model/char_attr_interface.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "platform/codepage.h"
#include "platform/string_list.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace verbora {

namespace {

// Positions beyond this are no positions (EM_EXSETSEL).
constexpr int32_t kLargestPosition = 16777215;
// Packed answers hold 16 bits per half.
constexpr int32_t kPackedLimit = 65535;

// Puts two positions into one answer: high 5 and low 2 give 5 * 65536 + 2 = 327682. A half that is
// negative or above 65535 turns the whole answer into -1, and the caller must then use the values
// written through its pointers.
int32_t Packed(int32_t high, int32_t low) {
    if (high > kPackedLimit || low > kPackedLimit || high < 0 || low < 0) return -1;
    return high * 65536 + low;
}

bool IsSentenceEnd(char16_t c) {
    return c == u'.' || c == u'!' || c == u'?';
}

QString CapitalFirst(QString text) {
    // Half of a surrogate pair has no capital of its own, so such a text is left as it is.
    if (!text.isEmpty() && !text[0].isSurrogate()) text[0] = text[0].toUpper();
    return text;
}

} // namespace

// Works in a fixed order: line breaks, the blank before punctuation, a doubled end, then the start
// of the text. Later steps rely on the breaks already being reduced to "\r" and "\n". PosCorrect
// falls by one for each character dropped, and EMExSetSel later adds it to the position the
// dictation program asks for.
TWPDictationResult WPDictationText(const QString& text, const TWPDictationContext& context) {
    TWPDictationResult r;
    // Line breaks: a pair that ends a paragraph ("\r\r", "\r\n") becomes one
    // paragraph break, "\n\n" one line break; a lone "\r" is a line break.
    QString t;
    t.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        // The 0 stands for the end of the text, so a final single "\r" has no partner and becomes
        // a line break.
        const char16_t next = i + 1 < n ? text[i + 1].unicode() : 0;
        // Pairs are taken from the left: "\r\r\r" gives one paragraph break from the first two and
        // a line break from the third, with PosCorrect lowered by 1.
        if (c == u'\r' && (next == u'\r' || next == u'\n')) {
            t += QChar(u'\r');
            ++i;
            --r.PosCorrect;
        } else if (c == u'\n' && next == u'\n') {
            t += QChar(u'\n');
            ++i;
            --r.PosCorrect;
        } else if (c == u'\r') {
            t += QChar(u'\n');
        } else {
            t += QChar(c);
        }
    }
    // Punctuation is written against the word before it.
    char16_t before = context.CharBefore;
    // With "Hello " before the cursor and "." dictated, the blank goes and the point follows the
    // "o". PosInPar must exceed 1 so that a character is left in front of the blank. A blank that
    // follows a comma stays.
    if (context.PosInPar > 1 && !t.isEmpty() &&
        (t[0] == u'!' || t[0] == u',' || t[0] == u'.' || t[0] == u'?') && before == u' ' &&
        context.CharBefore2 != u',') {
        r.DeleteBlankBefore = true;
        // From here on the text's neighbour is the character in front of the deleted blank, and
        // the tests below must look at that one.
        before = context.CharBefore2;
        --r.PosCorrect;
    }
    // A dictated paragraph ends once, not twice.
    if (t.size() > 3) {
        // "ab\r\n\r\n" has become "ab\r\r" by now and ends up as "ab\r", with PosCorrect lowered
        // by 3 in all. Texts of up to three characters keep a double end, so a dictated pair of
        // breaks alone is not cut.
        const char16_t last = t[t.size() - 1].unicode(), prev = t[t.size() - 2].unicode();
        if ((last == u'\n' && prev == u'\n') || (last == u'\r' && prev == u'\r')) {
            t.chop(1);
            --r.PosCorrect;
        }
    }
    const bool atParStart = context.PosInPar == 0 && !r.DeleteBlankBefore;
    // " hello" at the start of a paragraph becomes "Hello". A text that is nothing but one blank
    // is kept.
    if (atParStart) {
        if (t.size() > 1 && t[0] == u' ') {
            t.remove(0, 1);
            --r.PosCorrect;
        }
        t = CapitalFirst(t);
    } else if (before == u'\n') {
        // After a line break the leading blank is dropped too, but the case of the first letter is
        // left alone.
        if (t.size() >= 2 && t[0] == u' ') {
            t.remove(0, 1);
            --r.PosCorrect;
        }
    } else if (IsSentenceEnd(before) && !t.isEmpty() && t[0] != u'\r' && t[0] != u'\n') {
        // A new sentence is set apart; a line or paragraph break needs no
        // blank before it.
        t = QStringLiteral(" ") + CapitalFirst(t);
    }
    r.Text = t;
    return r;
}

// ---------------------------------------------------------------------------
// Text of the active block
// ---------------------------------------------------------------------------

QString TWPCustomRtfEdit::GetTextFast() {
    if (!FMemo || !FMemo->HasData()) return QString();
    TWPRTFDataBlock* block = GetActiveText();
    // Paragraphs are parted by "\r", the same character PositionText writes for a paragraph end.
    return block ? block->AsWidestring(QStringLiteral("\r")) : QString();
}

// Returns the characters from From up to, but not including, To; a negative To means the end of
// the text. With the paragraphs "ab" and "cd" the positions are a=0, b=1, end=2, c=3, d=4, so the
// range 1 to 4 gives "b\rc".
QString TWPCustomRtfEdit::PositionText(int32_t From, int32_t To) {
    QString out;
    if (!FMemo || !FMemo->HasData()) return out;
    TWPRTFDataBlock* block = GetActiveText();
    if (!block) return out;
    if (From < 0) From = 0;
    if (To < 0) To = INT_MAX;
    if (To <= From) return out;
    // Every paragraph takes its characters and one position for its end,
    // counted as the cursor positions count them.
    int64_t pos = 0;
    for (TParagraph* p = block->_FFirstPar(); p && pos < To; p = p->Next()) {
        // The end of the last paragraph is a place, not a character.
        const int64_t count = int64_t(p->CharCount) + (p->Next() ? 1 : 0);
        // Paragraphs that lie wholly before From add to pos but give no text.
        if (pos + count > From) {
            // Start and end are made relative to this paragraph. An end beyond CharCount means
            // that the paragraph's own end position is in the range, which adds the "\r" below.
            const int64_t s = std::max<int64_t>(From - pos, 0);
            const int64_t e = std::min<int64_t>(To - pos, count);
            const int64_t chars = std::min<int64_t>(e, p->CharCount);
            if (chars > s) out += p->CharItem.Mid(size_t(s), size_t(chars - s));
            if (e > p->CharCount) out += QChar(u'\r');
        }
        pos += count;
    }
    return out;
}

void TWPCustomRtfEdit::ClearEx(bool DontClearStyles, bool DontResetPageSize,
                               bool ResetWritingAttr) {
    if (!FMemo || !FMemo->HasData()) return;
    TWPRTFDataCollectionBase* doc = FMemo->RTFData();
    // Page data is dropped and wpBeforeClear announced while the old content still exists;
    // wpAfterClear follows once there is a body again.
    FMemo->ClearPaintPages();
    DoUpdateState(wpBeforeClear);
    if (ResetWritingAttr && doc->DefaultAttr()) doc->DefaultAttr()->Clear();
    TWPRTFProps* props = doc->RTFProps();
    TWPRTFStyleCollection* styles = props ? props->ParStyles() : nullptr;
    // The styles are saved as text only if no other document is attached to the same properties.
    // Otherwise the branch below tells Clear directly whether to touch them.
    if (DontClearStyles && styles && props->AttachedRTFDataCount() <= 1) {
        // Clearing a document of its own also resets its numbering, fonts
        // and attribute cache; its paragraph styles survive as text.
        const QString kept = styles->GetWPCSS();
        doc->Clear(true, !DontResetPageSize);
        // The collection is fetched again instead of using the pointer taken before Clear.
        if (TWPRTFStyleCollection* now = props->ParStyles()) now->SetWPCSS(kept, false);
    } else {
        // Tables shared with another document keep their styles untouched.
        doc->Clear(!DontClearStyles, !DontResetPageSize);
    }
    FMemo->SetTopOffset(0);
    FMemo->SetLeftOffset(0);
    FMemo->_DBufferIsValid = false;
    if (TWPRTFDataCursor* cur = FMemo->Cursor()) {
        cur->HideSelection();
        // The paragraph the cursor pointed to belongs to the cleared content, so the pointer must
        // be gone before CheckHasBody gives the cursor a new place.
        cur->active_paragraph = nullptr;
    }
    // The cursor comes back at the start of the emptied body.
    CheckHasBody();
    DoUpdateState(wpAfterClear);
    Repaint();
    // Only the editor that last had the focus refreshes the values shown for it.
    if (TVerboraEnviroment* env = GlobalEditorEnvironment(); env && env->LastFocusedEditor == this)
        SetFocusValues(true);
    DelayedReformat();
}

// Adds the text through InputString and clears nothing. WMSetText therefore calls ClearEx first.
void TWPCustomRtfEdit::SetText(const QString& value) {
    // Loaded as plain text: paragraphs at carriage returns, as typing makes
    // them.
    if (!CheckHasBody() || value.isEmpty()) return;
    FMemo->InputString(value, true, FMemo->_CodePage);
    DelayedReformat();
}

// ---------------------------------------------------------------------------
// The handlers
// ---------------------------------------------------------------------------

int32_t TWPCustomRtfEdit::WMSetText(const char16_t* text) {
    if (!FHandleRichEditMsg) return 0;
    // Paragraph styles, page size and writing attributes survive; only the content is replaced. A
    // null text leaves the editor empty and still answers 1.
    ClearEx(true, true, false);
    if (text) SetText(QString::fromUtf16(text));
    return 1;
}

// wParam is the buffer size in UTF-16 units, including the terminating zero. With "hello" and a
// size of 4 the buffer receives "hel" and a zero, and the answer is 3. Without a buffer the answer
// is the full length.
int32_t TWPCustomRtfEdit::WMGetText(int32_t wParam, char16_t* buffer) {
    if (!FHandleRichEditMsg) return 0;
    const QString text = GetTextFast();
    if (!buffer) return int32_t(std::min<qsizetype>(text.size(), INT_MAX));
    // Room for the terminating zero first: nothing is written without it.
    if (wParam <= 0) return 0;
    const int32_t count = int32_t(std::min<qsizetype>(text.size(), qsizetype(wParam) - 1));
    std::memcpy(buffer, text.utf16(), size_t(count) * sizeof(char16_t));
    buffer[count] = 0;
    return count;
}

int32_t TWPCustomRtfEdit::WMGetTextLength() {
    if (!FHandleRichEditMsg) return 0;
    return int32_t(std::min<qsizetype>(GetTextFast().size(), INT_MAX));
}

// Answers the same whether or not FHandleRichEditMsg is set, as keyboard input needs it in both
// cases.
int32_t TWPCustomRtfEdit::WMGetDlgCode() const {
    int32_t code = DLGC_WANTARROWS | DLGC_WANTALLKEYS | DLGC_WANTCHARS;
    if (FWantTabs) code |= DLGC_WANTTAB;
    return code;
}

// Without a selection both ends are the cursor position, and a negative position is reported as 0.
void TWPCustomRtfEdit::SelectionRange(int32_t& Start, int32_t& End) {
    if (IsSelected()) {
        Start = SelStart();
        End = Start + SelLength();
    } else {
        Start = End = std::max(0, CPPosition());
    }
}

// Either pointer may be null. The answer holds the end in its high half and the start in its low
// half, so a position above 65535 can be had only through the pointers.
int32_t TWPCustomRtfEdit::EMGetSel(uint32_t* Start, uint32_t* End) {
    if (!FHandleRichEditMsg) return 0;
    int32_t s = 0, e = 0;
    SelectionRange(s, e);
    if (Start) *Start = uint32_t(s);
    if (End) *End = uint32_t(e);
    return Packed(e, s);
}

int32_t TWPCustomRtfEdit::EMSetSel(int32_t Start, int32_t End) {
    if (!FHandleRichEditMsg || !CheckHasBody()) return 0;
    TWPRTFDataCursor* cur = TextCursor();
    if (!cur) return 0;
    // 0 and -1 ask for the whole text. This is tested first because the other branch reads a
    // negative End as the text's end and would lose the step that moves the cursor behind the last
    // character.
    if (Start == 0 && End == -1) {
        cur->SetSelPosLen(0, INT_MAX);
        TParagraph* last = cur->LastPar();
        if (last) cur->MoveTo(last, last->CharCount);
    } else {
        // Positions outside the text are held at its ends.
        const int32_t length = std::max(0, TextCursorEnd());
        // In a text of length 10, 20 to 25 becomes 10 to 10, which is just a cursor position. 8 to
        // 3 selects five characters from position 3, as the ends may come in either order.
        Start = std::clamp(Start, 0, length);
        End = End < 0 ? length : std::min(End, length);
        if (Start == End) {
            HideSelection();
        } else {
            cur->SetSelPosLen(std::min(Start, End), std::abs(End - Start));
        }
        // Also covers a SetSelPosLen that selected nothing: the cursor still goes to the requested
        // end.
        if (!cur->IsSelected()) SetCPPosition(End);
    }
    Invalidate();
    return 1;
}

// The position behind the last character of the last paragraph, which is the upper limit for the
// positions the selection messages set. It is 0 without a cursor, a text or a paragraph.
int32_t TWPCustomRtfEdit::TextCursorEnd() {
    TWPRTFDataCursor* cur = TextCursor();
    if (!cur || !cur->RTFData()) return 0;
    TParagraph* last = cur->LastPar();
    return last ? cur->RTFData()->GetPosition(last, last->CharCount) : 0;
}

int32_t TWPCustomRtfEdit::EMExGetSel(TWPCharRange* Range) {
    if (!FHandleRichEditMsg || !Range) return 0;
    if (IsSelected()) {
        Range->cpMin = SelStart();
        const int32_t length = SelLength();
        Range->cpMax = Range->cpMin + length;
        // The high half is the length here, not the end as in EMGetSel: a selection from 3 to 8
        // packs 5 and 3. Without a selection the range is still filled in, but the answer is 0.
        return Packed(length, Range->cpMin);
    }
    Range->cpMin = Range->cpMax = std::max(0, CPPosition());
    return 0;
}

int32_t TWPCustomRtfEdit::EMExSetSel(const TWPCharRange* Range) {
    if (!FHandleRichEditMsg || !Range || !CheckHasBody()) return 0;
    TWPRTFDataCursor* cur = TextCursor();
    const int32_t cpMin = Range->cpMin, cpMax = Range->cpMax;
    // The order of the tests matters: this pair holds a negative value that the range test further
    // down would reject, and equal values count as a cursor position before that test is reached.
    if (cpMin == 0 && cpMax == -1) {
        cur->SetSelPosLen(0, INT_MAX);
    } else if (cpMin == cpMax) {
        HideSelection();
        // With this mode bit set, an empty range only removes the selection and the cursor stays.
        if (!(FSpeechReconitionInterfaceMode & wpsrNoCursorMoveOnEmptyRange)) {
            // The dictation program counted the characters it sent; the
            // last insert may have made fewer.
            const int64_t target = int64_t(cpMax) + 1 + FPosCorrect;
            // A request for position 10 after an insert that dropped two characters gives 10 + 1 -
            // 2 = 9. The sum is made in 64 bits because adding 1 to the largest int32_t would
            // overflow; the clamp brings it back into the text.
            SetCPPosition(int32_t(std::clamp<int64_t>(target, 0, std::max(0, TextCursorEnd()))));
        }
    } else if (cpMin > kLargestPosition || cpMax > kLargestPosition || cpMin < 0 || cpMax < 0) {
        HideSelection();
    } else {
        cur->SetSelPosLen(std::min(cpMin, cpMax), std::abs(cpMax - cpMin));
    }
    // The correction belongs to the last insert and serves one call, whichever branch was taken.
    FPosCorrect = 0;
    Invalidate();
    // Reports the range as it now is, which can differ from the one requested.
    int32_t s = 0, e = 0;
    SelectionRange(s, e);
    return Packed(e, s);
}

int32_t TWPCustomRtfEdit::EMReplaceSel(const char16_t* Text) {
    if (!FHandleRichEditMsg) return 0;
    // Reset before the checks, so a call that inserts nothing does not leave an older correction
    // for EMExSetSel.
    FPosCorrect = 0;
    if (!Text || !CheckHasBody()) return 0;
    DictationInsert(QString::fromUtf16(Text));
    return 1;
}

// Looks up the characters in front of the insert position, lets WPDictationText adapt the text to
// them, and types the result. The answer tells whether anything changed.
bool TWPCustomRtfEdit::DictationInsert(const QString& Text) {
    FPosCorrect = 0;
    if (!CheckHasBody()) return false;
    TWPRTFDataCursor* cur = TextCursor();
    TParagraph* par = cur ? cur->active_paragraph : nullptr;
    if (!par) return false;
    // A selection is replaced: the text goes where it starts.
    int32_t pos = cur->active_posinpar;
    if (cur->IsSelected()) {
        int32_t spos = 0;
        // The context must come from the start of the selection, as the active position may be its
        // other end.
        if (TParagraph* start = cur->GetBlockStart(spos)) {
            par = start;
            pos = spos;
        }
    }
    TWPDictationContext ctx;
    ctx.PosInPar = pos;
    // The two limits keep the index inside the paragraph. At its start neither character is set.
    if (pos > 0 && pos <= par->CharCount) ctx.CharBefore = par->CharItem[pos - 1];
    if (pos > 1 && pos <= par->CharCount) ctx.CharBefore2 = par->CharItem[pos - 2];
    const TWPDictationResult r = WPDictationText(Text, ctx);
    bool changed = false;
    if (r.DeleteBlankBefore && !IsSelected()) changed = FMemo->InputString(QStringLiteral("\b"));
    // Stored for the EMExSetSel that follows, where the dictation program still counts the
    // characters it sent.
    FPosCorrect = r.PosCorrect;
    // InputString stands on the left of the "or" so that it runs even when the backspace has
    // already set changed.
    if (!r.Text.isEmpty()) changed = FMemo->InputString(r.Text, true, 0) || changed;
    if (changed) DelayedReformat();
    return changed;
}

// The caller's buffer must have room for the whole range and a terminating zero, since the message
// carries no buffer size. Negative positions other than the pair 0 and -1 give an empty string,
// and the answer is still 1.
int32_t TWPCustomRtfEdit::EMGetTextRange(TWPTextRange* Range) {
    if (!FHandleRichEditMsg || !Range || !Range->lpstrText) return 0;
    int32_t from = Range->chrg.cpMin, to = Range->chrg.cpMax;
    if (from == 0 && to == -1) to = INT_MAX;
    const QString text = from < 0 || to < 0 ? QString() : PositionText(from, to);
    std::memcpy(Range->lpstrText, text.utf16(), size_t(text.size()) * sizeof(char16_t));
    Range->lpstrText[text.size()] = 0;
    return 1;
}

// ---------------------------------------------------------------------------
// Character format
// ---------------------------------------------------------------------------

namespace {

struct StyleBit {
    uint32_t Mask;
    TOneWrtStyle Style;
};
// One mask per row is enough, because for these formats the effect bit has the same value as its
// mask bit. Both character format handlers walk this table, so a new row works for reading and
// setting alike.
constexpr StyleBit kStyleBits[] = {{CFM_BOLD, afsBold},
                                   {CFM_ITALIC, afsItalic},
                                   {CFM_UNDERLINE, afsUnderline},
                                   {CFM_STRIKEOUT, afsStrikeOut},
                                   {CFM_PROTECTED, afsProtected}};

} // namespace

// Reading with Selection set uses the selection's attributes in any case. Writing does so only if
// something is selected; otherwise the change goes to the attributes for text typed next.
TWPAbstractCharAttrInterface* TWPCustomRtfEdit::CharFormatTarget(bool Selection, bool Writing) {
    if (!CheckHasBody()) return nullptr;
    TWPRTFDataCursor* cur = TextCursor();
    if (!cur) return nullptr;
    if (Selection && (!Writing || cur->IsSelected())) return cur->SelectedTextAttr();
    return cur->WritingTextAttr();
}

int32_t TWPCustomRtfEdit::EMGetCharFormat(int32_t wParam, TWPCharFormatHead* Format) {
    if (!FHandleRichEditMsg || !Format || Format->cbSize <= WPMinCharFormatSize) return 0;
    TWPAbstractCharAttrInterface* attr = CharFormatTarget(wParam == SCF_SELECTION, false);
    if (!attr) return 0;
    attr->ReadAttributes(false);
    // Starts from nothing known. A field counts for the caller only if its bit is set in dwMask,
    // and each bit below is set only when the attribute gave a value.
    Format->dwMask = 0;
    Format->dwEffects = 0;
    int32_t mask = 0, on = 0;
    const bool hasMask = attr->GetIntValue(WPCharAttrStyleMaskCode, mask);
    attr->GetIntValue(WPCharAttrStyleOnCode, on);
    if (hasMask) {
        for (const StyleBit& b : kStyleBits) {
            const int32_t bit = TWPAbstractCharAttrInterface::StyleBit(b.Style);
            // A style the attributes say nothing about stays out of dwMask, so the caller can tell
            // "not defined" from "off".
            if (!(mask & bit)) continue;
            Format->dwMask |= b.Mask;
            if (on & bit) Format->dwEffects |= b.Mask;
        }
    }
    float size = 0;
    if (attr->GetFontSize(size)) {
        Format->dwMask |= CFM_SIZE;
        // yHeight counts twentieths of a point: a size of 10.5 gives 210.
        Format->yHeight = int32_t(std::nearbyint(size * 20.0f));
    }
    TColor color = 0;
    if (attr->GetColor(color)) {
        Format->dwMask |= CFM_COLOR;
        Format->crTextColor = uint32_t(color);
    }
    int32_t charset = 0;
    if (attr->GetFontCharset(charset)) {
        Format->dwMask |= CFM_CHARSET;
        Format->bCharSet = uint8_t(charset);
    }
    QString face;
    // cbSize tells which structure the caller passed: too small for a name, the form with 8-bit
    // characters, or the UTF-16 form. The name must not be written before this is known, as the
    // memory behind the header may not exist.
    if (attr->GetFontName(face) && Format->cbSize >= WPCharFormatASize) {
        Format->dwMask |= CFM_FACE;
        // Leaves one place for the zero that the fill below provides.
        face.truncate(WPLFFaceSize - 1);
        if (Format->cbSize >= WPCharFormatWMinSize) {
            auto* w = static_cast<TWPCharFormatW*>(Format);
            std::fill(std::begin(w->szFaceName), std::end(w->szFaceName), char16_t(0));
            std::memcpy(w->szFaceName, face.utf16(), size_t(face.size()) * sizeof(char16_t));
        } else {
            auto* a = static_cast<TWPCharFormatA*>(Format);
            std::fill(std::begin(a->szFaceName), std::end(a->szFaceName), char(0));
            const QByteArray bytes = kesto::platform::ToCp1252(face);
            std::memcpy(a->szFaceName, bytes.constData(),
                        size_t(std::min<qsizetype>(bytes.size(), WPLFFaceSize - 1)));
        }
    }
    return 1;
}

int32_t TWPCustomRtfEdit::EMSetCharFormat(int32_t wParam, const TWPCharFormatHead* Format) {
    if (!FHandleRichEditMsg || !Format || Format->cbSize <= WPMinCharFormatSize) return 0;
    TWPAbstractCharAttrInterface* attr = CharFormatTarget(wParam == SCF_SELECTION, true);
    if (!attr) return 0;
    // The update bracket holds the changes together, so EndUpdate must be reached once the target
    // has been found; there is no return in between.
    attr->BeginUpdate();
    for (const StyleBit& b : kStyleBits) {
        // Styles outside dwMask keep their state. Those inside are switched on or off by
        // dwEffects.
        if (!(Format->dwMask & b.Mask)) continue;
        if (Format->dwEffects & b.Mask)
            attr->IncludeStyle(b.Style);
        else
            attr->ExcludeStyle(b.Style);
    }
    // The sign of the height is ignored: 240 and -240 both set 12 points.
    if (Format->dwMask & CFM_SIZE) attr->SetFontSize(float(std::abs(Format->yHeight)) / 20.0f);
    if (Format->dwMask & CFM_CHARSET) attr->SetFontCharSet(Format->bCharSet);
    if ((Format->dwMask & CFM_FACE) && Format->cbSize >= WPCharFormatASize) {
        QString face;
        if (Format->cbSize >= WPCharFormatWMinSize) {
            const auto* w = static_cast<const TWPCharFormatW*>(Format);
            // The search for the zero stops at the end of the array, so a name that fills it
            // completely is still read within bounds.
            face = QString::fromUtf16(
                w->szFaceName, std::find(std::begin(w->szFaceName), std::end(w->szFaceName), 0) -
                                   std::begin(w->szFaceName));
        } else {
            const auto* a = static_cast<const TWPCharFormatA*>(Format);
            const qsizetype len = std::find(std::begin(a->szFaceName), std::end(a->szFaceName), 0) -
                                  std::begin(a->szFaceName);
            face = kesto::platform::FromCp1252(QByteArrayView(a->szFaceName, len));
        }
        // An empty name leaves the font unchanged.
        if (!face.isEmpty()) attr->SetFontName(face);
    }
    // The colour is not taken over: dictation programs send black.
    attr->EndUpdate();
    SetFocusValues(true);
    // Only the selection scope asks for a new layout; other scopes answer 1 without it.
    if (wParam == SCF_SELECTION) DelayedReformat();
    return 1;
}

// ---------------------------------------------------------------------------
// Calculation names and commands of the document's cells
// ---------------------------------------------------------------------------

namespace {
// The modes of the document's list of names and commands.
constexpr int32_t wpListParCalcNames = 4;
// Chooses the commands where the constant above chooses the names; the two list methods below
// differ in nothing else.
constexpr int32_t wpListParCommands = 8;
} // namespace

// The strings already in the list are handed to the document along with the mode, and the list is
// then rebuilt from what comes back. Without a document the caller's list stays as it was.
void TWPCustomRtfEdit::GetCellNames(QStringList& list) {
    TWPRTFDataCollectionBase* doc = FMemo && FMemo->HasData() ? FMemo->RTFData() : nullptr;
    if (!doc) return;
    kesto::platform::StringList names;
    for (const QString& s : list)
        names.Add(s);
    doc->ListNamesAndCommands(wpListParCalcNames, names);
    list.clear();
    for (int i = 0; i < names.Count(); ++i)
        list << names.Strings(i);
}

void TWPCustomRtfEdit::GetCellCommands(QStringList& list) {
    TWPRTFDataCollectionBase* doc = FMemo && FMemo->HasData() ? FMemo->RTFData() : nullptr;
    if (!doc) return;
    kesto::platform::StringList names;
    for (const QString& s : list)
        names.Add(s);
    doc->ListNamesAndCommands(wpListParCommands, names);
    list.clear();
    for (int i = 0; i < names.Count(); ++i)
        list << names.Strings(i);
}

// ---------------------------------------------------------------------------
// Clipboard messages
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::WMCut() {
    // Changing() can refuse, and then neither the text nor the clipboard is touched. ChangeApplied
    // follows only a change that was allowed.
    if (Changing()) {
        CutToClipboard();
        ChangeApplied();
    }
}

void TWPCustomRtfEdit::WMCopy() {
    // Copying alters nothing, so it does not ask Changing().
    CopyToClipboard(false);
}

void TWPCustomRtfEdit::WMPaste() {
    if (Changing()) {
        PasteFromClipboard(wpPasteStandard);
        ChangeApplied();
    }
}

void TWPCustomRtfEdit::WMClear() {
    // Without a selection nothing is deleted, not even the character at the cursor.
    if (!IsSelected()) return;
    DeleteSelectionForInput();
    DelayedReformat();
}

} // namespace verbora
