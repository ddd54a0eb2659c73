#pragma once
// The shared bases of the engine's dialogs: the form that loads its texts
// from the localisation store (TWPLocalizeForm), the dialog form with the
// dialog font, white background and Escape (TWPShadedForm), the non-visual
// dialog component bound to an editor (TWPCustomAttrDlg), and the dialog
// collection through which the editor opens its standard dialogs by kind.
#include "engine/editor/rtf_edit_fwd.h"
#include "engine/editor/tool_interfaces.h"
#include "engine/model/custom_attr_dlg.h"

#include <QColor>
#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

namespace verbora {

class TWPCustomAttrDlg;
class TWPCustomRtfEdit;
class TWPRTFProps;

// Forms never save their texts when they go unless this is set; nothing in
// the program sets it.
bool SaveFormTextsOnDestroy();
void SetSaveFormTextsOnDestroy(bool value);

// A form that loads its captions and hints from the localisation store
// once it has been made (DoCreate) and, when asked, saves them when it goes.
class TWPLocalizeForm : public QDialog {
public:
    explicit TWPLocalizeForm(QWidget* parent = nullptr);
    ~TWPLocalizeForm() override;

    bool _DontLocalize = false;
    bool _DontSaveLanguage = false;
    QString _XMLParent;
    QString _XMLName;

    // Runs once, right after construction (MakeWPForm calls it).
    virtual void DoCreate();
    virtual void LoadLocStrings();
    virtual void SaveLocStrings();
    // "<_XMLParent>/" when set, then _XMLName or the form's object name.
    virtual QString LocStringName() const;
};

// Makes a form and runs its DoCreate, as the forms' creation functions do.
template <class Form, class... Args> std::unique_ptr<Form> MakeWPForm(Args&&... args) {
    auto form = std::make_unique<Form>(std::forward<Args>(args)...);
    form->DoCreate();
    return form;
}

// The base of every dialog form. Made with a dialog component as owner it
// is linked back to it (and parented to the component's window for
// ExecuteParented).
class TWPShadedForm : public TWPLocalizeForm {
public:
    explicit TWPShadedForm(QObject* aOwner = nullptr);

    TWPCustomAttrDlg* FWPCustomAttrDlg = nullptr;
    // 0 on every showing; 2 ("cancel") once Escape closed the form.
    int aModalResult = 0;

    virtual void AutoSizeForm(int MargRight, int MargBottom);
    QColor GetTextColor() const;
    QColor GetHighlightTextColor() const;
    QColor GetHighlightColor() const;

protected:
    // Show-time font and the component's DoBeforeShow.
    virtual void DoShow();
    void showEvent(QShowEvent* event) override;
    // Escape in any control of the form (the form previews the keys).
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The base of every dialog component: bound to an editor, it makes its form
// for one showing (Execute), checks that the document may change and puts
// the form where it is asked to.
class TWPCustomAttrDlg : public QObject, public IWPCustomAttrDlg {
public:
    explicit TWPCustomAttrDlg(QObject* aOwner = nullptr);
    ~TWPCustomAttrDlg() override;

    // The class name the dialog-type error names.
    virtual QString ClassName() const { return QStringLiteral("TWPCustomAttrDlg"); }

    TWPCustomRtfEdit* EditBox() const;
    virtual void SetEditBox(TWPCustomRtfEdit* Value);
    // Fired with the form as sender when a form is about to show.
    std::function<void(QObject* Sender)> OnShowDialog;

    virtual bool MayChange();
    virtual bool MayOpenDialog(QObject* Form);
    virtual void DoBeforeShow(QObject* Form);
    virtual void ApplyFormBounds(QWidget* Form);
    bool Execute() override;
    virtual void ChangeApplied(TWPCustomRtfEdit* aEditBox);
    // Raises std::bad_cast, before anything changes, when ROReriRoru is no
    // editor.
    bool ExecuteFor(QObject* ROReriRoru, const QString& Params) override;
    bool Show() override;
    // Raises "Wrong dialog type:" and the class name for another id.
    bool Implements(int id) override;
    virtual void Close() {}

    bool ExecuteAt(int x, int y, int w, int h);
    bool ExecuteParented(QWidget* Parent);
    // Executes at the frame of Parent's top-level window (negative left or
    // top raised to 0), with its size when Resize is set.
    bool ShowNearWindow(QWidget* Parent, bool Resize);
    // Makes and frees the form without showing it.
    void _CreateFormAndFree();

    QWidget* ParentWindow() const { return FWnd; }
    int ImplementsID() const { return FImplementsID; }
    const QString& OnShowParams() const { return FOnShowParams; }
    const QString& ExecuteForParams() const { return FExecuteForParams; }

protected:
    // The standard run of a modal dialog: the active editor, the change
    // check, the form made with this component as owner, prepared by
    // `prepare`, shown when MayOpenDialog allows it; ChangeApplied on OK,
    // the modified flag put back otherwise.
    bool ExecuteModal(
        const std::function<std::unique_ptr<TWPShadedForm>()>& makeForm,
        const std::function<void(TWPShadedForm* form, TWPCustomRtfEdit* editor)>& prepare = {});

    bool FCreateAndFreeDialog = false;
    QString FOnShowParams;
    TWPRTFProps* FRTFProps = nullptr;
    bool FOldModified = false;
    QPointer<QWidget> FWnd;
    int FX = 0, FY = 0, FW = 0, FH = 0;
    bool FHasXY = false;
    QPointer<TWPCustomRtfEdit> FEditBox;
    QString FExecuteForParams;
    bool bNonModalDialog = false;
    int FImplementsID = 0;
};

// The kinds of the standard dialogs, as the collection's slots take them.
enum TWPDialogKindId : int {
    wpdkManageHeaderFooter = 1,
    wpdkInsertSymbol = 2,
    wpdkPageDialog = 3,
    wpdkTabDialog = 4,
    wpdkParagraphDialog = 5,
    wpdkBulletAndOutlineDialog = 6,
    wpdkStylesheetDialog = 7,
    wpdkStyleDialog = 8,
    wpdkBorderDialog = 9,
    wpdkPreviewDialog = 10,
    wpdkReportBandsDialog = 11,
    wpdkSaveAsPDF = 12,
    wpdkSpellCheck = 13,
    wpdkSpellCheckConfigure = 14,
    wpdkThesaurus = 15,
    wpdkSearchReplace = 16,
    wpdkFormulaDialog = 17,
    wpdkTableDialog = 18,
};
constexpr int kDialogKindCount = 18;

// One dialog component per standard dialog kind; the editor asks it to
// open a dialog. A slot clears itself when its component goes.
class TWPDialogCollection : public QObject, public IWPDialogCollection {
public:
    explicit TWPDialogCollection(QObject* aOwner = nullptr) : QObject(aOwner) {}

    // The component in the slot of a kind (1..18); nullptr when empty or out
    // of range.
    TWPCustomAttrDlg* Slot(int id) const;
    // nullptr empties the slot; a component of another kind raises and the
    // slot keeps its value.
    void SetSlot(int id, TWPCustomAttrDlg* value);
    // The slot the editor uses for a dialog kind; 0 for kinds it opens
    // itself.
    static int SlotOfDialog(TWPCustomRtfEditDialog Kind);

    bool ExecuteFor(TWPCustomRtfEditDialog Kind, TWPCustomRtfEdit* Editor,
                    const QString& Param) override;
    // True when the kind's slot holds a component.
    bool HasDialogFor(TWPCustomRtfEditDialog Kind) const override;

#define KESTO_DIALOG_SLOT(Name, Id)                                                                \
    TWPCustomAttrDlg* Name() const {                                                               \
        return Slot(Id);                                                                           \
    }                                                                                              \
    void Set##Name(TWPCustomAttrDlg* value) {                                                      \
        SetSlot(Id, value);                                                                        \
    }
    KESTO_DIALOG_SLOT(ManageHeaderFooter, wpdkManageHeaderFooter)
    KESTO_DIALOG_SLOT(InsertSymbol, wpdkInsertSymbol)
    KESTO_DIALOG_SLOT(PageDialog, wpdkPageDialog)
    KESTO_DIALOG_SLOT(TabDialog, wpdkTabDialog)
    KESTO_DIALOG_SLOT(ParagraphDialog, wpdkParagraphDialog)
    KESTO_DIALOG_SLOT(BulletAndOutlineDialog, wpdkBulletAndOutlineDialog)
    KESTO_DIALOG_SLOT(StylesheetDialog, wpdkStylesheetDialog)
    KESTO_DIALOG_SLOT(StyleDialog, wpdkStyleDialog)
    KESTO_DIALOG_SLOT(BorderDialog, wpdkBorderDialog)
    KESTO_DIALOG_SLOT(PreviewDialog, wpdkPreviewDialog)
    KESTO_DIALOG_SLOT(ReportBandsDialog, wpdkReportBandsDialog)
    KESTO_DIALOG_SLOT(SaveAsPDF, wpdkSaveAsPDF)
    KESTO_DIALOG_SLOT(SpellCheck, wpdkSpellCheck)
    KESTO_DIALOG_SLOT(SpellCheckConfigure, wpdkSpellCheckConfigure)
    KESTO_DIALOG_SLOT(Thesaurus, wpdkThesaurus)
    KESTO_DIALOG_SLOT(SearchReplace, wpdkSearchReplace)
    KESTO_DIALOG_SLOT(FormulaDialog, wpdkFormulaDialog)
    KESTO_DIALOG_SLOT(TableDialog, wpdkTableDialog)
#undef KESTO_DIALOG_SLOT

private:
    QPointer<TWPCustomAttrDlg> FSlots[kDialogKindCount];
};

// The start-up of the dialog unit: the dialog font ("Segoe UI", a cell
// height of 10 points) and the engine texts reloaded after every language
// load; the shut-down takes the latter back.
void WPDialogsStartup();
void WPDialogsShutdown();

} // namespace verbora
