// Images placed on a formatted page and the flow of text around them.
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/document/virt_page.h"
#include "engine/model/text_obj.h"
#include "engine/model/wrap_distance.h"
#include "platform/numbers.h"
#include "platform/wp_exception.h"

#include <algorithm>
#include <climits>

namespace verbora {

using kesto::platform::MulDiv;

namespace {

// The room an image keeps free of text, in page pixels: what its object
// gives, else the gap of a twenty-fifth of an inch beside it and none above
// or below.
void TakeRoom(TWPVirtPageImage& img, int32_t xres, int32_t yres) {
    // The division comes last and cuts off the fraction: at 96 pixels per inch the gap of 3.84
    // becomes 3.
    const int32_t g = int32_t(WPLayoutWrapGapEmu * xres / (1440 * WPEmuPerTwip));
    img.RoomLeft = img.RoomRight = g;
    img.RoomTop = img.RoomBottom = 0;
    const TWPTextObj* obj = img.textobj;
    if (!obj || !obj->Extra()) return;
    auto px = [obj](TWPWrapSide side, int32_t res, int32_t& out) {
        // A negative distance means the object gives none and the default stays; zero is a real
        // distance and replaces it.
        const int64_t emu = WPWrapDistanceEmu(obj, side);
        if (emu >= 0) out = int32_t(emu * res / (1440 * WPEmuPerTwip));
    };
    px(TWPWrapSide::Left, xres, img.RoomLeft);
    px(TWPWrapSide::Right, xres, img.RoomRight);
    px(TWPWrapSide::Top, yres, img.RoomTop);
    px(TWPWrapSide::Bottom, yres, img.RoomBottom);
}

} // namespace

// Takes rectangle and mode as given, without moving the image onto the paper. ImageRefNr is the
// index in the list, or -1 when the page has no list; Ref may be null.
void TWPVirtPage::AddImage(int32_t& ImageRefNr, TWPTextObj* Ref, int32_t x, int32_t Y, int32_t w,
                           int32_t h, TWPVirtPageImageMode Mode) {
    ImageRefNr = -1;
    if (!FImageRefs) return;
    auto img = std::make_unique<TWPVirtPageImage>();
    img->textobj = Ref;
    img->x = x;
    img->y = Y;
    img->w = w;
    img->h = h;
    img->Mode = Mode;
    if (Ref) Ref->SetParentRTFPage(FRTFPageNr);
    TakeRoom(*img, FXPixelsPerInch, FYPixelsPerInch);
    FImageRefs->push_back(std::move(img));
    ImageRefNr = int32_t(FImageRefs->size()) - 1;
}

void TWPVirtPage::AddImage(int32_t& ImageRefNr, TWPTextObj* Ref, int32_t x, int32_t Y,
                           int32_t xoff) {
    ImageRefNr = -1;
    if (!FImageRefs || !Ref) return;
    auto img = std::make_unique<TWPVirtPageImage>();
    img->textobj = Ref;
    img->AnchorPage = this;
    img->AnchorX = x;
    img->AnchorY = Y;
    // The object measures in twips: 720 at 96 pixels per inch gives 48. The horizontal start is
    // xoff; x is kept only as the anchor.
    img->x = xoff + MulDiv(Ref->RelX(), FXPixelsPerInch, 1440);
    img->y = Y + MulDiv(Ref->RelY(), FYPixelsPerInch, 1440);
    img->w = MulDiv(Ref->Width(), FXPixelsPerInch, 1440);
    img->h = MulDiv(Ref->Height(), FYPixelsPerInch, 1440);
    const TWPRTFDataCollectionBase* doc = FOwner ? FOwner->DataCollection() : nullptr;
    if (!doc || !doc->FormatOptions().contains(wpDontAdjustFloatingImagePosition)) {
        // Kept on the paper.
        if (img->x + img->w > FWidth) img->x = FWidth - img->w;
        // Tested after the right edge so that the left edge wins: on a page 800 wide, an image 900
        // wide goes to -100 first and then to 0.
        if (img->x < 0) img->x = 0;
        if (img->y + img->h > FHeight) img->y = FHeight - img->h;
    }
    // Needs the final position, as does the mode below, which measures the room beside the image
    // for automatic wrapping.
    FLastPrintedXPos = std::max(FLastPrintedXPos, img->x + img->w);
    SetLastPrintedYPos(img->y + img->h);
    img->Mode = TXTObjImageMode(Ref, *img);
    Ref->SetParentRTFPage(FRTFPageNr);
    TakeRoom(*img, FXPixelsPerInch, FYPixelsPerInch);
    FImageRefs->push_back(std::move(img));
    ImageRefNr = int32_t(FImageRefs->size()) - 1;
}

TWPVirtPageImageMode TWPVirtPage::TXTObjImageMode(const TWPTextObj* Ref,
                                                  const TWPVirtPageImage& imageobj) const {
    TWPVirtPageImageMode mode;
    if (!Ref) return mode;
    // An object placed like a character gets no wrap flag, so FindStartPos and FindEndPos pass
    // over it.
    if (Ref->PositionMode() != wpotChar) {
        switch (Ref->Wrap()) {
        case wpwrLeft:
            mode.insert(wpImgLeftWrap);
            break;
        case wpwrRight:
            mode.insert(wpImgRightWrap);
            break;
        case wpwrBoth:
            mode.insert(wpImgLeftWrap);
            mode.insert(wpImgRightWrap);
            break;
        case wpwrUseWholeLine:
            mode.insert(wpImgNoWrap);
            break;
        case wpwrNone:
        case wpwrUnchanged:
            break;
        case wpwrAutomatic: {
            // Text flows on the side with more room; when neither side has
            // a twelfth of the text width, nothing flows beside it.
            const int32_t A = (FWidth - FMarginLeft - FMarginRight) / 6 / 2;
            const int32_t L = imageobj.x - FMarginLeft;
            const int32_t R = FWidth - FMarginRight - imageobj.x - imageobj.w;
            // With a text width of 600, A is 50. Room of 30 on the left and 70 on the right lets
            // text flow on the right; 30 and 40 block the whole line. Equal room of at least A
            // goes to the right.
            if (L < A && R < A)
                mode.insert(wpImgNoWrap);
            else if (R < L)
                mode.insert(wpImgLeftWrap);
            else
                mode.insert(wpImgRightWrap);
            break;
        }
        }
    }
    if (Ref->Mode().contains(wpobjObjectUnderText)) mode.insert(wpImageUnderPage);
    return mode;
}

// Gives the first entry of the object, so both MoveImage calls change just that one, while
// DeleteImageRefs removes every entry of it.
TWPVirtPageImage* TWPVirtPage::FindImage(const TWPTextObj* Ref) const {
    if (!FImageRefs) return nullptr;
    for (const auto& img : *FImageRefs)
        if (img->textobj == Ref) return img.get();
    return nullptr;
}

bool TWPVirtPage::MoveImage(const TWPTextObj* Ref, int32_t x, int32_t Y) {
    TWPVirtPageImage* img = FindImage(Ref);
    if (!img) return false;
    img->x = x;
    img->y = Y;
    img->Mode.insert(wpAlreadyMoved);
    return true;
}

bool TWPVirtPage::MoveImage(const TWPTextObj* Ref, int32_t x, int32_t Y, int32_t w, int32_t h) {
    TWPVirtPageImage* img = FindImage(Ref);
    if (!img) return false;
    img->x = x;
    img->y = Y;
    img->w = w;
    img->h = h;
    return true;
}

void TWPVirtPage::DeleteImageRefs(const TWPTextObj* Ref) {
    if (!FImageRefs) return;
    // The list owns the images, so this pointer is cleared before the entry goes; otherwise it
    // would point at freed memory.
    if (_ImageUnderText && _ImageUnderText->textobj == Ref) _ImageUnderText = nullptr;
    std::erase_if(*FImageRefs, [Ref](const auto& img) { return img->textobj == Ref; });
}

// Cuts the list back to its first nr entries, whose indexes stay valid: with five images and nr 3
// the last two go. Zero or less empties it.
void TWPVirtPage::DeleteImageRefsUntil(int32_t nr) {
    if (!FImageRefs) return;
    nr = std::max(nr, 0);
    while (int32_t(FImageRefs->size()) > nr) {
        if (_ImageUnderText == FImageRefs->back().get()) _ImageUnderText = nullptr;
        FImageRefs->pop_back();
    }
}

int32_t TWPVirtPage::ImageRefCount() const {
    if (!FImageRefs) throw EWPException(QString::fromLatin1(WPMsgVirtPageNotValid));
    return int32_t(FImageRefs->size());
}

TWPVirtPageImage* TWPVirtPage::GetImageRef(int32_t Index) const {
    if (!FImageRefs || Index < 0 || Index >= int32_t(FImageRefs->size())) return nullptr;
    return (*FImageRefs)[size_t(Index)].get();
}

void TWPVirtPage::FreeImages(const TParagraph* par) {
    if (!FImageRefs) return;
    _ImageUnderText = nullptr;
    if (!par) {
        FImageRefs->clear();
        return;
    }
    std::erase_if(*FImageRefs, [par](const auto& img) {
        return img->textobj && img->textobj->ParentPar() == par;
    });
}

namespace {

bool TakesPartInFlow(const TWPVirtPageImage& img) {
    return img.Mode.contains(wpImgLeftWrap) || img.Mode.contains(wpImgRightWrap) ||
           img.Mode.contains(wpImgNoWrap);
}

bool LineMeets(const TWPVirtPageImage& img, int32_t Y, int32_t h) {
    return Y + h >= img.y - img.RoomTop && Y < img.y + img.h + img.RoomBottom;
}

TWPVirtPageFindMode AtLeast(TWPVirtPageFindMode a, TWPVirtPageFindMode b) {
    return a > b ? a : b;
}

} // namespace

// Tests each image against the x passed in and changes x only at the end, so a return with
// wpNoSpaceAtAll leaves it alone. In that case nospaceuntil is a Y below the blocking image where
// the caller can try again; otherwise it is -1. wpFoundY reports that an image is met without
// giving a new x.
TWPVirtPageFindMode TWPVirtPage::FindStartPos(int32_t minx, int32_t& x, int32_t x1, int32_t Y,
                                              int32_t w, int32_t h, int32_t& nospaceuntil) const {
    (void)minx;
    nospaceuntil = -1;
    TWPVirtPageFindMode result = wpNoChange;
    if (!FImageRefs) return result;
    int32_t B = 0;
    for (const auto& p : *FImageRefs) {
        const TWPVirtPageImage& img = *p;
        if (!TakesPartInFlow(img)) continue;
        const bool met = LineMeets(img, Y, h);
        const bool left = img.Mode.contains(wpImgLeftWrap);
        const bool right = img.Mode.contains(wpImgRightWrap);
        const int32_t below = img.y + img.h + img.RoomBottom + 1;
        if (img.Mode.contains(wpImgNoWrap) && met) {
            nospaceuntil = below;
            return wpNoSpaceAtAll;
        }
        if ((!left && !right) || !met) continue;
        const int32_t E = img.x;
        const int32_t F = E + img.w + img.RoomRight;
        // Text may stand only to the left of this image. With x 100 and w 40 an image at 120
        // leaves too little room, and moving past it is not allowed.
        if (E < x + w && left && !right) {
            nospaceuntil = below;
            return wpNoSpaceAtAll;
        }
        result = AtLeast(result, wpFoundY);
        if (x >= F || E >= x1) continue;
        // The gap before the image holds w, so x can stay. An image with text only on its right
        // does not get here, because text must start behind it however wide the gap is.
        if (E >= x + w && !(right && !left)) {
            if (left) result = wpFoundXY;
            continue;
        }
        // With x 100, x1 700 and w 40, an image that ends at 323 including its room moves the
        // start to 323, as that is below 660. The furthest such edge wins.
        if (F < x1 - w) {
            B = std::max(B, F);
            result = wpFoundXY;
        } else {
            nospaceuntil = below;
            return wpNoSpaceAtAll;
        }
    }
    if (result == wpFoundXY && x < B) x = B;
    return result;
}

// On entry x is the start of the text and on wpFoundXY its right end. Any other result leaves the
// start in x, so the result must be looked at first.
TWPVirtPageFindMode TWPVirtPage::FindEndPos(int32_t& x, int32_t x1, int32_t Y, int32_t w,
                                            int32_t h) const {
    (void)w;
    TWPVirtPageFindMode result = wpNoChange;
    if (!FImageRefs) return result;
    int32_t B = INT32_MAX;
    for (const auto& p : *FImageRefs) {
        const TWPVirtPageImage& img = *p;
        if (!TakesPartInFlow(img) || !LineMeets(img, Y, h)) continue;
        result = AtLeast(result, wpFoundY);
        // An image wholly outside the stretch from x to x1 still counts as met, but cannot shorten
        // it.
        if (img.x >= x1 || img.x + img.w <= x) continue;
        if (img.Mode.contains(wpImgRightWrap) && img.x <= x) continue;
        if (img.x < B) {
            // The text ends before the room of the image: at 400 with 3 pixels of room the end is
            // 397.
            B = img.x - img.RoomLeft;
            result = wpFoundXY;
        }
    }
    if (result == wpFoundXY) x = B;
    return result;
}

} // namespace verbora
