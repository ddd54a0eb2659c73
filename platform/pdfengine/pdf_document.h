#pragma once
// One PDF document being made: the state behind the environment pointer the
// entry points pass around. Pages arrive as page streams and are turned
// into content streams at once; fonts are subset and the catalog, outlines,
// structure tree and PDF/A parts are written when the document ends.
#include "platform/pdfengine/font_catalog.h"
#include "platform/pdfengine/object_store.h"
#include "platform/pdfengine/page_stream.h"
#include "platform/pdfengine/page_thread.h"
#include "platform/pdfengine/pdf_fonts.h"
#include "platform/pdfengine/pdf_thumbnail.h"
#include "platform/pdfengine/struct_tree.h"
#include "platform/pdfengine/temp_file.h"
#include "platform/pdfengine/wppdf.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kesto::pdfengine {

enum class PdfA { Off = 0, LevelA = 1, LevelB = 2, Level3B = 3 };

// Drawing under way: a page's or a form's content and the resources it uses.
struct Content {
    std::string ops;
    std::set<int> fonts;                 // font resource index -> object through FontSet
    std::map<std::string, int> xobjects; // resource name -> object
    std::map<std::string, int> shadings;
    std::map<std::string, int> extGStates; // constant alpha
    double width = 0, height = 0;          // points
    double xres = 72, yres = 72;
    int pageIndex = -1; // -1: a form
};

// The resource dictionary of a page's or form's content.
std::string ResourceDict(const Content& c);

struct PageInfo {
    int object = 0;
    int contents = 0;
    double width = 0, height = 0; // points
    double xres = 72, yres = 72;
    int rotation = 0;
    std::vector<int> annots;
    int structParents = -1;
    // The number of the page's marked contents; an MCID is the place of
    // one among them.
    uint32_t markedCount = 0;
};

struct OutlineItem {
    std::u16string title;
    std::string dest;
    int parent = 0; // 0: the top level
    std::vector<int> children;
    int object = 0;
};

struct FormXObject {
    int object = 0;
    double width = 0, height = 0; // points
};

struct FieldState {
    std::map<std::string, std::string> props;
    std::string font, fontName;
    int align = 0;
};

struct Image {
    int object = 0;
    int width = 0, height = 0;
};

class Document {
public:
    Document(WPPDF_Callback callback, void* user);
    ~Document();

    int32_t setIProp(int32_t id, int32_t value);
    void setSProp(int32_t id, std::u16string value);
    int32_t action(int32_t id, intptr_t value, void* data);
    void initializePage(const TWPPDF_InitRec* rec);

    // Reports through the callback (kind 1); on the page thread the report
    // waits until the caller calls again.
    void report(int32_t number, const std::string& text);

private:
    // Pages turned into content on a thread of the library's own
    // (WPPDF_IPROP_PAGETHREAD): the calls of a page (its description, its
    // start, its page streams, its end) are given to the page thread and
    // return at once; every other call first waits until the page thread
    // has done all it was given, and is then carried out on the caller's
    // thread. The document is thus only ever touched by one thread at a
    // time, in the order of the calls, and is made as without the thread.
    // What the page thread reports reaches the callback on the caller's
    // thread, at the caller's next call.
    void setPageThread(bool on);
    // A call of a page given to the page thread, with its result; nothing
    // when the call is to be carried out at once (out of order, or none of
    // a page's).
    std::optional<int32_t> actionBeside(int32_t id, intptr_t value, void* data);
    int32_t actionNow(int32_t id, intptr_t value, void* data);
    void initializePageNow(const TWPPDF_InitRec& rec);
    void beside(std::function<void()> work);
    // Waits until the page thread has done all it was given and hands on
    // what it reported.
    void settlePages();
    void deliverReports();

    // Document and output.
    int32_t startDoc(const void* name);
    int32_t endDoc();
    int32_t memoryOutput(intptr_t size, void* buffer);
    int32_t save(const void* name);
    // `announce`: the callback learns of the page first (message 20); the
    // caller has done so itself when the page is started on the page
    // thread.
    int32_t startPage(bool announce = true);
    int32_t endPage();
    std::string fileName(const void* name) const;
    void finish();
    // The file of the objects as they are, into FOutput; `id` is the
    // document ID given, or made from the bytes when `fixedId` is null.
    void serialize(int catalogId, int infoId, int encryptId, const std::string* fixedId,
                   std::string& id);
    // Where the bytes of the document wait: beside the target file, or in
    // the temporary folder for a document made in memory.
    std::string spoolFolder() const;
    // Bytes of the document could not be read back (reported): no file
    // can be given out.
    bool outputLost();
    // Whether the file is to be encrypted (never under PDF/A, reported).
    bool encrypting();
    // A string property as 8-bit text.
    std::string Latin1(int32_t id) const;
    std::string catalogParts(int pagesId);

    // Drawing a page stream into the current content.
    int32_t drawPageStream(const void* data, size_t size, const PDFCommandRecord* cmd);
    // The page stream being drawn, kept from one to the next (its list of
    // records keeps its room).
    PageStream FReadPage;
    void paint(const PageStream& page, double x, double y, double w, double h);
    void paintRecord(const PageStream& page, const PsRecord& r);
    // Records [first, second) of the page, one left-to-right run each, all
    // on one baseline: drawn as one text object.
    using RecordRange = std::pair<size_t, size_t>;
    void paintText(const PageStream& page, const std::vector<RecordRange>& runs);
    // Lists made once and used for every line and page: the runs of the
    // line being drawn, and the content size of the page ended last.
    std::vector<RecordRange> FLineRuns;
    size_t FLastPageOps = 0;
    // Records [from, to) of the page: one right-to-left run.
    void paintRightToLeft(const PageStream& page, size_t from, size_t to);
    // The font of a text record, else the fallback face (reported);
    // nullptr when neither loads.
    FontEntry* textFont(const PageStream& page, const PsRecord& r);
    struct PlacedGlyph {
        FontEntry* font = nullptr;
        uint32_t glyph = 0;
        double x = 0, y = 0;           // device units from the baseline start, y downwards
        const PsRecord* run = nullptr; // its colour; nullptr: the first run's
        // What the glyph stands for: textLength code units at textAt of the
        // line's text.
        uint32_t textAt = 0, textLength = 0;
    };
    std::vector<PlacedGlyph> FLineGlyphs; // the glyphs of the line being drawn
    // The texts of the line's glyphs one after the other: a string for each
    // glyph was made and freed for every character of every page.
    std::u16string FLineText;
    std::u16string_view glyphText(const PlacedGlyph& p) const {
        return std::u16string_view(FLineText).substr(p.textAt, p.textLength);
    }
    // A further run of a line drawn as one text object: its place from the
    // first run's start and its width, for its lines.
    struct LinePiece {
        const PsRecord* record = nullptr;
        double offset = 0, width = 0; // device units
    };
    std::vector<LinePiece> FLinePieces; // the further runs of the line being drawn
    // Draws the glyphs of a run with its colour, background and lines;
    // `width` is the run's width in device units. `more`: the further runs
    // of the line whose glyphs are among `glyphs`, for their lines.
    void drawGlyphs(const PsRecord& r, const std::vector<PlacedGlyph>& glyphs, double width,
                    const std::vector<LinePiece>& more = {});
    // A glyph of a colour bitmap font: its picture at the glyph's place and
    // size, with the text it stands for kept for extraction.
    void drawColorGlyph(const PsRecord& r, const PlacedGlyph& p);
    void paintComment(const PsRecord& r);
    // A rectangle of the page stream's comment records in PDF coordinates:
    // the records give it in the logical units the painting used, which
    // the transform in force (world transform and mapping) puts on the
    // page's device pixels. Turned or mirrored, it is the box around it.
    struct Box {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0; // x0 < x1, y0 < y1 (y upwards)
    };
    Box pageBox(double left, double top, double right, double bottom) const;
    void beginGroup();
    // Thumbnails: the drawing state handed to the page's thumbnail, and a
    // record drawn into it (text comes from drawGlyphs).
    Thumbnail* thumbnail();
    void thumbnailState();
    void thumbnailRecord(const PsRecord& r);
    void thumbnailJpeg(int32_t number, const double m[6]);
    void setColor(uint32_t argb, bool stroke);
    // The constant alpha of filling or stroking (0 to 255), where PDF/A
    // allows transparency; images, shadings and forms are drawn opaque.
    void setAlpha(uint32_t alpha, bool stroke);
    void opaqueFill() { setAlpha(255, false); }
    bool setPen(const PsPen& pen);
    void pathRect(double x, double y, double w, double h);
    void pathEllipse(double x, double y, double w, double h);
    void placeImage(const std::string& name, int object);
    std::string imageName(int object);

    // Images.
    int addArgbImage(const uint32_t* pixels, int w, int h);
    int32_t imageAction(PDFImageRecord* rec);
    int addJpeg(const std::string& jpeg, int declaredW, int declaredH, int colorKind);
    int addPng(const std::string& png);

    // Navigation, forms, structure.
    void addBookmark(const std::string& name, int page, double x, double y);
    int addLink(int page, double x0, double y0, double x1, double y1, const std::string& target);
    int32_t outlineAction(const PDFCommandRecord* cmd);
    int32_t formAction(int32_t id, const PDFCommandRecord* cmd);
    int32_t annotationAction(const PDFAnnotationRecord* rec);
    int32_t embedAction(const PDFEmbedRecord* rec);
    void addField(const CommentRecord& c, bool checkBox);
    // The face a text field's value is shown in: the one the field asks
    // for when a file of it is found, else the page's fallback face.
    FontEntry* fieldFont();
    // Opens marked content: an artifact (`tag` "Artifact") or the content
    // of a structure element; `kind` is the painter's sub-kind of it.
    void beginMarked(const std::string& tag, int32_t element, int32_t kind = 0,
                     const std::string& alt = std::string());
    // The element that contains what is drawn now: the one whose marked
    // content is open innermost, 0 for none.
    int32_t openElement() const;
    // An annotation of the page as the kid (an object reference) of a new
    // element with `tag` below the open element; the key the annotation
    // names as its /StructParent, or -1 in an untagged file.
    int annotationElement(const std::string& tag);
    // Gives the annotation object `id` its element (see annotationElement).
    void attachAnnotation(int key, int id);
    void endMarked();
    // Ends the marked content opened for a line of an untagged page.
    void closeAutoMark();
    // What an untagged page of a tagged file draws besides text (lines,
    // boxes, pictures) is an artifact: ends the line's text and opens one,
    // unless one is open.
    void markUntaggedDrawing();
    int newMcid(uint32_t element);
    int32_t autoParagraph();
    std::string structureTree();
    std::string outlines();
    std::string pdfaParts(const std::string& infoId);

    // Points of the current page from device units.
    double px(double x) const;
    double py(double y) const;
    bool tagged() const { return FPdfA == PdfA::LevelA; }
    bool noTransparency() const { return FPdfA == PdfA::LevelA || FPdfA == PdfA::LevelB; }
    Content& content() { return FForm ? *FForm : FPage; }

    WPPDF_Callback FCallback;
    void* FUser;

    // Properties.
    static constexpr int32_t kFontModeCid = 7;
    static constexpr int32_t kCidUnicode = 1, kCidSymbolOnly = 2;
    static constexpr int32_t kCompressFastDeflate = 3;
    int32_t FFontMode = 0, FCidFontMode = 0;
    int32_t FEncryption = 0, FSecurity = 0;
    bool FCompress = false;
    bool FUnicode = false;
    PdfA FPdfA = PdfA::Off;
    std::map<int32_t, std::u16string> FStrings;

    // State.
    bool FOpen = false;  // between 4533 and 4539
    bool FEnded = false; // 4534 done, the bytes made
    bool FSaved = false;
    bool FMemory = false;
    bool FPageOpen = false;
    bool FPageFailed = false;
    std::string FTarget;
    // The finished file.
    Spool FOutput;
    bool FOutputLost = false;
    // Finished objects of at least this many bytes wait in a temporary
    // file until the file is put together (WPPDF_IPROP_SPILLBYTES).
    int32_t FSpillBytes = int32_t(ObjectStore::kDefaultSpillBytes);
    TWPPDF_InitRec FInit{};
    bool FHasInit = false;

    ObjectStore FStore;
    FontSet FFonts;
    int FPagesId = 0;
    std::vector<PageInfo> FPages;
    Content FPage;
    std::unique_ptr<Content> FForm;
    std::string FFormName;
    std::map<std::string, FormXObject> FForms;
    std::map<std::string, int> FSharedResources; // dictionary -> object, 0 when met once

    // Page painting state: the page stream's device pixels onto points
    // from the top left of the page.
    double FScaleX = 1, FScaleY = 1, FOffX = 0, FOffY = 0;
    double FMatrix[6] = {1, 0, 0, 1, 0, 0};
    std::vector<std::pair<bool, std::vector<PsRect>>> FSavedClips;
    bool FHasClip = false;
    std::vector<PsRect> FClip;
    // The marked content open on the page, innermost last: whether it is
    // an artifact, and the painter's sub-kind.
    struct OpenMark {
        bool artifact = false;
        int32_t kind = 0;
        int32_t element = 0;
    };
    std::vector<OpenMark> FMarked;
    // The sub-kind of the marked content this library opens itself around
    // the text of an untagged page, and the line it is open for.
    static constexpr int32_t kAutoMark = -1;
    int32_t FAutoLine = 0, FAutoOrientation = 0;
    bool FPageHasTags = false;
    uint32_t FFillAlpha = 255, FStrokeAlpha = 255; // in force in the current group
    // Colours and line style in force in the current group, as written;
    // empty when not known.
    std::string FFillColor, FStrokeColor, FLineState;
    void forgetDrawingState() {
        FFillColor.clear();
        FStrokeColor.clear();
        FLineState.clear();
    }
    std::map<uint32_t, int> FAlphaStates; // alpha * 2 + stroke -> object
    std::string FFallbackFont;
    // The font of the last text record that named a readable one.
    FontEntry* FLastFont = nullptr;
    int32_t FLastFace = 0;
    std::string FLastFontFile;

    std::map<int32_t, Image> FJpegs;                     // by image number of the page comments
    std::map<int32_t, std::string> FJpegData;            // their bytes, kept for thumbnails
    std::map<int32_t, std::vector<uint32_t>> FJpegSmall; // decoded small, with the size
    std::map<int32_t, std::pair<int, int>> FJpegSmallSize;
    std::unique_ptr<Thumbnail> FThumb; // of the open page, when asked for
    bool FThumbnails = false;          // property 25
    bool FAnyThumbnail = false;
    int32_t FPageMode = 0;
    struct ColorGlyphImage {
        int object = 0;               // 0: no picture
        double box[4] = {0, 0, 0, 0}; // font units from the pen, y up
    };
    std::map<std::pair<const FontEntry*, uint32_t>, ColorGlyphImage> FColorGlyphs;
    std::map<uint64_t, int> FImagesByHash;  // ARGB and JPEG images drawn before
    std::map<int32_t, Image> FImages;       // by id of 4549
    std::map<int, std::string> FImageNames; // object -> resource name
    int FShadings = 0;

    std::map<std::string, std::string> FDests; // name -> destination array
    std::string FLastPointsLink;               // target of the link just given in points
    std::vector<OutlineItem> FOutlines;        // id = index + 1
    std::vector<int> FTopOutlines;
    std::set<int> FAcroFonts;
    std::vector<int> FFields;
    FieldState FField;
    FontCatalog FCatalog;
    StructTree FElems;
    // The pages with marked content in their order: the number of the
    // first one's (StructTree::addMarked) and the page's index. The marked
    // contents of a page follow each other, as pages are drawn one after
    // the other.
    std::vector<std::pair<uint32_t, uint32_t>> FMarkedStarts;
    // The page of a marked content (its number among all of them);
    // `hint` is the place in FMarkedStarts found before, where the next
    // one mostly is.
    size_t pageOfMarked(uint32_t serial, size_t& hint) const;
    // Pages that have a key in the parent tree (PageInfo::structParents).
    int FMarkedPages = 0;
    int32_t FNextAutoId = -1;
    // Parent-tree entries of annotations: key, element.
    std::vector<std::pair<int, uint32_t>> FAnnotParents;
    std::vector<std::pair<std::u16string, int>> FEmbedded;
    std::map<int, int> FAnnotIds; // id -> object
    int64_t FSubsetMicros = 0;

    // The page thread's side (see setPageThread). Whether a page is open
    // as the caller's calls have it, the page thread perhaps behind.
    bool FFrontPageOpen = false;
    std::mutex FLaterMutex;
    std::vector<std::pair<int32_t, std::u16string>> FLaterReports;
    // Last, so that it ends first, while what its work touches is there.
    std::unique_ptr<PageThread> FPageThread;
};

} // namespace kesto::pdfengine
