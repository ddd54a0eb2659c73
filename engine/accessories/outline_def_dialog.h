#pragma once
// The numbering and outline definition form: edits one numbering style (a
// simple list) or the nine levels of an outline group of a document's
// numbering-style collection, per level the number type, the number text
// with "{1}".."{9}" standing for the numbers of the levels, font, size,
// colour, indent, distance and start value, with a preview of every level.
// The bullets and numbering gallery opens it; nothing reaches the
// collection before ApplyStyles.
//
// The type tables, the number-text conversions, the size and font rules
// and the preview text are plain functions for the tests.
#include "engine/accessories/dialog_framework.h"
#include "platform/graphics/measure_device.h"

#include <QComboBox>
#include <QStringList>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

class QCheckBox;
class QColorDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace verbora {

class TWPRTFNumberStyleCollection;
class TWPRTFNumberingStyle;
class TWPTextStyle;
class TWPValueEdit;

// --- rules -------------------------------------------------------------------------

// The engine's number-type list (14 items) and the numbering mode each
// item stands for: 0, 24, 19, 1, 2, 3, 4, 5, 6, 7, 8, 15, 16, 23.
constexpr int kNumberTypeItemCount = 14;
int32_t WPNumberTypeItemMode(int item);
// The item of that list for a stored mode 0..24 (0 for the modes without
// an item and for modes outside 0..24).
int WPNumberTypeItemOfMode(int32_t mode);
// The numbering forms show the first eight items of the list.
constexpr int kNumberTypeItemsShown = 8;
// The texts of those items, and of the font sizes the forms offer.
inline constexpr const char* kTypeItems[kNumberTypeItemsShown] = {
    " ", "*", "+", "1 2 3", "I II III IV", "i ii iii iv", "A B C", "a b c"};
inline constexpr const char* kSizeItems[] = {"",   "6",  "7",  "8",  "9",  "10", "11", "12",
                                             "15", "18", "22", "28", "36", "48", "56", "72"};
// The item the definition form shows for a level: "1 2 3" (3) without a
// mode or for a mode outside 0..24, no item (-1) for a mode whose item lies
// beyond the eight shown.
int OutlineTypeItemShown(std::optional<int32_t> mode);
// The mode the definition form writes for a type item: " " gives 7, no
// item gives 1 like "1 2 3".
int32_t OutlineModeOfTypeItem(int item);

// A stored number text as the form edits it: a character code 0..8 stands
// for the number of level code + 1 and becomes "{level}".
QString NumberTextForEdit(const QString& stored);
// The numbering modes whose number text is shown as stored: 7, 15, 16, 19
// and 24.
bool IsSymbolNumberMode(int32_t mode);
// The number text of level `level` (1..9) built from a style record: its
// stored number text (converted unless the mode is a symbol mode), else
// its text before and after around "{level}" (just joined for a symbol
// mode).
QString LevelNumberText(TWPTextStyle* record, int level);
// "Show higher levels": "{1}.{2}.{level}." when legal, else "{level}.".
QString LegalNumberText(int level, bool legal);
// A size text as points × 100; nothing (the size is deleted) for an empty
// text and for one that is not a non-zero whole number.
std::optional<int32_t> FontSizeOfText(const QString& text);
// "Symbol", "Webdings" and the "Wingdings" fonts (any case) take the symbol
// character set.
bool IsSymbolFontName(const QString& name);
// The character set an edit of the numbering forms is given with its font,
// kept as a property of the edit.
inline constexpr char kEditCharsetProperty[] = "WPCharset";
// The character sets given there: the font's own, or the symbol set.
inline constexpr int kDefaultCharset = kesto::platform::DEFAULT_CHARSET;
inline constexpr int kSymbolCharset = kesto::platform::SYMBOL_CHARSET;
// The preview of a number text: every "{1}".."{9}" replaced by the number
// text of that level's start value (1 when not above 0) in its mode.
QString LevelPreviewText(const QString& numberText, const std::array<int32_t, 9>& modes,
                         const std::array<int32_t, 9>& starts);

// --- the form ----------------------------------------------------------------------

class TWPOutlineDefDlg;

// The level chooser: opening its list fills it with "1" up to the level
// being edited.
class OutlineLevelChooser : public QComboBox {
public:
    OutlineLevelChooser(TWPOutlineDefDlg* form, QWidget* parent);
    void showPopup() override;

private:
    TWPOutlineDefDlg* FForm = nullptr;
};

// One row of the level group: paints the level's preview; a click selects
// the level.
class OutlineLevelPreview : public QWidget {
public:
    OutlineLevelPreview(TWPOutlineDefDlg* form, int level, QWidget* parent);
    int Level() const { return FLevel; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    TWPOutlineDefDlg* FForm = nullptr;
    int FLevel;
};

class TWPOutlineDefDlg : public TWPShadedForm {
public:
    explicit TWPOutlineDefDlg(QObject* aOwner = nullptr);
    ~TWPOutlineDefDlg() override;

    // The target, set before Init.
    TWPRTFNumberStyleCollection* NumStyles = nullptr;
    int32_t OutlineGroup = 0;
    int32_t NumberStyleId = -1;

    QGroupBox* gbType = nullptr;
    QRadioButton* rbSimpleList = nullptr;
    QRadioButton* rbHierarchicList = nullptr;
    QCheckBox* chUseParStyleLevel = nullptr;
    QGroupBox* gbDefinition = nullptr;
    QLabel* labType = nullptr;
    QComboBox* SelectType = nullptr;
    QLabel* labText = nullptr;
    QLineEdit* edNumberText = nullptr;
    OutlineLevelChooser* cbInsertLevel = nullptr;
    QLabel* labFont = nullptr;
    QComboBox* SelectFont = nullptr;
    QLabel* labSize = nullptr;
    QComboBox* cbxFontSize = nullptr;
    QPushButton* btnSelectFont = nullptr;
    QPushButton* btnSymbol = nullptr;
    QLabel* labIndent = nullptr;
    TWPValueEdit* EditIndent = nullptr;
    QLabel* labSpace = nullptr;
    TWPValueEdit* EditSpace = nullptr;
    QLabel* labStartAt = nullptr;
    TWPValueEdit* EditStartAt = nullptr;
    QCheckBox* chLegalNumbering = nullptr;
    QGroupBox* rgLevel = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QColorDialog* ColorDialog = nullptr;
    std::array<QRadioButton*, 9> LevelRadio{};
    std::array<OutlineLevelPreview*, 9> LevelPreview{};
    // Made and freed with the form; nothing reads it.
    QStringList MRUList;

    int FrgLevelItemIndex = 1;
    bool inSetrgLevelItemIndex = false;

    void Init();
    void ApplyStyles();
    void SetrgLevelItemIndex(int level);
    // The form narrowed to its definition group (a single style edited
    // from the gallery).
    void NarrowToDefinition();

    // The level records (1..9); a record exists when the target has a
    // style for that level.
    TWPTextStyle* LevelRecord(int level) const;
    bool LevelExists(int level) const;
    QString LevelText(int level) const;
    // The preview text of a level's row.
    QString LevelPreview_Text(int level) const;
    // Draws a level's row into rect (the preview boxes' paint).
    void PaintLevel(QPainter& p, int level, const QRect& rect) const;

    void SelectTypeChange();
    void edNumberTextChange();
    void cbxFontSizeChange();
    void btnSelectFontClick();
    void SelectFontChange();
    void EditIndentChange();
    void EditSpaceChange();
    void EditStartAtChange();
    void btnSymbolClick();
    void chLegalNumberingClick();
    void ListTypeClick();
    void FillLevelChooser();
    // Inserts "{level}." at the caret; the chooser's list does not call it.
    void cbInsertLevelCloseUp();
    void LayoutLevelRows();

protected:
    void showEvent(QShowEvent* e) override;
    // Lays the level rows out when the level group changes its size.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Level {
        std::unique_ptr<TWPTextStyle> Record;
        bool Exists = false;
        QString Text;
        QString Scratch;
    };
    void ShowLevelValues();
    void ApplyFontToEdit(const QString& name);
    void RepaintLevels();
    // True while values are being shown: the edits' change events write
    // nothing then.
    bool Loading() const { return inSetrgLevelItemIndex || FLoading; }
    std::array<Level, 9> FLevels;
    bool FLoading = false;
};

} // namespace verbora
