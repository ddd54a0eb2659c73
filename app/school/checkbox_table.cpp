/*
 * Turns the settings and texts of a check-box table into an editor document, and converts both to
 * and from their stored forms. Settings are read from the store with range limits and written back
 * as typed key and text pairs. Grid texts come from clipboard or entry-file text, split by one
 * shared line routine. KtBuildCheckBoxTable joins the two: it clears the editor, defines the
 * styles, adds heading, table and remarks field in document order, and then reformats. Two helpers
 * change a finished document by toggling a check box or replacing a paragraph.
 */
#include "app/school/checkbox_table.h"

#include "app/school/field_dialogs.h"
#include "app/shell/field_names.h"
#include "app/shell/kt_options.h"
#include "app/shell/kt_text.h"
#include "app/shell/kt_vuv.h"
#include "engine/document/data_cursor.h"
#include "engine/document/object_manager.h"
#include "engine/document/text_block.h"
#include "engine/editor/rtf_edit.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_units.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cmath>

namespace kesto {

using namespace verbora;

namespace {

const QString kArial = QStringLiteral("Arial");
const QString kCourierNew = QStringLiteral("Courier New");
const QString kTableSource = QStringLiteral("_Check");
const QString kUnchecked = QStringLiteral("false");

QString Number(double v) {
    return QString::number(v, 'g', 15);
}

// KtWriteCheckBoxSettings compares the text with "1", so the two must change together.
QString Bool(bool v) {
    return v ? QStringLiteral("1") : QStringLiteral("0");
}

// The size in hundredths of a point, `fallback` for a size below 1.
int32_t Size100(const QFont& font, int32_t fallback) {
    // Qt reports -1 for a font whose size was set in pixels, which is why the fallback is needed.
    // A size of 8.25 points gives 825.
    const double points = font.pointSizeF();
    return points >= 1 ? int32_t(std::lround(points * 100)) : fallback;
}

QString NameOr(const QFont& font, const QString& fallback) {
    return font.family().isEmpty() ? fallback : font.family();
}

// Without emphasis the three character styles are written as false rather than left out, so the
// style states plainly that its text is not bold, italic or underlined.
void SetStyleFont(TWPTextStyle* style, const QFont& font, bool emphasis, const QString& name,
                  int32_t size) {
    if (emphasis) {
        style->ASetCharStyle(font.bold(), WPSTY_BOLD);
        style->ASetCharStyle(font.italic(), WPSTY_ITALIC);
        style->ASetCharStyle(font.underline(), WPSTY_UNDERLINE);
    } else {
        style->ASetCharStyle(false, WPSTY_BOLD);
        style->ASetCharStyle(false, WPSTY_ITALIC);
        style->ASetCharStyle(false, WPSTY_UNDERLINE);
    }
    style->ASetFontName(name);
    style->ASet(WPAT_CharFontSize, size);
}

// Switching off deletes the attribute instead of storing 0, so the paragraph then carries no
// border flags of its own.
void SetFlags(TParagraph* p, bool on) {
    if (on)
        p->ASet(WPAT_BorderFlags, 15);
    else
        p->ADel(WPAT_BorderFlags);
}

QStringList Lines(const QString& text) {
    QString t = text;
    // CR LF must be replaced before the single CR, or one Windows line end would count as two
    // breaks.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    // One closing break ends the last line and adds no empty one: "a\r\nb\r\n" gives two lines,
    // while "a\r\n\r\n" gives "a" and an empty line. Empty text gives an empty list, where split
    // alone would return one empty string.
    if (t.endsWith(u'\n')) t.chop(1);
    return t.isEmpty() ? QStringList() : t.split(u'\n');
}

} // namespace

QFont TKtCheckBoxTableSettings::DefaultCheckBoxFont() {
    QFont f(kCourierNew, 13);
    f.setBold(true);
    return f;
}

double TKtCheckBoxTableSettings::TextColumnWidth() const {
    // With the default settings this is 17 - 4 * 1 = 13 cm.
    return WidthTabelle - AnzahlSpalten * WidthNoten;
}

// --- fonts and settings -----------------------------------------------------------

QString KtFontToText(const QFont& font) {
    TKtFontText t;
    t.Name = font.family();
    // A font sized in pixels has no point size, so -1 is stored; KtTextToFont ignores such a size
    // when reading it back.
    t.Size = font.pointSize() > 0 ? font.pointSize() : int32_t(std::lround(font.pointSizeF()));
    // One bit for each style: bold and underlined gives 1 + 4 = 5. KtTextToFont tests the same
    // bits.
    t.Style = uint8_t((font.bold() ? 1 : 0) | (font.italic() ? 2 : 0) | (font.underline() ? 4 : 0) |
                      (font.strikeOut() ? 8 : 0));
    return FontToText(t);
}

void KtTextToFont(const QString& text, QFont& font) {
    TKtFontText t;
    // The record is filled from the font first, so whatever TextToFont leaves untouched goes back
    // into the font as it was.
    t.Name = font.family();
    t.Size = font.pointSize() > 0 ? font.pointSize() : 10;
    t.Style = uint8_t((font.bold() ? 1 : 0) | (font.italic() ? 2 : 0) | (font.underline() ? 4 : 0) |
                      (font.strikeOut() ? 8 : 0));
    TextToFont(text, t);
    font.setFamily(t.Name);
    // A stored size of 0 or less keeps the font's own.
    if (t.Size > 0 && t.Size <= 1638) font.setPointSize(t.Size);
    font.setBold(t.Style & 1);
    font.setItalic(t.Style & 2);
    font.setUnderline(t.Style & 4);
    font.setStrikeOut(t.Style & 8);
}

// The keys and kinds must match those in KtReadCheckBoxSettings, or a value is written under one
// name and looked for under another. FontCheckBox has no entry: it is not stored, and its size
// comes from SizeCheckbox when the table is built.
std::vector<CheckBoxSettingValue> KtCheckBoxSettingValues(const TKtCheckBoxTableSettings& s) {
    using K = CheckBoxSettingValue::Kind;
    return {
        {QStringLiteral("AKF-RTSP"), K::Bool, Bool(s.RahmenTextSpalte)},
        {QStringLiteral("AKF-RAKS"), K::Bool, Bool(s.RahmenAnkreuzSpalten)},
        {QStringLiteral("AKF-RTitel"), K::Bool, Bool(s.RahmenTitel)},
        {QStringLiteral("AKF-FXRH"), K::Bool, Bool(s.FixedRowHeight)},
        {QStringLiteral("AKF-FXRHT"), K::Bool, Bool(s.FixedRowHeightHeader)},
        {QStringLiteral("AKF-FLTAB"), K::Bool, Bool(s.FachFillTab)},
        {QStringLiteral("AKF-TZR90"), K::Bool, Bool(s.TitelzeileRotate)},
        {QStringLiteral("AKF-ANZZL"), K::Integer, QString::number(s.AnzahlZeilen)},
        {QStringLiteral("AKF-ANZSP"), K::Integer, QString::number(s.AnzahlSpalten)},
        {QStringLiteral("AKF-WTB"), K::Float, Number(s.WidthTabelle)},
        {QStringLiteral("AKF-WAKF"), K::Float, Number(s.WidthNoten)},
        {QStringLiteral("AKF-HZ"), K::Float, Number(s.HeightZeile)},
        {QStringLiteral("AKF-HZH"), K::Float, Number(s.HeightZeileHeader)},
        {QStringLiteral("AKF-FM"), K::Integer, QString::number(s.FormatAKF)},
        {QStringLiteral("AKF-FS"), K::Integer, QString::number(s.SizeCheckbox)},
        {QStringLiteral("AKF-SHAKFTitel"), K::Integer, QString::number(s.ShadingAKFTitel)},
        {QStringLiteral("AKF-FNTTitel"), K::String, KtFontToText(s.FontTitel)},
        {QStringLiteral("AKF-FNTText"), K::String, KtFontToText(s.FontText)},
        {QStringLiteral("AKF-SP"), K::String, s.RowTitel},
    };
}

void KtWriteCheckBoxSettings(TKtOptions& store, const TKtCheckBoxTableSettings& s) {
    using K = CheckBoxSettingValue::Kind;
    // The texts are turned back into typed values here, because the store has a separate call for
    // each kind. No limits are applied on this side; they are applied on reading.
    for (const CheckBoxSettingValue& v : KtCheckBoxSettingValues(s)) {
        switch (v.Type) {
        case K::Bool:
            store.WriteDBBool(kCheckBoxCategory, v.Key, v.Value == u'1');
            break;
        case K::Integer:
            store.WriteDBInteger(kCheckBoxCategory, v.Key, v.Value.toInt());
            break;
        case K::Float:
            store.WriteDBFloat(kCheckBoxCategory, v.Key, v.Value.toDouble());
            break;
        case K::String:
            store.WriteDBString(kCheckBoxCategory, v.Key, v.Value);
            break;
        }
    }
}

TKtCheckBoxTableSettings KtReadCheckBoxSettings(TKtOptions& store) {
    // Starts from the defaults. The readers below hand the current member to the store as the
    // value to use when the key is missing.
    TKtCheckBoxTableSettings s;
    const QString& k = kCheckBoxCategory;
    const auto boolean = [&](const char* key, bool& v) {
        v = store.ReadDBBool(k, QString::fromLatin1(key), v);
    };
    // A stored number outside the range moves to the nearer limit: 500 rows become 200, 0 rows
    // become 1.
    const auto integer = [&](const char* key, int& v, int lo, int hi) {
        v = std::clamp(int(store.ReadDBInteger(k, QString::fromLatin1(key), v)), lo, hi);
    };
    const auto real = [&](const char* key, double& v) {
        const double r = store.ReadDBFloat(k, QString::fromLatin1(key), v);
        // The spin boxes hold 0 to 50 cm.
        v = std::isfinite(r) ? std::clamp(r, 0.0, 50.0) : v;
    };
    boolean("AKF-RTSP", s.RahmenTextSpalte);
    boolean("AKF-RAKS", s.RahmenAnkreuzSpalten);
    boolean("AKF-RTitel", s.RahmenTitel);
    boolean("AKF-FXRH", s.FixedRowHeight);
    boolean("AKF-FXRHT", s.FixedRowHeightHeader);
    boolean("AKF-FLTAB", s.FachFillTab);
    boolean("AKF-TZR90", s.TitelzeileRotate);
    integer("AKF-ANZZL", s.AnzahlZeilen, 1, TKtCheckBoxTableSettings::kMaxRows);
    integer("AKF-ANZSP", s.AnzahlSpalten, 1, TKtCheckBoxTableSettings::kMaxColumns);
    real("AKF-WTB", s.WidthTabelle);
    real("AKF-WAKF", s.WidthNoten);
    real("AKF-HZ", s.HeightZeile);
    real("AKF-HZH", s.HeightZeileHeader);
    // The upper limit follows the entry list, so an index saved with a longer list falls on the
    // last entry. The list must not be empty, as std::clamp needs a lower limit that is not above
    // the upper one.
    integer("AKF-FM", s.FormatAKF, 0, int(KtCheckBoxEntries().size()) - 1);
    integer("AKF-FS", s.SizeCheckbox, 8, 40);
    integer("AKF-SHAKFTitel", s.ShadingAKFTitel, 0, 50);
    KtTextToFont(store.ReadDBString(k, QStringLiteral("AKF-FNTTitel"), QString()), s.FontTitel);
    KtTextToFont(store.ReadDBString(k, QStringLiteral("AKF-FNTText"), QString()), s.FontText);
    s.RowTitel = store.ReadDBString(k, QStringLiteral("AKF-SP"), QString());
    return s;
}

QString KtCheckBoxTableName(const QString& name) {
    // "Klasse" becomes "AKTB_Klasse", and passing that result in again changes nothing. "aktb_x"
    // does not match the prefix and becomes "AKTB_aktb_x".
    return name.startsWith(kCheckBoxTablePrefix, Qt::CaseSensitive) ? name
                                                                    : kCheckBoxTablePrefix + name;
}

// --- the grid ------------------------------------------------------------------------

QString TKtCheckBoxGrid::RowTitelText() const {
    QStringList cells{QString(), Titel};
    cells += ColumnTitles;
    while (cells.size() > 2 && cells.last().isEmpty())
        cells.removeLast();
    return cells.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

void TKtCheckBoxGrid::SetRowTitelText(const QString& text) {
    const QStringList lines = Lines(text);
    if (lines.size() > 1) Titel = lines[1];
    ColumnTitles.clear();
    // Titles beyond the eight possible check-box columns are ignored.
    for (qsizetype i = 2; i < lines.size() && i < 2 + TKtCheckBoxTableSettings::kMaxColumns; ++i)
        ColumnTitles << lines[i];
}

QString TKtCheckBoxGrid::Column1Text() const {
    QStringList lines{Titel};
    lines += Texts;
    return lines.join(QStringLiteral("\r\n"));
}

bool TKtCheckBoxGrid::SetColumn1Text(const QString& text, int& rowCount) {
    const QStringList lines = Lines(text);
    if (lines.size() < 2) return false;
    // The first line is the title, so five lines give four rows; 250 lines give 249, cut to 200.
    // On failure neither the grid nor rowCount has been touched.
    rowCount = int(std::min<qsizetype>(lines.size() - 1, TKtCheckBoxTableSettings::kMaxRows));
    Titel = lines[0];
    Texts = lines.mid(1, rowCount);
    return true;
}

QByteArray KtCheckBoxEntryFile(const TKtCheckBoxGrid& grid, int rowCount) {
    QStringList lines{grid.Titel};
    // Writes exactly rowCount rows. value() supplies an empty text where the grid has fewer, so
    // the file still gives the same number of rows when read.
    for (int r = 0; r < rowCount; ++r)
        lines << grid.Texts.value(r);
    QString all;
    for (const QString& l : lines) {
        QString one = l;
        // A break inside a cell would be read back as a further row, so it becomes a space. CR LF
        // goes first to give one space instead of two.
        one.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\r', u' ');
        // Every line is closed with CR LF, the last one too. Lines removes just that closing
        // break, so empty rows at the end survive a round trip.
        all += one.replace(u'\n', u' ') + QStringLiteral("\r\n");
    }
    QStringEncoder e("windows-1252");
    // Qt may lack this code page on some builds; Latin-1 then takes its place, here and in the
    // reader.
    return e.isValid() ? QByteArray(e.encode(all)) : all.toLatin1();
}

bool KtReadCheckBoxEntryFile(const QByteArray& bytes, TKtCheckBoxGrid& grid, int& rowCount) {
    if (bytes.size() > kMaxCheckBoxEntryFile) return false;
    QString text;
    // Files that open with the UTF-8 byte order mark are read as UTF-8, and the three mark bytes
    // are cut off so that they do not end up in the title.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(bytes.mid(3));
    } else {
        QStringDecoder d("windows-1252");
        text = d.isValid() ? QString(d.decode(bytes)) : QString::fromLatin1(bytes);
    }
    return grid.SetColumn1Text(text, rowCount);
}

CheckBoxSymbol KtCheckBoxSymbol(int format) {
    const auto& entries = KtCheckBoxEntries();
    // An index out of range is brought to the nearest entry, for instance the -1 of a combo box
    // without a selection to entry 0.
    const int i = std::clamp(format, 0, int(entries.size()) - 1);
    if (QString::fromUtf8(entries[size_t(i)].entry) == kCheckBoxEntry)
        return {QString::fromLatin1(WPFieldFORMCHECKBOX), kTableSource};
    return {kAnkreuzfeld, QString::fromUtf8(entries[size_t(i)].source)};
}

// --- the table -----------------------------------------------------------------------

void KtDefineCheckBoxStyles(TWPCustomRtfEdit* editor, const TKtCheckBoxTableSettings& s) {
    TWPRTFStyleCollection* styles = editor ? editor->ParStyles() : nullptr;
    if (!styles) return;
    const auto define = [styles](const char* name) {
        TWPTextStyle* style = styles->AddStyle(QString::fromLatin1(name));
        // Clearing leaves the style with just the attributes that SetStyleFont writes next.
        if (style) style->AClear();
        return style;
    };
    if (TWPTextStyle* t = define("AKFTitel"))
        SetStyleFont(t, s.FontTitel, true, NameOr(s.FontTitel, kArial), Size100(s.FontTitel, 900));
    // The size is fixed at 800, that is 8 points, whatever the title font's size; name and family
    // fallback are those of "AKFTitel".
    if (TWPTextStyle* t = define("AKFTitelFeld"))
        SetStyleFont(t, s.FontTitel, false, NameOr(s.FontTitel, kArial), 800);
    if (TWPTextStyle* t = define("AKFFeld"))
        SetStyleFont(t, s.FontCheckBox, true, NameOr(s.FontCheckBox, kCourierNew),
                     Size100(s.FontCheckBox, 1300));
    if (TWPTextStyle* t = define("AKFText"))
        SetStyleFont(t, s.FontText, true, NameOr(s.FontText, kArial), Size100(s.FontText, 900));
}

void KtBuildCheckBoxTable(TWPCustomRtfEdit* editor, const TKtCheckBoxTableSettings& settings,
                          const TKtCheckBoxGrid& grid, const QString& tableName) {
    if (!editor) return;
    // Works on a copy so that the limits can be applied without changing the caller's settings.
    // Rows and columns are checked again here because a caller need not have obtained them from
    // KtReadCheckBoxSettings.
    TKtCheckBoxTableSettings s = settings;
    s.AnzahlZeilen = std::clamp(s.AnzahlZeilen, 1, TKtCheckBoxTableSettings::kMaxRows);
    s.AnzahlSpalten = std::clamp(s.AnzahlSpalten, 1, TKtCheckBoxTableSettings::kMaxColumns);
    // The symbol font takes its size from the separate number, so a size set in FontCheckBox
    // itself has no effect. The default of 16 gives a boxSize of 1600 below.
    s.FontCheckBox.setPointSize(std::clamp(s.SizeCheckbox, 1, 400));
    const int columns = s.AnzahlSpalten + 1;
    // Emptying the editor drops its styles: they are defined afterwards.
    editor->Clear();
    KtDefineCheckBoxStyles(editor, s);
    const QString textFont = NameOr(s.FontText, kArial);
    if (!grid.Ueberschrift.isEmpty()) {
        // The attributes are set on the still empty paragraph, before the heading is typed into
        // it.
        if (TParagraph* p = editor->ActiveParagraph()) {
            p->ASetFontName(textFont);
            p->ASet(WPAT_CharFontSize, 1200);
            p->ASet(WPAT_SpaceAfter, CmToTwips(0.1));
            p->ASetCharStyle(true, WPSTY_BOLD);
        }
        editor->InputString(grid.Ueberschrift);
    }

    // Attributes take twips, 1440 to the inch: 17 cm is about 9638, the 13 cm text column about
    // 7370 and a 1 cm box column about 567.
    const int32_t tableWidth = CmToTwips(s.WidthTabelle);
    const int32_t textWidth = CmToTwips(s.TextColumnWidth());
    const int32_t boxWidth = CmToTwips(s.WidthNoten);
    const int32_t headerHeight = CmToTwips(s.HeightZeileHeader);
    const int32_t rowHeight = CmToTwips(s.HeightZeile);
    const int32_t padding = CmToTwips(0.1);
    const CheckBoxSymbol symbol = KtCheckBoxSymbol(s.FormatAKF);
    const QString titleFont = NameOr(s.FontTitel, kArial);
    const int32_t titleSize = Size100(s.FontTitel, 900);
    const QString boxFont = NameOr(s.FontCheckBox, kCourierNew);
    const int32_t boxSize = Size100(s.FontCheckBox, 1300);
    const int32_t textSize = Size100(s.FontText, 900);

    // Called by TableAdd for a cell at a time. Row -1 is the header row and column 1 the text
    // column; hence row 1 takes Texts[0] and column 2 takes ColumnTitles[0]. It holds references
    // to this function's locals, so it must not be kept after the call.
    const auto cell = [&](int32_t r, int32_t c, TParagraph* par) {
        if (!par) return;
        if (TParagraph* table = par->ParentTable()) table->ASet(WPAT_BoxWidth, tableWidth);
        par->ASet(WPAT_COLWIDTH, c == 1 ? textWidth : boxWidth);
        par->ASet(WPAT_Alignment, c == 1 ? 0 : 1);
        par->ASet(WPAT_VertAlignment, 1);
        par->ASet(WPAT_SpaceBefore, 0);
        par->ASet(WPAT_SpaceAfter, 0);
        par->ASet(WPAT_PaddingAll, 0);
        TParagraph* row = par->ParentRow();
        // The row's heights are cleared first and then set again for each of its cells, with the
        // same result. With a height of 0 nothing is set, and the row grows with its text.
        if (row) {
            row->ADel(WPAT_BoxMinHeight);
            row->ADel(WPAT_BoxMaxHeight);
        }
        if (r == -1) {
            if (row && headerHeight > 0) {
                row->ASet(WPAT_BoxMinHeight, headerHeight);
                // A maximum equal to the minimum fixes the height; a minimum alone still lets long
                // text enlarge the row.
                if (s.FixedRowHeightHeader) row->ASet(WPAT_BoxMaxHeight, headerHeight);
            }
            par->ASetFontName(titleFont);
            par->ASet(WPAT_CharFontSize, titleSize);
            if (c >= 2) {
                SetFlags(par, s.RahmenAnkreuzSpalten);
                // A shading of 0 leaves both attributes unset, so the cell gets no background of
                // its own.
                if (s.ShadingAKFTitel > 0) {
                    par->ASetColor(WPAT_BGColor, TColor(0));
                    par->ASet(WPAT_ShadingValue, s.ShadingAKFTitel);
                }
                const QString title = grid.ColumnTitles.value(c - 2);
                // A rotated title goes in as a text object, since the rotation is a property of
                // the object's rendering; an upright one is ordinary paragraph text. The vertical
                // alignment set earlier is replaced to suit.
                if (s.TitelzeileRotate) {
                    par->AppendTextObject(QString(), 0, title,
                                          TWPTextObjTextRenderMode{wpTextRotate90});
                    par->ASet(WPAT_VertAlignment, 2);
                } else {
                    par->Append(title);
                    par->ASet(WPAT_VertAlignment, 1);
                }
            } else {
                par->ASet(WPAT_PaddingLeft, padding);
                SetFlags(par, s.RahmenTitel);
                par->Append(grid.Titel);
            }
            return;
        }
        if (row && rowHeight > 0) {
            row->ASet(WPAT_BoxMinHeight, rowHeight);
            if (s.FixedRowHeight) row->ASet(WPAT_BoxMaxHeight, rowHeight);
        }
        if (c >= 2) {
            par->ASetFontName(boxFont);
            par->ASet(WPAT_CharFontSize, boxSize);
            if (s.FontCheckBox.bold()) par->ASetCharStyle(true, WPSTY_BOLD);
            par->ASet(WPAT_BorderWidth, 0);
            SetFlags(par, s.RahmenAnkreuzSpalten);
            // The box starts unchecked through its "false" parameter, and the source is added once
            // the object exists.
            if (TWPTextObj* obj = par->AppendTextObject(symbol.Name, 0, kUnchecked, {}))
                obj->SetSource(symbol.Source);
            return;
        }
        par->ASet(WPAT_PaddingLeft, padding);
        par->ASetFontName(textFont);
        par->ASet(WPAT_CharFontSize, textSize);
        par->ASet(WPAT_BorderWidth, 0);
        SetFlags(par, s.RahmenTextSpalte);
        // The right tab stop sits at the full column width, and the tab appended after the text
        // below runs up to it.
        if (s.FachFillTab) par->TabstopAdd(textWidth, tkRight, tkNoFill);
        const QString text = grid.Texts.value(r - 1);
        par->Append(s.FachFillTab ? text + u'\t' : text);
    };

    // Closes the heading's paragraph, so the table starts in a new one.
    if (!grid.Ueberschrift.isEmpty()) editor->InputString(QStringLiteral("\r"));
    editor->BeginTable(tableName, 0, 0, 0);
    editor->TableAdd(columns, s.AnzahlZeilen,
                     TWPTableAddOptions{wptblCreateHeaderRow, wptblPutCursorAfterTable}, nullptr,
                     cell);
    editor->EndTable();

    // The remarks field goes into a paragraph of its own after the table.
    TWPRTFDataBlock* body = editor->Memo() ? editor->Memo()->Body() : nullptr;
    TParagraph* last = body ? body->LastPar() : nullptr;
    // The cursor is set to the end of the body's last paragraph, so the return that follows opens
    // a paragraph below the table. It is typed even when there is no remarks field.
    if (last && editor->TextCursor()) editor->TextCursor()->MoveTo(last, last->CharCount);
    editor->InputString(QStringLiteral("\r"));
    if (!grid.Zusatzfeld.isEmpty()) {
        if (TParagraph* p = editor->ActiveParagraph()) {
            p->ASetFontName(textFont);
            p->ASet(WPAT_CharFontSize, textSize);
            p->ASet(WPAT_SpaceBefore, CmToTwips(0.1));
        }
        editor->InputEditField(grid.Zusatzfeld, QString(), false, QString(), 0);
    }
    editor->ReformatAll(true, true);
    editor->Refresh();
}

bool KtToggleCheckBoxObject(TWPTextObj* obj) {
    if (!obj) return false;
    if (obj->NameIs(QLatin1String(WPFieldFORMCHECKBOX))) {
        // A form check box keeps its state in its own way and has separate access functions; the
        // two other kinds share one pair. The caller has to redraw.
        SetFormCheckboxState(obj, !GetFormCheckboxState(obj, true));
        return true;
    }
    if (obj->NameIs(kAnkreuzfeld) || obj->NameIs(kCheckBoxField)) {
        SetObjChecked(obj, !IsObjChecked(obj));
        return true;
    }
    return false;
}

void KtReplaceObjectParagraph(TWPCustomRtfEdit* editor, TWPTextObj* obj, const QString& text) {
    if (!editor || !obj || text.isEmpty()) return;
    // The paragraph is fetched before it is cleared: clearing removes its contents, the object
    // among them, so obj must not be used afterwards. Empty text returned earlier and left the
    // paragraph as it was.
    TParagraph* par = obj->ParentPar();
    TWPRTFDataCursor* cur = editor->TextCursor();
    if (!par || !cur) return;
    par->ClearText(false);
    cur->MoveTo(par, 0);
    KtInsertModuleText(editor, text);
    editor->ReformatAll(false, true);
    editor->Refresh();
}

} // namespace kesto
