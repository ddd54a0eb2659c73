#pragma once
// The bullets and numbering gallery: the document's numbering styles as
// sample pictures on three tabs (bullets, numbers, the levels of one
// outline group), one of which is applied to the current or the selected
// paragraphs on OK with the indents it asks for, or numbering switched
// off; new bullets, numbers and outline groups are made here, a style or
// group is edited in the definition form and a numbering can be replaced
// throughout the text. While the gallery is open the editor highlights the
// paragraphs of the current paragraph's numbering.
//
// Which tab a style belongs on, the pressing of the items, their placing
// and the attributes OK writes are plain functions for the tests.
#include "engine/accessories/dialog_framework.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QMenu;
class QAction;
class QPushButton;
class QScrollArea;
class QTabWidget;

namespace verbora {

class TWPRTFNumberingStyle;
class TWPRTFNumberStyleCollection;
class TWPRTFStyleElement;

// --- rules -------------------------------------------------------------------------

enum class GalleryTab { None, Bullets, Numbers };
// The tab a style of no outline group goes on: bullet kinds with a text
// before or after on "Bullets", the other kinds except the ordinal and
// character kinds on "Numbers"; a style of a group on neither.
GalleryTab GalleryTabOfStyle(int kind, int32_t group, bool hasTextBeforeOrAfter);

// One item as the pressing rule sees it.
struct GalleryItemState {
    bool HasStyle = false;
    bool Down = false;
};
// Toggles item `index`: a style item pressed now releases every other
// item; otherwise exactly the items without a style are pressed. True when
// an unpressed item was pressed (the gallery is then modified).
bool GalleryPress(std::vector<GalleryItemState>& items, size_t index);

// Item placing: 60 x 80 pixels, the first at (2, 2), the next 62 further
// right; a row wraps (left 2, top + 84) when the scroll box's width in 96
// pixels per inch, less 8, is smaller than the left position + 60.
constexpr int kGalleryItemWidth = 60;
constexpr int kGalleryItemHeight = 80;
// The place of the next item, given where it would go and the client width
// at 96 pixels per inch.
QPoint GalleryItemPlace(QPoint next, int clientWidth96);
// A width in device pixels at `dpi` as pixels at 96 per inch.
int GalleryWidthAt96(int width, int dpi);

// What OK writes to the selected paragraphs.
struct GalleryApply {
    std::optional<int32_t> NumberStyle;
    // A level to set; DeleteLevel removes it instead.
    std::optional<int32_t> NumberLevel;
    bool DeleteLevel = false;
    std::optional<int32_t> IndentLeft, IndentFirst;
    // The automatic hanging indent of the default number indent follows.
    bool AutoIndent = false;
    bool operator==(const GalleryApply&) const = default;
};
// styleId 0: no style chosen (numbering off). A style with its own indents
// only names itself and its level; a group level without them is indented
// by level × defaultIndent, its first line back by one step or (flag value
// 2) by all of them; a single style gets 0/0 and the hanging indent.
GalleryApply GalleryApplyRule(int32_t styleId, bool ownIndents, int32_t group, int32_t level,
                              int32_t numberFlags, int32_t defaultIndent);

// --- the form ----------------------------------------------------------------------

class TWPBulletDialog;

// One picture of the gallery: a numbering style, or (without one) the
// no-numbering item.
class TWPBulletDialogBtn : public QWidget {
public:
    TWPBulletDialogBtn(TWPBulletDialog* form, QWidget* tab, TWPRTFNumberingStyle* style,
                       QWidget* parent);
    TWPRTFNumberingStyle* NumberStyle() const { return FNumberStyle; }
    QWidget* TabSheet() const { return FTab; }
    bool Down() const { return FDown; }
    void SetDown(bool value);
    bool HasFocus() const { return FHasFocus; }
    // Paints the picture (the paint event uses it).
    void PaintTo(QPainter& p);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    TWPBulletDialog* FForm;
    QWidget* FTab;
    TWPRTFNumberingStyle* FNumberStyle;
    bool FDown = false;
    bool FHasFocus = false;
};

class TWPBulletDialog : public TWPShadedForm {
public:
    explicit TWPBulletDialog(QObject* aOwner = nullptr);
    ~TWPBulletDialog() override;

    TWPCustomRtfEdit* fsEditBox = nullptr;
    std::vector<TWPBulletDialogBtn*> FAllOptions;
    QPointer<TWPBulletDialogBtn> CurrentItem;
    int32_t FCurrentGroup = 0;
    std::array<TWPBulletDialogBtn*, 9> OutlineBtns{};
    bool Modified = false;
    bool DontEditOutline = false;

    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    QWidget* TabSheet3;
    QScrollArea* ScrollBox1;
    QScrollArea* ScrollBox2;
    QScrollArea* ScrollBox3;
    QLabel* labBullets;
    QLabel* labNumbers;
    QLabel* labOutline;
    QLabel* labAddOutline;
    QComboBox* cbSelectOutline;
    QPushButton* btnCustomize;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QPushButton* btnAdd;
    QMenu* AddMenu;
    QAction* mnuNewBullet;
    QAction* mnuNewNumber;
    QAction* mnuNewOutline;
    QMenu* ItemMenu;
    QAction* mnuEdit;
    QAction* mnuReplace;

    void LoadLocStrings() override;

    // Builds the three tabs from the editor's collection.
    void FormShow();
    void FormActivate();
    void UpdateFromEditbox();
    void ShowOutlineGroup(int32_t group);
    void ItemClick(TWPBulletDialogBtn* item);
    void ItemRightClick(TWPBulletDialogBtn* item, QPoint globalPos);
    void ItemMenuPopup();
    void NewBulletClick();
    void NewNumberClick();
    void NewOutlineClick();
    void EditClick();
    void btnCustomizeClick();
    void ReplaceClick();
    void cbSelectOutlineClick();
    void btnOkClick();
    void PageControl1Change();

    // The items of a tab, in order.
    std::vector<TWPBulletDialogBtn*> ItemsOf(QWidget* tab) const;
    QScrollArea* ScrollBoxOf(QWidget* tab) const;
    // The editor's numbering styles, or nullptr.
    TWPRTFNumberStyleCollection* Numbers() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    TWPBulletDialogBtn* AddGalleryItem(QWidget* tab, TWPRTFNumberingStyle* style);
    void ClearTab(QWidget* tab);
    // Runs the definition form over a style (single) or a group; true on
    // OK, after its values were applied.
    bool RunDefinition(int32_t group, int32_t styleId, bool narrow);
    void RepaintItems();
    std::array<QPoint, 3> FNext;
};

// The word of ExecuteFor's parameter that opens the gallery with
// DontEditOutline (the style definition dialog's numbering button).
inline constexpr char kDontEditOutlineWord[] = "donteditoutline";

// The component: dialog kind 6, the BulletAndOutlineDialog slot. On an
// editor whose numbering is controlled by the paragraph styles it edits
// the numbering of the paragraph at the cursor (the style being defined)
// in the bullet style form instead of showing the gallery.
class TWPBulletDlg : public TWPCustomAttrDlg {
public:
    explicit TWPBulletDlg(QObject* aOwner = nullptr);
    QString ClassName() const override { return QStringLiteral("TWPBulletDlg"); }
    bool Execute() override;
    bool ExecuteStyleNumbering(TWPCustomRtfEdit* editor);

    bool HideOutlineTab = false;
    bool DontEditOutline = false;
    // The form while Execute runs.
    TWPBulletDialog* dia = nullptr;
};

} // namespace verbora
