#pragma once
// The room a positioned object keeps free of text on each side. Word
// processors give it as four shape properties of the object in EMU (914400
// to the inch); a web page gives it as "hspace" and "vspace" of a picture.
// Both are kept among the object's extra properties (Name=Value) under the
// shape properties' names and in their unit, so that copies, the native
// format and RTF carry them unchanged. An object that gives none keeps the
// layout's own gap.
#include <QString>
#include <cstdint>

namespace verbora {

class TWPTextObj;

enum class TWPWrapSide { Left, Right, Top, Bottom };

constexpr int64_t WPEmuPerTwip = 635;
// What an RTF shape with text beside it keeps on its left and right when
// it gives nothing: an eighth of an inch, as word processors draw it.
constexpr int64_t WPShapeWrapDistanceDefaultEmu = 114300;
// The layout's own gap beside a picture that gives none: a twenty-fifth
// of an inch.
constexpr int64_t WPLayoutWrapGapEmu = 914400 / 25;
// A distance beyond 22 inches (a page's length) is no distance any file
// means; larger values are not believed.
constexpr int64_t WPMaxWrapDistanceEmu = 22 * 914400;

// "dxWrapDistLeft", "dxWrapDistRight", "dyWrapDistTop", "dyWrapDistBottom".
const char* WPWrapDistanceName(TWPWrapSide side);
// The side a shape property's name gives (any case); false for other names.
bool WPWrapDistanceSide(const QString& name, TWPWrapSide& side);
// The object's distance on that side in EMU, -1 when it gives none.
int64_t WPWrapDistanceEmu(const TWPTextObj* obj, TWPWrapSide side);
// The same in twips (rounded down), -1 when it gives none.
int32_t WPWrapDistanceTwips(const TWPTextObj* obj, TWPWrapSide side);
// Sets the distance from a text in EMU ("114300"); a text that is no
// number from 0 to the largest believed distance is not taken (false).
bool WPSetWrapDistance(TWPTextObj* obj, TWPWrapSide side, const QString& emu);

} // namespace verbora
