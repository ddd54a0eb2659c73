#pragma once
// TCustomParagraphObj: a non-text companion of a paragraph (in-place editor,
// report band). A paragraph owns a chain of them and tells each about every
// change of its text; objects can paint, show a pop-up at a position of the
// paragraph and take mouse and window messages.
#include "engine/model/wp_types.h"

#include <QByteArray>
#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>

namespace kesto::platform {
class Canvas;
}

namespace verbora {

class TParagraph;
class TWPTextObj;
class TWPVirtPageLines;
class TWPRTFEngineBasis;
class TCustomParagraphObj;

enum TParagraphObjPosition : int { wrmTopLeft, wrmTopRight, wrmBottomLeft, wrmBottomRight };
inline constexpr int32_t WPPAROBJ_INPLACEDITOR = 117;

enum TWPCustomParagraphObjMouseMessage : int {
    wmevMouseDown,
    wmevMouseUp,
    wmevShift,
    wmevCtrl,
    wmevMouseLButton,
    wmevMouseRButton,
    wmevMouseMButton,
};
using TWPCustomParagraphObjMouseMessages = EnumSet<TWPCustomParagraphObjMouseMessage>;

// A window message handed to a paragraph object.
struct TWPParagraphObjMessage {
    uint32_t Msg = 0;
    intptr_t WParam = 0;
    intptr_t LParam = 0;
    intptr_t Result = 0;
};

// The rectangle record handed to CheckPopup, Paint and Perform.
struct TWPPopupParagraphObjRect {
    int32_t X = 0, Y = 0, W = 0, H = 0;
    int32_t Base = 0;
    int32_t Width = 0, Height = 0;
    bool Visible = false;
    bool OnPageLevel = false;
    void* Tag = nullptr;
    int32_t XOff = 0, YOff = 0;
    QRect scRect;
    double scXMult = 0, scYMult = 0;
    int32_t Index = 0;
    TCustomParagraphObj* ParagraphObj = nullptr;
    int32_t Mode = 0;
    TWPTextObj* ParentTextObject = nullptr;
    int32_t CanvasFontHeight = 0;
    QString CanvasFontName;
    uint16_t CanvasFontStyle = 0; // WPSTY_* bits
    uint32_t CanvasFontColor = 0;
    bool CallPaint = false;
};

class TCustomParagraphObj {
public:
    explicit TCustomParagraphObj(int32_t ParagraphObjTyp) : FParagraphObjTyp(ParagraphObjTyp) {}
    // An object freed while still in a chain takes itself out of it.
    virtual ~TCustomParagraphObj();
    TCustomParagraphObj(const TCustomParagraphObj&) = delete;
    TCustomParagraphObj& operator=(const TCustomParagraphObj&) = delete;

    // The object's content as text, its properties as XML and its extra
    // data; the base holds none of them.
    virtual QString GetAsString() const { return QString(); }
    virtual void SetAsString(const QString& value) { (void)value; }
    virtual QByteArray GetPropsAsXML() const { return QByteArray(); }
    virtual void SetPropsAsXML(const QByteArray& value) { (void)value; }
    virtual QString GetExtraAsString() const { return QString(); }
    virtual void SetExtraAsString(const QString& value) { (void)value; }
    QString AsString() const { return GetAsString(); }
    void SetAsStringValue(const QString& value) { SetAsString(value); }
    QByteArray PropsAsXML() const { return GetPropsAsXML(); }
    QString ExtraAsString() const { return GetExtraAsString(); }

    virtual QString GetObjClassName() const { return QStringLiteral("TCustomParagraphObj"); }

    // Called by the owning paragraph after every change of its text.
    virtual void TextChanged() {}
    // Asks every engine showing the owning paragraph's document to repaint.
    virtual void RequestRepaint();

    // Copies the other object's content.
    virtual void Assign(const TCustomParagraphObj* Source) {
        if (Source) SetAsString(Source->GetAsString());
    }
    // A new object of the same class and type, assigned from this one.
    std::unique_ptr<TCustomParagraphObj> CreateCopy() const;

    // Fills the pop-up rectangle for line `LineNr` of `aPage`: at the corner
    // given by Position for a negative `posinpar`, else at that character.
    // Returns whether the object wants a pop-up: the base never does.
    virtual bool CheckPopup(TWPRTFEngineBasis* Engine, TParagraph* Par, TWPVirtPageLines* aPage,
                            int32_t LineNr, TWPPopupParagraphObjRect& r, int32_t posinpar);
    virtual bool CanPaintVirtually(TWPRTFEngineBasis* Engine, kesto::platform::Canvas* toCanvas,
                                   int32_t xoff, int32_t yoff, const QRect& R, TParagraph* par,
                                   int32_t posinpar) {
        (void)Engine, (void)toCanvas, (void)xoff, (void)yoff, (void)R, (void)par, (void)posinpar;
        return false;
    }
    virtual void Paint(TWPRTFEngineBasis* Engine, kesto::platform::Canvas* Canvas,
                       TWPPopupParagraphObjRect& r) {
        (void)Engine, (void)Canvas, (void)r;
    }
    // True: the message is done with.
    virtual bool HandleMessage(TWPParagraphObjMessage& Msg) {
        (void)Msg;
        return true;
    }
    virtual bool MouseEvent(void* Editor, int32_t X, int32_t Y,
                            TWPCustomParagraphObjMouseMessages Stage) {
        (void)Editor, (void)X, (void)Y, (void)Stage;
        return false;
    }
    virtual void Perform(void* Sender, TWPRTFEngineBasis* Engine, TWPPopupParagraphObjRect& ObjRect,
                         uint32_t Msg, intptr_t WParam, intptr_t LParam) {
        (void)Sender, (void)Engine, (void)ObjRect, (void)Msg, (void)WParam, (void)LParam;
    }

    TCustomParagraphObj* Next() const { return FNext; }
    TParagraph* ParentPar() const { return FParentPar; }
    TParagraphObjPosition Position() const { return FPosition; }
    void SetPosition(TParagraphObjPosition value) { FPosition = value; }
    int32_t ParagraphObjTyp() const { return FParagraphObjTyp; }

protected:
    // The virtual constructor: an empty object of this object's own class.
    // Every class that can be copied overrides it.
    virtual std::unique_ptr<TCustomParagraphObj> NewInstance(int32_t Typ) const {
        return std::make_unique<TCustomParagraphObj>(Typ);
    }

private:
    friend class TParagraph;
    TCustomParagraphObj* FNext = nullptr;
    TParagraph* FParentPar = nullptr;
    TParagraphObjPosition FPosition = wrmTopLeft;
    int32_t FParagraphObjTyp = 0;
};

} // namespace verbora
