#pragma once
// TWPTextFinder: searches the cursor's text block for a text, forward or
// backward, case-sensitive or not, whole words or anywhere, with a wildcard
// and with attributes the found characters must have, and replaces what it
// found. A match lies inside one paragraph. Opening and closing pair
// objects (characters 2 and 3) are passed over unless DontIgnoreObjects is
// set; a replacement keeps them.
#include "engine/document/cursor_attr_interfaces.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace verbora {

class TParagraph;
class TWPRTFDataCursor;
class TWPTextFinder;
class TWPTextObj;
class TWPObject;
class TWPOwnedCharAttrInterface;

class TWPTextFinder {
public:
    explicit TWPTextFinder(TWPRTFDataCursor* Owner);
    ~TWPTextFinder();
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
    // The next Next goes on from (par, posinpar) and the next prev ends
    // before it, as after a match that ended there.
    void ContinueAt(TParagraph* par, int32_t posinpar);
    bool MoveToFoundPositionStart();
    bool MoveToFoundPositionEnd();
    // Selects the found text with the caret at its end.
    bool SelectText();
    // A cursor marker at the found start + Offset; -1 without a match.
    int32_t DropMarkerAtFoundPosition(int32_t Offset);

    int32_t FoundPosition() const;
    void SetFoundPosition(int32_t value);
    int32_t position() const { return FoundPosition(); }
    // The found start, and the end at the same place.
    void set_position(int32_t value);
    TParagraph* FoundParagraph() const;
    void SetFoundParagraph(TParagraph* par);
    int32_t FoundPosInPar() const { return FFindPosInPar; }
    TParagraph* FoundEndParagraph() const { return FEndFindPar; }
    int32_t FoundEndPosInPar() const { return FEndFindPosInPar; }
    bool FoundBackwards() const { return FBackwards; }
    int32_t FoundLength() const;
    QString FoundText() const;
    // Replaces the found text (pair objects inside it stay). A match with a
    // protected character is left as it is and WasProtected reports it.
    void SetFoundText(const QString& text);
    bool WasProtected() const { return FWasProtected; }
    bool Found() const { return FDidFind; }
    void SetEnd(TParagraph* par, int32_t posinpar) {
        _EndPar = par;
        _EndPosInPar = posinpar;
    }
    // Attributes the found characters must have (none set: any).
    TWPOwnedCharAttrInterface* CharAttr() const { return FCharAttr.get(); }
    TWPFoundTextAttrInterface* FoundAttr() const { return FFoundCharAttr.get(); }
    // Replaces the found text by an image object holding imageobj; nullptr
    // without a match or when the match is protected.
    TWPTextObj* SetFoundImage(TWPObject* imageobj);
    // Replaces every following match; the count of replacements. The
    // search goes on after each inserted text, so a replacement holding
    // the search text does not loop.
    int32_t ReplaceAll(const QString& Source, const QString& Dest);
    // From the block start; counts every match found, refused ones too.
    int32_t ReplaceAllW(const QString& Source, const QString& Dest);

    // `par` leaves the tree: found positions in its subtree are cleared.
    void ParagraphLeaving(const TParagraph* par);

    bool WholeWord = false;
    bool CaseSensitive = false;
    bool DontIgnoreObjects = false;
    // A wildcard run stops at a word delimiter, or at a space or an object.
    bool EndAtWord = false;
    bool EndAtSpace = false;
    char16_t WildCard = u'*';
    // Ends a wildcard run (0: nothing does).
    char16_t endChar = 0;
    char16_t EndOfParChar = 13;
    QString FindString;

private:
    bool SameChar(char16_t a, char16_t b) const;
    bool Skipped(char16_t c) const;
    bool Delimiter(const TParagraph* p, int32_t i) const;
    bool StopsWildcard(const TParagraph* p, int32_t i) const;
    bool AttributesMatch(const TParagraph* p, int32_t from, int32_t to) const;
    // The end of a match whose attempt starts at i, or -1; start receives
    // the position of the first matched character.
    int32_t MatchForward(const TParagraph* p, int32_t i, int32_t& start) const;
    // The rest of the pattern from k on, literally, from text position i;
    // the position after it or -1.
    int32_t MatchLiteral(const TParagraph* p, int32_t i, int32_t k) const;
    int32_t MatchBackward(const TParagraph* p, int32_t e) const;
    bool ProtectedRange(TParagraph* p, int32_t from, int32_t to) const;
    // The replacement inside one paragraph; the position the text went to.
    int32_t ReplaceInParagraph(TParagraph* par, int32_t s, int32_t e, const QString& text);

    TWPRTFDataCursor* FCursor;
    std::unique_ptr<TWPOwnedCharAttrInterface> FCharAttr;
    std::unique_ptr<TWPFoundTextAttrInterface> FFoundCharAttr;
    bool FWasProtected = false;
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
