#pragma once
// The footnote area: the texts of the footnotes whose marks stand on a page
// of the body, laid out in a smaller font at the foot of that page below a
// short separator line. Each note's text is laid out in a footnote block of
// its own (kept with the body between layouts) and shown on the page as a
// frame of that block, so that screen, printer and PDF paint it alike.
//
// While the body is laid out, every line that holds note marks is flagged
// (kLineFlagFootnote); the room the notes of a page's flagged lines take
// comes off the bottom of the page's text area, and a line whose notes no
// longer fit goes to the next page with them. After the layout the frames
// are placed on every page.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <QPoint>
#include <QString>

namespace kesto::platform {
class Canvas;
}

namespace verbora {

class TParagraph;
class TWPRTFDataBlock;
class TWPTextObj;
class TWPVirtPage;

// A line of the body that holds footnote marks.
inline constexpr uint32_t kLineFlagFootnote = 0x2000000;
// A note's text without a size of its own (the file gave none) is this
// share of the font size of the text its mark stands in (in sixths).
inline constexpr int32_t kFootnoteSizeSixths = 5;
// The smallest note font size (1/100 pt).
inline constexpr int32_t kFootnoteMinSize = 600;

// One body layout's view of the notes: which note objects stand in the
// body, their numbers, and the heights of their texts.
class TWPFootnoteArea {
public:
    // Finds the notes of `body` (nothing for other blocks); the layout
    // resolution is the body's.
    TWPFootnoteArea(TWPRTFDataBlock* body, int32_t xres, int32_t yres);
    ~TWPFootnoteArea();
    TWPFootnoteArea(const TWPFootnoteArea&) = delete;
    TWPFootnoteArea& operator=(const TWPFootnoteArea&) = delete;

    // The body holds footnotes (endnotes take no room on the pages of
    // their marks).
    bool Active() const { return FFootnotes > 0; }
    // Whether the characters [start, start + len) of `par` hold a note mark.
    bool HasNotes(const TParagraph* par, int32_t start, int32_t len) const;
    // The room the notes of the flagged lines on `page` take: their texts
    // and the separator above them; 0 without notes.
    int32_t Reserved(const TWPVirtPage* page);
    // The room the notes in the characters [start, start + len) of `par`
    // add to `page` (the separator too when the page has no note yet).
    int32_t Needed(const TWPVirtPage* page, TParagraph* par, int32_t start, int32_t len);
    // Places the footnotes of every page of the body as frames at its
    // foot, and the endnotes on pages of their own after the body's last.
    void Place();

    // The number a numbered note shows (0 for notes not in the body).
    int32_t NumberOf(const TWPTextObj* obj) const;
    // The mark a note shows: its number, or its own character.
    QString MarkOf(const TWPTextObj* obj) const;
    // The font size of the note's text (1/100 pt): the size its file gave
    // it (the object's own style), else a share of the text around its mark.
    int32_t NoteTextSize(const TWPTextObj* obj) const;
    // The block the note's text is laid out in (made when missing).
    TWPRTFDataBlock* TextBlock(const TWPTextObj* obj);
    // The height of the note's text, laid out across the text area.
    int32_t TextHeight(const TWPTextObj* obj);
    // The separator's room above the notes.
    int32_t SeparatorSpace() const { return FYRes / 8; }

    struct Texts;
    friend bool WPIsFootnoteTextBlock(const TWPRTFDataBlock* body, const TWPRTFDataBlock* block);

private:
    // The notes of the flagged lines on `page`, in line order.
    void NotesOnPage(const TWPVirtPage* page, std::vector<const TWPTextObj*>& out) const;
    void NotesIn(const TParagraph* par, int32_t start, int32_t len,
                 std::vector<const TWPTextObj*>& out) const;

    TWPRTFDataBlock* FBody = nullptr;
    int32_t FXRes = 96, FYRes = 96;
    std::unordered_map<const TWPTextObj*, int32_t> FNumbers;
    // The notes in document order, and how many of them are footnotes.
    std::vector<const TWPTextObj*> FOrder;
    int32_t FFootnotes = 0;
    void PlaceEndnotes();
    Texts* FTexts = nullptr;
};

// Whether `block` is one of the note blocks laid out for `body`.
bool WPIsFootnoteTextBlock(const TWPRTFDataBlock* body, const TWPRTFDataBlock* block);

// The separator line above the notes of a page: a third of the text
// area's width, half a point thick; `offset` moves the page.
void WPPaintFootnoteSeparator(const TWPVirtPage* page, kesto::platform::Canvas& canvas,
                              QPoint offset, bool gray);

} // namespace verbora
