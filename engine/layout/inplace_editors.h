#pragma once
// In-place field editors: small form controls in the text (check box, edit
// field, combo box, number, date, time, IBAN, measurement and colour
// fields). Not being edited, an editor paints itself on the page in seven
// stages, so that it prints and zooms; activated, it puts a real window
// control over its rectangle in the editor window and copies its value
// into and out of it.
#include "engine/layout/inplace_controls.h"
#include "engine/model/inplace_editor_base.h"

#include <QDateTime>
#include <QPointer>
#include <QString>

namespace kesto::platform {
class Canvas;
}

namespace verbora {

class TWPXMLOneLevel;

inline constexpr char kMsgInplaceBaseUsedDirectly[] =
    "Class TVerboraBaseWinControlInplaceEditor cannot be used directly";

// GUI property identifiers.
inline constexpr int32_t WPINPL_CHECKED = 3;
inline constexpr int32_t WPINPL_BACKGROUND = 100;
inline constexpr int32_t WPINPL_MARGIN_V = 102;
inline constexpr int32_t WPINPL_MARGIN_H = 103;
inline constexpr int32_t WPINPL_FRAME = 104;
inline constexpr int32_t WPINPL_BOXPOS = 301;
inline constexpr int32_t WPINPL_RADIOSCOPE = 302;
inline constexpr int32_t WPINPL_ONLYCHECKED = 303;
inline constexpr int32_t WPINPL_BOXSTYLE = 304;
inline constexpr int32_t WPINPL_MARKSTYLE = 305;
inline constexpr int32_t WPINPL_TEXT = 10001;
inline constexpr int32_t WPINPL_CAPTION = 10002;
// "No colour" in a colour property.
inline constexpr uint32_t WPINPL_NOCOLOR = 0x1FFFFFFF;
// The mouse message that activates an editor.
inline constexpr uint32_t WPINPL_WM_MOUSEMOVE = 512;

// The class identifiers stored in paragraph attribute 165.
inline constexpr char kInplaceEdit[] = "inkmoor.edit";
inline constexpr char kInplaceCheck[] = "inkmoor.check";
inline constexpr char kInplaceCombo[] = "inkmoor.combo";
inline constexpr char kInplaceNumberEdit[] = "inkmoor.numberedit";
inline constexpr char kInplaceRealEdit[] = "inkmoor.realedit";
inline constexpr char kInplaceDateEdit[] = "inkmoor.dateedit";
inline constexpr char kInplaceDateTimeEdit[] = "inkmoor.datetimeedit";
inline constexpr char kInplaceTimeEdit[] = "inkmoor.timeedit";
inline constexpr char kInplaceIBANEdit[] = "inkmoor.ibanedit";
inline constexpr char kInplaceTWIPSEdit[] = "inkmoor.twipsedit";
inline constexpr char kInplaceColorEdit[] = "inkmoor.coloredit";
// The property through which a TWIPS field and its measurement edit (a
// class of the accessories) exchange the value in twips.
inline constexpr char kInplaceTWIPSValueProperty[] = "twips";

inline constexpr char kIBANEditMask[] = ">LL00 aaaa aaaa aaaa aaaa aaaa aaaa aaaa aa;0; ";
// A Windows edit mask ("mask;save literals;blank") as a Qt input mask.
QString QtInputMask(const QString& windowsMask);
// The value of a masked edit showing displayText (one character for each
// place of the mask, unfilled places as the blank character) as the
// Windows mask keeps it: its "save literals" field "0" leaves out the
// literals and the unfilled places; any other keeps the text as shown,
// without trailing blanks.
QString MaskedEditValue(const QString& windowsMask, const QString& displayText);

// An embedded object that shows its value through an in-place editor (the
// edit-field object); radio groups reach the editors of text objects
// through it.
class IWPInplaceEditorHolder {
public:
    virtual ~IWPInplaceEditorHolder() = default;
    virtual TVerboraInplaceEditorAbstractBase* InplaceEditor() const = 0;
};

class TVerboraBaseWinControlInplaceEditor : public TVerboraInplaceEditorAbstractBase {
public:
    explicit TVerboraBaseWinControlInplaceEditor(int32_t Typ);
    // The window control leaves its parent and is freed.
    ~TVerboraBaseWinControlInplaceEditor() override;

    QString GetObjClassName() const override {
        return QStringLiteral("TVerboraBaseWinControlInplaceEditor");
    }
    QByteArray GetPropsAsXML() const override;
    void SetPropsAsXML(const QByteArray& value) override;
    void Assign(const TCustomParagraphObj* Source) override;
    bool CheckPopup(TWPRTFEngineBasis* Engine, TParagraph* Par, TWPVirtPageLines* aPage,
                    int32_t LineNr, TWPPopupParagraphObjRect& r, int32_t posinpar) override;
    bool CanPaintVirtually(TWPRTFEngineBasis* Engine, kesto::platform::Canvas* toCanvas,
                           int32_t xoff, int32_t yoff, const QRect& R, TParagraph* par,
                           int32_t posinpar) override;
    void Paint(TWPRTFEngineBasis* Engine, kesto::platform::Canvas* Canvas,
               TWPPopupParagraphObjRect& r) override;
    bool HandleMessage(TWPParagraphObjMessage& Msg) override;
    bool MouseEvent(void* Editor, int32_t X, int32_t Y,
                    TWPCustomParagraphObjMouseMessages Stage) override;
    void Perform(void* Sender, TWPRTFEngineBasis* Engine, TWPPopupParagraphObjRect& ObjRect,
                 uint32_t Msg, intptr_t WParam, intptr_t LParam) override;
    bool GetChecked() const override;
    bool InternalPaint(kesto::platform::Canvas* Canvas, QRect& Bounds, int32_t BaseLine,
                       TVerboraInplaceEditorPaintStage Stage, QVariant& PaintData, double Xmul,
                       double Ymul) override;
    void ParagraphWasChanged() override {}
    void DataWasChanged(void* Sender) override { (void)Sender; }
    QString ReadSelectableItems() override {
        return TVerboraInplaceEditorAbstractBase::ReadSelectableItems();
    }
    void SetAbsPosition(int32_t xoff, int32_t yoff, int32_t x, int32_t y, int32_t w,
                        int32_t h) override;
    bool Key(void* Editor, TParagraph* par, int32_t posinpar,
             TWPCustomParagraphObjMouseMessages Shift, char16_t& AKey,
             TVerboraInplaceEditorKeyStage Stage) override;
    bool Event(void* Editor, TParagraph* Par, TVerboraInplaceEditorEvents Stage,
               bool& Allow) override;
    bool IsValidChar(void* Editor, TParagraph* par, int32_t posinpar, char16_t AKey) override;
    bool GetCursorPos(void* Editor, TParagraph* par, int32_t posinpar, int32_t& x, int32_t& y,
                      int32_t& w, int32_t& h) override;
    void SetGUIProp(int32_t id, uint32_t Value) override;
    void SetGUIStrProp(int32_t id, const QString& Value) override;
    bool SetProp(TParagraph* par, const QString& Name, const QString& Value) override;
    bool GetProp(TParagraph* par, const QString& Name, QString& Value) override;
    QString InplaceClass() const override { return QString(); }
    void NeedEditor(bool CreateIt) override;

    // --- new virtual operations ---------------------------------------------
    // The maker of the window control; the base raises, an editor whose
    // control is not registered answers an empty maker.
    virtual TWPInplaceControlMaker ControlClass() const;
    virtual void SaveExtraProps(TWPXMLOneLevel* tag) const { (void)tag; }
    virtual void LoadExtraProp(TWPXMLOneLevel* element) { (void)element; }
    virtual void ControlClick(QWidget* Sender) { (void)Sender; }
    virtual void ControlContextPopup(QWidget* Sender) { (void)Sender; }
    virtual void ControlDblClick(QWidget* Sender) { (void)Sender; }
    virtual void ControlMouseDown(QWidget* Sender) { (void)Sender; }
    virtual void ControlMouseEnter(QWidget* Sender);
    virtual void ControlMouseLeave(QWidget* Sender);
    virtual void ControlMouseMove(QWidget* Sender) { (void)Sender; }
    virtual void ControlMouseUp(QWidget* Sender) { (void)Sender; }
    virtual void ControlMouseWheel(QWidget* Sender) { (void)Sender; }
    virtual void ControlMouseWheelDown(QWidget* Sender) { (void)Sender; }
    virtual void ControlMouseWheelUp(QWidget* Sender) { (void)Sender; }
    virtual void ControlEnter(QWidget* Sender) { (void)Sender; }
    virtual void ControlExit(QWidget* Sender);
    virtual void ControlKeyDown(QWidget* Sender) { (void)Sender; }
    virtual void ControlKeyPress(QWidget* Sender) { (void)Sender; }
    virtual void ControlKeyUp(QWidget* Sender) { (void)Sender; }
    virtual void AssignValueText(const QString& Value) { FText = Value; }
    virtual void AssignCaption(const QString& Value) { FCaption = Value; }
    virtual void AssignChecked(bool Value) { (void)Value; }
    // Wires the control's events to the handlers; subclasses then copy
    // their value into it.
    virtual void InitializeControl(QWidget* aControl);

    QWidget* Control() const { return faControl.data(); }
    IVerboraInplaceEditorAccess* ControlAccess() const;
    bool DestroyEditorPending() const { return FDestroyEditor; }
    const QString& Text() const { return FText; }
    const QString& Caption() const { return FCaption; }

protected:
    std::unique_ptr<TCustomParagraphObj> NewInstance(int32_t Typ) const override {
        return std::make_unique<TVerboraBaseWinControlInplaceEditor>(Typ);
    }
    // The seven stages over Bounds, each through the engine's custom-paint
    // handler when one is assigned.
    void PaintStages(TWPRTFEngineBasis* Engine, kesto::platform::Canvas* Canvas, QRect Bounds,
                     int32_t BaseLine, double Xmul, double Ymul);
    // A GUI property read as a signed number.
    int32_t GUIPropInt(int32_t id, int32_t defaultvalue) const {
        return int32_t(GetGUIProp(id, uint32_t(defaultvalue)));
    }

    bool FDestroyEditor = false;
    QPointer<QWidget> faControl;
    QPoint fPaintPos;
    QString FText;
    QString FCaption;
};

class TVerboraInplaceEdit : public TVerboraBaseWinControlInplaceEditor {
public:
    using TVerboraBaseWinControlInplaceEditor::TVerboraBaseWinControlInplaceEditor;
    QString GetObjClassName() const override { return QStringLiteral("TVerboraInplaceEdit"); }
    QString InplaceClass() const override { return QString::fromLatin1(kInplaceEdit); }
    TWPInplaceControlMaker ControlClass() const override;
    void InitializeControl(QWidget* aControl) override;
    void DataWasChanged(void* Sender) override;

protected:
    std::unique_ptr<TCustomParagraphObj> NewInstance(int32_t Typ) const override {
        return std::make_unique<TVerboraInplaceEdit>(Typ);
    }
};

class TVerboraInplaceCheckBox : public TVerboraBaseWinControlInplaceEditor {
public:
    explicit TVerboraInplaceCheckBox(int32_t Typ);
    QString GetObjClassName() const override { return QStringLiteral("TVerboraInplaceCheckBox"); }
    QString InplaceClass() const override { return QString::fromLatin1(kInplaceCheck); }
    TWPInplaceControlMaker ControlClass() const override;
    void InitializeControl(QWidget* aControl) override;
    void DataWasChanged(void* Sender) override;
    bool GetChecked() const override;
    void AssignChecked(bool Value) override;
    void AssignValueText(const QString& Value) override;
    void AssignCaption(const QString& Value) override;
    bool MouseEvent(void* Editor, int32_t X, int32_t Y,
                    TWPCustomParagraphObjMouseMessages Stage) override;
    bool HandleClick(int32_t x, int32_t y, TWPTextObj* parent_txtobj) override;
    bool InternalPaint(kesto::platform::Canvas* Canvas, QRect& Bounds, int32_t BaseLine,
                       TVerboraInplaceEditorPaintStage Stage, QVariant& PaintData, double Xmul,
                       double Ymul) override;
    // The square of the box in Bounds (empty when the margins leave no room).
    QRect BoxRect(const QRect& Bounds) const;

protected:
    std::unique_ptr<TCustomParagraphObj> NewInstance(int32_t Typ) const override {
        return std::make_unique<TVerboraInplaceCheckBox>(Typ);
    }
};

class TVerboraInplaceCombobox : public TVerboraBaseWinControlInplaceEditor {
public:
    using TVerboraBaseWinControlInplaceEditor::TVerboraBaseWinControlInplaceEditor;
    QString GetObjClassName() const override { return QStringLiteral("TVerboraInplaceCombobox"); }
    QString InplaceClass() const override { return QString::fromLatin1(kInplaceCombo); }
    TWPInplaceControlMaker ControlClass() const override;
    void InitializeControl(QWidget* aControl) override;
    void DataWasChanged(void* Sender) override;

protected:
    std::unique_ptr<TCustomParagraphObj> NewInstance(int32_t Typ) const override {
        return std::make_unique<TVerboraInplaceCombobox>(Typ);
    }
};

class TVerboraInplaceNumEdit : public TVerboraInplaceEdit {
public:
    using TVerboraInplaceEdit::TVerboraInplaceEdit;
    QString GetObjClassName() const override { return QStringLiteral("TVerboraInplaceNumEdit"); }
    QString InplaceClass() const override { return QString::fromLatin1(kInplaceNumberEdit); }

protected:
    std::unique_ptr<TCustomParagraphObj> NewInstance(int32_t Typ) const override {
        return std::make_unique<TVerboraInplaceNumEdit>(Typ);
    }
};

class TVerboraInplaceRealEdit : public TVerboraInplaceEdit {
public:
    using TVerboraInplaceEdit::TVerboraInplaceEdit;
    QString GetObjClassName() const override { return QStringLiteral("TVerboraInplaceRealEdit"); }
    QString InplaceClass() const override { return QString::fromLatin1(kInplaceRealEdit); }

protected:
    std::unique_ptr<TCustomParagraphObj> NewInstance(int32_t Typ) const override {
        return std::make_unique<TVerboraInplaceRealEdit>(Typ);
    }
};

class TVerboraInplaceDateEdit : public TVerboraInplaceEdit {
public:
    using TVerboraInplaceEdit::TVerboraInplaceEdit;
    QString GetObjClassName() const override { return QStringLiteral("TVerboraInplaceDateEdit"); }
    QString InplaceClass() const override { return QString::fromLatin1(kInplaceDateEdit); }
    TWPInplaceControlMaker ControlClass() const override;
    void InitializeControl(QWidget* aControl) override;
    void DataWasChanged(void* Sender) override;
    void Assign(const TCustomParagraphObj* Source) override;
    // Stores the value and passes it to an existing control.
    virtual void AssignDateTime(const QDateTime& x);
    // The value text read with the German format settings; invalid when
    // it does not read.
    virtual QDateTime ReadDateTime() const;
    const QDateTime& DateTime() const { return FDateTime; }

protected:
    std::unique_ptr<TCustomParagraphObj> NewInstance(int32_t Typ) const override {
        return std::make_unique<TVerboraInplaceDateEdit>(Typ);
    }
    // The value as text.
    virtual QString FormatValue(const QDateTime& v) const;
    QDateTime FDateTime;
};

class TVerboraInplaceDateTimeEdit : public TVerboraInplaceDateEdit {
public:
    using TVerboraInplaceDateEdit::TVerboraInplaceDateEdit;
    QString GetObjClassName() const override {
        return QStringLiteral("TVerboraInplaceDateTimeEdit");
    }
    QString InplaceClass() const override { return QString::fromLatin1(kInplaceDateTimeEdit); }

protected:
    std::unique_ptr<TCustomParagraphObj> NewInstance(int32_t Typ) const override {
        return std::make_unique<TVerboraInplaceDateTimeEdit>(Typ);
    }
    QString FormatValue(const QDateTime& v) const override;
};

class TVerboraInplaceTimeEdit : public TVerboraInplaceDateEdit {
public:
    using TVerboraInplaceDateEdit::TVerboraInplaceDateEdit;
    QString GetObjClassName() const override { return QStringLiteral("TVerboraInplaceTimeEdit"); }
    QString InplaceClass() const override { return QString::fromLatin1(kInplaceTimeEdit); }

protected:
    std::unique_ptr<TCustomParagraphObj> NewInstance(int32_t Typ) const override {
        return std::make_unique<TVerboraInplaceTimeEdit>(Typ);
    }
    QString FormatValue(const QDateTime& v) const override;
};

class TVerboraInplaceIBANEdit : public TVerboraInplaceEdit {
public:
    using TVerboraInplaceEdit::TVerboraInplaceEdit;
    QString GetObjClassName() const override { return QStringLiteral("TVerboraInplaceIBANEdit"); }
    QString InplaceClass() const override { return QString::fromLatin1(kInplaceIBANEdit); }
    void InitializeFromPar(TParagraph* par) override;
    void InitializeControl(QWidget* aControl) override;
    // The value without the literal blanks, as the mask asks.
    void DataWasChanged(void* Sender) override;

protected:
    std::unique_ptr<TCustomParagraphObj> NewInstance(int32_t Typ) const override {
        return std::make_unique<TVerboraInplaceIBANEdit>(Typ);
    }
};

class TVerboraInplaceTWIPSEdit : public TVerboraBaseWinControlInplaceEditor {
public:
    using TVerboraBaseWinControlInplaceEditor::TVerboraBaseWinControlInplaceEditor;
    QString GetObjClassName() const override { return QStringLiteral("TVerboraInplaceTWIPSEdit"); }
    QString InplaceClass() const override { return QString::fromLatin1(kInplaceTWIPSEdit); }
    TWPInplaceControlMaker ControlClass() const override;
    // The value goes to and comes from the control through its property
    // kInplaceTWIPSValueProperty (twips); the text is the number.
    void InitializeControl(QWidget* aControl) override;
    void DataWasChanged(void* Sender) override;

protected:
    std::unique_ptr<TCustomParagraphObj> NewInstance(int32_t Typ) const override {
        return std::make_unique<TVerboraInplaceTWIPSEdit>(Typ);
    }
};

class TVerboraInplaceColorEdit : public TVerboraBaseWinControlInplaceEditor {
public:
    using TVerboraBaseWinControlInplaceEditor::TVerboraBaseWinControlInplaceEditor;
    QString GetObjClassName() const override { return QStringLiteral("TVerboraInplaceColorEdit"); }
    QString InplaceClass() const override { return QString::fromLatin1(kInplaceColorEdit); }
    TWPInplaceControlMaker ControlClass() const override;
    void InitializeFromPar(TParagraph* par) override;
    // The control is made after the paragraph was read: it becomes a
    // colour picker as it is made.
    void InitializeControl(QWidget* aControl) override;

protected:
    std::unique_ptr<TCustomParagraphObj> NewInstance(int32_t Typ) const override {
        return std::make_unique<TVerboraInplaceColorEdit>(Typ);
    }
};

// Registers the eleven editor classes with the global environment, in the
// order edit, check box, combo, number, real, date, date-time, time, IBAN,
// TWIPS, colour; the shut-down removes them.
void RegisterInplaceEditors();
void UnregisterInplaceEditors();
// The registered entries, in that order.
const std::vector<const TVerboraInplaceEditorAbstractBaseClass*>& InplaceEditorClasses();

} // namespace verbora
