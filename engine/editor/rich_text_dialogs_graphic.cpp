// Pictures from files put in at the cursor by the rich-text component,
// chosen in a dialog or named by the caller, with the object modes the
// caller asks for and, for anchored pictures, the cursor's place.
#include "engine/editor/rich_text.h"

#include "engine/document/data_cursor.h"
#include "engine/document/object_manager.h"
#include "engine/document/section_props.h"
#include "engine/document/text_block.h"
#include "engine/document/wp_object_factory.h"
#include "engine/editor/rtf_engine_edit.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_messages.h"
#include "engine/model/wp_object.h"

#include <QFileDialog>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace verbora {

// ---------------------------------------------------------------------------
// Placing the inserted object
// ---------------------------------------------------------------------------

namespace {

// Where the cursor is before a picture goes in: its point in twips from
// the text area and from the page's corner, and how far below the top of
// its paragraph it lies.
struct CursorPlace {
    bool found = false, foundOnPage = false;
    int32_t x = 0, belowParTop = 0;
    int32_t pageX = 0, pageY = 0;
};

CursorPlace CursorPlaceOf(TWPCustomRichText* editor) {
    CursorPlace place;
    TWPRTFDataCursor* cur = editor->Memo()->Cursor();
    TParagraph* par = cur ? cur->active_paragraph : nullptr;
    if (!par) return place;
    TWPRTFDataBlock* block = cur->RTFData();
    TWPRTFEngineEdit* memo = editor->Memo();
    int32_t page = -1, y = 0, parY = 0;
    if (memo->GetXYPositionAtRTFTW(block, par, cur->active_posinpar, page, place.x, y, {}, false)) {
        place.found = true;
        int32_t parX = 0;
        if (memo->GetXYPositionAtRTFTW(block, par, 0, page, parX, parY, {}, false))
            place.belowParTop = std::max(0, y - parY);
    }
    place.foundOnPage = memo->GetXYPositionAtRTFTW(block, par, cur->active_posinpar, page,
                                                   place.pageX, place.pageY, {}, true);
    return place;
}

// The object's modes take the caller's anchoring, position, locking and
// sizing bits; an anchored object starts where the cursor was.
void PlaceInsertedObject(TWPTextObj* placed, TWPTextObjModes ObjectModes,
                         const CursorPlace& place) {
    const TWPTextObjModes wanted = ObjectModes & TWPTextObjModes::fromBits(WPInsertGraphicModes);
    placed->SetMode(placed->Mode() | wanted);
    if (wanted.contains(wpobjRelativeToParagraph) && place.found) {
        placed->SetRelX(place.x);
        placed->SetRelY(place.belowParTop);
    } else if (wanted.contains(wpobjRelativeToPage) && place.foundOnPage) {
        placed->SetRelX(place.pageX);
        placed->SetRelY(place.pageY);
    }
}

// A picture larger than the text area of the cursor's page (a camera's
// photo) is made as large as the area lets it, its proportions kept, as a
// graphic's own size is: the text then holds the size the page shows, and
// writes it so.
void FitToTextArea(TWPRTFSectionProps* page, TWPObject* obj) {
    const int32_t w = obj->WidthTW(), h = obj->HeightTW();
    const int32_t areaW = page->PageWidth() - page->LeftMargin() - page->RightMargin();
    const int32_t areaH = page->PageHeight() - page->TopMargin() - page->BottomMargin();
    if (w <= 0 || h <= 0 || areaW <= 0 || areaH <= 0 || (w <= areaW && h <= areaH)) return;
    const double f = std::min(double(areaW) / w, double(areaH) / h);
    obj->SetWidthTW(std::max<int32_t>(1, int32_t(std::lround(w * f))));
    obj->SetHeightTW(std::max<int32_t>(1, int32_t(std::lround(h * f))));
}

// A picture put into a place narrower than itself (a table cell, a
// column) is shown as wide as that place; it takes that size, its
// proportions kept, so that the text holds what the page shows. True when
// it took a new size (its lines want laying out again).
bool FitToLaidOutWidth(TWPRTFEngineEdit* memo, TWPTextObj* placed) {
    TParagraph* par = placed->ParentPar();
    TWPRTFDataCursor* cur = memo->Cursor();
    if (!par || !cur) return false;
    const int32_t pos = placed->ParentPosInPar();
    int32_t page = -1, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!memo->GetXYPositionAtRTFTW(cur->RTFData(), par, pos, page, x0, y0, {}, false))
        return false;
    page = -1;
    if (!memo->GetXYPositionAtRTFTW(cur->RTFData(), par, pos + 1, page, x1, y1, {}, false))
        return false;
    const int32_t shown = x1 - x0, w = placed->Width(), h = placed->Height();
    // Only on one line, and only where the page shows it clearly narrower.
    if (y0 != y1 || shown <= 0 || w <= 0 || h <= 0 || shown >= w - 15) return false;
    const int32_t nh = std::max<int32_t>(1, int32_t(std::lround(double(h) * shown / w)));
    placed->SetWidth(shown);
    placed->SetHeight(nh);
    if (TWPObject* obj = placed->ObjRef()) {
        obj->SetWidthTW(shown);
        obj->SetHeightTW(nh);
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// InsertGraphic and its dialog
// ---------------------------------------------------------------------------

TWPObject* TWPCustomRichText::InsertGraphic(const QString& FileName, bool InsertLink,
                                            TWPTextObjModes ObjectModes) {
    if (!Memo()->HasData() || FileName.isEmpty()) return nullptr;
    TWPRTFDataCollectionBase* doc = GetRTData();
    TWPObjectEnv* objects = TextObjects();
    if (!doc || !objects) return nullptr;
    std::unique_ptr<TWPObject> obj;
    if (InsertLink) {
        // A linked picture keeps only the name; its data comes through the
        // image request below.
        obj = CreateObjectForExtension(doc, QFileInfo(FileName).suffix());
        if (!obj) return nullptr;
        obj->SetStreamName(FileName);
    } else {
        // An embedded picture is read now, so that what is inserted shows
        // the picture and keeps it when saved.
        obj = CreateImageObjectForFile(this, FileName, false);
        if (!obj) return nullptr;
        if (TWPRTFSectionProps* page = ActiveSection()) FitToTextArea(page, obj.get());
    }
    obj->SetWriteRTFMode(wobAutomatic);
    TWPObject* image = obj.get();
    const CursorPlace place = CursorPlaceOf(this);
    const int32_t w = obj->WidthTW(), h = obj->HeightTW();
    // The manager takes the object over and frees it when it is not placed.
    TWPTextObj* placed = objects->Insert(std::move(obj), w, h);
    if (!placed) return nullptr;
    if (InsertLink) {
        bool ok = false;
        DoRequestHTTPImage(doc, nullptr, QString(), FileName, placed, ok);
        if (!ok) {
            // No data: the text object goes, and the picture with it.
            if (TParagraph* par = placed->ParentPar()) {
                const int32_t pos = placed->ParentPosInPar();
                par->DeleteChar(pos);
                if (TWPRTFDataCursor* cur = Memo()->Cursor(); cur && cur->active_paragraph == par)
                    cur->MoveTo(par, std::min(cur->active_posinpar, pos));
            }
            DelayedReformat();
            return nullptr;
        }
    }
    FInsertedObj = placed;
    PlaceInsertedObject(placed, ObjectModes, place);
    ReformatAll(false, true);
    // Laid out again only when the place made the picture smaller.
    if (!InsertLink && placed->PositionMode() == wpotChar && FitToLaidOutWidth(Memo(), placed))
        ReformatAll(false, true);
    return image;
}

TWPObject* TWPCustomRichText::InsertGraphicDialog(const QString& Filter, bool InsertLink,
                                                  const QString& Path,
                                                  TWPTextObjModes ObjectModes) {
    if (!Memo()->HasData() || Readonly() || !Changing()) return nullptr;
    const QString filter = Filter.isEmpty() ? GetEngineMessage(meObjGraphicFilterExt) : Filter;
    QFileDialog dialog(this);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(WPFilterToQt(filter));
    const QString folder = !Path.isEmpty()                ? Path
                           : !InitialGraphicDir.isEmpty() ? InitialGraphicDir
                                                          : InitialDir;
    if (!folder.isEmpty()) dialog.setDirectory(folder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return nullptr;
    const QString fileName = dialog.selectedFiles().constFirst();
    InitialGraphicDir = QFileInfo(fileName).absolutePath();
    TWPObject* image = InsertGraphic(fileName, InsertLink, ObjectModes);
    if (image) ChangeApplied();
    return image;
}

} // namespace verbora
