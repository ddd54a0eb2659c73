// Hit tests of a formatted page: the line, the table border, the image and
// the link under a point. All scan from the last record to the first, so
// that what was laid out last (and lies on top) wins.
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/document/virt_page.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include "platform/numbers.h"

#include <algorithm>

namespace verbora {

using kesto::platform::RoundHalfEven;

// Scans all usable lines from the last to the first and returns a line index or -1. With
// OnlyTextIgnoreX false, x must lie within the line, a text line returns at once and a frame line
// is kept only as a fallback. With it true, x is ignored, and only a text line that has a
// paragraph is an exact hit.
int32_t TWPVirtPage::FindLineXY(int32_t x, int32_t Y, bool OnlyTextIgnoreX) {
    _FindLineXYBelowText = true;
    // Points just above or below a text line still find it.
    const int32_t tolerance = FYPixelsPerInch / 25;
    int32_t frameHit = -1;
    int32_t nearHit = -1;
    for (int32_t i = LineCount() - 1; i >= 0; --i) {
        const TWPVirtPageImageLineRef& l = *LineAt(i);
        if (l.lineflags & WPLineFlagNoHitTest) continue;
        if (l.Par && l.Par->prop.contains(paprInActive)) continue;
        const bool frame = (l.lineflags & WPLineFlagFrame) != 0;
        if (frame && !(l.lineflags & WPLineFlagFrameAsText)) continue;
        // Runs before the x test, so a line that starts lower but lies beside the point also
        // clears the flag.
        if (l.Y > Y) _FindLineXYBelowText = false;
        if (!OnlyTextIgnoreX && (x < l.x || x > l.x + l.w)) continue;
        if (Y >= l.Y && Y <= l.Y + l.h) {
            if (!OnlyTextIgnoreX) {
                if (!frame) return i;
                // Keeps the first frame met, the one with the highest index; a text line further
                // on in the scan still beats it.
                if (frameHit < 0) frameHit = i;
            } else if (!frame && l.Par) {
                return i;
            }
        } else if (!frame && Y >= l.Y - tolerance && Y <= l.Y + l.h + tolerance) {
            // At 96 pixels per inch the tolerance is 96 / 25 = 3, so a line at Y 100 with height
            // 20 is near from 97 to 122 or 123. Each further match overwrites the last, so the
            // lowest index remains.
            nearHit = i;
        }
    }
    // Near hits count only when x is ignored; frameHit is never set in that mode.
    if (OnlyTextIgnoreX && frameHit < 0) return nearHit;
    return frameHit;
}

namespace {

// A cell counts as the last of its row when nothing but column-merged
// remnants follow it.
bool IsLastCellOfRow(const TParagraph* cell) {
    const TParagraph* next = cell->NextPar();
    if (!next) return true;
    if (!next->prop.contains(paprColMerge)) return false;
    const TParagraph* after = next->NextPar();
    return !after || (after->prop.contains(paprColMerge) && !after->NextPar());
}

// Looks at direct children only.
bool HoldsNestedTable(const TParagraph* cell) {
    for (const TParagraph* c = cell->ChildPar(); c; c = c->NextPar())
        if (c->ParagraphType() == wpIsTable) return true;
    return false;
}

} // namespace

// Without FindCells only the left and right edges of whole table lines are tested, and EditOptions
// plays no part. With it, each cell line is tested for its left side, right edge, bottom left
// corner, top and bottom, and some of these need their edit option. FrameBorder names the part
// that was hit.
int32_t TWPVirtPage::FindTableBorderXY(int32_t x, int32_t Y, TWPFrameBorder& FrameBorder,
                                       bool FindCells, TWPEditOptionsSet EditOptions,
                                       double zoom) const {
    FrameBorder = {};
    const int32_t X = FXPixelsPerInch;
    // Written as a negation so that NaN is replaced too, as well as zero and negative values,
    // before the division below.
    if (!(zoom > 0)) zoom = 1;
    // The grab distance in page pixels shrinks as zoom grows: at 96 pixels per inch it is 5 at
    // zoom 1 and 2 at zoom 2, and never less than 2.
    const int32_t t = std::max<int32_t>(2, int32_t(RoundHalfEven(X / 20.0 / zoom)));
    const int32_t d = int32_t(RoundHalfEven(X * 40.0 / 1440 + 0.5));
    const int32_t half = t / 2;
    const TWPRTFDataCollectionBase* doc = FOwner ? FOwner->DataCollection() : nullptr;
    const bool rowHeightsFixed = doc && doc->FormatOptions().contains(wpfIgnoreMinimumRowheight) &&
                                 doc->FormatOptions().contains(wpfIgnoreMaximumRowheight);
    int32_t remembered = -1;
    for (int32_t i = LineCount() - 1; i >= 0; --i) {
        const TWPVirtPageImageLineRef& l = *LineAt(i);
        if (!(l.lineflags & WPLineFlagFrame) || (l.lineflags & WPLineFlagNoHitTest) || !l.Par)
            continue;
        const bool inside = Y >= l.Y && Y <= l.Y + l.h;
        if (!FindCells) {
            if (l.Par->ParagraphType() != wpIsTable || !inside) continue;
            if (x > l.x - t && x <= l.x) {
                FrameBorder = {wpLineLeft, wpIsTableBorder};
                return i;
            }
            if (x >= l.x + l.w && x <= l.x + l.w + t) {
                FrameBorder = {wpLineRight, wpIsTableBorder};
                return i;
            }
            continue;
        }
        if (!l.Par->prop.contains(paprIsTable)) continue;
        const TParagraph* cell = l.Par;
        const bool firstCell = cell->PrevPar() == nullptr;
        const TParagraph* row = cell->ParentPar();
        const bool firstRow = !row || row->PrevPar() == nullptr;
        // A band further out than the border itself: with l.x = 100 and t = 5 it covers x from 86
        // to 94. It needs no edit option.
        if (inside && firstCell && x > l.x - 3 * t && x < l.x - t) {
            FrameBorder = {wpIsTableOuterLeftBorder};
            return i;
        }
        if (inside && firstCell && x > l.x - t && x <= l.x) {
            if (EditOptions.contains(wpTableResizing)) {
                FrameBorder = {wpLineLeft, wpIsTableBorder};
                return i;
            }
            continue;
        }
        const bool onRightEdge = inside && x >= l.x + l.w - t && x <= l.x + l.w + t;
        if (!onRightEdge) {
            // Only the bottom tests use the shifted Yd, which moves their zones up by d. At 96
            // pixels per inch d is 3, so for a cell at Y 100 with height 20 and t = 5 the corner
            // zone covers Y from 113 to 119.
            const int32_t Yd = Y + d;
            // Tested before the row's bottom edge, whose zone overlaps it, so the corner wins
            // there.
            if (l.Y + l.h - t < Yd && Yd <= l.Y + l.h + half && l.x < x && x < l.x + 2 * t) {
                FrameBorder = {wpLineBottomLeft};
                return i;
            }
            if (l.Y - half <= Y && Y < l.Y && l.x + 2 * t < x && x < l.x + l.w - 2 * t) {
                FrameBorder = firstRow ? TWPFrameBorder{wpLineTop, wpIsTableBorder}
                                       : TWPFrameBorder{wpLineTop};
                return i;
            }
            if (EditOptions.contains(wpTableRowResizing) && !rowHeightsFixed) {
                if (l.Y + l.h - t / 3 <= Yd && Yd <= l.Y + l.h + t && l.x < x && x < l.x + l.w) {
                    const bool hasNextRow = row && row->NextPar();
                    FrameBorder = hasNextRow ? TWPFrameBorder{wpLineBottom}
                                             : TWPFrameBorder{wpLineBottom, wpIsTableBorder};
                    return i;
                }
                // The top edge of a first row, within the tolerance.
                if (firstRow && Y >= l.Y - t && Y <= l.Y + t && l.x < x && x < l.x + l.w) {
                    FrameBorder = {wpLineTop, wpIsTableBorder};
                    return i;
                }
            }
            continue;
        }
        // The right edge of an inner cell is a column border; that of the last cell is the border
        // of the table.
        if (!IsLastCellOfRow(cell)) {
            if (EditOptions.contains(wpTableColumnResizing)) {
                FrameBorder = {wpLineRight};
                return i;
            }
            continue;
        }
        // The edge of a nested table may lie at the same place, so the scan goes on and a border
        // found later wins. Otherwise this index is returned with FrameBorder still empty.
        if (!cell->NextPar() && HoldsNestedTable(cell)) {
            remembered = i;
            continue;
        }
        if (EditOptions.contains(wpTableResizing)) {
            FrameBorder = {wpLineRight, wpIsTableBorder};
            return i;
        }
    }
    return remembered;
}

bool TWPVirtPage::ImageIsHit(const TWPVirtPageImage& img, int32_t x, int32_t Y) const {
    constexpr int32_t tol = 2;
    // An image positioned as a character can be hit only once wpAlreadyMoved is set.
    if (img.Mode.contains(wpImagePositionedAsChar) && !img.Mode.contains(wpAlreadyMoved))
        return false;
    if (img.textobj && FOwner && FOwner->DataCollection()) {
        // Compares the pointer without dereferencing it. FindImageXY relies on this test coming
        // first, because its underText check then reads the object.
        const auto& gone = FOwner->DataCollection()->LatelyDeletedObjects();
        if (std::find(gone.begin(), gone.end(), img.textobj) != gone.end()) return false;
    }
    return x >= img.x - tol && x <= img.x + img.w + tol && Y >= img.y - tol &&
           Y <= img.y + img.h + tol;
}

// The first pass wants the topmost hit that is not under the text. With tsIgnore the second pass
// falls back to the topmost hit of either sort; with tsFALSE only that second pass runs.
TWPVirtPageImage* TWPVirtPage::FindImageXY(int32_t x, int32_t Y, TThreeState OverText) {
    _ImageUnderText = nullptr;
    if (!FImageRefs) return nullptr;
    const auto& images = *FImageRefs;
    auto underText = [](const TWPVirtPageImage& img) {
        // The object's own mode decides; the mode of the page record counts only for an image
        // without an object.
        return img.textobj ? img.textobj->Mode().contains(wpobjObjectUnderText)
                           : img.Mode.contains(wpImageUnderPage);
    };
    if (OverText == tsIgnore || OverText == tsTRUE) {
        for (auto it = images.rbegin(); it != images.rend(); ++it) {
            TWPVirtPageImage& img = **it;
            if (!ImageIsHit(img, x, Y)) continue;
            // Set before the layer is checked, so it holds the topmost hit even when that same
            // image is returned as lying over the text.
            if (!_ImageUnderText) _ImageUnderText = &img;
            if (!underText(img)) return &img;
        }
    }
    if (OverText == tsIgnore || OverText == tsFALSE) {
        for (auto it = images.rbegin(); it != images.rend(); ++it)
            if (ImageIsHit(**it, x, Y)) return it->get();
    }
    return nullptr;
}

// Searches the pages shown in frames first, in stored order, and the first one with a hit ends the
// search. Only then are this page's own link and image looked up, and both may be set together.
bool TWPVirtPage::FindImageOrLink(const void* Engine, int32_t x, int32_t Y,
                                  TWPVirtPageImage*& aImage, TWPPageHoverRects*& aLink,
                                  TThreeState OverText, bool InSubLayers) {
    aImage = nullptr;
    aLink = nullptr;
    // Frames may show blocks whose pages show frames again; a block that
    // shows itself must not send the search round for ever.
    static thread_local int depth = 0;
    // The depth is shared by all pages on the thread. At the limit a page skips its frames but
    // still tests its own links and images.
    constexpr int MaxLayerDepth = 16;
    if (InSubLayers && depth < MaxLayerDepth) {
        ++depth;
        // Restores the depth on the early return from the loop as well.
        struct Leave {
            ~Leave() { --depth; }
        } leave;
        for (int32_t i = 0; i < RTFDataFrameCount(); ++i) {
            int32_t offx = 0, offy = 0;
            TWPVirtPage* sub = ElementPage(i, offx, offy);
            if (!sub || sub == this) continue;
            // The point is moved into the sub page's coordinates: x = 120 with offx = 100 becomes
            // 20. A failed call leaves both results null for the next frame.
            if (sub->FindImageOrLink(Engine, x - offx, Y - offy, aImage, aLink, OverText, true))
                return true;
        }
    }
    if (OverText == tsIgnore || OverText == tsTRUE) {
        aLink = FindLinkXY(x, Y, Engine, wpUserLink, true);
        aImage = FindImageXY(x, Y, OverText);
    }
    return aImage || aLink;
}

} // namespace verbora
