// A paragraph's text as a whole: reading and replacing it, its lengths, the
// word offsets, trimming and the emptiness tests.
#include "engine/model/block_link.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_change_log.h"
#include "platform/codepage.h"

#include <algorithm>
#include <utility>

namespace verbora {

namespace {

bool IsBlankOrTab(char16_t c) {
    return c == 32 || c == 9;
}
bool IsWhite(char16_t c) {
    return c == 9 || c == 10 || c == 32;
}

} // namespace

QString TParagraph::Text() const {
    QString s;
    s.reserve(CharCount);
    for (int32_t i = 0; i < CharCount; ++i)
        if (CharItem[size_t(i)] > WPLastNonTextChar) s.append(QChar(CharItem[size_t(i)]));
    return s;
}

void TParagraph::SetText(const QString& text) {
    // Every character gets the attribute word of the first present text
    // character, else the paragraph-end attribute.
    uint32_t word = FLoadedCharAttr;
    if (CharCount > 0 && CharItem[0] >= 9 && !CharAttr.empty()) word = std::as_const(CharAttr)[0];
    // The object arrays go as well: indexes left behind would turn plain
    // characters of the new text into objects.
    RecordParUndo(wpuReplaceParText, wputDeleteText);
    ClearText(false);
    QString s = text;
    s.remove(QChar(13));
    InsertQuickly(0, s, word);
    NotifyChanged();
}

QByteArray TParagraph::ANSIText() const {
    QByteArray s;
    s.reserve(CharCount);
    for (int32_t i = 0; i < CharCount; ++i) {
        const uint8_t low = uint8_t(CharItem[size_t(i)] & 0xFF);
        if (low > 8) s.append(char(low));
    }
    return s;
}

void TParagraph::SetANSIText(const QByteArray& text) {
    SetText(kesto::platform::FromCp1252(text));
}

uint8_t TParagraph::ANSIChr(int32_t i) const {
    if (i == CharCount) return 13;
    if (i < 0 || i > CharCount) return 0;
    const char16_t c = CharItem[size_t(i)];
    return c >= 256 ? 255 : uint8_t(c);
}

void TParagraph::SetANSIChr(int32_t i, uint8_t value) {
    if (i < 0 || i >= CharCount) return;
    CharItem[size_t(i)] = char16_t(value);
    TextChanged();
    NoteTextChangeOf(this);
    prop.insert(paprMustInit);
}

int32_t TParagraph::GetCharCount(bool ThisPar, bool Children) const {
    int32_t n = ThisPar ? CharCount : 0;
    if (Children)
        for (TParagraph* c = FChildPar; c; c = c->FNextPar)
            n += c->GetCharCount(true, true);
    return n;
}

int32_t TParagraph::TotalLength() const {
    int32_t n = CharCount + 1;
    for (TParagraph* c = FChildPar; c; c = c->FNextPar)
        n += c->TotalLength();
    return n;
}

TParagraph* TParagraph::SubPar(int32_t& PosInSubPar) {
    if (PosInSubPar <= CharCount || !FChildPar) return this;
    // Every visited paragraph takes its characters and its end; the
    // position lands in the first paragraph whose span reaches it.
    int32_t offset = 0;
    TParagraph* last = this;
    for (TParagraph* p = this; p && (p == this || Contains(p)); p = p->Next()) {
        if (PosInSubPar <= offset + p->CharCount) {
            PosInSubPar -= offset;
            return p;
        }
        offset += p->CharCount + 1;
        last = p;
    }
    PosInSubPar = last->CharCount;
    return last;
}

char16_t TParagraph::LastChar(bool DeleteIt, char16_t DefaultChar) {
    if (CharCount == 0 || IsCharObject(CharCount - 1)) return DefaultChar;
    const char16_t c = CharItem[size_t(CharCount - 1)];
    if (DeleteIt) {
        --CharCount;
        TextChanged();
        NoteTextChangeOf(this);
        CharItem[size_t(CharCount)] = 0;
    }
    return c;
}

int32_t TParagraph::GetWordOffset(int32_t WordNr) const {
    if (WordNr < 0) return -1;
    int32_t word = 0;
    for (int32_t i = 0; i < CharCount; ++i) {
        if (IsWordDelimiter(i)) continue;
        if (i == 0 || IsWordDelimiter(i - 1)) {
            if (word == WordNr) return i;
            ++word;
        }
    }
    return -1;
}

void TParagraph::Trim() {
    // Leading blanks; a paragraph that is only an end in front of children
    // takes up its first child and tries again. Every join removes a node,
    // so the loop ends.
    for (;;) {
        while (CharCount > 0 && IsBlankOrTab(CharItem[0]))
            DeleteChar(0);
        if (CharCount == 0 && FChildPar && !FChildPar->IsTable()) {
            if (!DeleteParagraphEnd()) break;
            continue;
        }
        break;
    }
    // Trailing blanks of the last child; empty trailing children go.
    while (TParagraph* last = LastChild()) {
        while (last->CharCount > 0 && IsBlankOrTab(last->CharItem[size_t(last->CharCount - 1)]))
            last->DeleteChar(last->CharCount - 1);
        if (last->CharCount > 0 || last->FChildPar || last->IsTable()) break;
        if (last == FChildPar) {
            DeleteParagraphEnd();
            break;
        }
        TParagraph* before = last->FPrevPar;
        if (!before->DeleteParagraphEnd()) {
            // Without a block the join is not possible; drop the empty node.
            last->DeleteParagraph();
        }
    }
    while (CharCount > 0 && IsBlankOrTab(CharItem[size_t(CharCount - 1)]))
        DeleteChar(CharCount - 1);
}

QString TParagraph::GetDebugTreeString() {
    QString s;
    for (TParagraph* p = this; p; p = p->FParentPar)
        s.prepend(p->AClass() + QLatin1Char('"') + p->Text() + QLatin1Char('"') +
                  QLatin1String("\r\n"));
    return s;
}

// ---------------------------------------------------------------------------
// Emptiness tests

bool TParagraph::IsEmpty(bool IgnoreWhiteSpace, TWPTextObjTypes IgnoredOpenObjectTypes,
                         TWPTextObjTypes IgnoredClosingObjectTypes) const {
    if (CharCount == 0) return true;
    if (FChildPar) return false;
    for (int32_t p = 0; p < CharCount; ++p) {
        if (TWPTextObj* obj = IsCharObject(p) ? GetObjectRef(p) : nullptr) {
            if (obj->IsClosing()) {
                if (!TypeInSet(IgnoredClosingObjectTypes, obj->ObjType())) return false;
            } else if (!TypeInSet(IgnoredOpenObjectTypes, obj->ObjType())) {
                return false;
            }
            continue;
        }
        if (!IgnoreWhiteSpace || !IsWhite(CharItem[size_t(p)])) return false;
    }
    return true;
}

bool TParagraph::IsEmptyWithEmptyChildren() const {
    if (CharCount == 0) return true;
    for (TParagraph* c = FChildPar; c; c = c->FNextPar)
        if (c->IsEmptyWithEmptyChildren()) return true;
    return false;
}

bool TParagraph::Empty(TWPTextObjTypes ExceptForObjects, bool ExceptForWhiteSpace,
                       bool IgnoreClosingTagsOnly) const {
    const bool container = (FParagraphType >= wpIsTable && FParagraphType <= wpIsXMLSubLevel) ||
                           FParagraphType == wpIsReportGroup;
    if (container && FChildPar) return false;
    if (HasObjects()) {
        for (int32_t p = 0; p < CharCount; ++p) {
            if (TWPTextObj* obj = GetObjectRef(p)) {
                if (!TypeInSet(ExceptForObjects, obj->ObjType())) return false;
                if (!obj->IsClosing() && IgnoreClosingTagsOnly) return false;
                continue;
            }
            if (!ExceptForWhiteSpace || CharItem[size_t(p)] > 32) return false;
        }
        return true;
    }
    for (int32_t p = 0; p < CharCount; ++p)
        if (!ExceptForWhiteSpace || !IsWhite(CharItem[size_t(p)])) return false;
    return true;
}

bool TParagraph::IsNonSpace(TWPTextObjTypes IgnoredObjTypes, bool IgnoreChildren) const {
    if (FChildPar && !IgnoreChildren) return true;
    for (int32_t p = 0; p < CharCount; ++p) {
        const char16_t c = CharItem[size_t(p)];
        if (c > 32) return true;
        if (c < 9)
            if (TWPTextObj* obj = GetObjectRef(p);
                obj && !TypeInSet(IgnoredObjTypes, obj->ObjType()))
                return true;
    }
    return false;
}

} // namespace verbora
