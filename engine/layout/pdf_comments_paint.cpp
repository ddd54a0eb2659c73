// The comments a page leaves for the PDF engine besides its drawing: the
// structure of a tagged PDF (paragraphs, tables, rows, cells and layout
// artifacts), the character-spacing state and the rectangles of hyperlinks
// and bookmarks. They travel on the canvas's comment side channel.
#include "engine/layout/page_paint.h"

#include "engine/layout/page_formatter.h"
#include "engine/model/gdi_comments.h"
#include "engine/model/object_names.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include "engine/model/text_obj_params.h"
#include "engine/model/wp_object.h"
#include "platform/graphics/canvas.h"
#include "platform/numbers.h"

#include <QFileInfo>

#include <algorithm>

namespace verbora {

using kesto::platform::MulDiv;

namespace {

// Sub-kinds of the structure records.
constexpr int32_t kTagElement = 0;
constexpr int32_t kTagLayout = 4;
constexpr int32_t kTagParagraph = 8;
[[maybe_unused]] constexpr int32_t kTagHeaderFooter = 12;
// Nested tables deeper than this are not walked up for their structure.
constexpr int32_t kMaxStructureDepth = 64;

const QByteArray kTagTable = QByteArrayLiteral("Table");
const QByteArray kTagRow = QByteArrayLiteral("TR");
const QByteArray kTagCell = QByteArrayLiteral("TD");
const QByteArray kTagP = QByteArrayLiteral("P");
const QByteArray kTagLayoutName = QByteArrayLiteral("Layout");
const QByteArray kTagList = QByteArrayLiteral("L");
const QByteArray kTagListItem = QByteArrayLiteral("LI");
const QByteArray kTagLabel = QByteArrayLiteral("Lbl");
const QByteArray kTagListBody = QByteArrayLiteral("LBody");
const QByteArray kTagFigure = QByteArrayLiteral("Figure");
const QByteArray kStyleNumberPrefix = QByteArrayLiteral("/StyNo ");
const QByteArray kAltPrefix = QByteArrayLiteral("/Alt ");
// What a picture is called when the document names it nowhere.
const QString kPictureAlt = QStringLiteral("Bild");

int32_t Id(const TParagraph* par) {
    return int32_t(TParagraph::IDPTR(par));
}

// The elements above a list paragraph take their ids from the
// paragraph's: its own id with one of these bits set (paragraph ids stay
// far below them). Figures count from kObjectIds on.
constexpr uint32_t kListIdBit = 0x10000000u;
constexpr uint32_t kItemIdBit = 0x20000000u;
constexpr uint32_t kLabelIdBit = 0x40000000u;
constexpr int32_t kObjectIds = 0x70000000;
constexpr uint32_t kIdBits = kListIdBit | kItemIdBit | kLabelIdBit;

int32_t DerivedId(const TParagraph* par, uint32_t bit) {
    return int32_t(TParagraph::IDPTR(par) | bit);
}

// The level (1 to 6) of a heading, 0 for other paragraphs: from the
// heading style it has ("heading 2", "Überschrift 2", or the style "h2"
// or "h2.class" the HTML reader gives its headings), else from being an
// outline paragraph, at its outline level.
int32_t HeadingLevel(TParagraph* par) {
    static const QString kNames[] = {QStringLiteral("heading"), QStringLiteral("überschrift")};
    const QString name = par->ABaseStyleName().trimmed().toLower();
    if (name.size() >= 2 && name[0] == u'h' && name[1] >= u'1' && name[1] <= u'6' &&
        (name.size() == 2 || name[2] == u'.'))
        return name[1].unicode() - u'0';
    for (const QString& n : kNames)
        if (name.startsWith(n)) {
            bool ok = false;
            const int32_t level = name.mid(n.size()).trimmed().toInt(&ok);
            return ok ? std::clamp(level, 1, 6) : 1;
        }
    if (par->AGetDefInherited(WPAT_ParIsOutline, 0) <= 0) return 0;
    return std::clamp(par->AGetDefInherited(WPAT_NumberLevel, 0), 1, 6);
}

// A paragraph of a list: numbered or bulleted, no heading, in the body's
// flow (a cell's text is the cell's content).
bool ListParagraph(TParagraph* par) {
    return par->Number() > 0 && !par->prop.contains(paprIsTable) && HeadingLevel(par) == 0 &&
           (TParagraph::IDPTR(par) & kIdBits) == 0;
}

// Where a list paragraph's item stands among the items around it: its
// left indent, then its numbering level (the levels of an outline set
// at one indent), as one ordered value.
int64_t ListPlace(TParagraph* par) {
    int32_t indent = 0;
    if (!par->AGet(WPAT_IndentLeft, indent)) par->AGetInherited(WPAT_IndentLeft, indent);
    const int32_t level = std::clamp(par->AGetDefInherited(WPAT_NumberLevel, 0), 0, 255);
    return int64_t(indent) * 256 + level;
}

QByteArray ElementTag(TParagraph* par) {
    if (ListParagraph(par)) return kTagListBody;
    const int32_t level = HeadingLevel(par);
    return level > 0 ? QByteArray("H") + QByteArray::number(level) : kTagP;
}

// A picture's alternate description: the description it has in the
// document, else the name the document gives it (not one made up for it),
// else the name of its file.
QByteArray PictureAlt(const TWPTextObj* obj) {
    QString alt = obj->Name().trimmed();
    const TWPObject* picture = obj->ObjRef();
    if (alt.isEmpty() && picture && !WPIsAutoObjectName(picture->objname()))
        alt = picture->objname().trimmed();
    if (alt.isEmpty() && picture) alt = QFileInfo(picture->FileName()).fileName();
    if (alt.isEmpty()) alt = QFileInfo(obj->Source()).fileName();
    if (alt.isEmpty()) alt = kPictureAlt;
    return kAltPrefix + alt.toUtf8();
}

// The element a line's marked content belongs to: its cell, else itself.
TParagraph* ElementOf(TParagraph* par) {
    if (!par) return nullptr;
    TParagraph* cell = par->Cell();
    return cell ? cell : par;
}

} // namespace

bool TWPPagePainter::TaggedPdf() const {
    return ToPdf() && FEngine.FPDFTaggedRun > 0;
}

void TWPPagePainter::OpenPDFParTag(TParagraph* element, bool withStyle) {
    const bool cell = element->prop.contains(paprIsTable) && !FEngine.FPDFTagOnlyParagraphs;
    QByteArray text;
    if (withStyle && element->Style() >= 1)
        text = kStyleNumberPrefix + QByteArray::number(element->Style()) + ';';
    const QByteArray tag =
        cell ? kTagCell : (FEngine.FPDFTagOnlyParagraphs ? kTagP : ElementTag(element));
    WriteGdiCommentTag(*FCanvas, gcBeginMarkedContent, kTagParagraph, Id(element), 0, QRect(), tag,
                       text);
    FPdfTagPar = element;
}

void TWPPagePainter::ClosePDFParTag() {
    if (!FPdfTagPar) return;
    WriteGdiCommentTag(*FCanvas, gcEndMarkedContent, 0, 0, 0, QRect(), {}, {});
    FPdfTagPar = nullptr;
}

void TWPPagePainter::WritePDFParTag(const TWPVirtPageImageLineRef& line) {
    // Marker lines carry no text; tables and rows are structure only.
    if (!TaggedPdf() || FPdfArtifactDepth > 0 || !line.Par || (line.lineflags & kLineFlagMarker) ||
        line.Par->ParagraphType() == wpIsTable || line.Par->ParagraphType() == wpIsTableRow)
        return;
    TParagraph* element = ElementOf(line.Par);
    if (element == FPdfTagPar) return;
    ClosePDFParTag();
    WritePDFTableStructure(element);
    if (!FEngine.FPDFTagOnlyParagraphs && ListParagraph(element)) WritePDFListStructure(element);
    const int32_t start = line.Par->LineOffset(line.LineNr);
    const int32_t end = std::min(line.Par->LineEndOffset(line.LineNr), line.Par->CharCount - 1);
    if (line.Par->CharCount > 0 && end >= start) OpenPDFParTag(element, true);
}

void TWPPagePainter::WritePDFTableStructure(TParagraph* par, int32_t depth) {
    const int32_t run = FEngine.FPDFTaggedRun;
    if (!ToPdf() || !par || par->RunID() >= run || depth > kMaxStructureDepth) return;
    // A paragraph outside a table has no structure above it to write. It
    // is not marked as visited either: the mark would give each of the
    // document's paragraphs a block of layout values it has no other use
    // for, and the test above is all a second visit costs.
    if (!par->prop.contains(paprIsTable) || !par->ParentTable()) return;
    TParagraph* table = par->ParentTable();
    TParagraph* row = par->ParentRow();
    // A table inside a cell hangs below that cell: its elements first.
    TParagraph* outer = table->ParentPar() ? ElementOf(table->ParentPar()) : nullptr;
    if (outer && outer != par) WritePDFTableStructure(outer, depth + 1);
    auto element = [&](TParagraph* e, TParagraph* parent, const QByteArray& tag) {
        if (!e || e->RunID() >= run) return;
        WriteGdiCommentTag(*FCanvas, gcStructElement, kTagElement, Id(e), Id(parent), QRect(), tag,
                           {});
        e->SetRunID(run);
    };
    if (FEngine.FPDFTagOnlyParagraphs) {
        element(par, table, kTagP);
        return;
    }
    element(table, table->ParentPar(), kTagTable);
    element(row, table, kTagRow);
    element(par, row, kTagCell);
}

void TWPPagePainter::WritePDFListStructure(TParagraph* par) {
    const int32_t run = FEngine.FPDFTaggedRun;
    if (par->RunID() >= run) return;
    // A list runs over the numbered paragraphs that follow each other.
    const bool continues =
        FEngine.FPDFListRun == run && FEngine.FPDFListPar && par->PrevPar() == FEngine.FPDFListPar;
    FEngine.FPDFListRun = run;
    std::vector<TWPPaintEngineLink::TPDFListLevel>& lists = FEngine.FPDFLists;
    if (!continues) lists.clear();
    // An item further in than the items before it starts a list inside
    // the last of them (in its body, after that item's text); one back out
    // ends the lists further in than itself.
    const int64_t place = ListPlace(par);
    while (lists.size() > 1 && place < lists.back().Place)
        lists.pop_back();
    // Further out than the outermost list's items: it goes on in that list,
    // which now stands where it does.
    if (!lists.empty() && place < lists.back().Place) lists.back().Place = place;
    if (lists.empty() ||
        (place > lists.back().Place && lists.size() < size_t(kMaxStructureDepth))) {
        const int32_t list = DerivedId(par, kListIdBit);
        WriteGdiCommentTag(*FCanvas, gcStructElement, kTagElement, list,
                           lists.empty() ? 0 : Id(lists.back().Item), QRect(), kTagList, {});
        lists.push_back({place, list, nullptr});
    }
    lists.back().Item = par;
    FEngine.FPDFListPar = par;
    const int32_t item = DerivedId(par, kItemIdBit);
    WriteGdiCommentTag(*FCanvas, gcStructElement, kTagElement, item, lists.back().Id, QRect(),
                       kTagListItem, {});
    WriteGdiCommentTag(*FCanvas, gcStructElement, kTagElement, DerivedId(par, kLabelIdBit), item,
                       QRect(), kTagLabel, {});
    WriteGdiCommentTag(*FCanvas, gcStructElement, kTagElement, Id(par), item, QRect(), kTagListBody,
                       {});
    par->SetRunID(run);
}

bool TWPPagePainter::BeginPDFListLabel() {
    if (!TaggedPdf() || FPdfArtifactDepth > 0 || !FPar || FPdfTagPar != FPar ||
        FEngine.FPDFTagOnlyParagraphs || !ListParagraph(FPar))
        return false;
    ClosePDFParTag();
    FPdfObjectReopen = FPar;
    WriteGdiCommentTag(*FCanvas, gcBeginMarkedContent, kTagParagraph, DerivedId(FPar, kLabelIdBit),
                       0, QRect(), kTagLabel, {});
    return true;
}

void TWPPagePainter::EndPDFListLabel() {
    WriteGdiCommentTag(*FCanvas, gcEndMarkedContent, 0, 0, 0, QRect(), {}, {});
    if (FPdfObjectReopen) OpenPDFParTag(FPdfObjectReopen, false);
    FPdfObjectReopen = nullptr;
}

bool TWPPagePainter::BeginPDFObject(const TWPTextObj* obj) {
    if (!TaggedPdf() || FPdfArtifactDepth > 0 || !obj) return false;
    if (obj->ObjType() != wpobjImage || !obj->ObjRef()) {
        // What other objects draw may be text (a field's, a symbol's).
        BeginPDFLayout(true);
        return true;
    }
    FPdfObjectReopen = FPdfTagPar;
    ClosePDFParTag();
    // Below the paragraph it stands in (its cell in a table), where a
    // reader meets it after that paragraph's text.
    TParagraph* anchor = ElementOf(obj->ParentPar());
    if (FEngine.FPDFNextObjectId < kObjectIds) FEngine.FPDFNextObjectId = kObjectIds;
    const int32_t id = FEngine.FPDFNextObjectId++;
    const QByteArray alt = PictureAlt(obj);
    WriteGdiCommentTag(*FCanvas, gcStructElement, kTagElement, id, Id(anchor), QRect(), kTagFigure,
                       alt);
    WriteGdiCommentTag(*FCanvas, gcBeginMarkedContent, kTagParagraph, id, 0, QRect(), kTagFigure,
                       alt);
    return true;
}

void TWPPagePainter::EndPDFObject() {
    if (FPdfArtifactDepth > 0) {
        EndPDFLayout();
        return;
    }
    WriteGdiCommentTag(*FCanvas, gcEndMarkedContent, 0, 0, 0, QRect(), {}, {});
    if (FPdfObjectReopen) OpenPDFParTag(FPdfObjectReopen, false);
    FPdfObjectReopen = nullptr;
}

void TWPPagePainter::BeginPDFLayout(bool text) {
    if (!TaggedPdf()) return;
    if (FPdfArtifactDepth++ > 0) return;
    FPdfArtifactReopen = FPdfTagPar;
    // Nothing written for the many decorations that draw nothing: the
    // records would be an empty artifact on every page.
    FPdfArtifactWritten = FPdfTagPar || text;
    if (!FPdfArtifactWritten) return;
    ClosePDFParTag();
    WriteGdiCommentTag(*FCanvas, gcBeginMarkedContent, kTagLayout, 0, 0, QRect(), kTagLayoutName,
                       {});
}

void TWPPagePainter::EndPDFLayout() {
    if (!TaggedPdf() || FPdfArtifactDepth == 0) return;
    if (--FPdfArtifactDepth > 0) return;
    if (FPdfArtifactWritten) {
        WriteGdiCommentTag(*FCanvas, gcEndMarkedContent, 0, 0, 0, QRect(), {}, {});
        if (FPdfArtifactReopen) OpenPDFParTag(FPdfArtifactReopen, false);
    }
    FPdfArtifactReopen = nullptr;
    FPdfArtifactWritten = false;
}

void TWPPagePainter::WritePDFCharSpacing() {
    if (!ToPdf() || !FPar) return;
    const bool spacing = FPar->prop.contains(paprHasCharSpacing);
    if (spacing == FPdfCharSpacing) return;
    WriteGdiComment(*FCanvas, spacing ? gcCharSpacingBegin : gcCharSpacingEnd, QRect(), {});
    FPdfCharSpacing = spacing;
}

void TWPPagePainter::EndPDFCharSpacing() {
    if (!FPdfCharSpacing) return;
    WriteGdiComment(*FCanvas, gcCharSpacingEnd, QRect(), {});
    FPdfCharSpacing = false;
}

void TWPPagePainter::WritePDFLink(const QRect& r, const QString& name) {
    const QByteArray text = name.toLatin1();
    const int32_t xres = std::max(1, F.FCurrentXPixelsPerInch);
    const int32_t yres = std::max(1, F.FCurrentYPixelsPerInch);
    const QRect points(QPoint(MulDiv(r.left(), 72, xres), MulDiv(r.top(), 72, yres)),
                       QPoint(MulDiv(r.left() + r.width(), 72, xres) - 1,
                              MulDiv(r.top() + r.height(), 72, yres) - 1));
    WriteGdiComment(*FCanvas, gcHyperlinkPoints, points, text);
    WriteGdiComment(*FCanvas, gcHyperlink, r, text);
}

namespace {

// The x of the closing hyperlink object with `tag` after `from` in the
// line (from `from` on, or after it), measured from `x` at `from`; -1 when
// the line holds none.
int32_t ClosingLinkX(TParagraph* par, int32_t from, int32_t last, int32_t x, int32_t tag,
                     bool afterFrom) {
    for (int32_t i = from; i <= last && i < par->CharCount; ++i) {
        if (i > from) x += par->CharPos[size_t(i)].xoff;
        if ((afterFrom && i == from) || !par->IsCharObject(i)) continue;
        const TWPTextObj* o = par->GetObjectRef(i);
        if (o && o->ObjType() == wpobjHyperlink && o->IsClosing() && o->Tag() == tag) return x;
    }
    return -1;
}

// A link's target for the PDF engine, which takes "#" and a bookmark name
// as a jump inside the document and anything else as an address.
QString PdfLinkTarget(const TWPTextObj& link) {
    const QString source = link.Source();
    if (link.CParam() == kLocalLinkParam && !source.startsWith(QLatin1Char('#')))
        return QLatin1Char('#') + source;
    return source;
}

} // namespace

void TWPPagePainter::WritePDFLineObjectComments(int32_t pos, TWPTextObj* obj) {
    if (!obj || !(FPass & 2) || !(ToPdf() || FCanvas->isPdf())) return;
    if (obj->ObjType() == wpobjBookmark && !obj->IsClosing()) {
        WriteGdiComment(*FCanvas, gcBookmark, QRect(xpos, L.Y, std::max(1, Advance(pos)), L.h),
                        obj->Name().toLatin1());
        return;
    }
    if (obj->ObjType() != wpobjHyperlink) return;
    if (obj->IsClosing()) {
        if (obj->Tag() == FEngine.FPaintLastHyperlinkTag) {
            FEngine.FPaintLastHyperlinkTag = 0;
            FEngine.FPaintLastHyperlinkName.clear();
        }
        return;
    }
    // Kept open until the closing object is met, on this line or a later one.
    FEngine.FPaintLastHyperlinkTag = obj->Tag();
    FEngine.FPaintLastHyperlinkName = PdfLinkTarget(*obj);
    int32_t end = ClosingLinkX(FPar, pos, FLineEnd, xpos, obj->Tag(), true);
    if (end < 0) end = std::max(xpos, L.x + L.w);
    WritePDFLink(QRect(QPoint(xpos, L.Y), QPoint(end - 1, L.Y + L.h - 1)),
                 FEngine.FPaintLastHyperlinkName);
}

void TWPPagePainter::WritePDFContinuedLink() {
    if (!(FPass & 2) || !(ToPdf() || FCanvas->isPdf()) || !(L.lineflags & WPLineFlagHyperlink) ||
        FEngine.FPaintLastHyperlinkTag == 0)
        return;
    const int32_t x = L.x + L.txoff;
    int32_t end = -1;
    if (FLineStart <= FLineEnd && FLineStart < FPar->CharCount)
        end = ClosingLinkX(FPar, FLineStart, FLineEnd, x + FPar->CharPos[size_t(FLineStart)].xoff,
                           FEngine.FPaintLastHyperlinkTag, false);
    if (end < 0) end = std::max(x, L.x + L.w);
    WritePDFLink(QRect(QPoint(x, L.Y), QPoint(end - 1, L.Y + L.h - 1)),
                 FEngine.FPaintLastHyperlinkName);
}

} // namespace verbora
