#pragma once
// The program's two font lists, built once on first use: the TrueType
// (outline) faces, each with a flag word telling whether it qualifies
// (WPFontQualified: the mapper returns this very face, embedding is
// allowed, checked), and the other faces. The font combo boxes of the
// toolbar and the dialogs take their names from here.
//
// Printer and screen fonts are the same families on this system (the
// printers use the installed fonts), so every font choice reads the
// screen's families: the editor's WPScreenFontSource when set, else the
// font database.
#include "engine/accessories/font_table.h"
#include "platform/string_list.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <cstdint>

class QComboBox;
class QImage;
class QPainter;

namespace verbora {

class TWPCustomRtfEdit;

// Where the font-name lists come from.
enum TFontSelChoice : int { fsPrinterFonts, fsScreenFonts };

// Sorted, case-insensitive; the TrueType list keeps the flag word of each
// face as the entry's integer object.
kesto::platform::StringList& WPTrueTypeFontList();
kesto::platform::StringList& WPOtherFontList();

// Builds both lists once from the screen's families.
void EnsureFontLists();
// Qualifies the TrueType faces (once; again only on the first request for
// a recheck) and adds the qualified names to target when given.
void CheckFontCapabilities(QStringList* target, bool recheck);
// Whether name is a qualified TrueType face; an unknown name is looked at
// once and remembered in one of the lists.
bool IsTrueTypeFont(const QString& name);
// Drops both lists (unit shut-down; a test that changes the installed
// fonts starts again from nothing).
void FreeFontLists();

// The font names of a font-name list: the printer fonts unless there is
// no printer, or the choice is the screen fonts; here both are the
// screen's families.
QStringList WPFontChoiceList(TFontSelChoice choice);

// The TrueType mark: two T glyphs, a grey one at (x, y) and a black one at
// (x + 3, y + 3), drawn pixel by pixel.
void DrawTrueTypeMark(QPainter& painter, int x, int y);
// The mark on a 12 x 12 bitmap cleared to background.
QImage TrueTypeMarkBitmap(const QColor& background);

// The colour numbers of a colour box: one item per entry of the editor
// document's colour table with the colour as the item's data, or "0" to
// "15" with the numbers as data without an editor (or without a document
// or colour table).
void FillColorItems(TWPCustomRtfEdit* editor, QComboBox* box);
// Selects the item of number n in a size or colour box, inserting " n"
// in order (or at the end) when there is none; a negative n selects
// nothing.
void SelectFontSizeItem(QComboBox* box, int32_t n);

// The 16-colour standard palette of the colour boxes without editor.
QColor WPStandardPaletteColor(int32_t n);

} // namespace verbora
