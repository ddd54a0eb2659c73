/*
 * Builds the table of subjects and grades for a school report and keeps the entries that fill it.
 * The entries live in a sparse grid whose row 0 is the heading; they can be exchanged as
 * tab-separated clipboard text or as an entry file. For insertion the two paragraph styles are
 * defined first, then the editor creates the table and calls back for every cell, which sets
 * widths, heights, text and fields. Column count, table width and column roles all derive from the
 * same settings and must be changed together.
 */
#include "app/school/grade_table.h"

#include "engine/editor/rtf_edit.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_units.h"

#include <QStringDecoder>

#include <cmath>

namespace kesto {

using namespace verbora;

namespace {

int32_t Twips(double cm) {
    return CmToTwips(cm);
}

// The style's character attributes from a font: bold, italic, underline,
// the name (Arial when empty) and the size in hundredths of a point.
void SetFont(TWPTextStyle* style, const QFont& font, int32_t defaultSize) {
    // Each style bit is written whether it is on or off, so the font alone decides all three.
    style->ASetCharStyle(font.bold(), WPSTY_BOLD);
    style->ASetCharStyle(font.italic(), WPSTY_ITALIC);
    style->ASetCharStyle(font.underline(), WPSTY_UNDERLINE);
    style->ASetFontName(font.family().isEmpty() ? QStringLiteral("Arial") : font.family());
    // Qt reports -1 for a font whose size was set in pixels; the default size is used then. A size
    // of 10.5 points is stored as 1050.
    const double points = font.pointSizeF();
    style->ASet(WPAT_CharFontSize, points > 0 ? int32_t(std::lround(points * 100)) : defaultSize);
}

enum class Role { Subject, Grade, Gap, HalfGap };

// The role of table column c (from 1) and the entry column of its pair's
// subject name (1 or 4).
Role RoleOf(int columns, int c, int& pairColumn) {
    // Five columns are subject, grade, gap, subject, grade and match the entry columns directly.
    // Six columns have two half gaps in the middle, which shifts the second pair by one: table
    // column 5 reads entry column 4. With two columns only the first pair exists.
    pairColumn = 1;
    if (columns == 6) {
        if (c >= 5) pairColumn = 4;
        switch (c) {
        case 1:
        case 5:
            return Role::Subject;
        case 2:
        case 6:
            return Role::Grade;
        default:
            return Role::HalfGap;
        }
    }
    if (c >= 4) pairColumn = 4;
    switch (c) {
    case 1:
    case 4:
        return Role::Subject;
    case 2:
    case 5:
        return Role::Grade;
    default:
        return Role::Gap;
    }
}

QString S(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace

// Any value of Paare other than 2 means a single pair. The middle line needs a cell border in the
// middle of the gap, so the gap is split into two columns.
int TKtGradeTableSettings::ColumnCount() const {
    if (Paare != 2) return 2;
    return Mittellinie ? 6 : 5;
}

// Must equal the sum of the column widths set per cell. With 6 cm, 2 cm and a gap of 1 cm two
// pairs give 12 + 4 + 1 = 17 cm, for five and six columns alike.
double TKtGradeTableSettings::TableWidth() const {
    if (Paare != 2) return WidthFach + WidthNoten;
    return 2 * WidthFach + 2 * WidthNoten + WidthMitte;
}

// A cell that was never set reads as an empty string, and reading does not create it.
QString TKtGradeEntries::Cell(int col, int row) const {
    const auto it = FCells.find({col, row});
    return it == FCells.end() ? QString() : it->second;
}

// Positions outside the grid are ignored silently. Row kMaxRows is still valid because row 0 is
// the heading. Empty text removes the cell, so the map holds only filled cells.
void TKtGradeEntries::SetCell(int col, int row, const QString& text) {
    if (col < 0 || col >= kColumns || row < 0 || row > kMaxRows) return;
    if (text.isEmpty())
        FCells.erase({col, row});
    else
        FCells[{col, row}] = text;
}

// Puts each name into its subject column and the code into the column to its right. Other cells
// and RowCount stay as they are.
void TKtGradeEntries::SetPresets() {
    const struct {
        int col, row;
        const char* name;
        const char* code;
    } presets[] = {{1, 1, "Deutsch", "DE"},
                   {1, 2, "Religion", "RE"},
                   {1, 3, "Mathematik", "MA"},
                   {4, 1, "Chemie", "CH"},
                   {4, 2, "Physik", "PH"}};
    for (const auto& p : presets) {
        SetCell(p.col, p.row, S(p.name));
        SetCell(p.col + 1, p.row, S(p.code));
    }
}

// Leaves out heading row and column 0. Empty cells still give their tab, so the columns stay
// aligned. RowCount includes the heading: a value of 4 yields three lines.
QString TKtGradeEntries::ToClipboardText() const {
    QStringList rows;
    for (int r = 1; r < RowCount; ++r) {
        QStringList cells;
        for (int c = 1; c < kColumns; ++c)
            cells << Cell(c, r);
        rows << cells.join(u'\t');
    }
    return rows.join(QStringLiteral("\r\n"));
}

// Writes the lines from row 1 and column 1 on and returns the last row reached. Surplus lines and
// columns are dropped, as RowCount does not grow. An empty cell in the text clears the grid cell,
// while cells missing at the end of a line keep their content.
int TKtGradeEntries::FromClipboardText(const QString& text) {
    QString t = text;
    // The pair must be replaced before the single "\r", otherwise each Windows line end would
    // count as two.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    // One closing line break ends the last row; left in, it would add an empty row and clear that
    // row's first cell.
    if (t.endsWith(u'\n')) t.chop(1);
    const QStringList lines = t.split(u'\n');
    int filled = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int r = int(i) + 1;
        if (r >= RowCount) break;
        const QStringList cells = lines[i].split(u'\t');
        for (qsizetype j = 0; j < cells.size() && j + 1 < kColumns; ++j)
            SetCell(int(j) + 1, r, cells[j]);
        filled = r;
    }
    return filled;
}

// Writes "cols,rows", one "cw" line per column width, then a line "col,row,text" for each filled
// cell, such as "1,3,Mathematik".
QByteArray TKtGradeEntries::ToEntryFile(const int (&widths)[kColumns]) const {
    QStringList lines;
    lines << QString::number(kColumns) + u',' + QString::number(RowCount);
    for (int c = 0; c < kColumns; ++c)
        lines << QStringLiteral("cw ") + QString::number(c) + u',' + QString::number(widths[c]);
    // Column by column, as the grid's own file form lists them.
    for (int c = 0; c < kColumns; ++c)
        for (int r = 0; r < RowCount; ++r) {
            QString text = Cell(c, r);
            if (text.isEmpty()) continue;
            // A cell holds one line.
            text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
            // A line break inside the text would start a new line, which the reader would take for
            // another entry.
            text.replace(u'\r', u' ').replace(u'\n', u' ');
            lines << QString::number(c) + u',' + QString::number(r) + u',' + text;
        }
    const QString all = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    // Byte order mark of UTF-16 with the low byte first; the loop writes the characters in the
    // same order, so "ü" (U+00FC) becomes FC 00.
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar ch : all) {
        bytes.append(char(ch.unicode() & 0xFF));
        bytes.append(char(ch.unicode() >> 8));
    }
    return bytes;
}

// Returns false for a file that is too large or has no usable first line, and then keeps the
// present entries, since they are cleared only after these checks. Later lines that cannot be read
// are skipped one by one.
bool TKtGradeEntries::FromEntryFile(const QByteArray& raw) {
    if (raw.size() > kMaxEntryFileSize) return false;
    QString text;
    if (raw.startsWith("\xFF\xFE")) {
        QStringDecoder d(QStringDecoder::Utf16LE);
        text = d.decode(raw.mid(2));
    } else if (raw.startsWith("\xFE\xFF")) {
        QStringDecoder d(QStringDecoder::Utf16BE);
        text = d.decode(raw.mid(2));
    } else if (raw.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(raw.mid(3));
    } else if (raw.size() >= 2 && raw[1] == '\0') {
        // No mark, but a zero second byte: the file begins with a digit, which in UTF-16 with the
        // low byte first has exactly this form.
        QStringDecoder d(QStringDecoder::Utf16LE);
        text = d.decode(raw);
    } else {
        // The decoder for this code page is not available in every Qt build; Latin-1 then takes
        // its place.
        QStringDecoder d("windows-1252");
        text = d.isValid() ? QString(d.decode(raw)) : QString::fromLatin1(raw);
    }
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    const QStringList lines = text.split(u'\n');
    if (lines.isEmpty()) return false;
    // "cols,rows": the count of subject rows, within the grid's bounds.
    const QStringList head = lines.first().split(u',');
    bool okCols = false, okRows = false;
    if (head.size() != 2) return false;
    // The column count only has to be a positive number; the grid keeps its own fixed width
    // whatever the file says.
    const int cols = head[0].trimmed().toInt(&okCols);
    const int rows = head[1].trimmed().toInt(&okRows);
    if (!okCols || !okRows || cols < 1 || rows < 1) return false;
    FCells.clear();
    // The count includes the heading, so the lower limit of 2 keeps at least one subject row and
    // the upper one allows kMaxRows of them.
    RowCount = std::clamp(rows, 2, kMaxRows + 1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.isEmpty() || line.startsWith(QStringLiteral("cw "))) continue;
        const qsizetype a = line.indexOf(u',');
        // Only the first two commas separate, so the text may contain more: "1,3,Kunst, Musik"
        // gives column 1, row 3 and "Kunst, Musik".
        const qsizetype b = a < 0 ? -1 : line.indexOf(u',', a + 1);
        if (b < 0) continue;
        bool okC = false, okR = false;
        const int c = QStringView(line).left(a).trimmed().toInt(&okC);
        const int r = QStringView(line).mid(a + 1, b - a - 1).trimmed().toInt(&okR);
        // Row 0 holds the headings, which the dialog sets itself.
        if (!okC || !okR || c < 0 || c >= kColumns || r < 1 || r >= RowCount) continue;
        // If a cell is listed twice, the later line wins.
        SetCell(c, r, line.mid(b + 1));
    }
    return true;
}

void KtDefineGradeStyles(TWPRTFStyleCollection* styles, const TKtGradeTableSettings& s) {
    if (!styles) return;
    TWPTextStyle* noten = styles->AddStyle(kGradeStyle);
    // Removes attributes the style may already carry, so settings that are now switched off leave
    // nothing behind.
    noten->AClear();
    SetFont(noten, s.FontNoten, 1200);
    if (s.Shading > 0) {
        noten->ASetColor(WPAT_BGColor, TColor(0));
        noten->ASet(WPAT_ShadingValue, s.Shading);
    }
    if (s.RahmenNoten) noten->ASet(WPAT_BorderFlags, 15);
    // The bottom line wins when both are chosen.
    if (s.RahmenFach) noten->ASet(WPAT_BorderFlags, 8);
    noten->ASet(WPAT_BorderWidth, 0);
    noten->ASet(WPAT_Alignment, 1);

    TWPTextStyle* faecher = styles->AddStyle(kSubjectStyle);
    faecher->AClear();
    faecher->ASet(WPAT_CharFontSize, 900);
    if (s.RahmenFach) faecher->ASet(WPAT_BorderFlags, 8);
    SetFont(faecher, s.FontFach, 900);
}

void KtInsertGradeTable(TWPCustomRtfEdit* editor, const TKtGradeTableSettings& s,
                        const TKtGradeEntries& entries) {
    if (!editor) return;
    const int columns = s.ColumnCount();
    // Limits the count to the rows the entry grid can hold, and to one at least, which keeps the
    // row number below positive.
    const int subjects = std::clamp(s.Faecher, 1, TKtGradeEntries::kMaxRows);
    KtDefineGradeStyles(editor->ParStyles(), s);
    TWPRTFStyleCollection* styles = editor->ParStyles();
    // Looked up only after the styles were defined above. A style that is not found is left out
    // and the cell keeps its default look.
    TWPRTFStyleElement* fachStyle = styles ? styles->FindStyle(kSubjectStyle) : nullptr;
    TWPRTFStyleElement* notenStyle = styles ? styles->FindStyle(kGradeStyle) : nullptr;
    const int32_t tableWidth = Twips(s.TableWidth());
    const int32_t rowHeight = Twips(s.HeightZeile);
    const int32_t spacerHeight = Twips(s.HeightAbstand);
    // Subject row reached so far, shared by all calls of the callback. This relies on the cells
    // arriving row by row with column 1 first.
    int iRowFach = 0;

    // Captures the local variables by reference, so it may run only while this function is active.
    const auto cell = [&](int32_t r, int32_t c, TParagraph* par) {
        if (!par || r < 1) return;
        if (TParagraph* table = par->ParentTable()) table->ASet(WPAT_BoxWidth, tableWidth);
        int pairColumn = 1;
        const Role role = RoleOf(columns, c, pairColumn);
        switch (role) {
        case Role::Subject:
            par->ASet(WPAT_COLWIDTH, Twips(s.WidthFach));
            par->ASet(WPAT_Alignment, 0);
            par->ASet(WPAT_VertAlignment, 1);
            break;
        case Role::Grade:
            par->ASet(WPAT_COLWIDTH, Twips(s.WidthNoten));
            par->ASet(WPAT_Alignment, 1);
            par->ASet(WPAT_VertAlignment, 1);
            break;
        case Role::Gap:
            par->ASet(WPAT_COLWIDTH, Twips(s.WidthMitte));
            par->ASet(WPAT_Alignment, 1);
            break;
        case Role::HalfGap:
            // The two halves together take up the width of the one gap in the table of five
            // columns.
            par->ASet(WPAT_COLWIDTH, Twips(s.WidthMitte / 2));
            par->ASet(WPAT_Alignment, 1);
            break;
        }
        // The middle line is the right border of the first half gap.
        if (columns == 6 && c == 3) {
            par->ASet(WPAT_BorderWidth, 0);
            par->ASet(WPAT_BorderFlags, 4);
        }
        TParagraph* row = par->ParentRow();
        // Odd rows hold subjects, even ones are spacers. The test comes after the column settings
        // so that spacer cells get the same widths.
        if (r % 2 == 0) {
            // A spacer row of exact height, empty.
            if (row) {
                row->ASet(WPAT_BoxMinHeight, spacerHeight);
                row->ASet(WPAT_BoxMaxHeight, spacerHeight);
            }
            return;
        }
        if (c == 1) {
            // Counted once per subject row, before the entries are read: table rows 1, 3 and 5
            // become entry rows 1, 2 and 3. The second pair uses the same number.
            ++iRowFach;
            if (row) {
                row->ASet(WPAT_BoxMinHeight, rowHeight);
                row->ASet(WPAT_BoxMaxHeight, rowHeight);
            }
            if (s.FachFillTab) par->TabstopAdd(Twips(s.WidthFach), tkRight, tkNoFill);
        }
        const QString name = entries.Cell(pairColumn, iRowFach);
        const QString code = entries.Cell(pairColumn + 1, iRowFach);
        if (role == Role::Subject) {
            if (fachStyle) par->SetStyle(fachStyle, true, true);
            if (!name.isEmpty()) {
                par->Append(s.FachFillTab ? name + u'\t' : name);
                par->Append(QStringLiteral(" "));
                // Taken after the name and the blank, so that only the bookmark's two tags become
                // superscript and the name keeps its normal position.
                const int32_t at = par->CharCount;
                if (TWPTextObj* open = par->AppendNewObjectPair(wpobjBookmark, QString(), 0)) {
                    // Both ends of the pair need the same name, for example "A_DE" for the code
                    // "DE".
                    for (TWPTextObj* tag : {open, open->EndTag()})
                        if (tag) tag->SetName(QStringLiteral("A_") + code);
                }
                par->CharAttrModify(WPAT_CharStyleMask, WPSTY_SUPERSCRIPT, wpOrValue, at,
                                    par->CharCount - at);
                par->CharAttrModify(WPAT_CharStyleON, WPSTY_SUPERSCRIPT, wpOrValue, at,
                                    par->CharCount - at);
            }
        } else if (role == Role::Grade) {
            if (notenStyle) par->SetStyle(notenStyle, true, true);
            par->Append(QStringLiteral(" "));
            // Without a code there is nothing to name the field after, and the cell holds just the
            // blank.
            if (!code.isEmpty()) {
                if (TWPTextObj* open = par->AppendNewObjectPair(wpobjMergeField, QString(), 0)) {
                    for (TWPTextObj* tag : {open, open->EndTag()}) {
                        if (!tag) continue;
                        tag->SetName(QStringLiteral("Note_") + code + QStringLiteral("@zeugnis"));
                        // The mode is read, extended and written back, so the flags the tag
                        // already has are kept.
                        TWPTextObjModes mode = tag->Mode();
                        mode.insert(wpobjWithinEditable);
                        tag->SetMode(mode);
                    }
                }
                par->Append(QStringLiteral(" "));
            }
        }
    };

    editor->BeginTable(kGradeTableName, 0, 0, 0);
    // There is a spacer between subjects but none after the last, hence 2 * 3 - 1 = 5 rows for
    // three subjects.
    editor->TableAdd(columns, 2 * subjects - 1, TWPTableAddOptions{}, nullptr, cell);
    editor->EndTable();
    // Runs after the table is closed, so that the layout is computed from the finished widths and
    // heights before it is painted.
    editor->ReformatAll(true, true);
    editor->Refresh();
}

} // namespace kesto
