#pragma once
// The small embedded-object classes of the engine itself: a placeholder,
// a field description for inserting fields, and the helper that carries a
// text object without embedded object through an object stream.
#include "engine/model/wp_object.h"

namespace verbora {

class TWPTextObj;

inline constexpr char WPODummyObjectClass[] = "TWPODummyObject";
inline constexpr char WPObjectFieldClass[] = "TWPObjectField";
inline constexpr char WPTempSaveTextObjHelperClass[] = "TWPTempSaveTextObjHelper";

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

// The helper a writer stores for a text object without embedded object:
// its Extra holds the object's text form.
std::unique_ptr<TWPTempSaveTextObjHelper> MakeTempSaveTextObjHelper(const TWPTextObj& TextObj,
                                                                    TWPDocumentLink* RTFData);
// When obj is such a helper, applies its text form to TextObj and answers
// true (the reader then drops the helper); false for any other object.
bool ApplyTempSaveTextObjHelper(TWPTextObj& TextObj, const TWPObject* obj);

} // namespace verbora
