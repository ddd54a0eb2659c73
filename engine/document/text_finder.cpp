#include "engine/document/text_finder.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/model/paragraph.h"

#include <QChar>
#include <algorithm>
#include <climits>

namespace verbora {

namespace {
bool InSubtree(const TParagraph* p, const TParagraph* root) {
    return p && (p == root || p->HasParent(root));
}
// The walk backwards: the previous sibling's last inner child, else the parent.
TParagraph* WalkBack(TParagraph* p) {
    return p ? p->prev() : nullptr;
}
} // namespace

void TWPTextFinder::Clear() {
    FFindPar = FEndFindPar = nullptr;
    FFindPosInPar = FEndFindPosInPar = 0;
    FBackwards = false;
    FDidFind = false;
    DontIgnoreObjects = false;
}

void TWPTextFinder::ToStart() {
    if (FCursor && !FCursor->RTFData() && FCursor->RTFDataCollection())
        FCursor->SetRTFData(
            FCursor->RTFDataCollection()->Find(wpIsBody, wpraOnAllPages, QString()));
    FFindPar = FEndFindPar = nullptr;
    FFindPosInPar = FEndFindPosInPar = 0;
    FBackwards = false;
    _EndPar = nullptr;
    _EndPosInPar = 0;
    FDidFind = false;
}

void TWPTextFinder::ToEnd() {
    ToStart();
    SetFoundPosition(INT_MAX);
    FBackwards = true;
}

void TWPTextFinder::ParagraphLeaving(const TParagraph* par) {
    if (InSubtree(FFindPar, par) || InSubtree(FEndFindPar, par)) {
        FFindPar = FEndFindPar = nullptr;
        FFindPosInPar = FEndFindPosInPar = 0;
        FDidFind = false;
    }
    if (InSubtree(_EndPar, par)) _EndPar = nullptr;
}

bool TWPTextFinder::SameChar(char16_t a, char16_t b) const {
    if (a == b) return true;
    if (CaseSensitive) return false;
    return QChar(a).toUpper() == QChar(b).toUpper();
}

bool TWPTextFinder::Skipped(char16_t c) const {
    return !DontIgnoreObjects && (c == WPObjCharOpening || c == WPObjCharClosing);
}

bool TWPTextFinder::Delimiter(const TParagraph* p, int32_t i) const {
    return i < 0 || i >= p->CharCount || p->IsWordDelimiter(i);
}

int32_t TWPTextFinder::MatchForward(const TParagraph* p, int32_t i) const {
    const int32_t n = int32_t(FindString.size());
    if (WholeWord && !Delimiter(p, i - 1)) return -1;
    int32_t k = 0;
    while (k < n) {
        if (i >= p->CharCount) return -1;
        if (_EndPar == p && i >= _EndPosInPar) return -1;
        const char16_t c = p->CharItem[size_t(i)];
        if (SameChar(c, FindString[k].unicode())) {
            ++k;
        } else if (k == 0 || !Skipped(c)) {
            return -1;
        }
        ++i;
    }
    if (WholeWord && !Delimiter(p, i)) return -1;
    return i;
}

int32_t TWPTextFinder::MatchBackward(const TParagraph* p, int32_t e) const {
    const int32_t n = int32_t(FindString.size());
    if (WholeWord && !Delimiter(p, e + 1)) return -1;
    int32_t k = n - 1;
    int32_t i = e;
    while (k >= 0) {
        if (i < 0) return -1;
        const char16_t c = p->CharItem[size_t(i)];
        if (SameChar(c, FindString[k].unicode())) {
            --k;
        } else if (k == n - 1 || !Skipped(c)) {
            return -1;
        }
        --i;
    }
    if (WholeWord && !Delimiter(p, i)) return -1;
    return i + 1;
}

bool TWPTextFinder::FindAgain() {
    FDidFind = false;
    FEndFindPar = nullptr;
    FEndFindPosInPar = 0;
    TWPRTFDataBlock* block = FCursor ? FCursor->RTFData() : nullptr;
    TParagraph* p = FFindPar;
    int32_t pos = FFindPosInPar;
    if (p && block && !block->Validate(p)) p = nullptr; // left the block
    if (!p) {
        if (!block || !block->_FFirstPar()) return false;
        if (FBackwards) {
            p = FCursor->LastPar();
            pos = p ? p->CharCount - 1 : 0;
        } else {
            p = block->_FFirstPar();
            pos = 0;
        }
    } else if (FBackwards) {
        if (--pos < 0) {
            p = WalkBack(p);
            pos = p ? p->CharCount - 1 : 0;
        }
    }
    if (!p) return false;

    if (FindString.isEmpty()) {
        FEndFindPar = FFindPar = p;
        FFindPosInPar = FEndFindPosInPar = std::clamp(pos, 0, p->CharCount);
        return FDidFind = true;
    }
    if (!FBackwards) {
        for (int32_t from = std::max(pos, 0); p; p = p->Next(), from = 0) {
            for (int32_t i = from; i < p->CharCount; ++i) {
                if (_EndPar == p && i >= _EndPosInPar) return false;
                const int32_t end = MatchForward(p, i);
                if (end >= 0) {
                    FFindPar = FEndFindPar = p;
                    FFindPosInPar = i;
                    FEndFindPosInPar = end;
                    return FDidFind = true;
                }
            }
            if (p == _EndPar) return false;
        }
        return false;
    }
    for (int32_t from = pos; p; p = WalkBack(p), from = p ? p->CharCount - 1 : 0) {
        for (int32_t e = std::min(from, p->CharCount - 1); e >= 0; --e) {
            const int32_t s = MatchBackward(p, e);
            if (s >= 0) {
                FFindPar = FEndFindPar = p;
                FFindPosInPar = s;
                FEndFindPosInPar = std::min(e + 1, p->CharCount);
                return FDidFind = true;
            }
        }
    }
    return false;
}

bool TWPTextFinder::Next(const QString& s) {
    if (!s.isEmpty()) FindString = s;
    if (FEndFindPar) {
        FFindPar = FEndFindPar;
        FFindPosInPar = FEndFindPosInPar;
    }
    FBackwards = false;
    return FDidFind = FindAgain();
}

bool TWPTextFinder::prev(const QString& s) {
    if (!s.isEmpty()) FindString = s;
    FBackwards = true;
    return FDidFind = FindAgain();
}

bool TWPTextFinder::MoveToFoundPositionStart() {
    return FFindPar && FCursor && FCursor->MoveTo(FFindPar, FFindPosInPar, true);
}

bool TWPTextFinder::MoveToFoundPositionEnd() {
    return FEndFindPar && FCursor && FCursor->MoveTo(FEndFindPar, FEndFindPosInPar, true);
}

bool TWPTextFinder::SelectText() {
    if (!FCursor || !FFindPar || FFindPar != FEndFindPar) return false;
    FCursor->HideSelection();
    if (FFindPosInPar == FEndFindPosInPar) return FCursor->MoveTo(FFindPar, FFindPosInPar, true);
    FCursor->SelectFromHere(FFindPar, FFindPosInPar);
    return FCursor->SelectToHere(FEndFindPar, FEndFindPosInPar, false, true);
}

int32_t TWPTextFinder::DropMarkerAtFoundPosition(int32_t Offset) {
    if (!FCursor || !FFindPar) return -1;
    const int64_t pos =
        std::clamp<int64_t>(int64_t(FFindPosInPar) + Offset, 0, FFindPar->CharCount);
    return FCursor->DropMarkerAt(FFindPar, int32_t(pos));
}

int32_t TWPTextFinder::FoundPosition() const {
    TWPRTFDataBlock* block = FCursor ? FCursor->RTFData() : nullptr;
    if (!block) return -1;
    if (!FFindPar) return 0;
    return block->GetPosition(FFindPar, FFindPosInPar);
}

void TWPTextFinder::SetFoundPosition(int32_t value) {
    TWPRTFDataBlock* block = FCursor ? FCursor->RTFData() : nullptr;
    if (value == 0 || !block) {
        FFindPar = nullptr;
        FFindPosInPar = 0;
        return;
    }
    FFindPar = block->SetPosition(value, FFindPosInPar);
}

TParagraph* TWPTextFinder::FoundParagraph() const {
    TWPRTFDataBlock* block = FCursor ? FCursor->RTFData() : nullptr;
    return block && FFindPar && block->Validate(FFindPar) ? FFindPar : nullptr;
}

void TWPTextFinder::SetFoundParagraph(TParagraph* par) {
    FFindPar = par;
    FFindPosInPar = 0;
}

int32_t TWPTextFinder::FoundLength() const {
    if (!FFindPar || !FEndFindPar) return 0;
    if (FFindPar == FEndFindPar) return std::max(FEndFindPosInPar - FFindPosInPar, 0);
    int64_t len = 0;
    int32_t from = FFindPosInPar;
    const TParagraph* p = FFindPar;
    for (; p && p != FEndFindPar; p = p->Next(), from = 0)
        len += int64_t(p->CharCount) - from + 1;
    if (!p) return 0;
    len += FEndFindPosInPar - from;
    return int32_t(std::clamp<int64_t>(len, 0, INT_MAX));
}

QString TWPTextFinder::FoundText() const {
    QString out;
    if (!FFindPar || !FEndFindPar) return out;
    int32_t from = FFindPosInPar;
    for (const TParagraph* p = FFindPar; p; p = p->Next(), from = 0) {
        const int32_t to =
            p == FEndFindPar ? std::min(FEndFindPosInPar, p->CharCount) : p->CharCount;
        for (int32_t i = std::max(from, 0); i < to; ++i)
            if (!Skipped(p->CharItem[size_t(i)])) out += QChar(p->CharItem[size_t(i)]);
        if (p == FEndFindPar) break;
        out += QChar(13);
    }
    return out;
}

} // namespace verbora
