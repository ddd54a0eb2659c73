#pragma once
// The small embedded-object classes of the engine itself: a placeholder,
// a field description for inserting fields, the helper that carries a
// text object without embedded object through an object stream, and the
// keeper of objects whose class this program does not know.
#include "engine/model/wp_object.h"

namespace verbora {

class TWPTextObj;

inline constexpr char WPODummyObjectClass[] = "TWPODummyObject";
inline constexpr char WPObjectFieldClass[] = "TWPObjectField";
inline constexpr char WPTempSaveTextObjHelperClass[] = "TWPTempSaveTextObjHelper";
inline constexpr char WPOUnknownObjectClass[] = "TWPOUnknownObject";

// A placeholder; an object stream of a horizontal line gives one named
// "TWPOHorzLine".
class TWPODummyObject : public TWPObject {
public:
    using TWPObject::TWPObject;
    QString ClassName() const override { return QString::fromLatin1(WPODummyObjectClass); }

protected:
    std::unique_ptr<TWPObject> NewInstance(TWPDocumentLink* RTFData) const override {
        return std::make_unique<TWPODummyObject>(RTFData);
    }
};

// A field to insert: the manager makes a wpobjTextObject named FieldName
// with the source FieldMask of it.
class TWPObjectField : public TWPObject {
public:
    using TWPObject::TWPObject;
    QString ClassName() const override { return QString::fromLatin1(WPObjectFieldClass); }
    const QString& FieldName() const { return FFieldName; }
    void SetFieldName(const QString& value) { FFieldName = value; }
    const QString& FieldMask() const { return FFieldMask; }
    void SetFieldMask(const QString& value) { FFieldMask = value; }

protected:
    std::unique_ptr<TWPObject> NewInstance(TWPDocumentLink* RTFData) const override {
        return std::make_unique<TWPObjectField>(RTFData);
    }
    std::vector<std::pair<const char*, QString*>> MoreTextProperties() override {
        return {{"FieldName", &FFieldName}, {"FieldMask", &FFieldMask}};
    }

private:
    QString FFieldName;
    QString FFieldMask;
};

// Carries a text object that has no embedded object through an object
// stream: Extra holds the text object's text form. A reader that meets it
// applies Extra to the new text object and drops the helper.
class TWPTempSaveTextObjHelper : public TWPObject {
public:
    using TWPObject::TWPObject;
    QString ClassName() const override { return QString::fromLatin1(WPTempSaveTextObjHelperClass); }

protected:
    std::unique_ptr<TWPObject> NewInstance(TWPDocumentLink* RTFData) const override {
        return std::make_unique<TWPTempSaveTextObjHelper>(RTFData);
    }
};

// The data of an embedded object whose class no registered class takes (a
// file written by a program that knows more kinds of objects). The data is
// kept unread, exactly as stored, with the class name the file gave, so
// that saving writes back what was read and nothing is lost; until then
// the object shows as a neutral frame of the size its text object keeps.
// The class name travels with the published properties ("TypeName"), so an
// object stream of this class keeps it too.
class TWPOUnknownObject : public TWPObject {
public:
    using TWPObject::TWPObject;
    QString ClassName() const override { return QString::fromLatin1(WPOUnknownObjectClass); }
    // The class name the data was stored under.
    const QString& TypeName() const { return FTypeName; }
    void SetTypeName(const QString& value) { FTypeName = value; }
    // The stored bytes.
    const QByteArray& Data() const { return FData; }
    void SetData(const QByteArray& value) { FData = value; }
    // Takes everything from the stream's position on.
    bool LoadFromStream(QIODevice* Source) override;
    bool SaveToStream(QIODevice* Dest) const override;
    const uint8_t* DataPtr() const override {
        return reinterpret_cast<const uint8_t*>(FData.constData());
    }
    int64_t DataLen() const override { return FData.size(); }
    // A grey frame along the rectangle, nothing inside it.
    void Paint(kesto::platform::Canvas* toCanvas, const QRect& BoundCanvas,
               TWPTextObj* ParentTxtObj, TWPTextObjectPaintModes PaintMode) override;

protected:
    std::unique_ptr<TWPObject> NewInstance(TWPDocumentLink* RTFData) const override {
        return std::make_unique<TWPOUnknownObject>(RTFData);
    }
    std::vector<std::pair<const char*, QString*>> MoreTextProperties() override {
        return {{"TypeName", &FTypeName}};
    }

private:
    QString FTypeName;
    QByteArray FData;
};

// The helper a writer stores for a text object without embedded object:
// its Extra holds the object's text form.
std::unique_ptr<TWPTempSaveTextObjHelper> MakeTempSaveTextObjHelper(const TWPTextObj& TextObj,
                                                                    TWPDocumentLink* RTFData);
// When obj is such a helper, applies its text form to TextObj and answers
// true (the reader then drops the helper); false for any other object.
bool ApplyTempSaveTextObjHelper(TWPTextObj& TextObj, const TWPObject* obj);

} // namespace verbora
