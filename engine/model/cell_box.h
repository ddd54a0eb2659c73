#pragma once
// The box a table cell draws around its text: inner margins, shading and
// lines, attributes a cell shares with a paragraph.
namespace verbora {

class TParagraph;

// Takes the box away from a paragraph made of a cell's attributes to stand
// inside a cell (a cell split by Enter, the text of a cell joined to the
// one before it): there it would draw a second box, moved by the margins,
// that keeps the cell's shading when the cell gets another.
void DropCellBox(TParagraph* par);

} // namespace verbora
