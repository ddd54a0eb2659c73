// What the painter asks of a formatted page: the number it shows and a walk
// over its lines that groups them by paragraph for backgrounds and borders.
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/document/virt_page.h"
#include "engine/model/paragraph.h"
#include "engine/model/paragraph_obj.h"

#include <algorithm>

namespace verbora {

// A number set for the page goes first. Otherwise the stored page numbers count from zero and are
// shown from one; a page without an owner is treated as body text.
int32_t TWPVirtPage::PageNr() const {
    if (FPagenrAsDefined > 0) return FPagenrAsDefined;
    if (!FOwner || FOwner->Kind() == wpIsBody) return FRTFPageNr + 1;
    // Headers, footers and the like show the page they are painted on.
    TWPRTFDataCollectionBase* doc = FOwner->DataCollection();
    if (!doc) return 0;
    // A negative number means that no painted page is set; the page count of the body then stands
    // in, or 0 without a body.
    if (doc->_CurrentPaintPageNr >= 0) return doc->_CurrentPaintPageNr + 1;
    TWPRTFDataBlock* body =
        doc->Body() ? doc->Body() : doc->Find(wpIsBody, wpraOnAllPages, QString());
    return body ? body->LastPageCount() : 0;
}

void TWPVirtPagePaintParam::PaintParagraphObjects(TWPRTFEngineBasis* Engine,
                                                  kesto::platform::Canvas* Canvas) {
    if (!FPar) return;
    // Joins the first and the latest line of the group. Lines from 100 to 500 and from 80 to 400
    // give X 80 and W 420; lines between them are not looked at.
    const int32_t left = std::min(FFirstRect.left, FRect.left);
    const int32_t right = std::max(FFirstRect.right, FRect.right);
    for (int32_t i = 0; i < FPar->ParagraphObjCount(); ++i) {
        TCustomParagraphObj* obj = FPar->ParagraphObjGet(i);
        if (!obj) continue;
        TWPPopupParagraphObjRect r;
        r.X = left;
        r.Y = FFirstRect.top;
        r.W = right - left;
        r.H = FRect.bottom - FFirstRect.top;
        r.Index = i;
        r.ParagraphObj = obj;
        obj->Paint(Engine, Canvas, r);
    }
}

// Calls back once for each chosen line, then once more with true for entries that have
// FCallAgainToClose set. The callback can stretch an entry over several paragraphs through its two
// FUseUntil fields, which are only read here.
void TWPVirtPage::LineCallback(const TWPVirtPagePaintEvent& CallBack, void* Sender,
                               TWPRTFEngineBasis* RTFEngine, bool PaintInEditor,
                               kesto::platform::Canvas* Canvas, int32_t PageNo, int32_t xoff,
                               int32_t YOff, bool CellsOnly) {
    if (!CallBack || LineCount() == 0) return;
    std::vector<std::unique_ptr<TWPVirtPagePaintParam>> list;
    // Every entry gets its closing call and is freed, also when a callback
    // throws.
    struct Closer {
        // Only borrowed: the closer is declared after the list, so it is destroyed first and still
        // finds the entries alive.
        std::vector<std::unique_ptr<TWPVirtPagePaintParam>>& list;
        const TWPVirtPagePaintEvent& cb;
        void* sender;
        TWPRTFEngineBasis* engine;
        ~Closer() {
            // The entry opened last is closed first, so nested groups end from the inside out.
            for (auto it = list.rbegin(); it != list.rend(); ++it) {
                try {
                    if ((*it)->FCallAgainToClose) cb(sender, engine, it->get(), true);
                } catch (...) {
                    // A failing closing call must not keep the others from
                    // closing nor escape a destructor.
                }
            }
            list.clear();
        }
    } closer{list, CallBack, Sender, RTFEngine};

    for (int32_t i = 0; i < LineCount(); ++i) {
        const TWPVirtPageImageLineRef& l = *LineAt(i);
        TParagraph* par = l.Par;
        // Lines with the flag and lines without it belong to separate walks; CellsOnly picks
        // which.
        if (!par || ((l.lineflags & WPLineFlagFrameAsText) != 0) != CellsOnly) continue;
        TWPVirtPagePaintParam* entry = nullptr;
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            TWPVirtPagePaintParam* e = it->get();
            // The paragraph that ends this range is reached; the line must go to an older entry or
            // a new one.
            if (e->FUseUntilExcludingPar == par) {
                e->FNotUsedAnyMore = true;
                continue;
            }
            if (!e->FNotUsedAnyMore && (e->FUseUntilIncludingPar || e->FUseUntilExcludingPar)) {
                entry = e;
                break;
            }
            // Also catches later lines of the paragraph that closed an including range: the entry
            // is marked used up after its first line, but FPar still matches.
            if (e->FPar == par) {
                entry = e;
                break;
            }
        }
        TWPPageRect rect;
        rect.left = l.x + xoff;
        rect.top = l.Y + YOff;
        rect.right = l.x + l.w + xoff;
        rect.bottom = l.Y + l.h + l.extrah + YOff;
        if (!entry) {
            auto e = std::make_unique<TWPVirtPagePaintParam>();
            // The line copy, FFirstPar and FFirstRect stay those of the first line, while FRect,
            // FLine and FPar follow each line.
            e->_lineref = l;
            e->FPaintingInEditor = PaintInEditor;
            e->FCanvas = Canvas;
            e->FPage = this;
            e->FPageNo = PageNo;
            e->FTag = 0;
            e->FFirstPar = par;
            e->FFirstRect = rect;
            list.push_back(std::move(e));
            entry = list.back().get();
        }
        entry->FRect = rect;
        entry->FLine = i;
        entry->FPar = par;
        CallBack(Sender, RTFEngine, entry, false);
        // Checked after the callback, so that a range the callback ends at this very paragraph is
        // closed at once.
        if (par == entry->FUseUntilIncludingPar) entry->FNotUsedAnyMore = true;
    }
}

} // namespace verbora
