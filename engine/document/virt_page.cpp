/*
 * Holds the layout of one page: its size and margins in twips and in pixels, the free rectangles
 * that text may fill, the line records, frames showing other blocks, link rectangles, markers and
 * a list of embedded objects. Init sets the geometry and builds the rectangles, either one inside
 * the margins or one for each label of a sheet; lines and frames are added after that, and the
 * search methods scan them. Links, markers and the object list share one Extras record that is
 * made on first use, so readers must expect it to be missing.
 */
#include "engine/document/virt_page.h"

#include "engine/document/document_collection.h"
#include "engine/document/label_def.h"
#include "engine/document/text_block.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include "platform/numbers.h"

#include <algorithm>
#include <climits>

namespace verbora {

using kesto::platform::MulDiv;
using kesto::platform::RoundHalfEven;

namespace {

// Rectangles are columns or labels of one page (a label sheet has at most
// 255 by 255 labels); an index far beyond that is a caller's error.
constexpr int32_t kMaxFreeRects = 255 * 255;

// Clamping comes before the cast, so a huge size ends at the int32_t limit instead of wrapping
// round.
int32_t Round(double v) {
    const int64_t r = RoundHalfEven(v);
    return int32_t(std::clamp<int64_t>(r, INT32_MIN, INT32_MAX));
}

// Relies on the report types being consecutive in the enum; a type placed between these two counts
// as a band too.
bool IsBandType(const TParagraph* p) {
    const auto t = p->ParagraphType();
    return t >= wpIsReportGroup && t <= wpIsReportFooterBand;
}

} // namespace

TWPVirtPage::TWPVirtPage(TWPRTFDataBlock* Owner)
    : FOwner(Owner),
      FImageRefs(std::make_unique<std::vector<std::unique_ptr<TWPVirtPageImage>>>()) {}

TWPVirtPage::~TWPVirtPage() {
    // The image list goes first, so that anyone asking for it while the
    // markers notify their owners learns the page is no longer valid.
    auto images = std::move(FImageRefs);
    images.reset();
    fRTFDataRefLinks.clear();
    FFreePageRects.clear();
    if (!FExtras) return;
    auto& markers = FExtras->DynamicObjects;
    while (!markers.empty()) {
        // The marker leaves the list before it is destroyed at the end of the loop body, so code
        // run by its destructor finds only the markers still alive.
        std::unique_ptr<TWPDynamicObject> last = std::move(markers.back());
        markers.pop_back();
    }
    FExtras->HoverRects.clear();
}

// Methods that add something call this, while those that read or remove test FExtras, so a page
// without links, markers or objects never allocates it.
TWPVirtPage::Extras& TWPVirtPage::MakeExtras() {
    if (!FExtras) FExtras = std::make_unique<Extras>();
    return *FExtras;
}

// ---------------------------------------------------------------------
// Init

void TWPVirtPage::Init(int32_t logPageNr, int32_t XPixelsPerInch, int32_t YPixelsPerInch,
                       int32_t WidthTW, int32_t HeightTW, int32_t marginleft, int32_t margintop,
                       int32_t marginright, int32_t marginbottom) {
    // The object list holds plain pointers found in the previous layout, so it is dropped before
    // the page is laid out again.
    if (FExtras) {
        FExtras->OnePageRTFEngine = nullptr;
        FExtras->AllObjects.clear();
    }
    FXPixelsPerInch = XPixelsPerInch;
    FYPixelsPerInch = YPixelsPerInch;
    // Reset before MeasurePage receives this page and tested again further down; once it is set,
    // the free rectangles are left as they were.
    _AbortInit = false;
    // Frames of footnote blocks go, while frames of other kinds stay on the page through a new
    // Init.
    ClearRTFData(1u << wpIsFootnote);

    TWPRTFDataCollectionBase* doc = FOwner ? FOwner->DataCollection() : nullptr;
    const TWPLabelDef* label =
        doc && doc->LabelDef() && doc->LabelDef()->Active() ? doc->LabelDef() : nullptr;
    if (label) {
        // The sheet is the page. Each axis converts with its own
        // resolution, margins included.
        const double U = label->UnitIsInch() ? 1.0 : double(2.54f);
        FPageWidth = Round(label->SheetWidth() * 1440.0 / U);
        FPageHeight = Round(label->SheetHeight() * 1440.0 / U);
        FPageMarginLeft = Round(label->Left() * 1440.0 / U);
        FPageMarginTop = Round(label->Top() * 1440.0 / U);
        FPageMarginRight = Round(label->Right() * 1440.0 / U);
        FPageMarginBottom = Round(label->Bottom() * 1440.0 / U);
        FWidth = Round(label->SheetWidth() * XPixelsPerInch / U);
        FHeight = Round(label->SheetHeight() * YPixelsPerInch / U);
        FMarginLeft = Round(label->Left() * XPixelsPerInch / U);
        FMarginRight = Round(label->Right() * XPixelsPerInch / U);
        FMarginTop = Round(label->Top() * YPixelsPerInch / U);
        FMarginBottom = Round(label->Bottom() * YPixelsPerInch / U);
    } else {
        // Body pages after the first may be resized by the document's hook.
        if (FOwner && FOwner->Kind() == wpIsBody && logPageNr > 0 && doc) {
            // MeasurePage needs these two variables as arguments, but their values are not used
            // afterwards.
            int32_t cols = 0, colflags = 0;
            doc->MeasurePage(this, logPageNr, WidthTW, HeightTW, marginleft, margintop, marginright,
                             marginbottom, cols, colflags);
        }
        // Stored only after the hook has run, so the twip sizes and the pixel sizes below come
        // from the same values. A width of 12240 twips at 96 pixels per inch gives 12240 * 96 /
        // 1440 = 816 pixels.
        FPageWidth = WidthTW;
        FPageHeight = HeightTW;
        FPageMarginLeft = marginleft;
        FPageMarginTop = margintop;
        FPageMarginRight = marginright;
        FPageMarginBottom = marginbottom;
        FWidth = MulDiv(WidthTW, XPixelsPerInch, 1440);
        FHeight = MulDiv(HeightTW, YPixelsPerInch, 1440);
        FMarginLeft = MulDiv(marginleft, XPixelsPerInch, 1440);
        FMarginRight = MulDiv(marginright, XPixelsPerInch, 1440);
        FMarginTop = MulDiv(margintop, YPixelsPerInch, 1440);
        FMarginBottom = MulDiv(marginbottom, YPixelsPerInch, 1440);
    }
    FMarginHeaderTop = 0;
    FreeImages();
    _LastCellNr = INT32_MAX;
    FLastPrintedXPos = 0;
    FLastPrintedYPos = 0;
    ClearLines();
    if (!_AbortInit) {
        // InitLabelRects runs only with at least one column and one row, since it divides by both.
        // If it finds no room for a label it returns false before touching the list, and the page
        // falls back to one rectangle.
        if (!label || label->ColumnCount() < 1 || label->RowCount() < 1 ||
            !InitLabelRects(logPageNr)) {
            FFreePageRects.clear();
            TWPVirtPagePrintRect r;
            r.x = FMarginLeft;
            r.Y = FMarginTop;
            // With a page 816 pixels wide and margins of 96 on both sides, 624 pixels remain.
            r.w = FWidth - FMarginLeft - FMarginRight;
            r.maxh = r.maxhmax = FHeight - FMarginTop - FMarginBottom;
            FFreePageRects.push_back(r);
        }
    }
    Fmaxy_on_page_possible = FHeight - FMarginTop - FMarginBottom;
    Fmaxy_on_page = 0;
}

// Expects an active label definition with at least one row and column, and the page resolution
// already set, as Init ensures.
bool TWPVirtPage::InitLabelRects(int32_t logPageNr) {
    const TWPLabelDef& d = *FOwner->DataCollection()->LabelDef();
    const double U = d.UnitIsInch() ? 1.0 : double(2.54f);
    const int32_t cols = d.ColumnCount(), rows = d.RowCount();
    const double pad = d.Padding();
    // The gaps lie only between labels, so there is one fewer than there are columns; the padding
    // comes off both sides of each label. A sheet of 21 with side margins of 0.5, three columns,
    // gaps of 0.25 and padding of 0.1 gives (21 - 1 - 0.5) / 3 - 0.2 = 6.3.
    const double W =
        (double(d.SheetWidth()) - d.Left() - d.Right() - double(d.Horizontal()) * (cols - 1)) /
            cols -
        2 * pad;
    double H =
        (double(d.SheetHeight()) - d.Top() - d.Bottom() - double(d.Vertical()) * (rows - 1)) /
            rows -
        2 * pad;
    // Written as a negated test so that a NaN, for which each comparison is false, is refused as
    // well.
    if (!(W > 0) || !(H > 0)) return false;
    const int32_t X = FXPixelsPerInch, Y = FYPixelsPerInch;
    // A caption band of a fifth of an inch above every label.
    const int32_t C = d.Caption().isEmpty() ? 0 : Y / 5;
    // C is in pixels while H is in the label's unit, so it is converted back: at 96 pixels per
    // inch C is 19, which is about 0.2 inch or 0.5 cm.
    if (C > 0 && Y > 0) H -= double(C) / Y * U;
    FFreePageRects.clear();
    GetFreeRect(0)->maxhmax = Round((double(d.SheetHeight()) - d.Bottom()) * 1440.0 / U);
    // The first StartNr labels of the first page stay empty: they were used
    // on an earlier print of the sheet.
    const int32_t skip = logPageNr <= 1 ? d.StartNr() : 0;
    // The first counter runs over all places on the sheet, the second only over those that get a
    // rectangle. With StartNr 4 and three columns, rectangle 0 is the label in row 2, column 2.
    int32_t label = 0, next = 0;
    for (int32_t r = 1; r <= rows; ++r)
        for (int32_t c = 1; c <= cols; ++c, ++label) {
            if (label < skip) continue;
            // The pointer is fetched anew each time, because growing the vector can move the
            // rectangles.
            TWPVirtPagePrintRect* rect = GetFreeRect(next++);
            // One step is a gap, two paddings and the inner width. With the numbers 0.25, 0.1 and
            // 6.3, a left margin of 0.5 puts column 2 at 6.75 + 0.5 + 0.1 = 7.35, before the
            // conversion to pixels.
            rect->x = Round(((d.Horizontal() + 2 * pad + W) * (c - 1) + d.Left() + pad) * X / U);
            // Row r has r caption bands above its text, its own included, so with a band of 19
            // pixels the second row moves down by 38.
            rect->Y = Round(((d.Vertical() + 2 * pad + H) * (r - 1) + d.Top() + pad) * Y / U +
                            double(r) * C);
            rect->w = Round(X * W / U);
            rect->h = rect->maxh = Round(Y * H / U);
        }
    return true;
}

// A page without an owner, or one that is not in its owner's list, counts as the last page.
bool TWPVirtPage::IsLastPage() const {
    if (!FOwner) return true;
    const int32_t n = FOwner->_PageListCount();
    for (int32_t i = 0; i < n; ++i)
        if (FOwner->GetAPage(i) == this) return i == n - 1;
    return true;
}

// ---------------------------------------------------------------------
// Lines

int32_t TWPVirtPage::AddLine(const TWPVirtPageImageLineRef& lineData, int32_t rectnr) {
    // GetFreeRect creates a missing rectangle, so a high number enlarges the list. A number out of
    // range is not counted, yet the line is still added.
    if (TWPVirtPagePrintRect* r = GetFreeRect(rectnr)) ++r->LineCount;
    return AppendLine(lineData);
}

// An ordinary line with this number wins at once. A frame laid out as text matches whatever its
// line number and is only the fallback, the last such record being taken; without either the
// result is -1.
int32_t TWPVirtPage::LineNrFromParLin(const TParagraph* Par, int32_t lin) const {
    int32_t frame = -1;
    for (int32_t i = 0; i < LineCount(); ++i) {
        const TWPVirtPageImageLineRef& l = *LineAt(i);
        if (l.Par != Par) continue;
        if (!(l.lineflags & WPLineFlagFrame)) {
            if (l.LineNr == lin) return i;
        } else if (l.lineflags & WPLineFlagFrameAsText) {
            frame = i;
        }
    }
    return frame;
}

// The lowest bottom edge is searched for, because the last record need not be the lowest one. The
// call also writes FLastPrintedYPos, so it is more than a query.
int32_t TWPVirtPage::TextHeight() {
    int32_t maxY = 0;
    for (int32_t i = 0; i < LineCount(); ++i) {
        const TWPVirtPageImageLineRef& l = *LineAt(i);
        maxY = std::max(maxY, l.Y + l.h);
    }
    FLastPrintedYPos = maxY;
    return maxY;
}

bool TWPVirtPage::ReduceMaxY(int32_t maxy) {
    bool changed = false;
    for (int32_t i = 0; i < LineCount(); ++i) {
        auto& l = const_cast<TWPVirtPageImageLineRef&>(*LineAt(i));
        if (l.h > 0 && l.Y + l.h >= maxy) {
            // With a limit of 1000, a line at 990 with height 20 is cut to 10, and one at 1010
            // gets height 0. A line that ends exactly at 1000 keeps its height and is not reported
            // as changed.
            const int32_t h = std::max(0, maxy - l.Y);
            if (h != l.h) {
                l.h = h;
                changed = true;
            }
        }
    }
    return changed;
}

int32_t TWPVirtPage::FindPar(const TParagraph* par) const {
    for (int32_t i = 0; i < LineCount(); ++i)
        if (LineAt(i)->Par == par) return i;
    return -1;
}

// The common filter of the text searches: frames count only when they are treated as text, tables
// and lines without a paragraph never do, and report bands drop out on request.
bool TWPVirtPage::IsTextLineForSearch(const TWPVirtPageImageLineRef& l, bool IgnoreBands) const {
    if (l.lineflags & WPLineFlagNoHitTest) return false;
    if ((l.lineflags & WPLineFlagFrame) && !(l.lineflags & WPLineFlagFrameAsText)) return false;
    if (!l.Par || l.Par->IsTable()) return false;
    return !(IgnoreBands && IsBandType(l.Par));
}

int32_t TWPVirtPage::FindFirstTextLine() const {
    for (int32_t i = 0; i < LineCount(); ++i)
        if (IsTextLineForSearch(*LineAt(i), false)) return i;
    return -1;
}

int32_t TWPVirtPage::FindFirstTextLine(TParagraph*& Par, int32_t& lin) const {
    const int32_t i = FindFirstTextLine();
    // When nothing is found the outputs are still set, to null and 0, and the result is -1.
    Par = i >= 0 ? LineAt(i)->Par : nullptr;
    lin = i >= 0 ? LineAt(i)->LineNr : 0;
    return i;
}

// Goes by position on the page, not by order in the list; of several lines at the same Y the
// earliest record is kept.
int32_t TWPVirtPage::FindLastTextLine() const {
    int32_t best = -1;
    for (int32_t i = 0; i < LineCount(); ++i) {
        const TWPVirtPageImageLineRef& l = *LineAt(i);
        if (IsTextLineForSearch(l, false) && (best < 0 || l.Y > LineAt(best)->Y)) best = i;
    }
    return best;
}

// When no line qualifies the result is null and posinpar keeps the caller's value, so test the
// result first.
TParagraph* TWPVirtPage::FindFirstTextPar(int32_t& posinpar, bool IgnoreBands) const {
    for (int32_t i = 0; i < LineCount(); ++i) {
        const TWPVirtPageImageLineRef& l = *LineAt(i);
        if (!IsTextLineForSearch(l, IgnoreBands)) continue;
        // The line's first character; txoff is a distance in pixels.
        posinpar = l.Par && l.LineNr < l.Par->LineCount() ? l.Par->Lines[l.LineNr].CharStart : 0;
        return l.Par;
    }
    return nullptr;
}

TParagraph* TWPVirtPage::FindFirstTextParStart(bool IgnoreBands) const {
    for (int32_t i = 0; i < LineCount(); ++i) {
        const TWPVirtPageImageLineRef& l = *LineAt(i);
        // Line number 0 is required, so a paragraph continued from the page before is passed over
        // in favour of the first one that begins here.
        if (l.LineNr == 0 && IsTextLineForSearch(l, IgnoreBands)) return l.Par;
    }
    return nullptr;
}

// Picks the paragraph start with the greatest Y that is not below the given one. Starts at 100,
// 300 and 500 with Y = 350 give 300; if there is none, StartY is -1 and the result null.
TParagraph* TWPVirtPage::FindParBeforeY(int32_t Y, int32_t& StartY, bool IgnoreBands) const {
    const TWPVirtPageImageLineRef* best = nullptr;
    for (int32_t i = 0; i < LineCount(); ++i) {
        const TWPVirtPageImageLineRef& l = *LineAt(i);
        if (l.LineNr != 0 || l.Y > Y || !IsTextLineForSearch(l, IgnoreBands)) continue;
        if (!best || l.Y > best->Y) best = &l;
    }
    StartY = best ? best->Y : -1;
    return best ? best->Par : nullptr;
}

// ---------------------------------------------------------------------
// Objects on the page

int32_t TWPVirtPage::EmbeddedObjectCount(TWPTextObjTypes Mask, const QString& RequiredName) {
    if (FExtras) FExtras->AllObjects.clear();
    for (int32_t i = 0; i < LineCount(); ++i) {
        const TWPVirtPageImageLineRef& l = *LineAt(i);
        if (l.lineflags & (WPLineFlagFrame | WPLineFlagNoHitTest)) continue;
        const TParagraph* par = l.Par;
        if (!par || !par->HasObjects()) continue;
        // The characters of this line: from the paragraph's own line
        // records when it has them, else from the record's offset on.
        int32_t from = l.txoff, to = par->CharCount;
        if (l.LineNr < par->LineCount()) {
            const TLine& pl = par->Lines[l.LineNr];
            from = pl.CharStart;
            // The sum is made in 64 bits so that it cannot overflow, then limited to the text: a
            // line starting at 40 with length 25 in a paragraph of 50 characters covers 40 to 49.
            to = int32_t(std::min<int64_t>(int64_t(pl.CharStart) + pl.CharPLen, par->CharCount));
        }
        for (int32_t p = std::max(0, from); p < to; ++p) {
            TWPTextObj* obj = par->GetObjectRef(p);
            if (!obj || obj->IsClosing() || !TypeInSet(Mask, obj->ObjType())) continue;
            if (!RequiredName.isEmpty() &&
                obj->Name().compare(RequiredName, Qt::CaseInsensitive) != 0)
                continue;
            MakeExtras().AllObjects.push_back(obj);
        }
    }
    return FExtras ? int32_t(FExtras->AllObjects.size()) : 0;
}

TWPTextObj* TWPVirtPage::EmbeddedObjectGet(int32_t Index) const {
    if (!FExtras || Index < 0 || Index >= int32_t(FExtras->AllObjects.size())) return nullptr;
    return FExtras->AllObjects[size_t(Index)];
}

// ---------------------------------------------------------------------
// Free rectangles

TWPVirtPagePrintRect* TWPVirtPage::GetFreeRect(int32_t Index) {
    if (Index < 0 || Index >= kMaxFreeRects) return nullptr;
    if (size_t(Index) >= FFreePageRects.size()) FFreePageRects.resize(size_t(Index) + 1);
    return &FFreePageRects[size_t(Index)];
}

// Can only shorten the list; a larger or negative value is ignored, since growth is left to
// GetFreeRect.
void TWPVirtPage::SetFreeRectCount(int32_t value) {
    if (value >= 0 && size_t(value) < FFreePageRects.size()) FFreePageRects.resize(size_t(value));
}

// ---------------------------------------------------------------------
// Links

void TWPVirtPage::AddLinkRect(const TWPPageRect& r, const void* Engine, TWPPageHoverRectMode Mode) {
    auto link = std::make_unique<TWPPageHoverRects>();
    link->rec = r;
    link->fEngine = Engine;
    link->fdestmode = Mode;
    MakeExtras().HoverRects.push_back(std::move(link));
}

TWPPageHoverRects* TWPVirtPage::FindLinkXY(int32_t x, int32_t Y, const void* Engine,
                                           TWPPageHoverRectMode Mode, bool all) const {
    if (!FExtras) return nullptr;
    const auto& links = FExtras->HoverRects;
    // Searched from the newest to the oldest, so where rectangles overlap the one added last wins.
    // The all flag lifts the test of the mode, but the engine must still match.
    for (auto it = links.rbegin(); it != links.rend(); ++it) {
        TWPPageHoverRects* l = it->get();
        if (l->fEngine != Engine || (!all && l->fdestmode != Mode)) continue;
        if (l->rec.Contains(x, Y)) return l;
    }
    return nullptr;
}

// Here the all flag ignores the engine too and removes the links of every engine.
void TWPVirtPage::FreeLinks(const void* Engine, bool all) {
    if (!FExtras) return;
    if (all) {
        FExtras->HoverRects.clear();
        return;
    }
    std::erase_if(FExtras->HoverRects, [Engine](const auto& l) { return l->fEngine == Engine; });
}

// ---------------------------------------------------------------------
// Frames of other blocks

void TWPVirtPage::AddRTFData(TWPRTFDataBlock* RTFData) {
    TWPVirtPageRTFDataFrame f;
    f.RTFData = RTFData;
    // A display order of 0 stands for none given yet, so a block gets the document's next number
    // when it is first shown and keeps it on later pages.
    if (RTFData && RTFData->DisplayOrder() == 0 && RTFData->DataCollection())
        RTFData->SetDisplayOrder(++RTFData->DataCollection()->FCurrentDisplayOrder);
    fRTFDataRefLinks.push_back(f);
}

void TWPVirtPage::AddRTFData(const TWPVirtPageRTFDataFrame_Record& RTFFrame) {
    if (FOwner && FOwner->DisplayOrder() == 0 && FOwner->DataCollection())
        FOwner->SetDisplayOrder(++FOwner->DataCollection()->FCurrentDisplayOrder);
    fRTFDataRefLinks.push_back(RTFFrame);
}

void TWPVirtPage::RemoveRTFData(const TWPTextObj* textobj) {
    // The object is only compared by address and never followed.
    std::erase_if(fRTFDataRefLinks,
                  [textobj](const TWPVirtPageRTFDataFrame& f) { return f.txtobj == textobj; });
}

TWPVirtPageRTFDataFrame* TWPVirtPage::GetRTFData(int32_t Index) {
    return RTFDataFrame(Index);
}

bool TWPVirtPage::GetRTFData(int32_t Index, TWPVirtPageRTFDataFrame*& p) {
    p = RTFDataFrame(Index);
    return p != nullptr;
}

const TWPVirtPageRTFDataFrame* TWPVirtPage::RTFDataFrame(int32_t i) const {
    if (i < 0 || i >= RTFDataFrameCount()) return nullptr;
    return &fRTFDataRefLinks[size_t(i)];
}

TWPVirtPageRTFDataFrame* TWPVirtPage::RTFDataFrame(int32_t i) {
    if (i < 0 || i >= RTFDataFrameCount()) return nullptr;
    return &fRTFDataRefLinks[size_t(i)];
}

void TWPVirtPage::DeleteRTFData(int32_t nr) {
    if (nr >= 0 && nr < RTFDataFrameCount()) fRTFDataRefLinks.erase(fRTFDataRefLinks.begin() + nr);
}

// Each bit of the mask stands for a block kind, and 0 means everything. With a mask given, frames
// without a block stay.
void TWPVirtPage::ClearRTFData(uint32_t kindsMask) {
    if (kindsMask == 0) {
        fRTFDataRefLinks.clear();
        return;
    }
    std::erase_if(fRTFDataRefLinks, [kindsMask](const TWPVirtPageRTFDataFrame& f) {
        return f.RTFData && (kindsMask & (1u << f.RTFData->Kind())) != 0;
    });
}

namespace {

// Page nr of a block: body and footnote blocks keep a list; the others are
// laid out on their one standard page.
TWPVirtPage* BlockPage(TWPRTFDataBlock* block, int32_t nr) {
    if (!block) return nullptr;
    if (TWPVirtPage* p = block->GetAPage(nr)) return p;
    // The fallback applies only to page 0 of a block whose list is empty; a body block without
    // that page gives null.
    if (nr == 0 && block->_PageListCount() == 0 && block->Kind() != wpIsBody)
        return block->StandardPage();
    return nullptr;
}

bool FrameContains(const TWPVirtPageRTFDataFrame& f, int32_t x, int32_t Y) {
    return x >= f.x && x <= f.x + f.w && Y >= f.Y && Y <= f.Y + f.h;
}

} // namespace

TWPVirtPage* TWPVirtPage::ElementPage(int32_t Index, int32_t& offx, int32_t& offy) {
    // The offsets are cleared first, so a caller that ignores a null result works with 0 and not
    // with old values.
    offx = offy = 0;
    const TWPVirtPageRTFDataFrame* f = RTFDataFrame(Index);
    if (!f || !f->RTFData) return nullptr;
    TWPVirtPage* page = BlockPage(f->RTFData, f->SelectedPage);
    if (page) {
        offx = f->x;
        offy = f->Y;
    }
    return page;
}

TWPVirtPageRTFDataFrame* TWPVirtPage::FindRTFDataXY(int32_t& x, int32_t& Y) {
    // Later frames are tested first, so they win where frames overlap. On a hit the point becomes
    // relative to the frame: (120, 60) in a frame at (100, 50) turns into (20, 10). On a miss it
    // stays unchanged.
    for (int32_t i = RTFDataFrameCount() - 1; i >= 0; --i) {
        TWPVirtPageRTFDataFrame& f = fRTFDataRefLinks[size_t(i)];
        if (!FrameContains(f, x, Y)) continue;
        x -= f.x;
        Y -= f.Y;
        return &f;
    }
    return nullptr;
}

TWPVirtPageRTFDataFrame* TWPVirtPage::FindRTFDataXYRecursive(int32_t& x, int32_t& Y) {
    if (TWPVirtPageRTFDataFrame* f = FindRTFDataXY(x, Y)) return f;
    // Reached only when no frame of this page contains the point, so it finds inner frames that
    // stick out of the frame showing them. It looks one level down, on the first page of each
    // block.
    for (int32_t i = RTFDataFrameCount() - 1; i >= 0; --i) {
        const TWPVirtPageRTFDataFrame f = fRTFDataRefLinks[size_t(i)];
        TWPVirtPage* sub = BlockPage(f.RTFData, 0);
        if (!sub || sub == this) continue;
        // Work is done on copies, so a failed attempt leaves the caller's point untouched for the
        // next frame.
        int32_t rx = x - f.x, ry = Y - f.Y;
        if (TWPVirtPageRTFDataFrame* hit = sub->FindRTFDataXY(rx, ry)) {
            x = rx;
            Y = ry;
            return hit;
        }
    }
    return nullptr;
}

TWPVirtPageRTFDataFrame* TWPVirtPage::FindRTFData(const TWPRTFDataBlock* datalayer) {
    for (auto& f : fRTFDataRefLinks)
        if (f.RTFData == datalayer) return &f;
    return nullptr;
}

TWPVirtPageRTFDataFrame* TWPVirtPage::FindRTFData(TWPPagePropertyKind Kind) {
    for (auto& f : fRTFDataRefLinks)
        if (f.RTFData && f.RTFData->Kind() == Kind) return &f;
    return nullptr;
}

namespace {

// Depth-first search through the first pages of the frames' blocks; the
// depth bound keeps a block that shows itself from looping.
TWPVirtPageRTFDataFrame* FindFrameDeep(TWPVirtPage* page, const TWPRTFDataBlock* datalayer,
                                       int32_t& X, int32_t& Y, int depth) {
    if (!page || depth > 16) return nullptr;
    for (int32_t i = 0; i < page->RTFDataFrameCount(); ++i) {
        TWPVirtPageRTFDataFrame* f = page->RTFDataFrame(i);
        if (TWPVirtPage* sub = BlockPage(f->RTFData, 0); sub && sub != page) {
            int32_t sx = 0, sy = 0;
            // The inner search runs before the frame itself is compared, so a deeper match is
            // preferred. For a hit at (10, 20) inside a frame at (100, 200), X grows by 110 and Y
            // by 220.
            if (TWPVirtPageRTFDataFrame* hit = FindFrameDeep(sub, datalayer, sx, sy, depth + 1)) {
                X += f->x + sx;
                Y += f->Y + sy;
                return hit;
            }
        }
        if (f->RTFData == datalayer) {
            X += f->x;
            Y += f->Y;
            return f;
        }
    }
    return nullptr;
}

} // namespace

TWPVirtPageRTFDataFrame* TWPVirtPage::FindRTFData(const TWPRTFDataBlock* datalayer, int32_t& X,
                                                  int32_t& Y) {
    // The position is added to X and Y, so the caller must set them beforehand; they do not change
    // when nothing is found.
    return FindFrameDeep(this, datalayer, X, Y, 0);
}

// ---------------------------------------------------------------------
// Markers

TWPDynamicObject* TWPVirtPage::AddDynamicObject(std::unique_ptr<TWPDynamicObject> obj) {
    if (!obj) return nullptr;
    auto& markers = MakeExtras().DynamicObjects;
    markers.push_back(std::move(obj));
    return markers.back().get();
}

TWPDynamicObject* TWPVirtPage::DynamicObject(int32_t i) const {
    return i >= 0 && i < DynamicObjectCount() ? FExtras->DynamicObjects[size_t(i)].get() : nullptr;
}

void TWPVirtPage::FreeDynamicObject(const void* Owner, bool NotUsed, bool All) {
    // Taken out of the list before they are freed: their owners may look at
    // the page while they are told.
    if (!FExtras) return;
    auto& markers = FExtras->DynamicObjects;
    std::vector<std::unique_ptr<TWPDynamicObject>> gone;
    for (auto it = markers.begin(); it != markers.end();) {
        TWPDynamicObject* o = it->get();
        // All overrides both other arguments. Otherwise only the markers of this owner go, and
        // with NotUsed set those still marked as used are spared.
        if (All || (o->Owner == Owner && (!NotUsed || !o->Used))) {
            gone.push_back(std::move(*it));
            it = markers.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace verbora
