/*
 * Lets a user pick a character of a font and puts it into an editor, or hands it back to the
 * caller. Execute prepares the form, and SelectFont leads to FillGrid, which turns the font's code
 * point ranges into one flat list for the main grid and notes where each Unicode subset starts in
 * it. Grid clicks come back through callbacks that set FCurrentChar, and Insert writes that
 * character with FFontName. The recent lines live in the component rather than the form, so they
 * outlast a form that is deleted after a modal run. The font must be selected before the recent
 * row is filled, since that row is drawn in the form's font.
 */
#include "engine/accessories/symbol_dialog.h"

#include "engine/document/cursor_attr_interfaces.h"
#include "engine/document/data_cursor.h"
#include "engine/editor/rich_text.h"
#include "engine/editor/rtf_edit.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/layout/text_measure.h"
#include "engine/model/paragraph.h"
#include "engine/model/wp_object.h"
#include "engine/model/wp_units.h"
#include "platform/graphics/painter_canvas.h"
#include "platform/graphics/recording_canvas.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace verbora {

namespace {

// The subset table: first and last code point, a separator and the name.
const char* const kSubsetTable[] = {
    "0000-007F Basic Latin",
    "0080-00FF Latin-1 Supplement",
    "0100-017F Latin Extended-A",
    "0180-024F Latin Extended-B",
    "0250-02AF IPA Extensions",
    "1D00-1D7F Phonetic Extensions",
    "1D80-1DBF Phonetic Extensions Supplement",
    "02B0-02FF Spacing Modifier Letters",
    "A700-A71F Modifier Tone Letters",
    "0300-036F Diacritical Marks",
    "1DC0-1DFF Diacritical Marks Supplement",
    "0370-03FF Greek and Coptic",
    "2C80-2CFF Coptic",
    "0400-04FF Cyrillic",
    "0500-052F Cyrillic Supplementary",
    "0530-058F Armenian",
    "0590-05FF Basic Hebrew",
    "0600-06FF Basic Arabic",
    "0750-077F Arabic Supplement",
    "07C0-07FF N Ko",
    "0900-097F Devanagari",
    "0980-09FF Bengali",
    "0A00-0A7F Gurmukhi",
    "0A80-0AFF Gujarati",
    "0B00-0B7F Oriya",
    "0B80-0BFF Tamil",
    "0C00-0C7F Telugu",
    "0C80-0CFF Kannada",
    "0D00-0D7F Malayalam",
    "0E00-0E7F Thai",
    "0E80-0EFF Lao",
    "10A0-10FF Georgian",
    "2D00-2D2F Georgian Supplement",
    "1B00-1B7F Balinese",
    "1100-11FF Hangul Jamo",
    "1E00-1EFF Latin Extended Additional",
    "2C60-2C7F Latin Extended-C",
    "1F00-1FFF Greek Extended",
    "2000-206F General Punctuation",
    "2E00-2E7F Supplemental Punctuation",
    "2070-209F Subscripts and Superscripts",
    "20A0-20CF Currency Symbols",
    "20D0-20FF Combining Diacritical Marks for Symbols",
    "2100-214F Letter-like Symbols",
    "2150-218F Number Forms",
    "2190-21FF Arrows",
    "27F0-27FF Supplemental Arrows-A",
    "2900-297F Supplemental Arrows-B",
    "2B00-2BFF Miscellaneous Symbols and Arrows",
    "2200-22FF Mathematical Operators",
    "27C0-27EF Miscellaneous Mathematical Symbols-A",
    "2980-29FF Miscellaneous Mathematical Symbols-B",
    "2A00-2AFF Supplemental Mathematical Operators",
    "2300-23FF Miscellaneous Technical",
    "2400-243F Control Pictures",
    "2440-245F Optical Character Recognition",
    "2460-24FF Enclosed Alphanumerics",
    "2500-257F Box Drawing",
    "2580-259F Block Elements",
    "25A0-25FF Geometric Shapes",
    "2600-26FF Miscellaneous Symbols",
    "2700-27BF Dingbats",
    "3000-303F Chinese, Japanese, and Korean (CJK) Symbols and Punctuation",
    "3040-309F Hiragana",
    "30A0-30FF Katakana",
    "31F0-31FF Katakana Phonetic Extensions",
    "3100-312F Bopomofo",
    "31A0-31Bf Extended Bopomofo",
    "3130-318F Hangul Compatibility Jamo",
    "A840-A87F Phags-pa",
    "3200-32FF Enclosed CJK Letters and Months",
    "3300-33FF CJK Compatibility",
    "AC00-D7A3 Hangul",
    "D800-DFFF Hangul Surrogates",
    "2E80-2EFF CJK Radicals Supplement",
    "2F00-2FDF Kangxi Radicals",
    "2FF0-2FFF Ideographic Description Characters",
    "3190-319F Kanbun",
    "3400-4DBF CJK Unified Ideographs Extension A",
    "4E00-9FFF CJK Unified Ideographs",
    "E000-F8FF Private Use (Plane 0)",
    "31C0-31EF CJK Base Strokes",
    "F900-FAFF CJK Compatibility Ideographs",
    "FB00-FB4F Alphabetical Presentation Forms",
    "FB50-FDFF Arabic Presentation Forms-A",
    "FE20-FE2F Combining Half Marks",
    "FE10-FE1F Vertical Forms",
    "FE30-FE4F CJK Compatibility Forms",
    "FE50-FE6F Small Form Variants",
    "FE70-FEFE Arabic Presentation Forms-B",
    "FF00-FFEF Halfwidth and Fullwidth Forms",
    "FFF0-FFFF Specials",
    "0F00-0FFF Tibetan",
    "0700-074F Syriac",
    "0780-07BF Thaana",
    "0D80-0DFF Sinhala",
    "1000-109F Myanmar",
    "1200-137F Ethiopic",
    "1380-139F Ethiopic Supplement",
    "2D80-2DDF Ethiopic Extended",
    "13A0-13FF Cherokee",
    "1400-167F Canadian Aboriginal Syllabics",
    "1680-169F Ogham",
    "16A0-16FF Runic",
    "1780-17FF Khmer",
    "19E0-19FF Khmer Symbols",
    "1800-18AF Mongolian",
    "2800-28FF Braille",
    "A000-A48F Yi",
    "A490-A4CF Yi Radicals",
    "1700-171F Tagalog",
    "1720-173F Hanunoo",
    "1740-175F Buhid",
    "1760-177F Tagbanwa",
    "FE00-FE0F Variation Selectors",
    "1900-194F Limbu",
    "1950-197F Tai Le",
    "1980-19DF New Tai Lue",
    "1A00-1A1F Buginese",
    "2C00-2C5F Glagolitic",
    "2D40-2D7F Tifinagh",
    "4DC0-4DFF Yijing Hexagram Symbols",
    "A800-A82F Syloti Nagri",
};

constexpr uint32_t kEmojiListStart = 0x1F300; // above U+1F2FF
// Caps the emoji list; the search stops as soon as this many are found.
constexpr size_t kEmojiListMax = 8192;
// Sets the recent row's width and columns, the trimming of the list and the window of lines shown,
// which must agree. The default argument of AddRecentLine in the header repeats the 13 and has to
// be changed along with it.
constexpr int kRecentCells = 13;

// The family name is compared without regard to case, so a name typed differently by a host still
// selects the emoji handling.
bool IsEmojiFont(const QString& family) {
    return family.compare(QString::fromLatin1(WPEmojiFontName), Qt::CaseInsensitive) == 0;
}

} // namespace

// Parses the table by fixed positions: characters 0 to 3 are the first code point, 5 to 8 the
// last, and the name follows the first blank. An entry must therefore use exactly four hex digits
// on each side, which also means that no subset reaches above U+FFFF.
std::vector<TWinSubset> WPUnicodeSubsets() {
    std::vector<TWinSubset> out;
    for (const char* entry : kSubsetTable) {
        const QString text = QString::fromLatin1(entry);
        TWinSubset s;
        bool ok1 = false, ok2 = false;
        s.First = text.mid(0, 4).toUInt(&ok1, 16);
        s.Last = text.mid(5, 4).toUInt(&ok2, 16);
        qsizetype sep = 0;
        // Stops at the first blank or control character. For "0000-007F Basic Latin" that is
        // position 9, so the name is read from position 10.
        while (sep < text.size() && text[sep].unicode() > 32)
            ++sep;
        s.Name = text.mid(sep + 1);
        // An entry whose numbers do not parse is left out without notice.
        if (ok1 && ok2) out.push_back(s);
    }
    return out;
}

// Joins the ranges into one list, so a cell number in the grid is an index into CodePoints. Only
// subsets that get named here have their Index written; the caller must reset the others
// beforehand, as FillGrid does.
SymbolListing ListForRanges(const std::vector<TWPUnicodeRange>& ranges,
                            std::vector<TWinSubset>& subsets) {
    SymbolListing out;
    size_t total = 0;
    for (const TWPUnicodeRange& r : ranges)
        total += r.Count;
    // The sum of the counts is limited to 0x110000, the number of code points Unicode has, so an
    // oversized count can neither reserve nor fill more than that.
    out.CodePoints.reserve(std::min<size_t>(total, 0x110000));
    for (const TWPUnicodeRange& r : ranges) {
        const int start = int(out.CodePoints.size());
        for (uint32_t i = 0; i < r.Count && out.CodePoints.size() < 0x110000; ++i)
            out.CodePoints.push_back(r.First + i);
        for (TWinSubset& s : subsets) {
            // A subset matches only when the whole range lies inside it. A range from 0400 with
            // 0x50 characters ends at 0450, below 04FF, and names Cyrillic; a range running on
            // into the next block names neither. The 64-bit sum keeps a large count from wrapping
            // round to a small number.
            if (!(s.First <= r.First && uint64_t(r.First) + r.Count < s.Last)) continue;
            // The first range that matches fixes the index. Later ranges of the same subset leave
            // it alone, so choosing the subset scrolls to the earliest one in the list.
            if (out.SubsetNames.contains(s.Name)) continue;
            s.Index = start;
            out.SubsetNames << s.Name;
        }
    }
    return out;
}

const std::vector<uint32_t>& EmojiListing() {
    // The list depends on the emoji table alone, and finding it asks every
    // code point above U+1F2FF (about a million): made on the first call and
    // kept, so that changing to the emoji font again only hands it over.
    static const std::vector<uint32_t> list = [] {
        std::vector<uint32_t> out;
        // Ends at the last Unicode code point or at the cap, whichever comes first.
        for (uint32_t cp = kEmojiListStart; cp <= 0x10FFFF && out.size() < kEmojiListMax; ++cp)
            if (IsEmojiCodePoint(cp)) out.push_back(cp);
        return out;
    }();
    return list;
}

// For example, 65 gives "65  $0041" and 128512 gives "128512  $1F600"; the width of four is a
// minimum and cuts nothing off.
QString SymbolCodeLabel(uint32_t cp) {
    return QString::number(cp) + QStringLiteral("  $") +
           QStringLiteral("%1").arg(cp, 4, 16, QLatin1Char('0')).toUpper();
}

// Upper case is applied to the digits alone, so the font name keeps its spelling: Arial with 65
// gives "Arial=$00000041". ParseRecentLine reads this form back.
QString RecentLine(const QString& font, uint32_t cp) {
    return font + QStringLiteral("=$") +
           QStringLiteral("%1").arg(cp, 8, 16, QLatin1Char('0')).toUpper();
}

// Trimming comes before adding, so the list may hold one line more than the row: with 13 lines
// nothing is dropped and a new one makes 14. The next call cuts it back to 13 first. A line
// already present keeps its old place.
void AddRecentLine(QStringList& list, const QString& line, int cells) {
    while (list.size() > cells)
        list.removeFirst();
    if (!list.contains(line)) list << line;
}

// Splits at the first "=$". Without that mark both outputs stay untouched, but with bad digits or
// a code above 10FFFF they have already been written when false is returned, so callers must
// replace the code themselves.
bool ParseRecentLine(const QString& line, QString& font, uint32_t& cp) {
    const qsizetype eq = line.indexOf(QStringLiteral("=$"));
    if (eq < 0) return false;
    bool ok = false;
    cp = line.mid(eq + 2).toUInt(&ok, 16);
    font = line.left(eq);
    return ok && cp <= 0x10FFFF;
}

// --- TWPSymbolGrid ------------------------------------------------------------------------

TWPSymbolGrid::TWPSymbolGrid(QWidget* parent) : QAbstractScrollArea(parent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll bar counts rows, not pixels, so one step moves the grid by one line of cells.
    verticalScrollBar()->setSingleStep(1);
    viewport()->setAutoFillBackground(false);
}

// The current cell is an index into the old list and means nothing in the new one, so it is
// cleared. The scroll range depends on the new length and has to be worked out after the list is
// in place.
void TWPSymbolGrid::SetCodePoints(std::vector<uint32_t> list) {
    FList = std::move(list);
    FCurrent = -1;
    FBitmapCache.clear();
    UpdateScrollBar();
    viewport()->update();
}

void TWPSymbolGrid::SetCharFont(const QString& family) {
    FFamily = family;
    // The kept drawings are keyed by code point alone, so those of the former font would otherwise
    // be shown for the new one.
    FBitmapCache.clear();
    viewport()->update();
}

int TWPSymbolGrid::Rows() const {
    // Rounds up so that a partly filled last row counts: 33 characters in 16 columns give (33 +
    // 15) / 16 = 3 rows. An empty list gives 0.
    return int((FList.size() + size_t(FColumns) - 1) / size_t(FColumns));
}

void TWPSymbolGrid::SetColumns(int columns) {
    // Never below 1, because Rows divides by the column count.
    FColumns = std::max(1, columns);
    UpdateScrollBar();
    viewport()->update();
}

// The 0 for a cell outside the list is what Insert takes as "nothing chosen", so a click on the
// blank area after the last character inserts nothing.
uint32_t TWPSymbolGrid::CodePointAt(int cell) const {
    return cell >= 0 && size_t(cell) < FList.size() ? FList[size_t(cell)] : 0;
}

void TWPSymbolGrid::SetCurrentCell(int cell) {
    FCurrent = cell;
    viewport()->update();
}

void TWPSymbolGrid::ScrollToRow(int row) {
    // The scroll bar limits the value further to its own range, so a row near the end may show
    // lower down instead of at the top.
    verticalScrollBar()->setValue(std::clamp(row, 0, std::max(0, Rows() - 1)));
}

int TWPSymbolGrid::TopRow() const {
    return verticalScrollBar()->value();
}

void TWPSymbolGrid::UpdateScrollBar() {
    // Counts only rows that fit completely. A viewport 200 pixels high shows 200 / 36 = 5 rows, so
    // 20 rows give a range of 0 to 15.
    const int visible = std::max(1, viewport()->height() / kCell);
    verticalScrollBar()->setRange(0, std::max(0, Rows() - visible));
    verticalScrollBar()->setPageStep(visible);
}

void TWPSymbolGrid::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    // The columns must be settled before the scroll bar is updated, because the number of rows
    // follows from them.
    if (AutoColumns) FColumns = std::max(1, viewport()->width() / kCell);
    UpdateScrollBar();
}

// Turns a viewport position into an index of the list. With top row 2 and 16 columns, the point
// (80, 40) is column 2 of the second visible row: (2 + 1) * 16 + 2 = 50. Points right of the last
// column give -1, but the result may lie past the end of the list, which callers have to allow
// for.
int TWPSymbolGrid::CellAt(const QPoint& p) const {
    const int col = p.x() / kCell;
    if (col < 0 || col >= FColumns) return -1;
    return (TopRow() + p.y() / kCell) * FColumns + col;
}

void TWPSymbolGrid::mousePressEvent(QMouseEvent* e) {
    const int cell = CellAt(e->position().toPoint());
    if (cell >= 0 && OnCellClick) OnCellClick(cell);
}

void TWPSymbolGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    const int cell = CellAt(e->position().toPoint());
    // The callback may be unset: the recent row has no double-click handler, so there the second
    // press of a double click does nothing.
    if (cell >= 0 && OnCellDoubleClick) OnCellDoubleClick(cell);
}

void TWPSymbolGrid::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    PaintCells(p);
}

void TWPSymbolGrid::PaintCells(QPainter& p) {
    const QPalette& pal = palette();
    const QColor face = pal.color(QPalette::Button);
    const QColor grid = pal.color(QPalette::Base);
    // One row more than fits, so that a row cut off at the bottom edge is painted too.
    const int rows = viewport()->height() / kCell + 1;
    const int top = TopRow();
    QFont font(FFamily);
    font.setPixelSize(std::max(1, kCell * 2 / 3));
    p.setFont(font);
    const QFontMetrics fm(font);
    // One height taken from a sample text serves every cell, so all characters share a baseline
    // instead of each being centred by its own shape.
    const int textHeight = fm.boundingRect(QStringLiteral("Ag")).height();
    const bool colour = IsEmojiFont(FFamily) && WPColorFontTextProc();
    FPainted = 0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < FColumns; ++c) {
            const size_t index = size_t(top + r) * size_t(FColumns) + size_t(c);
            const QRect cell(c * kCell, r * kCell, kCell, kCell);
            if (index >= FList.size()) {
                // Cells past the end of the list get the button colour and no frame, and they are
                // not counted in FPainted.
                p.fillRect(cell, face);
                continue;
            }
            ++FPainted;
            const bool current = int(index) == FCurrent;
            p.fillRect(cell, current ? pal.color(QPalette::Highlight) : grid);
            p.setPen(pal.color(QPalette::Mid));
            // With a one pixel pen drawRect covers one pixel more than the rectangle's size, so
            // the reduction keeps the frame inside its 36 pixel cell.
            p.drawRect(cell.adjusted(0, 0, -1, -1));
            const uint32_t cp = FList[index];
            const QString text = CodePointToUTF16(cp);
            if (colour) {
                auto it = FBitmapCache.find(cp);
                if (it == FBitmapCache.end()) {
                    // Drawn once, then kept. The engine's colour-font
                    // output goes through raw glyph runs, which this Qt
                    // overruns for colour bitmap glyphs at any size but
                    // their own; its text drawing scales them soundly.
                    const int side = kCell - 1;
                    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
                    image.fill(grid);
                    {
                        QPainter ip(&image);
                        QFont cf(FFamily);
                        cf.setPixelSize(std::max(1, side * 4 / 5 - 2));
                        ip.setFont(cf);
                        ip.drawText(image.rect(), Qt::AlignCenter, text);
                    }
                    it = FBitmapCache.insert(cp, QPixmap::fromImage(image));
                }
                p.drawPixmap(cell.topLeft(), *it);
                continue;
            }
            p.setPen(current ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
            const int w = fm.horizontalAdvance(text);
            p.drawText(cell.left() + (kCell - w) / 2,
                       cell.top() + (kCell - textHeight) / 2 + fm.ascent(), text);
        }
    }
}

// --- TWPSymbolDialogEx --------------------------------------------------------------------

namespace {
// Shared by all forms of the process and kept only while it runs. It starts as an invalid size,
// which the constructor's check for more than 50 pixels turns down.
QSize& LastFormSize() {
    static QSize size;
    return size;
}

// The font text typed at the caret is drawn in: the writing attributes'
// font or the caret character's own, when they name one; else the font the
// page painter resolves for that character through its styles, the cells
// around it and the document's defaults (a table cell whose font comes from
// a style names none). The last character stands for the paragraph's end.
// Empty without a paragraph.
QString CaretFontName(TWPCustomRtfEdit* editor) {
    QString font;
    if (TWPRTFDataCursor* cur = editor->TextCursor()) cur->WritingTextAttr()->GetFontName(font);
    if (font.isEmpty() && editor->CPAttr()) font = editor->CPAttr()->FontName();
    if (!font.isEmpty()) return font;
    TWPRTFEnginePaint* engine = editor->Memo();
    TParagraph* par = editor->ActiveParagraph();
    if (!engine || !par) return QString();
    // A caret behind the last character is moved back onto it. In an empty paragraph this gives
    // -1, which the call below raises to 0.
    int32_t pos = editor->ActivePosInPar();
    if (pos >= par->CharCount) pos = par->CharCount - 1;
    // Only the font name is read back from this canvas, so a size of one pixel is enough.
    kesto::platform::RecordingCanvas scratch(QSize(1, 1), 96, 96);
    TWPPaintExtraParams params;
    engine->SetCanvasAttr(par, std::max(0, pos), &scratch, false, false, params, nullptr, false,
                          false, 0);
    return scratch.font().name;
}
} // namespace

TWPSymbolDialogEx::TWPSymbolDialogEx(QObject* aOwner) : TWPShadedForm(aOwner) {
    setObjectName(QStringLiteral("WPSymbolDialogEx"));
    setWindowTitle(QStringLiteral("Insert Symbol"));
    auto* top = new QVBoxLayout(this);
    auto* lists = new QHBoxLayout;
    labFont = new QLabel(QStringLiteral("Font:"), this);
    labFont->setObjectName(QStringLiteral("labFont"));
    cbxFontList = new QComboBox(this);
    cbxFontList->setObjectName(QStringLiteral("cbxFontList"));
    QStringList families = QFontDatabase::families();
    families.sort(Qt::CaseInsensitive);
    cbxFontList->addItems(families);
    labSubset = new QLabel(QStringLiteral("Subset:"), this);
    labSubset->setObjectName(QStringLiteral("labSubset"));
    cmSubsets = new QComboBox(this);
    cmSubsets->setObjectName(QStringLiteral("cmSubsets"));
    lists->addWidget(labFont);
    lists->addWidget(cbxFontList, 1);
    lists->addSpacing(8);
    lists->addWidget(labSubset);
    lists->addWidget(cmSubsets, 1);
    top->addLayout(lists);
    CharacterGrid = new TWPSymbolGrid(this);
    CharacterGrid->setObjectName(QStringLiteral("CharacterGrid"));
    CharacterGrid->setMinimumSize(16 * TWPSymbolGrid::kCell + 20, 6 * TWPSymbolGrid::kCell);
    CharacterGrid->AutoColumns = true;
    top->addWidget(CharacterGrid, 1);
    LastCharGrid = new TWPSymbolGrid(this);
    LastCharGrid->setObjectName(QStringLiteral("LastCharGrid"));
    LastCharGrid->setFixedSize(kRecentCells * TWPSymbolGrid::kCell + 4, TWPSymbolGrid::kCell + 4);
    LastCharGrid->SetColumns(kRecentCells);
    LastCharGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(LastCharGrid);
    CharCode = new QLabel(this);
    CharCode->setObjectName(QStringLiteral("CharCode"));
    bottom->addWidget(CharCode, 1);
    top->addLayout(bottom);
    auto* buttons = new QHBoxLayout;
    btnSelectEmojiFont = new QPushButton(QStringLiteral("Emoji"), this);
    btnSelectEmojiFont->setObjectName(QStringLiteral("btnSelectEmojiFont"));
    BackSpace = new QPushButton(QStringLiteral("<<"), this);
    BackSpace->setObjectName(QStringLiteral("BackSpace"));
    BackSpace->setEnabled(false);
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Qt makes dialog buttons auto-default, which lets Enter press one of them; this turns that
    // off for all four.
    for (QPushButton* b : {btnSelectEmojiFont, BackSpace, OKButton, btnCancel})
        b->setAutoDefault(false);
    buttons->addWidget(btnSelectEmojiFont);
    buttons->addWidget(BackSpace);
    buttons->addStretch(1);
    buttons->addWidget(OKButton);
    buttons->addWidget(btnCancel);
    top->addLayout(buttons);

    FWinSubsets = WPUnicodeSubsets();
    // Connected only after the font list has been filled, because adding the first items changes
    // the current index and would run FillGrid before a font was chosen.
    connect(cbxFontList, &QComboBox::currentIndexChanged, this, [this] { cbxFontListChange(); });
    // The activated signal comes only from the user. FillGrid and UpdateSubset change this list
    // from code and must not make the grid scroll.
    connect(cmSubsets, &QComboBox::activated, this, [this] { cmSubsetsChange(); });
    CharacterGrid->OnCellClick = [this](int cell) { ChooseCell(cell); };
    CharacterGrid->OnCellDoubleClick = [this](int cell) { DoubleClickCell(cell); };
    LastCharGrid->OnCellClick = [this](int cell) { RecentClick(cell); };
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(BackSpace, &QPushButton::clicked, this, [this] { BackSpaceClick(); });
    connect(btnSelectEmojiFont, &QPushButton::clicked, this, [this] { btnSelectEmojiFontClick(); });
    const QSize last = LastFormSize();
    if (last.width() > 50 && last.height() > 50) resize(last);
}

TWPSymbolDialogEx::~TWPSymbolDialogEx() = default;

void TWPSymbolDialogEx::closeEvent(QCloseEvent* e) {
    // The form can be kept for the next call, so the drawings are released here instead of waiting
    // for its destruction.
    CharacterGrid->FBitmapCache.clear();
    LastFormSize() = size();
    TWPShadedForm::closeEvent(e);
}

void TWPSymbolDialogEx::SelectFont(const QString& family) {
    // The name is stored even if the list does not hold it; the list then shows no selection while
    // the grid and Insert still work with that font.
    FFontName = family;
    const int i = cbxFontList->findText(family, Qt::MatchFixedString);
    {
        // Without the blocker a changed index would call cbxFontListChange and fill the grid a
        // second time.
        const QSignalBlocker block(cbxFontList);
        cbxFontList->setCurrentIndex(i);
    }
    FillGrid();
}

void TWPSymbolDialogEx::cbxFontListChange() {
    if (cbxFontList->currentIndex() >= 0) FFontName = cbxFontList->currentText();
    FillGrid();
}

void TWPSymbolDialogEx::FillGrid() {
    CharacterGrid->SetColumns(
        std::max(1, CharacterGrid->viewport()->width() / TWPSymbolGrid::kCell));
    CharacterGrid->SetCharFont(FFontName);
    cmSubsets->clear();
    // Indexes of the previous font must go, because ListForRanges writes only the subsets it
    // finds.
    for (TWinSubset& s : FWinSubsets)
        s.Index = -1;
    // The emoji list replaces the font's ranges only in the two symbol modes. When inserting as
    // text, the emoji font is listed by its ranges and subsets like every other font.
    if ((FInsertMode == wpInsertAsSymbol || FInsertMode == wpInsertEmojiAsSymbol) &&
        IsEmojiFont(FFontName)) {
        cmSubsets->hide();
        labSubset->hide();
        CharacterGrid->SetCodePoints(EmojiListing());
        return;
    }
    const std::vector<TWPUnicodeRange>& ranges = FontUnicodeRanges(FFontName);
    SymbolListing listing = ListForRanges(ranges, FWinSubsets);
    cmSubsets->addItems(listing.SubsetNames);
    const bool subsets = !listing.SubsetNames.isEmpty();
    cmSubsets->setVisible(subsets);
    labSubset->setVisible(subsets);
    CharacterGrid->SetCodePoints(std::move(listing.CodePoints));
}

void TWPSymbolDialogEx::cmSubsetsChange() {
    const QString name = cmSubsets->currentText();
    for (const TWinSubset& s : FWinSubsets)
        if (s.Name == name && s.Index >= 0) {
            // The index is divided by the present column count, so it stays right after a resize.
            // Index 100 in 16 columns scrolls to row 6, where the subset begins in the fifth cell.
            CharacterGrid->ScrollToRow(s.Index / CharacterGrid->Columns());
            return;
        }
}

// Shows the subset of the chosen character, with the last code point counted as outside. If none
// fits, -1 clears the selection, so the list does not name a subset the character is not in.
void TWPSymbolDialogEx::UpdateSubset() {
    int found = -1;
    for (int i = 0; i < cmSubsets->count(); ++i)
        for (const TWinSubset& s : FWinSubsets)
            if (s.Name == cmSubsets->itemText(i) && s.First <= FCurrentChar &&
                FCurrentChar < s.Last)
                found = i;
    cmSubsets->setCurrentIndex(found);
}

void TWPSymbolDialogEx::ChooseCell(int cell) {
    CharacterGrid->SetCurrentCell(cell);
    FCurrentChar = CharacterGrid->CodePointAt(cell);
    CharCode->setText(SymbolCodeLabel(FCurrentChar));
    UpdateSubset();
    // Without an OK button a single click is the whole action: it inserts and closes the form.
    if (!FUseOKButton) {
        Insert();
        FOK = true;
        accept();
    }
}

void TWPSymbolDialogEx::DoubleClickCell(int cell) {
    ChooseCell(cell);
    if (FUseOKButton) {
        Insert();
        // Clearing the character keeps a following OK from inserting it once more into the editor,
        // since Insert ignores 0.
        FCurrentChar = 0;
    } else {
        FOK = true;
        accept();
    }
}

// Does nothing without an editor, as when the form only chooses a character, or when the code is
// 0. The font must be set on the writing attributes before the text goes in. Each insertion raises
// FInserted, which limits how often "<<" may delete.
void TWPSymbolDialogEx::Insert() {
    TWPCustomRtfEdit* ed = FEditBox;
    if (!ed || FCurrentChar == 0) return;
    if (FInsertMode == wpInsertAsSymbol ||
        (FInsertMode == wpInsertEmojiAsSymbol && IsEmojiFont(FFontName))) {
        ed->InputSymbol(int32_t(FCurrentChar), FFontName);
    } else {
        // A character in the font the caret's text is drawn in already takes
        // no font of its own: text whose font comes from a style keeps it.
        if (TWPRTFDataCursor* cur = ed->TextCursor();
            cur && FFontName.compare(CaretFontName(ed), Qt::CaseInsensitive) != 0)
            cur->WritingTextAttr()->SetFontName(FFontName);
        ed->InputStringW(CodePointToUTF16(FCurrentChar));
    }
    ed->Refresh();
    if (FDialog) {
        AddRecentLine(FDialog->FMRUList, RecentLine(FFontName, FCurrentChar), kRecentCells);
        UpdateRecentRow();
    }
    ++FInserted;
    BackSpace->setEnabled(true);
}

// Draws the newest lines in the form's present font, whatever font each line names.
void TWPSymbolDialogEx::UpdateRecentRow() {
    if (!FDialog) return;
    const QStringList& list = FDialog->FMRUList;
    std::vector<uint32_t> shown;
    const qsizetype from = std::max<qsizetype>(0, list.size() - kRecentCells);
    for (qsizetype i = from; i < list.size(); ++i) {
        QString font;
        uint32_t cp = 32;
        // An unreadable line is shown as a space instead of being skipped, so that cell numbers
        // keep matching the lines RecentClick looks up.
        if (!ParseRecentLine(list[i], font, cp)) cp = 32;
        shown.push_back(cp);
    }
    LastCharGrid->SetCharFont(FFontName);
    LastCharGrid->SetCodePoints(std::move(shown));
}

void TWPSymbolDialogEx::RecentClick(int cell) {
    if (!FDialog) return;
    const QStringList& list = FDialog->FMRUList;
    // Must be the same start as in UpdateRecentRow. With 14 lines it is 1, so cell 0 stands for
    // the second line. Cells beyond the last line are ignored below.
    const qsizetype from = std::max<qsizetype>(0, list.size() - kRecentCells);
    const qsizetype i = from + cell;
    if (cell < 0 || i >= list.size()) return;
    QString font;
    uint32_t cp = 32;
    if (!ParseRecentLine(list[i], font, cp)) cp = 32;
    // The font is switched before inserting, because Insert takes FFontName and not the font of
    // the line.
    if (!font.isEmpty() && font != FFontName) SelectFont(font);
    FCurrentChar = cp;
    CharCode->setText(SymbolCodeLabel(cp));
    if (FUseOKButton) {
        Insert();
        FCurrentChar = 0;
    } else {
        FOK = true;
        accept();
    }
}

// After a double click the current character is 0, so Insert adds nothing and OK merely closes the
// form.
void TWPSymbolDialogEx::OKButtonClick() {
    Insert();
    FOK = true;
    accept();
}

// Closes without undoing: characters already inserted by double clicks are not removed here.
void TWPSymbolDialogEx::btnCancelClick() {
    FOK = false;
    reject();
}

void TWPSymbolDialogEx::BackSpaceClick() {
    if (FEditBox && FInserted > 0) {
        FEditBox->setFocus();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        // sendEvent delivers at once, so the event may live on the stack. The deletion goes
        // through the editor's own handling of the key.
        QApplication::sendEvent(FEditBox, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(FEditBox, &release);
        --FInserted;
    }
    // Once every insertion of this run is taken back the button is disabled, so the focus is moved
    // on to Cancel.
    if (FInserted <= 0) {
        BackSpace->setEnabled(false);
        btnCancel->setFocus();
    }
}

void TWPSymbolDialogEx::btnSelectEmojiFontClick() {
    SelectFont(QString::fromLatin1(WPEmojiFontName));
}

// --- TWPSymbolDlgEx -----------------------------------------------------------------------

TWPSymbolDlgEx::TWPSymbolDlgEx(QObject* aOwner) : TWPCustomAttrDlg(aOwner) {
    FImplementsID = wpdkInsertSymbol;
}

TWPSymbolDlgEx::~TWPSymbolDlgEx() {
    // The guarded pointer is null if the form is already gone, and deleting null does nothing.
    delete FForm.data();
}

// Runs the form in one of three ways. Detached, it always blocks and returns the choice in
// Character and FontName. Attached and modal, it blocks and deletes the form afterwards. Attached
// and modeless, it shows the form and returns true at once, which says nothing about whether a
// character was inserted.
bool TWPSymbolDlgEx::Execute() {
    // The host's words: "modeless" and "okbutton".
    const QStringList words =
        FExecuteForParams.toLower().split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Without words the properties stay as set. Any word list lacking "modeless" makes the dialog
    // modal, while "okbutton" can only switch the button on. Both settings remain in the component
    // after the call.
    if (!words.isEmpty()) {
        Modal = !words.contains(QStringLiteral("modeless"));
        if (words.contains(QStringLiteral("okbutton"))) UseOKButton = true;
    }
    TWPCustomRtfEdit* editor = NotAttachedToEditBox ? nullptr : ActiveEditBox(EditBox());
    if (!NotAttachedToEditBox && (!editor || !MayChange())) return false;

    // A form kept from an earlier call is used again, which is why the modes, FOK, the insertion
    // count and the buttons are all set anew below.
    if (!FForm) {
        FForm = MakeWPForm<TWPSymbolDialogEx>(this).release();
        FForm->FDialog = this;
    }
    TWPSymbolDialogEx* f = FForm;
    f->FInsertMode = InsertMode;
    f->btnSelectEmojiFont->setVisible(InsertMode == wpInsertAsSymbol ||
                                      InsertMode == wpInsertEmojiAsSymbol);
    // A detached form needs the OK button in any case, since a click there only selects.
    f->FUseOKButton = NotAttachedToEditBox || UseOKButton;
    f->OKButton->setVisible(f->FUseOKButton);
    f->LastCharGrid->setVisible(!NotAttachedToEditBox);
    f->FOK = false;
    f->FInserted = 0;
    f->BackSpace->setEnabled(false);
    // Only enlarges the form where its contents need it, so a size the user chose is not reduced.
    f->resize(f->size().expandedTo(f->sizeHint()));

    if (NotAttachedToEditBox) {
        f->FEditBox = nullptr;
        f->SelectFont(InitialFontName.isEmpty() ? FontName : InitialFontName);
        f->FCurrentChar = Character;
        f->CharCode->setText(SymbolCodeLabel(Character));
        const int r = f->exec();
        const bool ok = r == QDialog::Accepted || f->FOK;
        // After a cancel the caller's Character and FontName keep their values. Both are copied
        // out before the form may be deleted.
        if (ok) {
            Character = f->FCurrentChar;
            FontName = f->FFontName;
        }
        if (Modal) delete FForm.data();
        return ok;
    }

    f->FEditBox = editor;
    editor->PushAttr();
    // Pairs PushAttr with one PopAttr on every way out, including a refused dialog. In a modal run
    // that is after the form has closed; in a modeless one it is as soon as the form is shown.
    struct Restore {
        TWPCustomRtfEdit* ed;
        ~Restore() { ed->PopAttr(); }
    } restore{editor};
    // The host's font comes first, then the one at the caret, and Wingdings only if neither gives
    // a name.
    QString font = InitialFontName;
    if (font.isEmpty()) font = CaretFontName(editor);
    if (font.isEmpty()) font = QStringLiteral("Wingdings");
    f->SelectFont(font);
    f->UpdateRecentRow();
    if (!MayOpenDialog(f)) return false;
    if (Modal) {
        // Changing window flags hides a widget, so this has to come before it is shown. It also
        // replaces the tool window flags a kept form may have from a modeless run.
        f->setWindowFlags(Qt::Dialog);
        const int r = f->exec();
        const bool ok = r == QDialog::Accepted || f->FOK;
        // The result is read from the form before this line, because f is no longer valid after
        // it. The guarded pointer becomes null, so the next call makes a new form.
        delete FForm.data();
        return ok;
    }
    f->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    f->show();
    f->raise();
    return true;
}

} // namespace verbora
