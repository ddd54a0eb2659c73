/*
 * Carries the common behaviour of the editor's dialogs: forms that load their texts, take the
 * interface font and close on Escape, components that run such a form for an editor, and slots
 * that map a requested dialog kind to a component. A request enters at
 * TWPDialogCollection::ExecuteFor, which finds the slot and calls the component's ExecuteFor; that
 * sets the edit box and parameters and calls Execute. ExecuteModal is the modal run a component
 * can build on: it asks the editor, creates the form, runs it and then reports the change or puts
 * the modified flag back. When the form shows, DoShow calls back into its component, so the
 * environment and OnShowDialog can adjust it.
 */
#include "engine/accessories/dialog_framework.h"

#include "engine/accessories/localization_interface.h"
#include "engine/document/dialog_show_font.h"
#include "engine/editor/editor_environment.h"
#include "engine/editor/rich_text.h"
#include "engine/editor/rtf_edit.h"
#include "engine/model/wp_messages.h"
#include "platform/wp_exception.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPalette>

#include <cmath>
#include <typeinfo>

namespace verbora {

namespace {
bool g_saveFormTextsOnDestroy = false;

const QString kDialogsXMLParent = QStringLiteral("VRBDlg");
const QString kWrongDialogType = QStringLiteral("Wrong dialog type:");
const QString kStartupDialogFontName = QStringLiteral("Segoe UI");
constexpr int kStartupDialogFontSize = -10;

// Windows' MulDiv: a * b / c rounded half away from zero.
int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    return int(std::lround(double(a) * double(b) / double(c)));
}

// Restores a value when the scope ends, however it ends.
template <class T> class Restore {
public:
    // The value passed in is the one written at the end; the current value of ref is not saved.
    // Callers set the member first and hand over its resting value, which is then put back even
    // when Execute throws.
    Restore(T& ref, T value) : FRef(ref), FValue(std::move(value)) {}
    ~Restore() { FRef = std::move(FValue); }
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;

private:
    T& FRef;
    T FValue;
};

// Without an editor the global environment answers. Null comes back when the editor's environment
// is of another type or asking for it throws, so callers have to handle null.
TVerboraEnviroment* EnvironmentOf(TWPCustomRtfEdit* editor) {
    if (!editor) return GlobalEditorEnvironment();
    try {
        return dynamic_cast<TVerboraEnviroment*>(editor->Enviroment());
    } catch (const std::exception&) {
        return nullptr;
    }
}

void LoadLocalizedVCLStringsProc() {
    LoadLocalizedVCLStrings();
}
} // namespace

bool SaveFormTextsOnDestroy() {
    return g_saveFormTextsOnDestroy;
}
void SetSaveFormTextsOnDestroy(bool value) {
    g_saveFormTextsOnDestroy = value;
}

// --- TWPLocalizeForm ----------------------------------------------------------------

TWPLocalizeForm::TWPLocalizeForm(QWidget* parent) : QDialog(parent) {}

TWPLocalizeForm::~TWPLocalizeForm() {
    // The controls are still there: the widget base frees them afterwards.
    if (g_saveFormTextsOnDestroy && !_DontSaveLanguage) SaveLocStrings();
}

void TWPLocalizeForm::DoCreate() {
    if (WPLocalizationInterface() || (WPLanguageLoaded() && !_DontLocalize)) LoadLocStrings();
}

QString TWPLocalizeForm::LocStringName() const {
    // Loading and saving share this key, so both reach the same entry. A shaded form named
    // WPTColorSelector with no _XMLName gets "VRBDlg/WPTColorSelector"; changing an object name
    // therefore moves the form's texts to another key.
    QString name;
    if (!_XMLParent.isEmpty()) name = _XMLParent + QLatin1Char('/');
    return name + (_XMLName.isEmpty() ? objectName() : _XMLName);
}

void TWPLocalizeForm::LoadLocStrings() {
    if (TWPLocalizationInterface* loc = WPLocalizationInterface())
        loc->LoadForm(LocStringName(), this, true, true, true);
}

void TWPLocalizeForm::SaveLocStrings() {
    if (TWPLocalizationInterface* loc = WPLocalizationInterface())
        loc->SaveForm(LocStringName(), this, true, true, true);
}

// --- TWPShadedForm ------------------------------------------------------------------

namespace {
// A dialog component is no widget, so its parent window is used instead. An owner that is null or
// neither of the two gives a form without a parent.
QWidget* ParentFor(QObject* aOwner) {
    if (auto* dlg = dynamic_cast<TWPCustomAttrDlg*>(aOwner)) return dlg->ParentWindow();
    return qobject_cast<QWidget*>(aOwner);
}
} // namespace

TWPShadedForm::TWPShadedForm(QObject* aOwner) : TWPLocalizeForm(ParentFor(aOwner)) {
    _XMLParent = kDialogsXMLParent;
    // The form previews every key of its controls.
    qApp->installEventFilter(this);
    if (auto* dlg = dynamic_cast<TWPCustomAttrDlg*>(aOwner)) FWPCustomAttrDlg = dlg;
    QFont f = font();
    const QString name = WPDefaultInterfaceFontName();
    if (!name.isEmpty()) f.setFamily(name);
    // A negative size is in points and is converted at the form's resolution: -10 at 96 dpi gives
    // 10 * 96 / 72 = 13.33, so 13 pixels. A positive size goes to Qt as points, and 0 leaves the
    // size alone.
    const int size = WPDefaultInterfaceFontSize();
    if (size < 0)
        f.setPixelSize(MulDiv(-size, logicalDpiY(), 72));
    else if (size > 0)
        f.setPointSize(size);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xFF));
    setPalette(pal);
    setAutoFillBackground(true);
}

void TWPShadedForm::AutoSizeForm(int, int) {}

QColor TWPShadedForm::GetTextColor() const {
    return palette().color(QPalette::WindowText);
}
QColor TWPShadedForm::GetHighlightTextColor() const {
    return palette().color(QPalette::HighlightedText);
}
QColor TWPShadedForm::GetHighlightColor() const {
    return palette().color(QPalette::Highlight);
}

void TWPShadedForm::DoShow() {
    aModalResult = 0;
    QFont f = font();
    // The show font replaces what the constructor chose, but only where a name or size is set.
    // Here a negative size is already in pixels: -13 gives 13 at any resolution.
    const QString name = DialogShowFontName();
    if (!name.isEmpty()) f.setFamily(name);
    const int size = DialogShowFontSize();
    if (size < 0)
        f.setPixelSize(-size);
    else if (size > 0)
        f.setPointSize(size);
    setFont(f);
    // This comes last so that handlers see the form in its final font and can still override it.
    if (FWPCustomAttrDlg) FWPCustomAttrDlg->DoBeforeShow(this);
}

void TWPShadedForm::showEvent(QShowEvent* event) {
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Skipping them keeps aModalResult and any changes made by the handlers.
    if (!event->spontaneous()) DoShow();
    TWPLocalizeForm::showEvent(event);
}

// The filter sits on the application, so it sees the keys of every window and has to narrow them
// down to Escape inside this visible form. isAncestorOf is false for widgets in another window, so
// a dialog opened on top of this one keeps its own Escape.
bool TWPShadedForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape || !isVisible()) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || (w != this && !isAncestorOf(w))) return false;
    // The press is swallowed so that the dialog does not reject on its own;
    // the release closes the form as cancelled.
    if (event->type() == QEvent::KeyRelease) {
        aModalResult = 2;
        setResult(2);
        reject();
    }
    return true;
}

// --- TWPCustomAttrDlg ---------------------------------------------------------------

TWPCustomAttrDlg::TWPCustomAttrDlg(QObject* aOwner) : QObject(aOwner) {}

TWPCustomAttrDlg::~TWPCustomAttrDlg() = default;

TWPCustomRtfEdit* TWPCustomAttrDlg::EditBox() const {
    return FEditBox;
}

void TWPCustomAttrDlg::SetEditBox(TWPCustomRtfEdit* Value) {
    FEditBox = Value;
}

bool TWPCustomAttrDlg::MayChange() {
    if (FEditBox) {
        // The flag is read before Changing() is called, so ExecuteModal can put the earlier state
        // back when the user cancels.
        FOldModified = FEditBox->Modified();
        return FEditBox->Changing();
    }
    FOldModified = true;
    return true;
}

bool TWPCustomAttrDlg::MayOpenDialog(QObject* Form) {
    // Without an environment there is nobody to refuse, so the dialog may open.
    if (TVerboraEnviroment* env = EnvironmentOf(FEditBox))
        return env->MayOpenDialog(FEditBox, this, Form);
    return true;
}

void TWPCustomAttrDlg::DoBeforeShow(QObject* Form) {
    if (TVerboraEnviroment* env = EnvironmentOf(FEditBox)) env->DoBeforeShow(FEditBox, this, Form);
    if (OnShowDialog) OnShowDialog(Form);
}

void TWPCustomAttrDlg::ApplyFormBounds(QWidget* Form) {
    if (!FHasXY || !Form) return;
    Form->move(FX, FY);
    // A width or height of 0 or less means "move only"; ShowNearWindow passes 0, 0 for that.
    if (FW > 0 && FH > 0) Form->resize(FW, FH);
}

bool TWPCustomAttrDlg::Execute() {
    return false;
}

void TWPCustomAttrDlg::ChangeApplied(TWPCustomRtfEdit* aEditBox) {
    if (aEditBox) aEditBox->ChangeApplied();
}

bool TWPCustomAttrDlg::ExecuteFor(QObject* ROReriRoru, const QString& Params) {
    // The cast comes first: an object that is no editor changes nothing.
    TWPCustomRtfEdit* editor = ROReriRoru ? &dynamic_cast<TWPCustomRtfEdit&>(*ROReriRoru) : nullptr;
    // The dynamic_cast above goes to a reference and so throws std::bad_cast for a wrong object,
    // while a null object simply means no editor. The previous edit box is held in a QPointer
    // because it may be destroyed while Execute runs.
    const QPointer<TWPCustomRtfEdit> previous = FEditBox;
    FExecuteForParams = Params;
    struct PutBack {
        TWPCustomAttrDlg* self;
        QPointer<TWPCustomRtfEdit> previous;
        ~PutBack() {
            // A non-modal form is still open after Execute returns and goes on needing its edit
            // box and parameters, so they stay in place.
            if (self->bNonModalDialog) return;
            self->FEditBox = previous;
            self->FExecuteForParams.clear();
        }
    } putBack{this, previous};
    FEditBox = editor;
    FOnShowParams = Params;
    return Execute();
}

bool TWPCustomAttrDlg::Show() {
    return Execute();
}

// Never returns false: a mismatch throws, so callers need not look at the result.
bool TWPCustomAttrDlg::Implements(int id) {
    if (id == FImplementsID) return true;
    throw kesto::platform::EWPException(kWrongDialogType + ClassName());
}

bool TWPCustomAttrDlg::ExecuteAt(int x, int y, int w, int h) {
    FX = x;
    FY = y;
    FW = w;
    FH = h;
    FHasXY = true;
    Restore<bool> hasXY(FHasXY, false);
    // Parameters left by an earlier ExecuteFor must not reach this run.
    FOnShowParams.clear();
    return Execute();
}

bool TWPCustomAttrDlg::ExecuteParented(QWidget* Parent) {
    FWnd = Parent;
    Restore<QPointer<QWidget>> wnd(FWnd, nullptr);
    FOnShowParams.clear();
    return Execute();
}

bool TWPCustomAttrDlg::ShowNearWindow(QWidget* Parent, bool Resize) {
    if (!Parent) return Execute();
    const QRect frame = Parent->window()->frameGeometry();
    // A window partly off the left or top edge is cut at 0 while its right and bottom edges stay.
    // A frame at x -8 with width 1000 gives left 0 and right 992, so the dialog becomes 992 wide.
    const int left = std::max(0, frame.x());
    const int top = std::max(0, frame.y());
    const int right = frame.x() + frame.width();
    const int bottom = frame.y() + frame.height();
    if (Resize) return ExecuteAt(left, top, right - left, bottom - top);
    return ExecuteAt(left, top, 0, 0);
}

// With the flag set, ExecuteModal builds and prepares the form but frees it without showing it.
// When SaveFormTextsOnDestroy is on, the form's destructor stores its texts on the way, unless
// _DontSaveLanguage is set.
void TWPCustomAttrDlg::_CreateFormAndFree() {
    FCreateAndFreeDialog = true;
    Restore<bool> flag(FCreateAndFreeDialog, false);
    Execute();
}

bool TWPCustomAttrDlg::ExecuteModal(
    const std::function<std::unique_ptr<TWPShadedForm>()>& makeForm,
    const std::function<void(TWPShadedForm*, TWPCustomRtfEdit*)>& prepare) {
    TWPCustomRtfEdit* editor = ActiveEditBox(FEditBox);
    if (!editor || !MayChange()) return false;
    std::unique_ptr<TWPShadedForm> form = makeForm();
    if (!form) return false;
    // Preparation runs before the environment is asked, so MayOpenDialog gets a form that is
    // already filled in.
    if (prepare) prepare(form.get(), editor);
    if (!FCreateAndFreeDialog && MayOpenDialog(form.get())) {
        ApplyFormBounds(form.get());
        if (form->exec() == QDialog::Accepted) {
            ChangeApplied(editor);
            return true;
        }
    }
    // Reached when the form was not shown or was cancelled; whatever Changing() or the preparation
    // did to the modified flag is undone.
    editor->SetModified(FOldModified);
    return false;
}

// --- TWPDialogCollection ------------------------------------------------------------

TWPCustomAttrDlg* TWPDialogCollection::Slot(int id) const {
    // Ids run from 1 to kDialogKindCount while the array starts at 0. The 0 that SlotOfDialog
    // gives for an unknown kind therefore ends here as null.
    if (id < 1 || id > kDialogKindCount) return nullptr;
    return FSlots[id - 1];
}

void TWPDialogCollection::SetSlot(int id, TWPCustomAttrDlg* value) {
    if (id < 1 || id > kDialogKindCount) return;
    // Implements throws for a component of the wrong kind, so the slot keeps its old content in
    // that case. A null value skips the check and empties the slot.
    if (value) value->Implements(id);
    FSlots[id - 1] = value;
}

// Several kinds can share one component: find and replace, the two style requests, and the page
// and section setups.
int TWPDialogCollection::SlotOfDialog(TWPCustomRtfEditDialog Kind) {
    switch (Kind) {
    case wpdiaSaveAsPDF:
        return wpdkSaveAsPDF;
    case wpdiaSpellCheck:
        return wpdkSpellCheck;
    case wpdiaThesaurus:
        return wpdkThesaurus;
    case wpdiaFind:
    case wpdiaReplace:
        return wpdkSearchReplace;
    case wpdiaEditCurrentStyle:
    case wpdiaCreateNewStyle:
        return wpdkStyleDialog;
    case wpdiaEditStyleSheet:
        return wpdkStylesheetDialog;
    case wpdiaSpellCheckSetup:
        return wpdkSpellCheckConfigure;
    case wpdiaPageSetup:
    case wpdiaSectionPageSetup:
        return wpdkPageDialog;
    case wpdiaTabstops:
        return wpdkTabDialog;
    case wpdiaInsertSymbol:
        return wpdkInsertSymbol;
    case wpdiaManageHeaderFooter:
        return wpdkManageHeaderFooter;
    case wpdiaBulletOutline:
        return wpdkBulletAndOutlineDialog;
    case wpdiaBorders:
        return wpdkBorderDialog;
    case wpdiaParagraphProp:
        return wpdkParagraphDialog;
    case wpdiaPreview:
        return wpdkPreviewDialog;
    case wpdiaReportBands:
        return wpdkReportBandsDialog;
    case wpdiaFormula:
        return wpdkFormulaDialog;
    case wpdiaTable:
        return wpdkTableDialog;
    default:
        return 0;
    }
}

bool TWPDialogCollection::HasDialogFor(TWPCustomRtfEditDialog Kind) const {
    return Slot(SlotOfDialog(Kind)) != nullptr;
}

namespace {
// The parameter a component gets: the style slot serves two requests, and
// its component tells them apart by the word the editor's own forwarding
// passes ("new" or "edit"), which a host that asks with an empty parameter
// leaves out.
QString ParamsOfDialog(TWPCustomRtfEditDialog Kind, const QString& Param) {
    QString word;
    if (Kind == wpdiaCreateNewStyle)
        word = QStringLiteral("new");
    else if (Kind == wpdiaEditCurrentStyle)
        word = QStringLiteral("edit");
    if (word.isEmpty()) return Param;
    // The word is looked for among the comma-separated parts, ignoring case and spaces, so it is
    // not added twice. For a new style, "Title" becomes "new,Title", an empty parameter becomes
    // "new", and "a, NEW" stays as it is.
    for (const QString& w : Param.split(QLatin1Char(',')))
        if (w.trimmed().compare(word, Qt::CaseInsensitive) == 0) return Param;
    return Param.isEmpty() ? word : word + QLatin1Char(',') + Param;
}
} // namespace

bool TWPDialogCollection::ExecuteFor(TWPCustomRtfEditDialog Kind, TWPCustomRtfEdit* Editor,
                                     const QString& Param) {
    TWPCustomAttrDlg* dlg = Slot(SlotOfDialog(Kind));
    // An empty slot gives false, the same answer as a dialog that was cancelled; HasDialogFor
    // tells the two apart.
    return dlg && dlg->ExecuteFor(Editor, ParamsOfDialog(Kind, Param));
}

// --- unit start-up ------------------------------------------------------------------

void WPDialogsStartup() {
    // The shaded form's constructor reads this font, so forms built before the start-up do not get
    // it.
    SetWPDefaultInterfaceFont(kStartupDialogFontName, kStartupDialogFontSize);
    RegisterLanguageNotify(&LoadLocalizedVCLStringsProc, true);
}

void WPDialogsShutdown() {
    RegisterLanguageNotify(&LoadLocalizedVCLStringsProc, false);
}

} // namespace verbora
