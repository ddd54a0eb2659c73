#pragma once
// What the two rulers share inside: rounding, the section they read and
// write, the attribute target of their changes and the marker bitmaps.
#include "engine/accessories/rulers.h"

#include "engine/model/borders_tabs.h"

#include <QImage>

#include <cmath>
#include <cstdint>

namespace verbora {

// After a double click a ruler ignores presses for this many milliseconds,
// so the click that closes the dialog it opened moves no marker.
inline constexpr int64_t kDblClickLock = 300;

class TWPRTFSectionProps;
class TWPSelectedTextAttrInterface;

// Halves to even, as the design rounds.
inline int32_t RulerRound(double v) {
    return int32_t(std::nearbyint(v));
}

// The section of the cursor's paragraph, else the document's defaults.
TWPRTFSectionProps* RulerSection(TWPRTFDataCollectionBase* Document);

// Where a ruler writes indents and tab stops: through the editor's own
// operations when one is bound, else to the cursor's selection or the
// attributes of its paragraph.
class RulerAttrTarget {
public:
    RulerAttrTarget(TWPRTFDataCollectionBase* Document, TWPCustomRtfEdit* Editor);
    void ASet(uint8_t Code, int32_t Value);
    void TabstopAdd(int32_t Pos, TTabKind Kind);
    void TabstopDelete(int32_t Pos);
    void TabstopMove(int32_t From, int32_t To);

private:
    TWPSelectedTextAttrInterface* Target() const;
    TWPRTFDataCollectionBase* FDocument;
    TWPCustomRtfEdit* FEditor;
};

// The list's images rendered for a design.
void PrepareRulerImages(TWPRulerDesign design);
// One 11 x 15 marker cut from the bitmaps through their mask (transparent
// outside it); null when the bitmaps are missing.
QImage RulerBitmapCell(TWPRulerSymbols symbols, TWPRulerDesign design, TWPRulerItemType typ,
                       bool disabled);

} // namespace verbora
