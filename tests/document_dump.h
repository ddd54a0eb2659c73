#pragma once
// One text picture of a paragraph tree for the tests of every layer, at four
// levels of detail, so that an expected string reads the same in the model,
// document, formats, editor and merge tests.
//
// Notation, the same at every level (each level adds to the one before):
//   - One entry per paragraph, in document order (a paragraph, then its
//     children), entries joined by "|". An entry starts with one space per
//     level of nesting and the paragraph's kind: nothing for a plain
//     paragraph, "td:" for a table cell, else the kind's tag and a colon
//     ("table:", "tr:", "group:", "li:").
//   - Text: the paragraph's characters; objects and the other control
//     characters are left out.
//   - Objects: an object as "{name}", an opening one as "{+name}", a closing
//     one as "{-name}", then what says what it is and where it points:
//     " @k" when it is used in pairs (k counts the pairs in the order met),
//     its kind ("mark", "field", "link", "text", "note", "image"...), and
//     when set " src=" its source, " par=" its parameters, " n=" its number,
//     " edit" when it stands inside an editable field; an object character
//     without an object as "{?}", "{+?}" or "{-?}" by its character; other
//     control characters as "\N" (N its number).
//   - Attributes: everything a reader or writer must keep, in words that
//     do not depend on the document's tables, so that two documents can be
//     compared. After the kind, in "[...]" (left out when empty): "name="
//     the paragraph's name, "style=" its style's name, "flags=" the kept
//     flags by name (newpage, table, colmerge, rowmergefirst, mcstart...;
//     a cell's table flag is its kind),
//     the paragraph's attributes as their short codes (a numbering style
//     as "num(...)": group, level, level in its group, abstract, its
//     attributes), "end=" the paragraph-end attributes. Before a character
//     whose attributes differ from the previous one's (the first is
//     compared with none), "<...>" with its attributes as short codes, a
//     character style as "sheet=" and its name, " hy" for a hyphenation
//     point. An object shows, after its pair number, its complete text form
//     in place of the short words (it holds them all) and, when it embeds
//     one, " obj=" its object's class, with ":" and the saved bytes in hex
//     when they are no more than 32 (a picture's are not shown). A paragraph's
//     template list follows its entry, one level deeper, each entry marked
//     "~".
//   - Full: also what undo must bring back exactly, the document's own
//     numbers, each marked "#": in the head "#style=" the style's number,
//     "#sec=" the section, "#num=" the numbering style's number, "#end="
//     the paragraph-end attribute word; the character marks show the raw
//     word, "<#hex text>", whenever it changes (from 0); an object adds
//     " #tag=" its pair tag.
#include "qt_printers.h" // a failed comparison prints the dumps as text

#include <QString>
#include <QStringList>

namespace verbora {
class TParagraph;
class TWPBlockLink;
class TWPRTFDataCollectionBase;
class TWPTextStyle;
} // namespace verbora

namespace verbora::testing {

enum class DumpLevel { Text, Objects, Attributes, Full };

// One paragraph alone: its kind, head and characters, without indent or
// the paragraphs below it.
QString DumpParagraph(const TParagraph* par, DumpLevel level = DumpLevel::Text);
// `first`, its later siblings and everything below them.
QString DumpTree(const TParagraph* first, DumpLevel level = DumpLevel::Text);
// The same entries one by one, for a picture of one line per paragraph.
QStringList DumpEntries(const TParagraph* first, DumpLevel level = DumpLevel::Text);
// Every paragraph of a text block.
QString DumpBlock(const TWPBlockLink* block, DumpLevel level = DumpLevel::Text);
// Every block of a document, one line each: its kind and range by their
// names in the native format, " name=" and its name when it has one, ": "
// and its paragraphs. For the tests of the document layer and above
// (document_dump_blocks.cpp).
QString DumpBlocks(const TWPRTFDataCollectionBase& doc, DumpLevel level = DumpLevel::Text);
// A style's attributes as the Attributes level writes a paragraph's.
QString DumpAttributes(TWPTextStyle* style);
// The spell marks of a paragraph's characters, one letter each: '.' none,
// 'c' checked, 'm' checked and misspelt, 'k' the second mark, '?' any
// other combination.
QString DumpSpellMarks(const TParagraph* par);

} // namespace verbora::testing
