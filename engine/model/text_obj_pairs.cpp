// Text objects: tags, the partner of a pair, and the text between the two
// halves of a pair.
#include "engine/model/block_link.h"
#include "engine/model/document_link.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include "platform/wp_exception.h"

#include <algorithm>
#include <atomic>

namespace verbora {

namespace {
std::atomic<int32_t> gTagCounter{0};

// Nodes that only hold other nodes (tables, rows) add no line to the text
// of a range.
bool AddsLine(const TParagraph* p, const TParagraph* first, const TParagraph* last) {
    return p == first || p == last || !p->HasChildren();
}

// Calls f(par, from, to) for each node from (sp, spos) to (ep, epos) in
// the paragraph chain, with the character range of the node that lies in
// the range. False when ep does not follow sp.
template <class F>
bool ForEachInRange(TParagraph* sp, int32_t spos, TParagraph* ep, int32_t epos, F f) {
    if (!sp || !ep) return false;
    if (sp == ep) {
        f(sp, spos, epos);
        return true;
    }
    TParagraph* p = sp->Next();
    while (p && p != ep)
        p = p->Next();
    if (!p) return false;
    f(sp, spos, sp->CharCount);
    for (p = sp->Next(); p != ep; p = p->Next())
        if (AddsLine(p, sp, ep)) f(p, 0, p->CharCount);
    f(ep, 0, epos);
    return true;
}

// Same rule as the paragraph's text accessors: the codes below 9 are
// object markers and never text.
bool IsTextChar(char16_t c) {
    return c > WPLastNonTextChar;
}
} // namespace

int32_t TWPTextObj::NewTag() {
    FTag = gTagCounter.fetch_add(1, std::memory_order_relaxed) + 1;
    return FTag;
}

bool TWPTextObj::IsStartTag() const {
    return FObjType != wpobjImage && FObjMode.contains(wpobjIsOpening);
}

bool TWPTextObj::IsEndTag() const {
    return FObjType != wpobjImage && FObjMode.contains(wpobjIsClosing);
}

bool TWPTextObj::IsPartner(const TWPTextObj* obj, TWPTextObjMode nests, TWPTextObjMode ends,
                           int32_t& depth) const {
    // With a tag the object of the same tag is the partner; otherwise the
    // object of the same type that closes the nesting level we started in.
    if (!obj || obj == this) return false;
    if (FTag != 0) return obj->FTag == FTag;
    if (obj->FObjType != FObjType) return false;
    if (obj->FObjMode.contains(nests)) {
        ++depth;
    } else if (obj->FObjMode.contains(ends)) {
        if (depth == 1) return true;
        --depth;
    }
    return false;
}

TParagraph* TWPTextObj::SearchStart(TParagraph* HostPar, int32_t& pos) const {
    // Without a host the search starts at the object itself.
    if (HostPar) return HostPar;
    pos = ParentPosInPar();
    return FParentParObj;
}

TParagraph* TWPTextObj::GetEndTag(TParagraph* HostPar, int32_t& Index) const {
    if (FTag == 0 && !FObjMode.contains(wpobjIsOpening)) return nullptr;
    int32_t pos = Index;
    TParagraph* par = SearchStart(HostPar, pos);
    if (!par) return nullptr;
    if (FObjMode.contains(wpobjIsClosing)) {
        Index = pos;
        return par;
    }
    // A start given by the caller may lie anywhere.
    pos = std::clamp(pos, -1, par->CharCount);
    int32_t depth = 1;
    for (int32_t i = pos + 1; par; par = par->Next(), i = 0) {
        if (!par->HasObjects()) continue;
        for (i = std::max(i, 0); i < par->CharCount; ++i) {
            if (IsPartner(par->GetObjectRef(i), wpobjIsOpening, wpobjIsClosing, depth)) {
                Index = i;
                return par;
            }
        }
    }
    return nullptr;
}

TParagraph* TWPTextObj::GetStartTag(TParagraph* HostPar, int32_t& Index) const {
    if (FTag == 0 && !FObjMode.contains(wpobjIsClosing)) return nullptr;
    int32_t pos = Index;
    TParagraph* par = SearchStart(HostPar, pos);
    if (!par) return nullptr;
    if (FObjMode.contains(wpobjIsOpening)) {
        Index = pos;
        return par;
    }
    pos = std::clamp(pos, 0, par->CharCount);
    int32_t depth = 1;
    bool first = true;
    for (; par; par = par->prev()) {
        int32_t i = first ? std::min(pos - 1, par->CharCount - 1) : par->CharCount - 1;
        first = false;
        if (!par->HasObjects()) continue;
        for (; i >= 0; --i) {
            if (IsPartner(par->GetObjectRef(i), wpobjIsClosing, wpobjIsOpening, depth)) {
                Index = i;
                return par;
            }
        }
    }
    return nullptr;
}

TWPTextObj* TWPTextObj::EndTag() const {
    int32_t index = 0;
    TParagraph* par = GetEndTag(nullptr, index);
    return par ? par->GetObjectRef(index) : nullptr;
}

TWPTextObj* TWPTextObj::StartTag() const {
    int32_t index = 0;
    TParagraph* par = GetStartTag(nullptr, index);
    return par ? par->GetObjectRef(index) : nullptr;
}

void TWPTextObj::UpdateSpecialTextFlags(TWPSpecialCharacterAttrKinds& InheritedParFlags,
                                        bool UseOpening, bool UseClosing) const {
    TWPSpecialCharacterAttrKind kind;
    switch (FObjType) {
    case wpobjMergeField:
        kind = FName.contains(QLatin1String("_TOC_")) ? wpTableOfContents : wpAutomaticText;
        break;
    case wpobjHyperlink:
        kind = wpHyperlink;
        break;
    case wpobjBookmark:
        kind = wpBookmarkedText;
        break;
    case wpobjTextProtection:
        kind = wpProtectedText;
        break;
    default:
        return;
    }
    if (UseOpening && IsOpening())
        InheritedParFlags.insert(kind);
    else if (UseClosing && IsClosing())
        InheritedParFlags.erase(kind);
}

bool TWPTextObj::FindPair(TParagraph*& openPar, int32_t& openPos, TParagraph*& closePar,
                          int32_t& closePos) const {
    if (!FParentParObj) return false;
    const int32_t own = ParentPosInPar();
    if (own < 0) return false;
    if (IsOpening()) {
        openPar = FParentParObj;
        openPos = own;
        closePar = GetEndTag(nullptr, closePos);
        return closePar != nullptr && !(closePar == openPar && closePos < openPos);
    }
    if (IsClosing()) {
        closePar = FParentParObj;
        closePos = own;
        openPar = GetStartTag(nullptr, openPos);
        return openPar != nullptr && !(closePar == openPar && closePos < openPos);
    }
    return false;
}

QString TWPTextObj::EmbeddedText() const {
    TParagraph *sp = nullptr, *ep = nullptr;
    int32_t spos = 0, epos = 0;
    if (!FindPair(sp, spos, ep, epos)) return QString();
    QString text;
    bool firstPar = true;
    ForEachInRange(sp, spos + 1, ep, epos, [&](TParagraph* p, int32_t from, int32_t to) {
        if (!firstPar) text += QLatin1Char('\n');
        firstPar = false;
        to = std::min(to, p->CharCount);
        for (int32_t i = std::max(from, 0); i < to; ++i)
            if (IsTextChar(p->CharItem[size_t(i)])) text += QChar(p->CharItem[size_t(i)]);
    });
    return text;
}

void TWPTextObj::EmbeddedTextWidthAndLength(int32_t& width, int32_t& len) const {
    width = 0;
    len = 0;
    TParagraph *sp = nullptr, *ep = nullptr;
    int32_t spos = 0, epos = 0;
    if (!FindPair(sp, spos, ep, epos)) return;
    bool firstPar = true;
    ForEachInRange(sp, spos + 1, ep, epos, [&](TParagraph* p, int32_t from, int32_t to) {
        if (!firstPar) ++len;
        firstPar = false;
        from = std::max(from, 0);
        to = std::min(to, p->CharCount);
        if (to <= from) return;
        len += to - from;
        // Widths only count once the formatter has measured the paragraph.
        if (int32_t(p->CharPos.size()) < p->CharCount) return;
        for (int32_t i = from; i < to; ++i)
            width += p->CharPos[size_t(i)].Width;
    });
}

int32_t TWPTextObj::EmbeddedTextLength() const {
    int32_t width = 0, len = 0;
    EmbeddedTextWidthAndLength(width, len);
    return len;
}

long double TWPTextObj::EmbeddedTextAsFloat() const {
    const QString text = EmbeddedText();
    const char16_t separator = WPUserDecimalSeparator();
    long double value = 0, divisor = 1;
    bool negative = false, afterPoint = false;
    for (QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c == u'-') {
            negative = !negative;
        } else if (c == separator) {
            if (afterPoint) break;
            afterPoint = true;
        } else if (c >= u'0' && c <= u'9') {
            value = value * 10 + (c - u'0');
            if (afterPoint) divisor *= 10;
        }
        // Grouping marks, blanks and anything else are skipped.
    }
    const long double result = value / divisor;
    return negative ? -result : result;
}

TWPTextObj* TWPTextObj::GetContainedObject(TWPTextObjTypes OfTypes) const {
    TParagraph *sp = nullptr, *ep = nullptr;
    int32_t spos = 0, epos = 0;
    if (!FindPair(sp, spos, ep, epos)) return nullptr;
    TWPTextObj* found = nullptr;
    ForEachInRange(sp, spos + 1, ep, epos, [&](TParagraph* p, int32_t from, int32_t to) {
        if (found || !p->HasObjects()) return;
        to = std::min(to, p->CharCount);
        for (int32_t i = std::max(from, 0); i < to && !found; ++i) {
            TWPTextObj* obj = p->GetObjectRef(i);
            if (obj && TypeInSet(OfTypes, obj->FObjType)) found = obj;
        }
    });
    return found;
}

bool TWPTextObj::SelectEmbeddedText(bool AlsoSelectTags) const {
    TParagraph *sp = nullptr, *ep = nullptr;
    int32_t spos = 0, epos = 0;
    if (!FindPair(sp, spos, ep, epos)) return false;
    TWPDocumentLink* doc = Document();
    if (!doc) return false;
    if (AlsoSelectTags) return doc->CursorSelectText(sp, spos, ep, epos + 1);
    return doc->CursorSelectText(sp, spos + 1, ep, epos);
}

bool TWPTextObj::SaveEmbeddedTextToStream(QIODevice* stream, const QString& FormatString,
                                          const QString& FFileExtension) const {
    TParagraph *sp = nullptr, *ep = nullptr;
    int32_t spos = 0, epos = 0;
    if (!FindPair(sp, spos, ep, epos)) return false;
    TWPBlockLink* block = sp->BlockLink();
    TWPDocumentLink* doc = block ? block->DocumentLink() : nullptr;
    if (!doc) return false;
    return doc->SaveSectionToStream(sp, ep, spos, epos + 1, stream, FormatString, FFileExtension);
}

bool TWPTextObj::IsSelected() const {
    TWPDocumentLink* doc = Document();
    if (!doc) return false;
    if (doc->CursorSelectedObject() == this) return true;
    TParagraph *sp = nullptr, *ep = nullptr;
    int32_t spos = 0, epos = 0;
    if (!doc->CursorSelection(sp, spos, ep, epos) || !sp || !ep) return false;
    TParagraph* par = FParentParObj;
    const int32_t pos = ParentPosInPar();
    if (!par || pos < 0) return false;
    if (par->BlockLink() != sp->BlockLink() || par->BlockLink() != ep->BlockLink()) return false;
    const int32_t nr = par->ParNr(), snr = sp->ParNr(), enr = ep->ParNr();
    const bool afterStart = nr > snr || (nr == snr && pos >= spos);
    const bool beforeEnd = nr < enr || (nr == enr && pos <= epos);
    return afterStart && beforeEnd;
}

// ---------------------------------------------------------------------------
// Replacing the text between a pair

namespace {
// Moves the characters of `from` to the end of `to`, each object with its
// character, keeping the objects themselves.
void AppendCharsKeepingObjects(TParagraph* from, TParagraph* to) {
    for (int32_t i = 0; i < from->CharCount; ++i) {
        const uint32_t word = i < int32_t(from->CharAttr.size()) ? from->CharAttr[size_t(i)] : 0;
        const int32_t at = to->CharCount;
        to->Insert(at, QString(QChar(from->CharItem[size_t(i)])), word);
        if (TWPTextObj* obj = from->GetObjectRef(i)) {
            from->SetObjectIndex(i, 0);
            obj->Unlink();
            const int32_t slot = obj->Attach(to);
            if (slot == 0) {
                delete obj;
                continue;
            }
            to->SetObjectIndex(at, uint16_t(slot));
        }
    }
}

// Deletes the text from (sp, spos) to (ep, epos) and joins the two ends.
// Used where no cursor does it for us (a block outside a document).
void DeleteTextBetween(TParagraph* sp, int32_t spos, TParagraph* ep, int32_t epos) {
    if (sp == ep) {
        sp->DeleteChars(spos, epos - spos);
        return;
    }
    std::vector<TParagraph*> between;
    TParagraph* p = sp->Next();
    for (; p && p != ep; p = p->Next())
        between.push_back(p);
    if (!p) return;
    sp->DeleteChars(spos, sp->CharCount - spos);
    ep->DeleteChars(0, epos);
    // Inner nodes go; containers (around the end or with children left)
    // only lose their own text.
    for (auto it = between.rbegin(); it != between.rend(); ++it) {
        TParagraph* mid = *it;
        if (mid->HasChildren() || ep->HasParent(mid) || sp->HasParent(mid))
            mid->DeleteChars(0, mid->CharCount);
        else
            mid->DeleteParagraph();
    }
    if (!ep->HasChildren() && !sp->HasParent(ep) && !ep->HasParent(sp)) {
        AppendCharsKeepingObjects(ep, sp);
        ep->DeleteParagraph();
    }
}

// Ends the document's replacement bracket also when an edit raises.
class EmbeddedTextChange {
public:
    explicit EmbeddedTextChange(TWPDocumentLink* doc) : FDoc(doc) {
        if (FDoc) FDoc->BeginEmbeddedTextChange();
    }
    ~EmbeddedTextChange() {
        if (FDoc) FDoc->EndEmbeddedTextChange();
    }
    EmbeddedTextChange(const EmbeddedTextChange&) = delete;
    EmbeddedTextChange& operator=(const EmbeddedTextChange&) = delete;

private:
    TWPDocumentLink* FDoc;
};
} // namespace

void TWPTextObj::SetEmbeddedText(const QString& value) {
    if (FObjMode.contains(wpobjLockEmbeddedText))
        throw EWPException(QString::fromLatin1(WPMsgEmbeddedTextLocked));
    TParagraph *sp = nullptr, *ep = nullptr;
    int32_t spos = 0, epos = 0;
    if (!FindPair(sp, spos, ep, epos)) return;
    TWPTextObj* opening = sp->GetObjectRef(spos);
    if (!opening) return;
    TWPDocumentLink* doc = Document();
    EmbeddedTextChange change(doc);
    if (!(doc && doc->ClearTextInbetween(sp, spos + 1, ep, epos)))
        DeleteTextBetween(sp, spos + 1, ep, epos);
    // Found again: the deletion may have moved the opening object.
    TParagraph* par = opening->ParentPar();
    const int32_t pos = opening->ParentPosInPar();
    if (!par || pos < 0) return;
    const uint32_t word = pos < int32_t(par->CharAttr.size()) ? par->CharAttr[size_t(pos)] : 0;
    // The new text takes the attributes of the opening object, not its flags.
    par->Insert(pos + 1, value, word & 0x00FFFFFFu);
}

} // namespace verbora
