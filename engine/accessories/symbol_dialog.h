#pragma once
// The symbol dialog: every character of a font in a grid grouped by
// Unicode subsets, inserted into the editor as text in that font or as a
// symbol object, a row of recently inserted characters and "<<" to take
// insertions back. Detached from an editor it is the numbering dialogs'
// character chooser. For the colour emoji font it lists the emoji.
//
// The subset table, the subset matching, the emoji list, the code label
// and the recent-list rule are plain functions for the tests.
#include "engine/accessories/dialog_framework.h"
#include "engine/accessories/font_cmap.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

namespace verbora {

enum TWPSymbolDlgExInsertSymbol : int {
    wpInsertAsText = 0,
    wpInsertAsSymbol = 1,
    wpInsertEmojiAsSymbol = 2,
};

// One Unicode subset: its first and last code point (the last counts as
// outside), its name and the index of its first character in the grid.
struct TWinSubset {
    uint32_t First = 0, Last = 0;
    QString Name;
    int Index = -1;
};
// The 123 subsets of the table, in table order.
std::vector<TWinSubset> WPUnicodeSubsets();

// The grid's list for a font's ranges and the names of the subsets that
// hold one of the ranges (first F <= L and L + C < last E), each once, in
// the order the ranges bring them; `subsets` get the index where their
// range starts.
struct SymbolListing {
    std::vector<uint32_t> CodePoints;
    QStringList SubsetNames;
};
SymbolListing ListForRanges(const std::vector<TWPUnicodeRange>& ranges,
                            std::vector<TWinSubset>& subsets);
// The emoji above U+1F2FF, at most 8192 (found once, then kept).
const std::vector<uint32_t>& EmojiListing();
// The decimal code, "  $" and four (or more) hexadecimal digits.
QString SymbolCodeLabel(uint32_t codePoint);
// One line of the recent list: font name, "=$" and eight hex digits.
QString RecentLine(const QString& font, uint32_t codePoint);
// Adds a line as an insertion does: while the list has more lines than the
// row has cells, the oldest goes; then the line is added when new.
void AddRecentLine(QStringList& list, const QString& line, int cells = 13);
// Reads a recent line; false when it cannot be read.
bool ParseRecentLine(const QString& line, QString& font, uint32_t& codePoint);

// The grid of characters: only the visible cells are painted.
class TWPSymbolGrid : public QAbstractScrollArea {
public:
    explicit TWPSymbolGrid(QWidget* parent = nullptr);
    static constexpr int kCell = 36;

    void SetCodePoints(std::vector<uint32_t> list);
    const std::vector<uint32_t>& CodePoints() const { return FList; }
    void SetCharFont(const QString& family);
    const QString& CharFont() const { return FFamily; }
    int Columns() const { return FColumns; }
    int Rows() const;
    void SetColumns(int columns);
    // The code point of a cell; 0 beyond the list.
    uint32_t CodePointAt(int cell) const;
    int CurrentCell() const { return FCurrent; }
    void SetCurrentCell(int cell);
    void ScrollToRow(int row);
    int TopRow() const;
    // Cells painted by the last paint event (the benchmark reads it).
    int PaintedCells() const { return FPainted; }
    // Draws the visible cells onto a painter (the paint event uses it).
    void PaintCells(QPainter& p);
    // Kept drawings of colour characters, by code point.
    QHash<uint32_t, QPixmap> FBitmapCache;

    // The main grid takes as many columns as its width holds whenever it is
    // resized; the recent row keeps its fixed count.
    bool AutoColumns = false;
    std::function<void(int cell)> OnCellClick;
    std::function<void(int cell)> OnCellDoubleClick;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;

private:
    void UpdateScrollBar();
    int CellAt(const QPoint& p) const;
    std::vector<uint32_t> FList;
    QString FFamily;
    int FColumns = 1;
    int FCurrent = -1;
    int FPainted = 0;
};

class TWPSymbolDlgEx;

class TWPSymbolDialogEx : public TWPShadedForm {
public:
    explicit TWPSymbolDialogEx(QObject* aOwner);
    ~TWPSymbolDialogEx() override;

    QLabel* labFont;
    QComboBox* cbxFontList;
    QLabel* labSubset;
    QComboBox* cmSubsets;
    TWPSymbolGrid* CharacterGrid;
    TWPSymbolGrid* LastCharGrid;
    QLabel* CharCode;
    QPushButton* btnSelectEmojiFont;
    QPushButton* OKButton;
    QPushButton* btnCancel;
    QPushButton* BackSpace;

    std::vector<TWinSubset> FWinSubsets;
    TWPSymbolDlgEx* FDialog = nullptr;
    TWPCustomRtfEdit* FEditBox = nullptr;
    TWPSymbolDlgExInsertSymbol FInsertMode = wpInsertAsText;
    QString FFontName;
    uint32_t FCurrentChar = 0;
    int FInserted = 0;
    bool FOK = false;
    bool FUseOKButton = true;

    // Selects the font in the list and fills the grid.
    void SelectFont(const QString& family);
    void cbxFontListChange();
    // Fills the grid (and the subset list) for the form's font.
    void FillGrid();
    void cmSubsetsChange();
    void ChooseCell(int cell);
    void DoubleClickCell(int cell);
    void Insert();
    void UpdateSubset();
    void OKButtonClick();
    void btnCancelClick();
    void BackSpaceClick();
    void btnSelectEmojiFontClick();
    void RecentClick(int cell);
    // The recent row shows the newest 13 entries of the component's list.
    void UpdateRecentRow();

protected:
    void closeEvent(QCloseEvent* e) override;
};

class TWPSymbolDlgEx : public TWPCustomAttrDlg {
public:
    explicit TWPSymbolDlgEx(QObject* aOwner = nullptr);
    ~TWPSymbolDlgEx() override;
    QString ClassName() const override { return QStringLiteral("TWPSymbolDlgEx"); }

    bool UseOKButton = true;
    bool Modal = false;
    QString InitialFontName;
    TWPSymbolDlgExInsertSymbol InsertMode = wpInsertAsText;
    bool NotAttachedToEditBox = false;
    QString FontName = QStringLiteral("Arial");
    uint32_t Character = 0;
    QStringList FMRUList;

    bool Execute() override;
    // The form while it exists (kept between calls unless modal).
    TWPSymbolDialogEx* Form() const { return FForm; }

private:
    QPointer<TWPSymbolDialogEx> FForm;
};

} // namespace verbora
