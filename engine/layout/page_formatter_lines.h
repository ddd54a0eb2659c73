#pragma once
// Pieces of the formatter's line walk that stand on their own: hyphenation
// and the fitting of objects that are too large for their line.
#include <cstdint>
#include <functional>

namespace verbora {

class TParagraph;
class TWPRTFDataCollectionBase;
class TWPVirtPage;

// The width a break at a hyphenation point adds for its hyphen: half the
// font size of the character before the break, in pixels of `xres`.
int32_t WPHyphenWidth(TParagraph* par, int32_t pos, int32_t xres);

// Asks the document's hyphenation handler where the word from `wordStart`
// to `wordEnd` (exclusive) may break. `startWidth` is the width the line
// holds before the word, `charWidth` gives a character's width. Answers the
// index of the first character after the largest break whose part of the
// word and hyphen still fit `lineWidth`; -1 without a handler or a fitting
// break.
int32_t WPHandlerHyphenation(TWPRTFDataCollectionBase* doc, TParagraph* par, int32_t wordStart,
                             int32_t wordEnd, int32_t startWidth, int32_t lineWidth, int32_t xres,
                             const std::function<int32_t(int32_t)>& charWidth);

// The size an object of `w` x `h` pixels is scaled to so that it fits
// `maxW` x `maxH`, keeping its proportions and at least 3 pixels high.
void WPFitObjectSize(int32_t& w, int32_t& h, int32_t maxW, int32_t maxH);

// Makes the objects standing in the text of `par` fit a line of `usable`
// pixels and a rectangle of `maxH`: a horizontal line takes the line width
// less two screen pixels, any other object too wide or too high is scaled
// keeping its proportions. Objects positioned beside the text take no
// room in the line. An image's base is 0 (half its height when centred):
// its image record places it on the line. The sizes go to the characters'
// layout records.
// The page an object is fitted on: an object close to a whole page (as
// wide as the page less a fifth of an inch or more, as high as the page up
// to an inch more) only gives up the height it has beyond the page, where
// the text area is about as high as the page; in a
// header or footer an object taller than half the page, or any object when
// `fullWidthInHeaderFooter`, is fitted to the page width.
struct TWPObjectFitPage {
    int32_t width = 0, height = 0; // pixels; 0: not known
    int32_t yres = 0;
    bool headerFooter = false;
    bool fullWidthInHeaderFooter = false;
};
void WPFitInlineObjects(TParagraph* par, int32_t usable, int32_t maxH, int32_t screenPixel,
                        const TWPObjectFitPage& page = {});

} // namespace verbora
