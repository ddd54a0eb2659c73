#pragma once
// TVerboraInplaceEditorAbstractBase: the base of in-place editors, paragraph
// objects that edit their paragraph's content where it stands (form fields,
// drop-down lists, check boxes). The concrete editors belong to the layout
// and register their classes with the environment; this base holds what
// every editor shares: its GUI property store, its state and its name.
#include "engine/model/paragraph_obj.h"
#include "platform/enum_set.h"
#include "platform/wp_exception.h"

#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace verbora {

class TWPCustomTextWriter;

inline constexpr char WPMsgInplaceEditorTyp[] = "Typ must be WPPAROBJ_INPLACEDITOR";
inline constexpr char WPMsgParagraphObjWrongTyp[] = "ParagraphObj uses wrong type id";
inline constexpr char WPMsgAbstractError[] = "Abstract Error";
inline constexpr char WPInplaceBaseClass[] = "BASE";

// GUI property that hides an editor.
inline constexpr int32_t WPINPL_HIDDEN = 1;

// Raised when an operation a concrete editor must provide is called on one
// that does not.
class EWPAbstractError : public EWPException {
public:
    EWPAbstractError() : EWPException(WPMsgAbstractError) {}
};

struct TVerboraInplaceEditorProperty {
    int32_t id = 0;
    uint32_t IValue = 0;
    QString SValue;
};

struct TVerboraInplaceEditorState {
    int32_t abs_x = 0, abs_y = 0, abs_w = 0, abs_h = 0;
    int32_t page_xoff = 0, page_yoff = 0;
    bool isHidden = false;
    bool MouseInside = false;
};

enum TVerboraInplaceEditorAbstractBaseMode : int {
    wpinplaceDontCreatePopups,
    wpinplaceDontAutoActivate,
    wpinplaceDontAutodeactivate,
};
using TVerboraInplaceEditorAbstractBaseModes = EnumSet<TVerboraInplaceEditorAbstractBaseMode>;

enum TVerboraInplaceEditorPaintStage : int {
    wpPaintInitialization,
    wpPaintBackground,
    wpPaintRectangle,
    wpPaintData,
    wpPaintControls,
    wpPaintFrame,
    wpPaintFinalization,
};
enum TVerboraInplaceEditorKeyStage : int { wpKeyDown, wpKeyUp, wpKeyPress };
enum TVerboraInplaceEditorEvents : int { wpEditorEnter, wpEditorExit };

class TVerboraInplaceEditorAbstractBase : public TCustomParagraphObj {
public:
    // `Typ` must be WPPAROBJ_INPLACEDITOR.
    explicit TVerboraInplaceEditorAbstractBase(int32_t Typ);
    ~TVerboraInplaceEditorAbstractBase() override;

    QString GetObjClassName() const override {
        return QStringLiteral("TVerboraInplaceEditorAbstractBase");
    }
    // Copies the content; from another editor also its properties, state,
    // modes, name, group and number.
    void Assign(const TCustomParagraphObj* Source) override;

    // Concrete editors provide these; the base raises EWPAbstractError.
    virtual bool GetChecked() const;
    virtual bool InternalPaint(kesto::platform::Canvas* Canvas, QRect& Bounds, int32_t BaseLine,
                               TVerboraInplaceEditorPaintStage Stage, QVariant& PaintData,
                               double Xmul, double Ymul);
    virtual bool Key(void* Editor, TParagraph* par, int32_t posinpar,
                     TWPCustomParagraphObjMouseMessages Shift, char16_t& AKey,
                     TVerboraInplaceEditorKeyStage Stage);
    virtual bool Event(void* Editor, TParagraph* Par, TVerboraInplaceEditorEvents Stage,
                       bool& Allow);
    virtual bool IsValidChar(void* Editor, TParagraph* par, int32_t posinpar, char16_t AKey);
    virtual bool GetCursorPos(void* Editor, TParagraph* par, int32_t posinpar, int32_t& x,
                              int32_t& y, int32_t& w, int32_t& h);
    virtual bool SetProp(TParagraph* par, const QString& Name, const QString& Value);
    virtual bool GetProp(TParagraph* par, const QString& Name, QString& Value);
    bool Checked() const { return GetChecked(); }

    // Lets a writer Q_EMIT the editor; the base writes nothing and lets the
    // writer go on.
    virtual void SaveAsText(TWPCustomTextWriter* Writer, TWPTextObj* TextObject,
                            bool& AbortSaving) {
        (void)Writer, (void)TextObject;
        AbortSaving = false;
    }
    // Called once after CreateInplaceEditor made the editor.
    virtual void InitializeFromPar(TParagraph* par) { (void)par; }
    virtual void ParagraphWasChanged() {}
    virtual void DataWasChanged(void* Sender) { (void)Sender; }
    // The selectable items as one text: the owning paragraph's ParOptions.
    virtual QString ReadSelectableItems();
    virtual void SetAbsPosition(int32_t xoff, int32_t yoff, int32_t x, int32_t y, int32_t w,
                                int32_t h) {
        (void)xoff, (void)yoff, (void)x, (void)y, (void)w, (void)h;
    }
    virtual void SetGUIProp(int32_t id, uint32_t Value);
    virtual void SetGUIStrProp(int32_t id, const QString& Value);
    // The identifier the class is registered under.
    virtual QString InplaceClass() const { return QString::fromLatin1(WPInplaceBaseClass); }
    virtual bool HandleClick(int32_t x, int32_t y, TWPTextObj* parent_txtobj) {
        (void)x, (void)y, (void)parent_txtobj;
        return false;
    }
    virtual void NeedEditor(bool CreateIt) { (void)CreateIt; }
    virtual void SetFocus(bool yes) { FNeedFocus = yes; }

    // The property store.
    void ClearGUIProps() { FProps.clear(); }
    uint32_t GetGUIProp(int32_t id, uint32_t defaultvalue) const;
    QString GetGUIStrProp(int32_t id, const QString& defaultvalue) const;
    int32_t GUIPropCount() const { return int32_t(FProps.size()); }
    const TVerboraInplaceEditorProperty* GUIPropAt(int32_t i) const;

    bool NeedFocus() const { return FNeedFocus; }

    TVerboraInplaceEditorState state;
    TVerboraInplaceEditorAbstractBaseModes mode;
    QString name;
    int32_t group = 0;
    int32_t number = 0;

protected:
    std::unique_ptr<TCustomParagraphObj> NewInstance(int32_t Typ) const override {
        return std::make_unique<TVerboraInplaceEditorAbstractBase>(Typ);
    }
    TVerboraInplaceEditorProperty& FindOrAddProp(int32_t id);

private:
    bool FNeedFocus = false;
    std::vector<std::unique_ptr<TVerboraInplaceEditorProperty>> FProps;
};

// An editor class as the environment registers it: its class name, the
// identifier its InplaceClass answers (stored in documents) and its
// constructor, called with the paragraph-object type.
struct TVerboraInplaceEditorAbstractBaseClass {
    QString ClassName;
    QString InplaceClass;
    std::function<std::unique_ptr<TVerboraInplaceEditorAbstractBase>(int32_t Typ)> Create;
};

// The entry of editor class T; its names are read from an instance.
template <class T> TVerboraInplaceEditorAbstractBaseClass InplaceEditorClassOf() {
    const T probe(WPPAROBJ_INPLACEDITOR);
    return {probe.GetObjClassName(), probe.InplaceClass(),
            [](int32_t Typ) -> std::unique_ptr<TVerboraInplaceEditorAbstractBase> {
                return std::make_unique<T>(Typ);
            }};
}

} // namespace verbora
