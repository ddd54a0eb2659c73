#pragma once
// The combo boxes of the formatting toolbar and of the dialogs: a combo box
// bound to an editor, whose choice takes effect only when its list closes.
//
// Opening the list remembers text and index; choosing in the list changes
// nothing yet; the list closing after a choice applies it (Click, then
// Change); closing without a choice (Escape, a click outside) is a cancel
// that restores the remembered index and gives the editor the focus. A
// selection change with the list closed (arrow keys, the wheel) applies
// nothing.
//
// TWPComboBox is the stand-alone box with a ComboBoxStyle (fonts, sizes,
// colours, alignment, styles) that reads the editor's state and applies a
// choice to it itself.
#include "engine/accessories/font_list.h"
#include "engine/accessories/tool_ctrl.h"
#include "engine/editor/rich_text.h"

#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>

namespace verbora {

// The fonts of the editor's document, the separator after them, put in
// front of a font list.
inline constexpr TWPFontListAssignMode kDocumentFontModes{wpfla_Favorites, wpfla_InsertAtStart,
                                                          wpfla_Seperator};

// The bound editor (RtfEdit, SetRtfEdit), the group separators in front of
// the box (AddSpace), UpdateFromEditor and the message 47105 that binds an
// editor come from the tool-control base.
class TWPTBCustomCombo : public QComboBox, public TWPToolComboBase {
public:
    explicit TWPTBCustomCombo(QWidget* parent = nullptr);
    ~TWPTBCustomCombo() override;

    // Which box of the toolbar this is (1 font name, 2 size, 3 text colour,
    // 4 style, 5 background, 6 paragraph colour); the toolbar dispatches by
    // it.
    int32_t Tag = 0;

    // The list opens (before it is shown: fill it here).
    std::function<void(TWPTBCustomCombo* Sender)> OnDropDown;
    // The list closed on the same text (before the click).
    std::function<void(TWPTBCustomCombo* Sender)> OnCloseUp;
    std::function<void(TWPTBCustomCombo* Sender)> OnClick;
    std::function<void(TWPTBCustomCombo* Sender)> OnChange;

    // The text and index remembered when the list opened.
    const QString& DropText() const { return FDropText; }
    int DropIndex() const { return FDropIndex; }
    bool Cancelled() const { return FCancelled; }
    bool PopupOpen() const { return FPopupOpen; }

    void showPopup() override;
    void hidePopup() override;

    // Font boxes: the last font name the editor reported (reselected after
    // a refill) and the number of items of the fixed font list at the end
    // (the document's fonts go in front of it).
    const QString& LastFontName() const { return FLastFontName; }
    void SetLastFontName(const QString& Name) { FLastFontName = Name; }
    int FixedCount() const { return FFixedCount; }
    void SetFixedCount(int Value) { FFixedCount = Value; }

    // The fixed height of the list's items; 0 leaves it to the platform.
    int ItemHeight() const { return FItemHeight; }
    void SetItemHeight(int Value) { FItemHeight = Value; }
    // Owner drawing of item Row (the current item with EditPart in the
    // closed box); false leaves the item to the platform's drawing.
    std::function<bool(TWPTBCustomCombo* Sender, QPainter& Canvas, const QRect& Rect, int Row,
                       bool Selected, bool EditPart)>
        OnDrawItem;
    virtual bool PaintItem(QPainter& Canvas, const QRect& Rect, int Row, bool Selected,
                           bool EditPart);

    // The list closed: applies the choice or restores the remembered
    // index (also called by the platform's popup when it closes itself).
    void ListClosed();

protected:
    // The default reactions raise the events; subclasses add to them.
    virtual void DropDown();
    virtual void CloseUp();
    virtual void Click();
    virtual void Change();
    // Gives the bound editor's window the focus.
    void FocusEditor();
    bool eventFilter(QObject* watched, QEvent* e) override;
    // A box that is not editable shows its current item owner-drawn.
    void paintEvent(QPaintEvent* e) override;

private:
    int FItemHeight = 0;
    QString FLastFontName;
    int FFixedCount = 0;
    QString FDropText;
    int FDropIndex = -1;
    bool FCancelled = false;
    bool FChosen = false;
    bool FPopupOpen = false;
    bool FCloseQueued = false;
    QPointer<QWidget> FWatchedPopup;
};

class TWPTBCombo : public TWPTBCustomCombo {
public:
    using TWPTBCustomCombo::TWPTBCustomCombo;
};

enum TWPComboBoxStyle : int {
    cbsStandard,
    cbsPrinterFonts,
    cbsScreenFonts,
    cbsAnyFonts,
    cbsTrueTypeFonts,
    cbsFontSize,
    cbsFontSizeManual,
    cbsColor,
    cbsBKColor,
    cbsParColor,
    cbsHtmlFontSize,
    cbsParAlignment,
    cbsStyleNames,
    cbsStyleNamesEx,
    cbsIntelligentFontList,
};

class TWPComboBox : public TWPTBCombo {
public:
    explicit TWPComboBox(QWidget* parent = nullptr);

    TWPComboBoxStyle ComboBoxStyle() const { return FComboBoxStyle; }
    // Refills the items; the style preview is owner-drawn, the other
    // styles keep their kind of list.
    void SetComboBoxStyle(TWPComboBoxStyle Value);
    bool DontApplyChanges = false;
    bool NoEditItemsInStyleList = false;
    std::function<void(TWPComboBox* Sender)> OnUpdateItems;
    // A choice is about to be applied (after the click's own handling).
    std::function<void(TWPComboBox* Sender)> OnSelect;

    // The first item whose trimmed text equals Text ignoring case; -1.
    int IndexOf(const QString& Text) const;
    void UpdateItems();
    void UpdateFromEditor() override;
    // 47105 binds a rich-text editor only.
    void PerformAll(int32_t Msg, intptr_t w, intptr_t l) override;

    // The 12 x 12 TrueType mark the font items show.
    const QImage& TrueTypeBitmap() const { return FTrueTypeBitmap; }

    bool IsFontStyle() const;
    bool IsColorStyle() const;
    bool IsStyleNames() const;

    bool PaintItem(QPainter& Canvas, const QRect& Rect, int Row, bool Selected,
                   bool EditPart) override;

protected:
    void DropDown() override;
    void Click() override;

private:
    TWPCustomRichText* RichText() const;
    // The editor whose colours the swatches show: the bound one, else the
    // one of a tool panel the box sits on.
    TWPCustomRtfEdit* ColorEditor() const;
    bool PaintStylePreview(QPainter& Canvas, const QRect& Rect, const QString& Name);
    void FillFonts(bool trueTypeOnly);
    void PutDocumentFontsInFront();
    void FillStyleNames(bool selectActive);
    void SelectFontName(const QString& Name);
    void UpdateSizeFromEditor();

    TWPComboBoxStyle FComboBoxStyle = cbsStandard;
    QImage FTrueTypeBitmap;
    // Set while the box applies a choice itself: the editor's report of
    // that change must not select anything anew.
    bool FApplying = false;
};

// The combo unit's start-up chains LocalizeAllToolCombos into the action
// captions' localisation hook; its shut-down takes it out again and frees
// the font lists.
void VerboraToolCombosStartup();
void VerboraToolCombosShutdown();
// Run when the user-interface language changes: no tool combo box shows
// texts that follow the language (their items are fonts, sizes, colour
// numbers and style names), so it only passes the call on.
void LocalizeAllToolCombos();

// The decimal text of a font size in points under the German settings
// (" 10,5" for 10.5 with the leading blank of the size items); whole sizes
// have no decimals.
QString WPFontSizeItemText(double Points);

} // namespace verbora
