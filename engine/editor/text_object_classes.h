#pragma once
// TWPTextObjectClasses: lets an application describe classes of text
// objects (by type, mode, class name and name) with events of their own.
// The first item that matches an object is its class.
#include "engine/model/text_obj.h"
#include "platform/owned_collection.h"

#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace kesto::platform {
class Canvas;
}

namespace verbora {

class TWPRTFEngineBasis;
class TWPTextObjectClass;

inline constexpr char kTextObjectClassDisplayPrefix[] = "Object Class: ";
// GetDisplayName shows at most this much of the comment.
inline constexpr int kTextObjectClassCommentShown = 80;

// Editor is the editor control, Memo its engine.
using TWPTextObjectClassCheckMatchEvent =
    std::function<void(void* Editor, TWPRTFEngineBasis* Memo, bool& accept, TWPTextObj* TextObj,
                       TWPTextObjectClass* item)>;
using TWPTextObjectClassEventGetText = std::function<void(
    void* Sender, TWPRTFEngineBasis* Memo, int32_t CallMode, TWPTextObjectClass* ObjClass,
    TWPTextObj* TextObj, QString& Text, int32_t PaintingPage, bool& Handled)>;
using TWPTextObjectClassEventCalcSize = std::function<void(
    void* Sender, TWPRTFEngineBasis* Memo, kesto::platform::Canvas* ReferenceCanvas,
    int32_t CallMode, TWPTextObjectClass* ObjClass, TWPTextObj* TextObj, int32_t XOff, int32_t XRes,
    int32_t YRes, int32_t& Distance, int32_t& Width, int32_t& ExtraWidth, int32_t& Height,
    int32_t& ExtraHeight)>;

// Painting an object of the class in a line. The background event comes
// first: it may paint the object itself (Handled) or keep the object's
// rectangle from being filled (DontFill). The paint event follows the
// object's own painting. R is the object's rectangle, BaseLine the y of
// the line's baseline.
using TWPTextObjectClassPaintBackgroundEvent = std::function<void(
    void* Sender, TWPRTFEngineBasis* Memo, kesto::platform::Canvas* Canvas,
    TWPTextObjectClass* ObjClass, TWPTextObj* TextObj, const QRect& R, int32_t BaseLine,
    int32_t XRes, int32_t YRes, bool& Handled, bool& DontFill)>;
using TWPTextObjectClassPaintEvent =
    std::function<void(void* Sender, TWPRTFEngineBasis* Memo, kesto::platform::Canvas* Canvas,
                       TWPTextObjectClass* ObjClass, TWPTextObj* TextObj, const QRect& R,
                       int32_t BaseLine, int32_t XRes, int32_t YRes)>;

// The mouse over an object of the class: Kind-free, one event per stage;
// Button is 0 left, 1 right, 2 middle, Shift the modifier bits of the
// editor's shift state; set Handled to take the event.
using TWPTextObjectClassMouseEvent = std::function<void(
    void* Editor, TWPRTFEngineBasis* Memo, bool& Handled, int32_t Button, uint64_t Shift, int32_t X,
    int32_t Y, TWPTextObj* TextObj, TWPTextObjectClass* ObjClass)>;

class TWPTextObjectClass : public kesto::platform::CollectionItem {
public:
    TWPTextObjectClass() = default;
    void Assign(const kesto::platform::CollectionItem& source) override;

    // The comment's first 80 characters, else "Object Class: " and the
    // class name.
    QString GetDisplayName() const;
    // Type, modes, class name (ignoring case) and name (the object's own
    // name test) fit; the check-match event is not asked here.
    bool Fits(const TWPTextObj* TextObj) const;

    QString ObjClassName;
    QString ObjName;
    TWPTextObjTypes ObjTypeRequired;
    TWPTextObjModes ObjModesExcluded;
    TWPTextObjectClassCheckMatchEvent OnObjectClassCheckMatch;
    TWPTextObjectClassEventGetText OnObjectClassGetText;
    TWPTextObjectClassEventCalcSize OnObjectClassCalcSize;
    TWPTextObjectClassPaintBackgroundEvent OnObjectClassPaintBackground;
    TWPTextObjectClassPaintEvent OnObjectClassPaint;
    TWPTextObjectClassMouseEvent OnObjectClassMouseDown;
    TWPTextObjectClassMouseEvent OnObjectClassMouseMove;
    TWPTextObjectClassMouseEvent OnObjectClassMouseUp;
    int32_t Tag = 0;
    QString Comment;
    void* ObjTag = nullptr;
};

class TWPTextObjectClasses;

class TWPTextObjectClassCollection : public kesto::platform::OwnedCollection<TWPTextObjectClass> {
public:
    explicit TWPTextObjectClassCollection(TWPTextObjectClasses* Owner) : FOwner(Owner) {}
    TWPTextObjectClasses* Owner() const { return FOwner; }

private:
    TWPTextObjectClasses* FOwner;
};

class TWPTextObjectClasses {
public:
    TWPTextObjectClasses() = default;
    TWPTextObjectClasses(const TWPTextObjectClasses&) = delete;
    TWPTextObjectClasses& operator=(const TWPTextObjectClasses&) = delete;

    TWPTextObjectClassCollection& Items() { return FItems; }
    const TWPTextObjectClassCollection& Items() const { return FItems; }
    // Copies the items.
    void SetItems(const TWPTextObjectClassCollection& value) { FItems.Assign(value); }

    // The first item that fits the object and that its check-match event
    // (when set) accepts; nullptr when none.
    TWPTextObjectClass* Find(void* Editor, TWPRTFEngineBasis* Memo, TWPTextObj* TextObj);

private:
    TWPTextObjectClassCollection FItems{this};
};

} // namespace verbora
