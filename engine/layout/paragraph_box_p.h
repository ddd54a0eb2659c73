#pragma once
// Where the box of a plain paragraph stands on one of its lines: the line
// painter fills its shading there and the border painter draws its frame
// around it.
#include <QRect>

namespace verbora {

class TParagraph;
class TWPRTFDataCollectionBase;
struct TWPPaintFields;
struct TWPVirtPageImageLineRef;

// Whether `other` goes on in the same box as `par`.
bool WPSameParagraphBox(const TWPPaintFields& f, TParagraph* par, TParagraph* other);

// The part of a box a plain paragraph's line covers: from the paragraph
// area's edges less the indents its box keeps, from below the space before
// the box to above the space after it, so that the text and its padding
// lie inside. The line's own rectangle for paragraphs without a box and
// for cells.
QRect WPParagraphBoxRect(const TWPPaintFields& f, TWPRTFDataCollectionBase* doc, TParagraph* par,
                         const TWPVirtPageImageLineRef& line);

// Where a line's shading goes, given its box (WPParagraphBoxRect): the box
// of a boxed paragraph; for a plain paragraph without a box its line less
// the space before and after it that borders on a neighbour of another
// background (the spacing is outside the coloured area, as in HTML, where
// it is the margin); a cell's line as it stands.
QRect WPParagraphShadingRect(const TWPPaintFields& f, TWPRTFDataCollectionBase* doc,
                             TParagraph* par, const TWPVirtPageImageLineRef& line,
                             const QRect& box);

// Whether the shading of `line` goes on below it: on the paragraph's next
// line, or in a neighbour of the same box or background. Where it ends
// (at a box's bottom line, above the space after) nothing may overlap.
bool WPParagraphShadingGoesOn(const TWPPaintFields& f, TParagraph* par,
                              const TWPVirtPageImageLineRef& line);

} // namespace verbora
