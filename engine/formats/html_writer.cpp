// The HTML writer's frame: options, head and body, the style sheet, text
// blocks, paragraphs, tables, rows, cells and lists.
#include "engine/formats/html_writer.h"

#include "engine/document/document_collection.h"
#include "engine/document/document_variables.h"
#include "engine/document/section_props.h"
#include "engine/document/text_block.h"
#include "engine/document/wp_object_factory.h"
#include "engine/model/attr_codes.h"
#include "engine/model/char_attr_interface.h"
#include "engine/model/default_font.h"
#include "engine/model/rtf_props.h"
#include "engine/model/stored_char_attr_interface.h"
#include "engine/model/style_sheet.h"
#include "engine/model/wp_units.h"
#include "platform/ascii_case.h"

#include <algorithm>
#include <cmath>

namespace verbora {

namespace {

constexpr char kClassName[] = "TWPHTMLWriter";
constexpr char kXHTMLNamespace[] = "http://www.w3.org/1999/xhtml";
constexpr double kDefaultFontSizePt = 11.0;
constexpr int kTableStackGrowth = 20;
constexpr int kMaxStyleNameAfterDot = 255;
// Indent of one numbering level when "-writenumbers" writes the numbers.
constexpr int32_t kNumberLevelIndent = 360;

bool SameText(const QString& a, const char* b) {
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// Rounded to the nearest pixel.
int32_t TwipsToHTMLPixels(int32_t twips, int32_t resolution) {
    return int32_t(std::nearbyint(double(twips) * resolution / 1440.0));
}

bool IsCellPar(const TParagraph* p) {
    return p && p->prop.contains(paprIsTable) && p->ParagraphType() != wpIsTable &&
           p->ParagraphType() != wpIsTableRow && p->ParentPar() &&
           p->ParentPar()->ParagraphType() == wpIsTableRow;
}

// What goes into a style sheet may not end the `style` element or its
// comment: "<" becomes the CSS escape of the character.
// Nor may it hold "--", which no XML comment may contain: the second
// hyphen becomes its CSS escape.
QString SheetSafe(QString s) {
    s.replace(QLatin1Char('<'), QLatin1String("\\3C "));
    s.replace(QLatin1String("--"), QLatin1String("-\\2D "));
    return s;
}

} // namespace

int WPHTMLFontSizeNumber(double pt) {
    static constexpr struct {
        double from, to;
    } kRanges[] = {{0, 8}, {9, 10}, {11, 12}, {13, 16}, {17, 22}, {23, 28}, {29, 255}};
    for (int i = 0; i < int(std::size(kRanges)); ++i)
        if (pt >= kRanges[i].from && pt <= kRanges[i].to) return i + 1;
    return 0;
}

// ---- class ------------------------------------------------------------------

TWPHTMLWriter::TWPHTMLWriter(TWPRTFDataCollectionBase* RTFDataCollection)
    : TWPCustomTextWriter(RTFDataCollection),
      FCharAttr(std::make_unique<TWPStoredCharAttrInterface>(FRTFProps)) {
    FDontSeparateTables = true;
    FNeedEndParInSelections = true;
    FNeedEndPar = false;
    WriterModes.insert(wpwpUpdateCharAttrAtParEnd);
}

TWPHTMLWriter::~TWPHTMLWriter() {
    FreeLists();
}

bool TWPHTMLWriter::AcceptsFormatName(const QString& Name) {
    return AcceptsFormatNameBase(QLatin1String(kClassName), Name) || SameText(Name, "HTML") ||
           SameText(Name, "XHTML") || SameText(Name, "HTM");
}

const TVerboraReaderWriterClass* TWPHTMLWriter::Class() {
    static const TVerboraReaderWriterClass cls{
        QLatin1String(kClassName),
        {},
        [](const QString& name) { return AcceptsFormatName(name); },
        [](TWPRTFDataCollectionBase* doc) -> std::unique_ptr<TVerboraReaderWriter> {
            return std::make_unique<TWPHTMLWriter>(doc);
        }};
    return &cls;
}

void TWPHTMLWriter::SetOptions(const QString& optstr) {
    FHyperlinkNoATTR = true;
    FOptWriteSPAN = true;
    const qsizetype dash = optstr.indexOf(QLatin1Char('-'));
    if (dash >= 0) {
        QString o = optstr.mid(dash).toLower() + QLatin1Char(',');
        auto has = [&o](const char* w) { return o.contains(QLatin1String(w)); };
        FOptWriteBaseFont = has("-writebasefont,");
        FOptUseDefaultFont = has("-usedefaultfont,");
        FOptWriteAllFontNames = has("-writeallfontnames,");
        FOptPageInfo = has("-pageinfo,");
        FOptDontEmbedImages = has("-dontembedimages,");
        FOptPrependCID = has("-prependcid,");
        if (has("-writefont,")) FOptWriteSPAN = false;
        FOptDontWriteStyleParam = has("-dontwritestyleparam,");
        FOptWriteAllColWidths = has("-writeallcolwidths,");
        FOptUseSTDWidthHeight = has("-usestdwidthheight,");
        FOptDontWriteFontParams = has("-dontwritefontparams,");
        FOptNoAutoNBSP = has("-noautonbsp,");
        FOptIgnoreHeaderFooter = has("-ignoreheaderfooter,");
        fOptDontWriteListType = has("-dontwritelisttype,");
        FOptWriteNumbers = has("-writenumbers,");
    }
    FSPANnoATTR = !FOptDontWriteStyleParam;
    const QString name = dash < 0 ? optstr : optstr.left(dash);
    FXHTMLMode = SameText(name, "xhtml");
    if (FXHTMLMode) {
        nbsp = QStringLiteral("&#160;");
        FOptWriteSPAN = true;
        FOptUseSTDWidthHeight = false;
    } else {
        nbsp = QStringLiteral("&nbsp;");
    }
    TWPCustomTextWriter::SetOptions(optstr);
    // XHTML declares UTF-8 in its head, so it is written as UTF-8 all
    // through: the declaration is true and no HTML-only entity appears.
    if (FXHTMLMode) Switches.FOptUTF8 = true;
}

// ---- output helpers -------------------------------------------------------------

bool TWPHTMLWriter::Raw(const QString& s) {
    if (Switches.FOptUTF8 && !FOptUnicode) return WriteString(s.toUtf8());
    return WriteString(s);
}

bool TWPHTMLWriter::Attr(const char* name, const QString& value) {
    return WriteString(" ") && WriteString(name) && WriteString("=\"") && WriteHTMLString(value) &&
           WriteString("\"");
}

bool TWPHTMLWriter::AttrCSS(const char* name, const QString& css) {
    QString v = css;
    v.replace(QLatin1Char('&'), QLatin1String("&amp;"))
        .replace(QLatin1Char('<'), QLatin1String("&lt;"))
        .replace(QLatin1Char('>'), QLatin1String("&gt;"))
        .replace(QLatin1Char('"'), QLatin1String("&#34;"));
    return AttrRaw(name, v);
}

bool TWPHTMLWriter::AttrRaw(const char* name, const QString& value) {
    return WriteString(" ") && WriteString(name) && WriteString("=\"") && Raw(value) &&
           WriteString("\"");
}

bool TWPHTMLWriter::AttrBare(const char* name, const QString& value) {
    if (FXHTMLMode) return AttrRaw(name, value);
    return WriteString(" ") && WriteString(name) && WriteString("=") && Raw(value);
}

// ---- frame ------------------------------------------------------------------------

void TWPHTMLWriter::DefaultFont(QString& name, double& sizePt) {
    name.clear();
    sizePt = 0;
    if (TWPOwnedCharAttrInterface* a = FRTFDataCollection->ANSITextAttr()) {
        a->GetFontName(name);
        float s = 0;
        if (a->GetFontSize(s)) sizePt = s;
    }
    if (name.isEmpty()) name = QLatin1String(WPDefaultFontName);
    if (sizePt <= 0) sizePt = kDefaultFontSizePt;
}

bool TWPHTMLWriter::WriteHeader() {
    LastChar = 0;
    FRefEnded = false;
    FPendingHigh = 0;
    FreeLists();
    FTablePars.clear();
    LockWriting -= int32_t(FLockedCells.size());
    LockWriting = std::max(LockWriting, 0);
    FLockedCells.clear();
    FCharAttrOpen = FFontOpen = FSpanOpen = false;
    FOpenStyleTags.clear();
    FOpenSPANStyle = nullptr;
    FPageDivOpen = false;
    FFooterFirstPar = nullptr;
    FNotes.clear();
    bool ok = true;
    if (!FBeforeHeader.isEmpty()) ok = Raw(FBeforeHeader) && CRLF();
    const bool body = OnlyBody();
    if (!body) {
        if (FXHTMLMode) {
            ok = ok && Raw("<!DOCTYPE html>") && CRLF() && Raw("<html") &&
                 AttrRaw("xmlns", QLatin1String(kXHTMLNamespace)) && Raw(">") && CRLF();
        } else {
            ok = ok && Raw("<html>") && CRLF();
        }
    }
    FTableStackPos = -1;
    QString fontName;
    double fontSize = 0;
    DefaultFont(fontName, fontSize);
    if (!body) {
        ok = ok && Raw("<head>");
        if (FXHTMLMode)
            ok = ok && Raw("<meta") && AttrRaw("charset", "utf-8") && Raw("/>") && CRLF();
        QString title;
        if (TWPRTFExtraDataCollection* vars = FRTFDataCollection->RTFVariables()) {
            title = vars->GetString(QStringLiteral("Title"));
            if (title.isEmpty()) title = vars->GetString(QStringLiteral("Subject"));
        }
        if (!title.isEmpty()) {
            // Escaped: a title holding "<" or "&" must not break the page.
            ok = ok && Raw("<title>") && WriteHTMLString(title) && Raw("</title>");
        } else if (FXHTMLMode) {
            ok = ok && Raw("<title></title>") && CRLF();
        }
        if (!CssPath().isEmpty()) {
            ok = ok && Raw("<link") && AttrRaw("rel", "stylesheet") && Attr("href", CssPath()) &&
                 Raw("/>");
        } else if (!HasStore(soDontWriteStyleSheet) && HasStyleSheet()) {
            ok = ok && CRLF() && Raw("<style><!--") && CRLF() && WriteStyleSheet() && CRLF() &&
                 Raw("--></style>");
        }
        ok = ok && Raw("</head>");
        if (!FBodyExtra.isEmpty()) {
            ok = ok && Raw("<body ") && Raw(FBodyExtra) && Raw(">") && CRLF();
        } else {
            QString style;
            if (FOptPageInfo) {
                TTextHeader* h = FRTFDataCollection->Header();
                if (h) {
                    style = QLatin1String("margin-left:") + TwipsToInchStr(h->LeftMargin()) +
                            QLatin1String(";margin-right:") + TwipsToInchStr(h->RightMargin()) +
                            QLatin1String(";margin-top:") + TwipsToInchStr(h->TopMargin()) +
                            QLatin1String(";margin-bottom:") + TwipsToInchStr(h->BottomMargin());
                }
            }
            if (FOptUseDefaultFont && !FOptWriteBaseFont && !HasStore(soWriteBasefontTag)) {
                if (!style.isEmpty()) style += QLatin1Char(';');
                style += QLatin1String("font-family:") + fontName + QLatin1String(";font-size:") +
                         FloatToStrFixed2(fontSize) + QLatin1String("pt");
            }
            ok = ok && Raw("<body");
            if (!style.isEmpty()) ok = ok && AttrCSS("style", style);
            ok = ok && Raw(">") && CRLF();
        }
    }
    if (FragmentCode()) ok = ok && Raw("<!--StartFragment-->");
    if (FOptUseDefaultFont && (FOptWriteBaseFont || HasStore(soWriteBasefontTag))) {
        ok = ok && Raw("<basefont") &&
             AttrCSS("style", QLatin1String("font-family:'") + fontName +
                                  QLatin1String("';font-size:") + FloatToStrFixed2(fontSize) +
                                  QLatin1String("pt;")) &&
             Raw("/>");
    }
    return ok;
}

bool TWPHTMLWriter::WriteFooter() {
    bool ok = CloseLists(nullptr);
    ok = WriteNoteTexts() && ok;
    if (FragmentCode()) ok = ok && Raw("<!--EndFragment-->");
    if (!OnlyBody()) ok = ok && Raw("</body>") && Raw("</html>");
    return ok;
}

// A page has one header and one footer, those of its first page: the
// document's (not a section's) first page's (a letterhead) where it has
// one, else the one for every page, else the one of its odd pages. None
// when the first page has none.
TWPRTFDataBlock* TWPHTMLWriter::PageDivBlock(TWPPagePropertyKind kind) const {
    static constexpr TWPPagePropertyRange kFirstPageRanges[] = {wpraOnFirstPage, wpraOnAllPages,
                                                                wpraOnOddPages};
    for (TWPPagePropertyRange range : kFirstPageRanges)
        for (int i = 0; i < FRTFDataCollection->Count(); ++i) {
            TWPRTFDataBlock* b = FRTFDataCollection->Items(i);
            if (b && b->Kind() == kind && b->Range() == range && b->UsedForSectionID() == 0 &&
                !b->Empty())
                return b;
        }
    return nullptr;
}

bool TWPHTMLWriter::StartElement(TWPRTFDataBlock* Block) {
    if (!Block || FOptIgnoreHeaderFooter || Block->Empty()) return false;
    if (Block->Kind() == wpIsLoadedBody || Block->Kind() == wpIsOwnerSelected) return false;
    if (!FWrittenBody && Block->Kind() != wpIsHeader) return false;
    const bool pagePart = Block->Kind() == wpIsHeader || Block->Kind() == wpIsFooter;
    // The header and footer of the page stand in a "div" that names them,
    // so that a reader puts them back on the pages and not into the text.
    // The page parts of other pages and of sections have no place in the
    // page: written as they are, their text would become the body's.
    if (pagePart && !OnlyBody() && Block != PageDivBlock(Block->Kind())) return false;
    FDefParStyleNr = Block->StyleNr();
    FPageDivOpen = !OnlyBody() && pagePart;
    FFooterFirstPar = FPageDivOpen && Block->Kind() == wpIsFooter ? Block->_FFirstPar() : nullptr;
    if (FPageDivOpen)
        return Raw("<div") &&
               AttrRaw("title", Block->Kind() == wpIsHeader ? QStringLiteral("header")
                                                            : QStringLiteral("footer")) &&
               Raw(">") && CRLF();
    return true;
}

bool TWPHTMLWriter::EndElement(TWPRTFDataBlock* Block) {
    (void)Block;
    bool ok = CloseLists(nullptr);
    if (FPageDivOpen) ok = ok && Raw("</div>") && CRLF();
    FPageDivOpen = false;
    FFooterFirstPar = nullptr;
    FDefParStyleNr = 0;
    return ok;
}

// ---- style sheet -------------------------------------------------------------------

bool TWPHTMLWriter::HasStyleSheet() {
    return FRTFProps && FRTFProps->ParStyles() && FRTFProps->ParStyles()->Count() > 0;
}

bool TWPHTMLWriter::WriteStyleSheet() {
    TWPRTFStyleCollection* styles = FRTFProps ? FRTFProps->ParStyles() : nullptr;
    bool ok = true;
    bool hasDiv = false;
    // The paper and margins, as a reader of the page takes them back. A
    // page's header starts at its top margin and its footer ends at its
    // bottom margin, the text standing between them: with a header (or
    // footer) in the page, the margin is where the document has it, which
    // may be nearer the paper's edge than the text.
    if (TTextHeader* h = FRTFDataCollection->Header()) {
        const bool pageParts = !OnlyBody() && !FOptIgnoreHeaderFooter;
        const auto margin = [&](TWPPagePropertyKind kind, int32_t text, int32_t part) {
            return pageParts && part > 0 && part < text && PageDivBlock(kind) ? part : text;
        };
        const int32_t top = margin(wpIsHeader, h->TopMargin(), h->MarginHeader());
        const int32_t bottom = margin(wpIsFooter, h->BottomMargin(), h->MarginFooter());
        ok = ok &&
             Raw(QLatin1String("@page{size:") + TwipsToInchStr(h->PageWidth()) + QLatin1Char(' ') +
                 TwipsToInchStr(h->PageHeight()) + QLatin1String(";margin:") + TwipsToInchStr(top) +
                 QLatin1Char(' ') + TwipsToInchStr(h->RightMargin()) + QLatin1Char(' ') +
                 TwipsToInchStr(bottom) + QLatin1Char(' ') + TwipsToInchStr(h->LeftMargin()) +
                 QLatin1String(";}")) &&
             CRLF();
    }
    if (styles) {
        for (TWPRTFStyleElement* e : styles->Elements()) {
            if (!e) continue;
            const QString name = e->NameNoSpace();
            // A page rule read from a style sheet is no class: the page
            // set-up is written from the document's own above.
            if (name.isEmpty() || name.startsWith(QLatin1Char('@'))) continue;
            if (SameText(name, "div")) hasDiv = true;
            QString css = e->TextStyle()->AGet_CSS(true, true, false, true, false, false, 0);
            // A paragraph element ("p.<class>" is written as "<p") without
            // margins gets HTML's own: a style for one that has none says so.
            int32_t v = 0;
            if (name.startsWith(QLatin1String("p."), Qt::CaseInsensitive) &&
                !e->TextStyle()->AGetInherited(WPAT_SpaceBefore, v) &&
                !e->TextStyle()->AGetInherited(WPAT_SpaceAfter, v))
                css += QLatin1String("margin-top:0in;margin-bottom:0in;");
            QString line;
            if (!name.contains(QLatin1Char('.')) && !name.contains(QLatin1Char('#')))
                line += QLatin1Char('.');
            line += name + QLatin1Char('{') + css + QLatin1Char('}');
            ok = ok && Raw(SheetSafe(line)) && CRLF();
        }
    }
    if (!hasDiv) {
        QString fontName;
        double fontSize = 0;
        DefaultFont(fontName, fontSize);
        ok = ok &&
             Raw(SheetSafe(QLatin1String("div{font-family:'") + fontName +
                           QLatin1String("';font-size:") + FloatToStrFixed2(fontSize) +
                           QLatin1String("pt;}"))) &&
             CRLF();
    }
    return ok;
}

// ---- class, id, name -------------------------------------------------------------

QString TWPHTMLWriter::StyleNameOf(TParagraph* par) {
    TWPRTFStyleCollection* styles = FRTFProps ? FRTFProps->ParStyles() : nullptr;
    if (!styles || !par) return QString();
    QString name = par->Style() > 0 ? styles->GetStyleName(par->Style()) : QString();
    if (name.isEmpty() && FDefParStyleNr > 0) name = styles->GetStyleName(FDefParStyleNr);
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    return name;
}

bool TWPHTMLWriter::WriteClassOrId(const QString& styleName) {
    if (styleName.isEmpty()) return true;
    const qsizetype hash = styleName.indexOf(QLatin1Char('#'));
    if (hash >= 0) return Attr("id", styleName.mid(hash + 1));
    if (styleName.startsWith(QLatin1Char('.'))) return Attr("class", styleName.mid(1));
    return Attr("class", styleName);
}

bool TWPHTMLWriter::WriteNameAttr(TParagraph* par) {
    return par->Name().isEmpty() || Attr("name", par->Name());
}

// ---- lists -----------------------------------------------------------------------

bool TWPHTMLWriter::OpenList(TWPTextStyle* numStyle, int32_t level, int32_t start) {
    const int32_t mode = numStyle ? numStyle->AGetDef(WPAT_NumberMode, 24) : 24;
    auto entry = new TWPHTNumberRef{FNumStack, level, QString(), numStyle};
    FNumStack = entry;
    if (fOptDontWriteListType) {
        if (mode >= 1 && mode <= 5) {
            entry->ClosedTag = QStringLiteral("</ol>");
            return Raw("<ol>") && CRLF();
        }
        entry->ClosedTag = QStringLiteral("</ul>\r\n");
        return Raw("<ul>") && CRLF();
    }
    auto ol = [&](const char* type) {
        entry->ClosedTag = QStringLiteral("</ol>");
        // A list that counts on from another number says where it starts
        // (every list counts from 1 unless it says so), before its type:
        // other programs read a type given first as counting from 1.
        return Raw("<ol") && (start <= 1 || AttrRaw("start", QString::number(start))) &&
               AttrRaw("type", QLatin1String(type)) && Raw(">");
    };
    switch (mode) {
    case 2:
        return ol("I");
    case 3:
        return ol("i");
    case 4:
        return ol("A");
    case 5:
        return ol("a");
    case 19:
        entry->ClosedTag = QStringLiteral("</ul>");
        return Raw("<ul") && AttrRaw("style", QStringLiteral("list-style-type:circle;")) &&
               Raw(">");
    case 24:
        // "disc" is the CSS keyword for a filled bullet.
        entry->ClosedTag = QStringLiteral("</ul>\r\n");
        return Raw("<ul") && AttrRaw("style", QStringLiteral("list-style-type:disc;")) && Raw(">");
    default:
        return ol("1");
    }
}

bool TWPHTMLWriter::CloseLists(TWPHTNumberRef* downTo) {
    bool ok = true;
    while (FNumStack && FNumStack != downTo) {
        TWPHTNumberRef* e = FNumStack;
        FNumStack = e->Parent;
        ok = Raw(e->ClosedTag) && ok;
        delete e;
    }
    return ok;
}

void TWPHTMLWriter::FreeLists() {
    while (FNumStack) {
        TWPHTNumberRef* e = FNumStack;
        FNumStack = e->Parent;
        delete e;
    }
}

// ---- paragraphs -------------------------------------------------------------------

bool TWPHTMLWriter::IsCoveredCell(TParagraph* par) const {
    if (!IsCellPar(par)) return false;
    return par->prop.contains(paprRowMerge) ||
           (par->prop.contains(paprColMerge) && par->CharCount == 0);
}

bool TWPHTMLWriter::WriteParagraphStart(TParagraph* par, TWPParagraphType ParagraphType,
                                        TWPTextStyle* Style) {
    (void)Style;
    if (!par) return true;
    LastChar = 0;
    FRefEnded = false;
    FCloseParTag.clear();
    if (IsCoveredCell(par)) {
        // What a covered cell holds would land between the table's cells:
        // nothing of it is written. A cell under a row span still takes
        // its column of the row, so that the row's last cell spans only
        // the columns that are left.
        if (par->prop.contains(paprRowMerge))
            if (TWPHTMLWriterTableStack* t = OpenTable()) ++t->CurrCol;
        WriteBufferFlush();
        ++LockWriting;
        FLockedCells.push_back(par);
        return true;
    }
    bool ok = true;
    // The first paragraph inside a numbered cell ends the cell's list item
    // (a list around the whole table is not the cell's).
    if (!par->PrevPar() && IsCellPar(par->ParentPar()) && FNumStack &&
        (!OpenTable() || FNumStack != OpenTable()->FNumStack))
        ok = Raw("</li>");
    last_charattr_index = 0xFFFFFFFFu;

    if (IsCellPar(par)) {
        ok = WriteCellStart(par) && ok;
    } else if (ParagraphType == wpIsTable && par->ChildPar()) {
        ok = WriteTableStart(par) && ok;
    } else if (ParagraphType == wpIsTableRow) {
        ok = WriteRowStart(par) && ok;
    } else {
        ok = WriteOtherStart(par, ParagraphType) && ok;
    }
    return ok;
}

// HTML gives a cell's width without its padding and, for a cell spanning
// columns, over all of them: the cell's own width, the widths of the cells
// merged into it, less the padding its style says (the cell's own left and
// right padding, as its CSS text holds them) when the style is written.
int32_t TWPHTMLWriter::HtmlCellWidth(TParagraph* cell, int32_t width, bool styled) {
    for (TParagraph* c = cell->NextPar(); c && c->prop.contains(paprColMerge); c = c->NextPar()) {
        int32_t w = 0;
        if (c->AGet(WPAT_COLWIDTH, w) && w > 0) width += w;
    }
    if (!styled) return width;
    const int32_t padding = std::max(0, cell->AGetDef(WPAT_PaddingLeft, 0)) +
                            std::max(0, cell->AGetDef(WPAT_PaddingRight, 0));
    return std::max(0, width - padding);
}

bool TWPHTMLWriter::WriteCellStart(TParagraph* par) {
    bool ok = Raw("<td");
    const bool empty = par->Empty({}, false, false);
    TWPHTMLWriterTableStack* t = OpenTable();
    if (t) ++t->CurrCol;
    QString css = par->AGet_CSS(true, true, false, !(t && t->DontWriteCellBrd), false, false, 0);
    const bool attrWidth = FOptDontWriteStyleParam || FOptUseSTDWidthHeight;
    int32_t v = 0;
    if (par->AGet(WPAT_COLWIDTH, v)) {
        v = HtmlCellWidth(par, v, !FOptDontWriteStyleParam);
        if (attrWidth)
            ok = ok &&
                 AttrRaw("width", QString::number(TwipsToHTMLPixels(v, WPScreenPixelsPerInch))) &&
                 Raw(" ");
        else
            css += QLatin1String("width:") + TwipsToInchStr(v) + QLatin1Char(';');
    } else if (par->AGet(WPAT_COLWIDTH_PC, v)) {
        if (attrWidth)
            ok = ok && AttrRaw("width", QString::number(v / 100) + QLatin1Char('%'));
        else
            css += QLatin1String("width:") + QString::number(v / 100) + QLatin1String("%;");
    } else if (FOptWriteAllColWidths) {
        const int32_t w = par->_IsWidthTw();
        if (FOptDontWriteStyleParam)
            ok = ok &&
                 AttrRaw("width", QString::number(TwipsToHTMLPixels(w, WPScreenPixelsPerInch))) &&
                 Raw(" ");
        else
            css += QLatin1String("width:") + TwipsToInchStr(w) + QLatin1Char(';');
    }
    // The row's least height, given by its first cell as HTML gives it: in
    // pixels, without the cell's padding.
    bool firstOfRow = true;
    for (TParagraph* c = par->PrevPar(); c && firstOfRow; c = c->PrevPar())
        firstOfRow = IsCoveredCell(c);
    if (TParagraph* row = par->ParentPar();
        firstOfRow && row && row->AGet(WPAT_BoxMinHeight, v) && v > 0) {
        const int32_t height = std::max(0, v - std::max(0, par->AGetDef(WPAT_PaddingTop, 0)) -
                                               std::max(0, par->AGetDef(WPAT_PaddingBottom, 0)));
        ok = ok &&
             AttrRaw("height", QString::number(TwipsToHTMLPixels(height, WPScreenPixelsPerInch)));
    }
    int32_t span = 0;
    if (par->NextPar() || !t) {
        span = std::max(par->ColSpan(), 0);
    } else {
        span = std::max(t->MaxCol - t->CurrCol, 0);
    }
    if (span > 0) {
        ok = ok && AttrRaw("colspan", QString::number(span + 1));
        if (t) t->CurrCol += span;
    }
    if (par->AGet(WPAT_VertAlignment, v)) {
        static const char* const kVAlign[] = {"top", "middle", "bottom", "middle"};
        if (v >= 0 && v <= 3) ok = ok && AttrRaw("valign", QLatin1String(kVAlign[v]));
    }
    const int32_t rows = par->RowSpan();
    if (rows > 0) ok = ok && AttrRaw("rowspan", QString::number(rows + 1)) && Raw(" ");
    if (!FOptDontWriteStyleParam && !css.isEmpty()) ok = ok && AttrCSS("style", css);
    ok = ok && WriteClassOrId(StyleNameOf(par)) && WriteNameAttr(par) && Raw(">");

    int32_t level = 0;
    bool skip = false;
    TWPTextStyle* numStyle =
        FOptWriteNumbers ? par->GetNumberStyle(level, skip) : ListStyleOf(par, level);
    if (numStyle) {
        if (FOptWriteNumbers) {
            TWPTextStyle* ns = nullptr;
            const QString text = par->GetNumberText(ns);
            // Escaped, as in other paragraphs: a "<" in a numbering text
            // must not open a tag.
            ok = ok && WriteHTMLString(text + QLatin1Char('\t'));
        } else {
            if (FNumStack == (t ? t->FNumStack : nullptr)) ok = ok && OpenList(numStyle, level);
            ok = ok && Raw("<li>");
        }
    }
    if (par->CharCount == 0 && par->LoadedCharAttr() != 0) {
        last_charattr_index = par->LoadedCharAttr();
        ok = UpdateCharAttrEx(par->LoadedCharAttr(), par, -1) && ok;
    }
    if (empty && !HasStore(spDontWriteNBSP) && !FOptNoAutoNBSP && !par->ChildPar() && par->Next())
        ok = ok && Raw(nbsp);
    return ok;
}

void TWPHTMLWriter::ScanTable(TParagraph* table, TWPHTMLWriterTableStack& entry, int32_t& reference,
                              bool& uniform) {
    reference = 0;
    uniform = true;
    bool first = true;
    int32_t color = -1;
    bool colorFound = false;
    for (TParagraph* row = table->ChildPar(); row; row = row->NextPar()) {
        int32_t count = 0;
        const bool lastRow = !row->NextPar();
        for (TParagraph* cell = row->ChildPar(); cell; cell = cell->NextPar()) {
            ++count;
            if (!uniform) continue;
            int32_t flags = 0;
            cell->AGetInherited(WPAT_BorderFlags, flags);
            if (first) {
                reference = flags;
                first = false;
                if (!lastRow) continue;
            }
            if (!lastRow) {
                uniform = flags == reference;
                continue;
            }
            if ((flags & ~8) != reference || (flags & 4) == 0) {
                uniform = false;
                continue;
            }
            static constexpr uint8_t kColorCodes[] = {WPAT_BorderColor, WPAT_BorderColorL,
                                                      WPAT_BorderColorR, WPAT_BorderColorT,
                                                      WPAT_BorderColorB};
            if (!colorFound) {
                for (uint8_t code : kColorCodes) {
                    int32_t c = 0;
                    if (cell->AGetInherited(code, c)) {
                        color = c;
                        colorFound = true;
                        break;
                    }
                }
            }
            // Every colour the cell sets is that one colour.
            for (uint8_t code : kColorCodes) {
                int32_t c = 0;
                if (cell->AGetInherited(code, c) && c != color) {
                    uniform = false;
                    break;
                }
            }
        }
        entry.MaxCol = std::max(entry.MaxCol, count);
    }
    if (first) uniform = false;
}

QString TWPHTMLWriter::LetterSpacingCSS(int32_t twips) {
    return QLatin1String("letter-spacing:") + FloatToStrFixed2(twips / 20.0) + QLatin1String("pt;");
}

bool TWPHTMLWriter::WriteTableStart(TParagraph* par) {
    bool ok = Raw("<table");
    ++FTableStackPos;
    if (FTableStackPos >= int32_t(FTableStack.size()))
        FTableStack.resize(FTableStack.size() + kTableStackGrowth);
    FTablePars.push_back(par);
    TWPHTMLWriterTableStack& t = FTableStack[size_t(FTableStackPos)];
    t = TWPHTMLWriterTableStack{};
    t.FNumStack = FNumStack;
    int32_t reference = 0;
    bool uniform = false;
    ScanTable(par, t, reference, uniform);
    t.CurrCol = 0;
    ok = ok && WriteClassOrId(StyleNameOf(par));
    QString css = par->AGet_CSS(true, true, false, true, false, false, 0);
    if (css.isEmpty()) css = QStringLiteral("padding:0px;margin:0px;");
    int32_t v = 0;
    if (par->AGet(WPAT_BoxMarginLeft, v))
        css += QLatin1String("margin-left:") + TwipsToInchStr(v) + QLatin1Char(';');
    // A table centred or at the right between the margins says so.
    if (const int32_t box = par->AGetDef(WPAT_Box_Align, 0); box & WPBoxAlignCentre)
        ok = ok && AttrRaw("align", QStringLiteral("center"));
    else if (box & WPBoxAlignRight)
        ok = ok && AttrRaw("align", QStringLiteral("right"));
    if (!FXHTMLMode)
        ok = ok && AttrRaw("cellpadding", QStringLiteral("0")) &&
             AttrRaw("cellspacing", QStringLiteral("0"));
    if (uniform) {
        ok = ok && AttrBare("border", reference > 0 ? QStringLiteral("1") : QStringLiteral("0"));
        t.DontWriteCellBrd = true;
    } else {
        t.DontWriteCellBrd = false;
    }
    if (par->AGet(WPAT_BoxWidth, v)) {
        if (FOptDontWriteStyleParam)
            ok = ok &&
                 AttrRaw("width", QString::number(TwipsToHTMLPixels(v, WPScreenPixelsPerInch)));
        else
            css += QLatin1String("width:") + TwipsToInchStr(v) + QLatin1Char(';');
    } else if (par->AGet(WPAT_BoxWidth_PC, v)) {
        if (FOptDontWriteStyleParam)
            ok = ok && AttrRaw("width", QString::number(v / 100) + QLatin1Char('%'));
        else
            css += QLatin1String("width:") + QString::number(v / 100) + QLatin1String("%;");
    } else {
        ok = ok && AttrRaw("width", QStringLiteral("100%"));
    }
    if (!FOptDontWriteStyleParam) ok = ok && AttrCSS("style", css);
    return ok && WriteNameAttr(par) && Raw(">");
}

bool TWPHTMLWriter::WriteRowStart(TParagraph* par) {
    bool ok = Raw("<tr");
    TWPHTMLWriterTableStack* t = OpenTable();
    if (t) t->CurrCol = 0;
    ok = ok && WriteClassOrId(StyleNameOf(par));
    static const char* const kVAlign[] = {"top", "middle", "bottom", "middle"};
    int32_t v = 0;
    if (par->AGet(WPAT_VertAlignment, v)) {
        if (v >= 0 && v <= 3) ok = ok && AttrRaw("valign", QLatin1String(kVAlign[v]));
    } else {
        ok = ok && AttrRaw("valign", QStringLiteral("top"));
    }
    QString css = par->AGet_CSS(true, true, false, !(t && t->DontWriteCellBrd), false, false, 0);
    if (par->prop.contains(paprNewPage)) css += QLatin1String("page-break-before:always;");
    if (!FOptDontWriteStyleParam && !css.isEmpty()) ok = ok && AttrCSS("style", css);
    return ok && WriteNameAttr(par) && Raw(">");
}

bool TWPHTMLWriter::WriteOtherStart(TParagraph* par, TWPParagraphType type) {
    bool ok = true;
    QString styleName = StyleNameOf(par);
    const qsizetype dot = styleName.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        FCloseParTag = styleName.left(dot);
        styleName = styleName.mid(dot + 1, kMaxStyleNameAfterDot);
    }

    QString numberText;
    QString numberFont;
    int32_t basis = 0;
    TWPTextStyle* numStyle = nullptr;
    int32_t level = 0;
    if (FOptWriteNumbers) {
        TWPTextStyle* ns = nullptr;
        numberText = par->GetNumberText(ns);
        if (!numberText.isEmpty()) {
            numberText += QLatin1Char('\t');
            if (ns) numberFont = ns->AGetFontName();
            int32_t l = 0;
            bool skip = false;
            par->GetNumberStyle(l, skip);
            basis = l * kNumberLevelIndent;
        }
    } else {
        numStyle = ListStyleOf(par, level);
        if (!numStyle) level = 0;
    }

    // Lists of other numbering styles end where a paragraph without
    // numbering level (none, or 0 of a single numbering style) or one of the
    // same or a lower level begins; a list of the paragraph's own numbering
    // style ends where it begins at a lower level (one numbering style may
    // number several levels, as the nested lists of a web page do).
    // Inside a table cell the lists around the table stay open.
    TWPHTMLWriterTableStack* t = par->Cell() ? OpenTable() : nullptr;
    TWPHTNumberRef* floor = t ? t->FNumStack : nullptr;
    const auto endsHere = [&](const TWPHTNumberRef* e) {
        if (e->NumStyle == numStyle) return level > 0 && e->NumLevel > level;
        return !numStyle || level <= 0 || e->NumLevel >= level;
    };
    while (FNumStack && FNumStack != floor && endsHere(FNumStack)) {
        TWPHTNumberRef* e = FNumStack;
        FNumStack = e->Parent;
        ok = Raw(e->ClosedTag) && ok;
        delete e;
    }

    bool empty = par->CharCount == 0;
    const bool inCell = par->Cell() != nullptr;
    bool attributes = true;
    if (numStyle) {
        // An item that counts from its own start begins a list of its own,
        // also after a list of the same numbering.
        int32_t start = 0;
        const bool restarts = par->AGet(WPAT_NumberStart, start) && start > 0;
        if (restarts && FNumStack && FNumStack != floor && FNumStack->NumStyle == numStyle &&
            FNumStack->NumLevel >= level) {
            TWPHTNumberRef* e = FNumStack;
            FNumStack = e->Parent;
            ok = Raw(e->ClosedTag) && ok;
            delete e;
        }
        // A list opened after text that interrupted its numbering starts
        // where the numbering stands (every list of a page counts from 1
        // unless it says otherwise).
        // A deeper level of the same numbering is a list inside the open one.
        if (!FNumStack || FNumStack->NumStyle != numStyle || FNumStack->NumLevel < level)
            ok = OpenList(numStyle, level, restarts ? start : par->Number()) && ok;
        ok = ok && Raw("<li");
        if (inCell) {
            attributes = false;
            empty = false;
        }
    } else if (!FCloseParTag.isEmpty()) {
        ok = ok && Raw("<") && Raw(FCloseParTag);
    } else {
        QString cls = par->AClass();
        if (cls.isEmpty() || (type == wpIsTable && !par->ChildPar())) cls = QStringLiteral("div");
        ok = ok && Raw("<") && Raw(cls);
    }

    if (attributes) {
        ok = ok && WriteClassOrId(styleName);
        QString css;
        if (FOptWriteNumbers)
            css = par->AGet_CSS(true, true, false, !inCell, false, true, basis);
        else if (numStyle && par->Number() > 0) {
            css = par->AGet_CSS(true, true, false, !inCell, true, true, 0);
            // The list gives the item its indent; the room above and below
            // it is the item's own.
            int32_t space = 0;
            if (par->AGet(WPAT_SpaceBefore, space))
                css += QLatin1String("margin-top:") + TwipsToInchStr(space) + QLatin1Char(';');
            if (par->AGet(WPAT_SpaceAfter, space))
                css += QLatin1String("margin-bottom:") + TwipsToInchStr(space) + QLatin1Char(';');
        } else
            css = par->AGet_CSS(true, true, false, !inCell, false, false, 0);
        if (par->CharCount == 0 && par->LoadedCharAttr() != 0) {
            FCharAttr->SetCharAttr(par->LoadedCharAttr());
            QString name;
            int32_t dummy = 0;
            if (!par->AGet(WPAT_CharFont, dummy) && FCharAttr->GetFontName(name) && !name.isEmpty())
                css += QLatin1String("font-family:'") + name + QLatin1String("';");
            float size = 0;
            if (!par->AGet(WPAT_CharFontSize, dummy) && FCharAttr->GetFontSize(size) && size > 0)
                css += QLatin1String("font-size:") + FloatToStrFixed2(size) + QLatin1String("pt;");
        }
        // Above a footer's first line a page's file gives the whole gap
        // between the text and the footer; the page keeps some room above
        // a footer of its own, which the gap includes.
        if (par == FFooterFirstPar &&
            !FRTFDataCollection->FormatOptions().contains(wpFooterMinimumDistanceToText))
            css += QLatin1String("margin-top:") +
                   TwipsToInchStr(std::max(0, par->AGetDefInherited(WPAT_SpaceBefore, 0)) +
                                  kFooterTextDistanceTw) +
                   QLatin1Char(';');
        // The room after every letter of the paragraph's text.
        if (int32_t spacing = 0;
            par->AGet(WPAT_CharSpacing, spacing) && WPCharSpacingFromStored(spacing) != 0)
            css += LetterSpacingCSS(WPCharSpacingFromStored(spacing));
        if (par->prop.contains(paprNewPage)) css += QLatin1String("page-break-before:always;");
        if (FOptDontWriteStyleParam) {
            int32_t a = 0;
            if (par->AGet(WPAT_Alignment, a)) {
                static const char* const kAlign[] = {"left", "center", "right", "justify"};
                if (a >= 0 && a <= 3) ok = ok && AttrBare("align", QLatin1String(kAlign[a]));
            }
        } else if (!css.isEmpty()) {
            ok = ok && AttrCSS("style", css);
        }
        ok = ok && WriteNameAttr(par);
    }
    ok = ok && Raw(">");

    if (par->CharCount == 0 && par->LoadedCharAttr() != 0) {
        last_charattr_index = par->LoadedCharAttr();
        ok = UpdateCharAttrEx(par->LoadedCharAttr(), par, -1) && ok;
    } else {
        last_charattr_index = 0xFFFFFFFFu;
    }
    if (!numberText.isEmpty()) {
        if (!numberFont.isEmpty())
            ok = ok && Raw("<span") &&
                 AttrCSS("style", QLatin1String("font-family:") + numberFont) && Raw(">");
        ok = ok && WriteHTMLString(numberText);
        if (!numberFont.isEmpty()) ok = ok && Raw("</span>");
    }
    if (empty && !HasStore(spDontWriteNBSP) && !FOptNoAutoNBSP && type != wpIsTable &&
        type != wpIsTableRow && !par->ChildPar() && par->Next())
        ok = ok && Raw(nbsp);
    return ok;
}

bool TWPHTMLWriter::OpensListItem(TParagraph* par) {
    if (FOptWriteNumbers) return false;
    int32_t level = 0;
    return ListStyleOf(par, level) != nullptr;
}

TWPTextStyle* TWPHTMLWriter::ListStyleOf(TParagraph* par, int32_t& level) {
    bool skip = false;
    TWPTextStyle* numStyle = par->GetNumberStyle(level, skip);
    // A level that shows no number (an outline's heading level without
    // one) makes no list item: a list item is numbered by whoever reads
    // the page.
    if (numStyle && par->GetNumberText().isEmpty()) return nullptr;
    return numStyle;
}

bool TWPHTMLWriter::WriteParagraphEnd(TParagraph* par, TWPParagraphType ParagraphType,
                                      bool NeedNL) {
    (void)NeedNL;
    if (!par) return true;
    bool ok = CloseCharAttrTags();
    // Style tags are never left open past the end of their paragraph.
    if (FCharAttrOpen) ok = UpdateCharAttrEx(0, par, par->CharCount) && ok;
    if (ParagraphType == wpIsTable && !FTablePars.empty() && FTablePars.back() == par) {
        FTablePars.pop_back();
        FTableStackPos = std::max(FTableStackPos - 1, -1);
    }
    if (!FLockedCells.empty() && FLockedCells.back() == par) {
        FLockedCells.pop_back();
        LockWriting = std::max(LockWriting - 1, 0);
        return ok;
    }
    if (IsCoveredCell(par)) return ok;
    if (IsCellPar(par)) {
        TWPHTMLWriterTableStack* t = OpenTable();
        // A numbered cell's list item ends with the cell (its first own
        // paragraph ends it when it has some).
        if (!par->ChildPar() && OpensListItem(par)) ok = Raw("</li>") && ok;
        ok = CloseLists(t ? t->FNumStack : nullptr) && ok;
        ok = ok && Raw("</td");
    } else if (ParagraphType == wpIsSTDPar && FNumStack && OpensListItem(par)) {
        // (Inside a cell a list around the table stays open for paragraphs
        // that are no list items.)
        ok = ok && Raw("</li");
    } else if (const QString tag = StyleNameOf(par).section(QLatin1Char('.'), 0, 0);
               ParagraphType != wpIsTable && ParagraphType != wpIsTableRow &&
               StyleNameOf(par).contains(QLatin1Char('.')) && !tag.isEmpty()) {
        // Taken again from the style: the paragraph's children have written
        // their own tags since its start.
        ok = ok && Raw("</") && Raw(tag);
    } else {
        QString cls = par->AClass();
        if (cls.isEmpty() || (ParagraphType == wpIsTable && !par->ChildPar()))
            cls = QStringLiteral("div");
        ok = ok && Raw("</") && Raw(cls);
    }
    ok = ok && Raw(">") && CRLF();
    FCloseParTag.clear();
    LastChar = 0;
    return ok;
}

} // namespace verbora
