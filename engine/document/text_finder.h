#pragma once
// TWPTextFinder: searches the cursor's text block for a text, forward or
// backward, case-sensitive or not, whole words or anywhere. A match lies
// inside one paragraph. Opening and closing pair objects (characters 2 and
// 3) are passed over unless DontIgnoreObjects is set.
#include <QString>
#include <cstdint>

namespace verbora {

class TParagraph;
class TWPRTFDataCursor;

class TWPTextFinder {
public:
    explicit TWPTextFinder(TWPRTFDataCursor* Owner) : FCursor(Owner) {}
    TWPTextFinder(const TWPTextFinder&) = delete;
    TWPTextFinder& operator=(const TWPTextFinder&) = delete;

    void ToStart();
    void ToEnd();
    void Clear();
    // A non-empty s becomes the search text; the search goes on after the
    // previous match (Next) or before it (prev).
    bool Next(const QString& s = QString());
    bool prev(const QString& s = QString());
    bool FindAgain();
    bool MoveToFoundPositionStart();
    bool MoveToFoundPositionEnd();
    // Selects the found text with the caret at its end.
    bool SelectText();
    // A cursor marker at the found start + Offset; -1 without a match.
    int32_t DropMarkerAtFoundPosition(int32_t Offset);

    int32_t FoundPosition() const;
    void SetFoundPosition(int32_t value);
    TParagraph* FoundParagraph() const;
    void SetFoundParagraph(TParagraph* par);
    int32_t FoundPosInPar() const { return FFindPosInPar; }
    int32_t FoundLength() const;
    QString FoundText() const;
    bool Found() const { return FDidFind; }
    void SetEnd(TParagraph* par, int32_t posinpar) {
        _EndPar = par;
        _EndPosInPar = posinpar;
    }

    // `par` leaves the tree: found positions in its subtree are cleared.
    void ParagraphLeaving(const TParagraph* par);

    bool WholeWord = false;
    bool CaseSensitive = false;
    bool DontIgnoreObjects = false;
    QString FindString;

private:
    bool SameChar(char16_t a, char16_t b) const;
    bool Skipped(char16_t c) const;
    bool Delimiter(const TParagraph* p, int32_t i) const;
    // The end of a match of the search text starting at i, or -1.
    int32_t MatchForward(const TParagraph* p, int32_t i) const;
    int32_t MatchBackward(const TParagraph* p, int32_t e) const;

    TWPRTFDataCursor* FCursor;
    TParagraph* FFindPar = nullptr;
    int32_t FFindPosInPar = 0;
    TParagraph* FEndFindPar = nullptr;
    int32_t FEndFindPosInPar = 0;
    bool FDidFind = false;
    bool FBackwards = false;
    TParagraph* _EndPar = nullptr;
    int32_t _EndPosInPar = 0;
};

} // namespace verbora
