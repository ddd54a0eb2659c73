/*
 * Derives the layout from zero-based paragraph, word and table numbers through small shared
 * helpers, which keeps the two builders in step. Both walk the paragraphs in order, ask the
 * helpers whether a heading, running text or a following table is due, and take the texts from the
 * same functions. The body words come from a picker with state, so each builder starts its own and
 * draws exactly 75 words for each paragraph that is not a heading. A change to the sequence of
 * draws, to a size or to a spacing in one builder has to be made in the other as well.
 */
#pragma once
// The generated document of the whole-process benchmark, written two ways
// from one plan: as RTF text made here without engine code (so that other
// programs can read the very same file), and as a document of the engine
// (for its own writer). A4, German school text of paragraphs of 75 words
// with plain, bold, italic and coloured-underline runs, a heading with an
// outline number and the paragraph style "Überschrift" every twelfth
// paragraph, a 6 x 4 table with borders every hundredth paragraph, header
// and footer with a page-number field. The
// words are picked by a fixed seed; 2,500 paragraphs make about 300 pages.
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/block_link.h"
#include "engine/model/char_attr_interface.h"
#include "engine/model/number_styles.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_obj.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <iterator>

namespace verbora::bench {

// clang-format off
inline const char* const DocumentWords[] = {
    "Die",      "Schülerinnen", "und",   "Schüler",  "übten",      "Größen",  "Maße",
    "für",      "12,50",        "€",     "im",       "Unterricht", "während", "der",
    "Klassenarbeit", "wurde",   "die",   "Übung",    "wiederholt", "damit",   "alle",
    "Aufgaben", "gelöst",       "werden", "können",  "Zeugnis",    "Noten",   "Lehrer",
};
// clang-format on

constexpr int TableRows = 6, TableCols = 4;
constexpr int WordsPerParagraph = 75;
// The page is 11906 twips wide with margins of 1417 on each side, which leaves 9072, or 4 * 2268.
// A change of the margins or of TableCols needs a new width here.
constexpr int32_t CellWidthTw = 2268; // 4 cells across the text width

// Run kinds of a text paragraph, seven words each.
enum class RunKind { Plain, Bold, Italic, ColouredUnderline };
inline RunKind RunOf(int word) {
    // Plain stands between the marked kinds, so two marked runs never touch. Words 0 to 6 are
    // plain, 7 to 13 bold, and word 42 starts the cycle again; with 75 words the last run is plain
    // and has only five words.
    static const RunKind runs[] = {RunKind::Plain,  RunKind::Bold,  RunKind::Plain,
                                   RunKind::Italic, RunKind::Plain, RunKind::ColouredUnderline};
    return runs[(word / 7) % std::size(runs)];
}

// A fixed-seed word picker (a linear congruential generator).
class WordPicker {
public:
    // The unsigned state wraps at 32 bits, which the generator relies on. The index is taken from
    // the upper 16 bits because the low bits of such a generator repeat after short periods.
    QString Next() {
        FState = FState * 1103515245u + 12345u;
        return QString::fromUtf8(DocumentWords[(FState >> 16) % std::size(DocumentWords)]);
    }

private:
    uint32_t FState = 20261212u;
};

// Paragraph 0 counts, so a document that is not empty starts with a heading.
inline bool IsHeading(int p) {
    return p % 12 == 0;
}
// The first table follows paragraph 50, so fewer than 51 paragraphs give none. These numbers leave
// 2, 6 or 10 when divided by 12, so a table never follows a heading directly.
inline bool HasTableAfter(int p) {
    return p % 100 == 50;
}
inline QString HeadingText(int p) {
    // Paragraph 24 gives "Abschnitt 3", the same number that SchoolRtf writes as the heading's
    // outline number.
    return QStringLiteral("Abschnitt %1: Leistungen im Halbjahr").arg(p / 12 + 1);
}
inline QString CellText(int t, int r, int c) {
    return QStringLiteral("Tabelle %1 Zeile %2 Spalte %3").arg(t + 1).arg(r + 1).arg(c + 1);
}
inline const QString HeaderText = QStringLiteral("Grundschule am See – Zeugnisbemerkungen");
inline const QString FooterText = QStringLiteral("Seite ");

// The RTF text of the document.
inline QByteArray SchoolRtf(int paragraphs) {
    // Turns text into pure ASCII RTF, one UTF-16 unit at a time. The order of the tests matters:
    // the three characters of RTF syntax must be caught before the plain ASCII branch, and the
    // euro sign and the dash before the general Unicode branch.
    auto esc = [](const QString& s) {
        QByteArray out;
        for (QChar ch : s) {
            const char16_t c = ch.unicode();
            if (c == u'\\' || c == u'{' || c == u'}') {
                out += '\\';
                out += char(c);
            } else if (c < 128) {
                out += char(c);
            } else if (c == 0x20AC) {
                out += "\\'80";
            } else if (c == 0x2013) {
                // The space ends the control word and is swallowed by the reader; a space in the
                // text itself follows as a second one.
                out += "\\endash ";
            } else if (c < 256) {
                // Umlauts and ß have the same codes in Latin-1 and in the declared code page 1252,
                // so ü (0xFC) becomes \'fc.
                out += "\\'" + QByteArray::number(c, 16).rightJustified(2, '0');
            } else {
                // RTF takes the number as signed 16 bits, so units from 0x8000 up turn negative:
                // 0xFFFD is written as -3. The question mark is the one substitute character that
                // readers without Unicode show instead.
                out += "\\u" + QByteArray::number(int16_t(c)) + '?';
            }
        }
        return out;
    };
    QByteArray rtf;
    rtf += "{\\rtf1\\ansi\\ansicpg1252\\deff0\n{\\fonttbl{\\f0\\fswiss Arial;}}\n"
           "{\\colortbl;\\red0\\green0\\blue0;\\red192\\green0\\blue0;}\n"
           "{\\stylesheet{\\s0 Normal;}{\\s1\\sbasedon0\\snext0\\sb240\\sa120 "
           "\\'dcberschrift;}}\n"
           "\\paperw11906\\paperh16838\\margl1417\\margr1417\\margt1417\\margb1134\n";
    rtf += "{\\header\\pard\\plain\\f0\\fs22 " + esc(HeaderText) + "\\par}\n";
    rtf += "{\\footer\\pard\\plain\\qc\\f0\\fs22 " + esc(FooterText) +
           "{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\par}\n";
    WordPicker words;
    int tables = 0;
    for (int p = 0; p < paragraphs; ++p) {
        if (IsHeading(p)) {
            // \s1 only names the style, so its spacing is repeated as direct formatting. The
            // \pntext group carries the finished number for readers that do not evaluate the \pn
            // group after it.
            rtf += "\\pard\\plain\\s1\\f0\\fs28\\b\\sb240\\sa120\\outlinelevel0{\\pntext\\f0 " +
                   QByteArray::number(p / 12 + 1) +
                   ".\\tab}{\\*\\pn\\pnlvlbody\\pnf0\\pndec\\pnstart1\\pnindent360{\\pntxta .}}" +
                   esc(HeadingText(p)) + "\\par\n";
        } else {
            // The closing space is needed: without it a paragraph starting with "12,50" would be
            // read as \sa12012.
            rtf += "\\pard\\plain\\f0\\fs22\\sa120 ";
            for (int w = 0; w < WordsPerParagraph; ++w) {
                // Drawn before the switch, so each word advances the picker once whatever its run
                // kind.
                const QByteArray word = esc(words.Next() + u' ');
                switch (RunOf(w)) {
                case RunKind::Plain:
                    rtf += word;
                    break;
                case RunKind::Bold:
                    // The group limits the format to this word, so nothing has to be switched off
                    // afterwards.
                    rtf += "{\\b " + word + "}";
                    break;
                case RunKind::Italic:
                    rtf += "{\\i " + word + "}";
                    break;
                case RunKind::ColouredUnderline:
                    rtf += "{\\ul\\ulc2 " + word + "}";
                    break;
                }
            }
            rtf += "\\par\n";
        }
        if (HasTableAfter(p)) {
            for (int r = 0; r < TableRows; ++r) {
                rtf += "\\trowd\\trgaph108";
                // \cellx takes the right edge of a cell, not its width, so the values add up:
                // 2268, 4536, 6804, 9072.
                for (int c = 0; c < TableCols; ++c)
                    rtf += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10"
                           "\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\cellx" +
                           QByteArray::number((c + 1) * CellWidthTw);
                rtf += "\n";
                for (int c = 0; c < TableCols; ++c)
                    rtf +=
                        "\\pard\\plain\\intbl\\f0\\fs22 " + esc(CellText(tables, r, c)) + "\\cell ";
                rtf += "\\row\n";
            }
            rtf += "\\pard\n";
            ++tables;
        }
    }
    rtf += "}\n";
    return rtf;
}

// The same document built in the engine's model (the document must have
// its format tables).
inline void FillSchoolDocument(TWPRTFDataCollectionBase& doc, int paragraphs) {
    TWPRTFProps* props = doc.RTFProps();
    TTextHeader* h = doc.Header();
    h->SetPageWidth(11906);
    h->SetPageHeight(16838);
    h->SetLeftMargin(1417);
    h->SetRightMargin(1417);
    h->SetTopMargin(1417);
    h->SetBottomMargin(1134);
    TWPRTFDataBlock* body = doc.Get(wpIsBody, wpraOnAllPages, QString());
    // The engine's colour has red in the lowest byte, so 0x0000C0 is the \red192 of the RTF colour
    // table.
    const int red = props->AddColor(0x0000C0);
    // Builds a set of character attributes and returns its index in the document's attribute
    // cache, which the insert calls take. Sizes are in hundredths of a point where RTF counts half
    // points: 1100 here is \fs22 there. The mask names the style bits that are defined and the ON
    // value those that are set, so both get the same bits; a zero argument leaves its codes out.
    auto attr = [&](int size, uint16_t bits, int underlineColor = 0) {
        TWPCharAttr a;
        a.SetCode(WPAT_CharFont, props->AddFontName(QStringLiteral("Arial")));
        a.SetCode(WPAT_CharFontSize, size);
        if (bits) {
            a.SetCode(WPAT_CharStyleMask, bits);
            a.SetCode(WPAT_CharStyleON, bits);
        }
        if (underlineColor) a.SetCode(WPAT_UnderlineColor, underlineColor);
        return uint32_t(props->Attributes()->GetIndex(a));
    };
    const uint32_t plain = attr(1100, 0), bold = attr(1100, 1u << afsBold),
                   italic = attr(1100, 1u << afsItalic),
                   underline = attr(1100, 1u << afsUnderline, red),
                   heading = attr(1400, 1u << afsBold);
    TWPRTFStyleElement* headingStyle = props->ParStyles()->Add(QStringLiteral("Überschrift"));
    headingStyle->TextStyle()->ASet(WPAT_SpaceBefore, 240);
    headingStyle->TextStyle()->ASet(WPAT_SpaceAfter, 120);
    TWPRTFNumberingStyle* outline = props->NumberStyles()->AddOutlineStyle(1, 1);
    outline->SetStyle(wp_1);
    // A fresh picker starts from the same seed as the one in SchoolRtf, and headings draw no words
    // in either, so both texts get the same words.
    WordPicker words;
    int tables = 0;
    for (int p = 0; p < paragraphs; ++p) {
        // FirstPar serves only while the body has no paragraph yet; from then on each pass
        // appends, also behind a table.
        TParagraph* par = body->_FFirstPar() ? body->AppendNewPar(true) : body->FirstPar();
        if (IsHeading(p)) {
            par->Insert(0, HeadingText(p), heading);
            par->ASetBaseStyle(headingStyle->id());
            par->ASet(WPAT_SpaceBefore, 240);
            par->ASet(WPAT_SpaceAfter, 120);
            par->ASet(WPAT_NumberStyle, outline->id());
            par->ASet(WPAT_NumberLevel, 1);
        } else {
            for (int w = 0; w < WordsPerParagraph; ++w) {
                const RunKind k = RunOf(w);
                // CharCount is read anew for each word because it has grown by the word before, so
                // every insert lands at the end.
                par->Insert(par->CharCount, words.Next() + u' ',
                            k == RunKind::Bold     ? bold
                            : k == RunKind::Italic ? italic
                            : k == RunKind::Plain  ? plain
                                                   : underline);
            }
            par->ASet(WPAT_SpaceAfter, 120);
        }
        if (HasTableAfter(p)) {
            // The table is a paragraph of the body, its rows are children of it and the cells
            // children of their row. Each parent has its own appender, and a row is hung into the
            // table before its cells are added.
            TParagraph* table = body->AppendNewPar(true);
            table->SetParagraphType(wpIsTable);
            TWPChildAppender addRow(table);
            for (int r = 0; r < TableRows; ++r) {
                auto* row = new TParagraph(body);
                row->SetParagraphType(wpIsTableRow);
                addRow.Append(row);
                TWPChildAppender addCell(row);
                for (int c = 0; c < TableCols; ++c) {
                    auto* cell = new TParagraph(body);
                    cell->prop.insert(paprIsTable);
                    cell->ASet(WPAT_BorderFlags, 15);
                    // Each cell holds its own width here, unlike the running right edges of the
                    // RTF text.
                    cell->ASet(WPAT_COLWIDTH, CellWidthTw);
                    cell->InsertQuickly(0, CellText(tables, r, c), plain);
                    addCell.Append(cell);
                }
            }
            ++tables;
        }
    }
    TWPRTFDataBlock* header = doc.Get(wpIsHeader, wpraOnAllPages, QString());
    header->FirstPar()->SetText(HeaderText, plain);
    TWPRTFDataBlock* footer = doc.Get(wpIsFooter, wpraOnAllPages, QString());
    footer->FirstPar()->SetText(FooterText, plain);
    // Appended after the text is set, so the page number stands behind "Seite ", whose final space
    // separates the two.
    footer->FirstPar()->AppendTextObject(QStringLiteral("PAGE"), plain, QString(), {});
    footer->FirstPar()->ASet(WPAT_Alignment, 1);
}

} // namespace verbora::bench
