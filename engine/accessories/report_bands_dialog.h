#pragma once
// The report band editor: a small tool window that follows the cursor of a
// report engine through the bands and groups of its template and shows the
// settings of the one at the cursor (kind, pages, data-set alias, options,
// conditions, formulas, free option lines). Every change goes into the band
// at once and the template is repainted; there is no OK or Cancel. From the
// same window the user adds bands and groups, deletes the active one, turns
// the table at the cursor into a group and inserts page-number and report
// fields.
#include "engine/accessories/dialog_framework.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;

namespace verbora {

class TWPBand;
class TWPReportBandsDialog;
class TWPSuperMerge;
class TParagraph;

// Fired before the field menu shows, with the menu.
using TWPInsertFieldMenuPrepareEvent =
    std::function<void(TWPReportBandsDialog* Sender, QMenu* InsertFieldMenu)>;
// Fired before a field is inserted; setting Abort cancels the insertion.
using TWPBeforeInsertFieldEvent =
    std::function<void(TWPReportBandsDialog* Sender, TWPCustomRtfEdit* Editor,
                       QString InsertFieldText, QAction* InsertFieldMenuItem, bool& Abort)>;

// The seven page-number icons of the field menu (16 x 16 each: page
// number, next page, prior page, page count, date, time, pages of the
// section).
const std::vector<QImage>& InsNumberIcons();

class TWPReportBandsDialogForm : public TWPShadedForm {
public:
    TWPReportBandsDialogForm();
    ~TWPReportBandsDialogForm() override;

    // Fills the controls from the band at the engine's cursor; none (or no
    // band there) disables the setting controls.
    void UpdateFrom(TWPSuperMerge* SuperMerge);
    // Repaints the template of the engine shown.
    void SuperMergeUpdate();
    void LoadLocStrings() override;

    // --- the handlers (the controls' signals call them) --------------------
    void VisibleComboClick();
    void OnOffCheckClick();
    void DatabaseComboClick();
    void BandTypeComboClick();
    void CheckStretchableClick();
    void CheckForceNewPageClick();
    // The condition of the box's tag; a tag above 2 raises the range error.
    void CheckConditionClick(QCheckBox* Sender);
    // "Apply" of the formulas, also run when the page-number submenu opens.
    void ApplyFormulasClick();
    void IgnoreChangeClick();
    void ApplyOptionsClick();
    void FormulaChanged();
    void OptionsKeyPressed();

    void NewBandClick();
    void AddBandItemClick(QAction* Item);
    void NewGroupClick();
    void GroupItemClick(QAction* Item);
    void ConvertTableClick();
    void DeleteBandClick();

    // The field menu: the page-number item stays, the report fields of the
    // engine follow it.
    void PrepareFieldPopup();
    void InsertFieldClick();
    void FieldItemClick(QObject* Sender);
    // Inserts a field text ("name=caption" or a plain name) as a merge
    // field after BeforeInsertField; the editor gets the focus in any case.
    void InsertFieldText(const QString& Text, QAction* Item);
    void PageNumberItemClick(QObject* Sender);

    // The band at the cursor of the engine shown, and its paragraph.
    TWPBand* CurrentBand() const;
    TParagraph* CurrentBandPar() const;

    // --- controls, by the names the localisation data uses -----------------
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    QWidget* TabOptions = nullptr;
    QLabel* labVisibility = nullptr;
    QComboBox* VisibleCombo = nullptr;
    QCheckBox* OnOffCheck = nullptr;
    QLabel* labDatabase = nullptr;
    QComboBox* DatabaseCombo = nullptr;
    QLabel* labBandType = nullptr;
    QComboBox* BandTypeCombo = nullptr;
    QGroupBox* BandOptionsGroup = nullptr;
    QCheckBox* CheckOutsideData = nullptr;
    QCheckBox* CheckBetweenData = nullptr;
    QCheckBox* CheckForceNewPage = nullptr;
    QCheckBox* CheckStretchable = nullptr;
    QCheckBox* CheckStretchedData = nullptr;
    QLabel* labStartCode = nullptr;
    QLineEdit* StartCode = nullptr;
    QLabel* labPrepareCode = nullptr;
    QLineEdit* PrepareCode = nullptr;
    QLabel* labFinishCode = nullptr;
    QLineEdit* FinishCode = nullptr;
    QToolButton* IgnoreChange = nullptr;
    QToolButton* ApplyFormulas = nullptr;
    QPlainTextEdit* OptionsStrings = nullptr;
    QToolButton* ApplyOptions = nullptr;
    QWidget* InsertPanel = nullptr;
    QPushButton* NewBand = nullptr;
    QPushButton* NewGroup = nullptr;
    QPushButton* DeleteBand = nullptr;
    QWidget* FieldPanel = nullptr;
    QPushButton* InsertField = nullptr;
    QMenu* AddBandPoupup = nullptr;
    QAction* HeaderBand1 = nullptr;
    QAction* DataBand1 = nullptr;
    QAction* FooterBand1 = nullptr;
    QMenu* GroupPopup = nullptr;
    QAction* GrCreate_Pos = nullptr;
    QAction* GrCreate_Outside = nullptr;
    QAction* GrCreate_AtStart = nullptr;
    QAction* GrCreate_AtEnd = nullptr;
    QAction* ConvertTable1 = nullptr;
    QMenu* FieldPopup = nullptr;
    QAction* PageNum = nullptr;
    QMenu* PageNumMenu = nullptr;
    QAction* P[7] = {};

    TWPSuperMerge* WPSuperMerge = nullptr;
    TWPReportBandsDialog* ParentDlg = nullptr;
    bool FWhileUpdate = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // True when a setting handler may write: an engine and no filling.
    bool MayWrite() const { return WPSuperMerge && !FWhileUpdate; }
    TWPCustomRtfEdit* Editor() const;
    // The point below a button's lower left corner, on the screen.
    QPoint BelowButton(QWidget* Button) const;
    void ShowPopup(QMenu* Menu, QWidget* Button);
    // A template command: faults are shown as the engine's messages and
    // leave the band as it was.
    void RunCommand(const std::function<void()>& Command);
};

// The component: bound to one report engine, it opens its form when the
// cursor enters a band (AutoActivate) or on Execute, and keeps it until
// Close or its own end.
class TWPReportBandsDialog : public TWPCustomAttrDlg {
public:
    explicit TWPReportBandsDialog(QObject* aOwner = nullptr);
    ~TWPReportBandsDialog() override;

    QString ClassName() const override { return QStringLiteral("TWPReportBandsDialog"); }

    TWPSuperMerge* SuperMerge() const { return FSuperMerge; }
    // Follows Value from now on; an engine followed before keeps this
    // dialog's band-change hook (its band changes still refill the form).
    void SetSuperMerge(TWPSuperMerge* Value);
    bool AutoActivate() const { return FAutoActivate; }
    void SetAutoActivate(bool Value) { FAutoActivate = Value; }
    bool StayOnTop() const { return FStayOnTop; }
    void SetStayOnTop(bool Value) { FStayOnTop = Value; }
    const QStringList& DataBases() const { return FDataBases; }
    QStringList GetDataBases() const { return FDataBases; }
    void SetDataBases(const QStringList& Value);
    bool ShowFormulas() const { return FShowFormulas; }
    void SetShowFormulas(bool Value);
    bool ShowOptions() const { return FShowOptions; }
    void SetShowOptions(bool Value);
    bool ShowInsertField() const { return FShowInsertField; }
    void SetShowInsertField(bool Value);
    bool ShowAddDeleteButton() const { return FShowAddDeleteButton; }
    void SetShowAddDeleteButton(bool Value);
    TWPInsertFieldMenuPrepareEvent OnPrepareInsertFieldMenu;
    TWPBeforeInsertFieldEvent BeforeInsertField;

    // Makes the form when there is none and shows it without blocking;
    // false in every case.
    bool Execute() override;
    // Closes and frees the form.
    void Close() override;
    TWPReportBandsDialogForm* Form() const { return FWPReportBandsDialogForm.get(); }

    // The engine is going: it is forgotten, and an open form showing it is
    // emptied.
    void EngineRemoved(TWPSuperMerge* Engine);
    // The band-change hook: opens the form when asked to, then refills it.
    void BandChanged(TWPSuperMerge* Sender);

private:
    void ApplyTabs();
    void CopyDataBasesToForm();
    // Forgets an engine whose hook this dialog installed; clears that hook
    // when it is still this dialog's.
    void Unhook(TWPSuperMerge* Engine, bool ClearHook);

    TWPSuperMerge* FSuperMerge = nullptr;
    bool FAutoActivate = true;
    bool FStayOnTop = false;
    bool FShowFormulas = false;
    bool FShowOptions = false;
    bool FShowAddDeleteButton = false;
    bool FShowInsertField = false;
    std::unique_ptr<TWPReportBandsDialogForm> FWPReportBandsDialogForm;
    QStringList FDataBases;
    // Every engine that got this dialog's hook and has not gone.
    std::vector<TWPSuperMerge*> FHooked;
};

// The start-up of the unit: fills the merge component's band dialog entry
// with this dialog; the shut-down empties it.
void WPReportBandsDialogStartup();
void WPReportBandsDialogShutdown();

} // namespace verbora
