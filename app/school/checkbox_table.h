#pragma once
// The check-box table: a column of texts (criteria of an assessment) beside
// columns of check boxes, under an optional heading and above an optional
// form field for remarks. The settings live in the settings store under
// "HM-TabelleAKF"; the texts come from a grid whose row 0 holds the titles
// (column 1 the title of the text column, columns 2 on the titles of the
// check-box columns) and whose column 1 holds the row texts.
#include <QByteArray>
#include <QFont>
#include <QString>
#include <QStringList>

#include <vector>

namespace verbora {
class TWPCustomRtfEdit;
class TWPTextObj;
} // namespace verbora

namespace kesto {

class TKtOptions;

inline const QString kCheckBoxCategory = QStringLiteral("HM-TabelleAKF");
inline const QString kCheckBoxTablePrefix = QStringLiteral("AKTB_");
inline const QString kCheckBoxPreviewHint =
    QStringLiteral("Ankreuzspalten können Sie mit der Maus anklicken");

struct TKtCheckBoxTableSettings {
    static constexpr int kMaxRows = 200;                 // the row spin box's maximum
    static constexpr int kMaxColumns = 8;                // check-box columns
    int AnzahlZeilen = 8;                                // "AKF-ANZZL"
    int AnzahlSpalten = 4;                               // "AKF-ANZSP", check-box columns
    double WidthTabelle = 17;                            // "AKF-WTB", cm
    double WidthNoten = 1;                               // "AKF-WAKF", one check-box column
    double HeightZeile = 0.8;                            // "AKF-HZ"; 0: rows grow with their text
    double HeightZeileHeader = 1;                        // "AKF-HZH"
    bool FixedRowHeight = true;                          // "AKF-FXRH"
    bool FixedRowHeightHeader = true;                    // "AKF-FXRHT"
    bool RahmenTextSpalte = true;                        // "AKF-RTSP"
    bool RahmenAnkreuzSpalten = true;                    // "AKF-RAKS"
    bool RahmenTitel = false;                            // "AKF-RTitel"
    bool FachFillTab = false;                            // "AKF-FLTAB"
    bool TitelzeileRotate = false;                       // "AKF-TZR90"
    int FormatAKF = 2;                                   // "AKF-FM": entry index, "X oder Leer"
    int SizeCheckbox = 16;                               // "AKF-FS", points
    int ShadingAKFTitel = 0;                             // "AKF-SHAKFTitel", percent
    QFont FontTitel = QFont(QStringLiteral("Arial"), 8); // "AKF-FNTTitel"
    QFont FontText = QFont(QStringLiteral("Arial"), 9);  // "AKF-FNTText"
    QFont FontCheckBox = DefaultCheckBoxFont();
    QString RowTitel; // "AKF-SP": the grid's title row, one cell per line

    static QFont DefaultCheckBoxFont();
    // Total width less the check-box columns.
    double TextColumnWidth() const;
};

// One stored setting: its key and the text the settings store keeps for it.
struct CheckBoxSettingValue {
    enum class Kind { Bool, Integer, Float, String };
    QString Key;
    Kind Type;
    QString Value;
};
// Every setting in the order in which the dialog writes them back.
std::vector<CheckBoxSettingValue> KtCheckBoxSettingValues(const TKtCheckBoxTableSettings& s);
// Reads every setting (missing ones keep their defaults), fonts through
// TextToFont.
TKtCheckBoxTableSettings KtReadCheckBoxSettings(TKtOptions& store);
void KtWriteCheckBoxSettings(TKtOptions& store, const TKtCheckBoxTableSettings& s);

// A font and its stored text form ("name,charset,colour,size,style").
QString KtFontToText(const QFont& font);
void KtTextToFont(const QString& text, QFont& font);

// The name a table is inserted under: "AKTB_" in front unless the name
// already starts with it (letter case counts).
QString KtCheckBoxTableName(const QString& name);

// The grid: Cells[row][column], row 0 the titles, column 1 the texts.
struct TKtCheckBoxGrid {
    QString Titel;            // cell (1, 0)
    QStringList ColumnTitles; // cells (2.., 0)
    QStringList Texts;        // cells (1, 1..)
    QString Ueberschrift;     // the heading above the table
    QString Zusatzfeld;       // name of the form field below it
    // Row 0 as the settings keep it: column 0 (empty), the title, the
    // check-box columns' titles.
    QString RowTitelText() const;
    void SetRowTitelText(const QString& text);
    // Column 1 (title and row texts) as clipboard text, CR LF between.
    QString Column1Text() const;
    // Lines of text into column 1: line 0 the title, line i row i. Fewer
    // than two lines change nothing (false); more rows than the table can
    // have are dropped. The row count is the number of lines - 1.
    bool SetColumn1Text(const QString& text, int& rowCount);
};

// The entry file: column 1 from row 0 on, one cell per line, cp1252; and
// its reading (any line form).
QByteArray KtCheckBoxEntryFile(const TKtCheckBoxGrid& grid, int rowCount);
bool KtReadCheckBoxEntryFile(const QByteArray& bytes, TKtCheckBoxGrid& grid, int& rowCount);
inline constexpr qint64 kMaxCheckBoxEntryFile = 16LL * 1024 * 1024;

// The object a check-box cell holds for symbol entry `format` of the
// field dialogs' list: "FORMCHECKBOX" with "_Check" for "Check-Box", else
// "ANKREUZFELD" with the entry's source; its params are "false".
struct CheckBoxSymbol {
    QString Name, Source;
};
CheckBoxSymbol KtCheckBoxSymbol(int format);

// Defines the four styles of the table from scratch: "AKFTitel",
// "AKFTitelFeld", "AKFFeld", "AKFText".
void KtDefineCheckBoxStyles(verbora::TWPCustomRtfEdit* editor, const TKtCheckBoxTableSettings& s);
// Empties the editor and builds heading, table (named tableName) and the
// remarks field from the settings and the grid; reformats.
void KtBuildCheckBoxTable(verbora::TWPCustomRtfEdit* editor, const TKtCheckBoxTableSettings& s,
                          const TKtCheckBoxGrid& grid, const QString& tableName);
// The preview's click on a check box: toggles "ANKREUZFELD", "CHECKBOX"
// and "FORMCHECKBOX"; false for any other object.
bool KtToggleCheckBoxObject(verbora::TWPTextObj* obj);
// Puts the text at the place of the object's paragraph: the paragraph is
// emptied and the text inserted as the new selection.
void KtReplaceObjectParagraph(verbora::TWPCustomRtfEdit* editor, verbora::TWPTextObj* obj,
                              const QString& text);

} // namespace kesto
