#pragma once
// TWPObject: the content a text object of type wpobjImage shows (a picture,
// a shape, a text box, a control wrapper). Text objects refer to it; the
// document or its format tables own it through their referenced-object
// lists. This is the base class with the default behaviour every kind of
// embedded object starts from: it holds no data of its own, so it loads
// nothing, saves nothing and has no content size. The image, shape and
// field classes override what they can do.
#include <QImage>
#include <QString>
#include <cstdint>
#include <memory>

class QIODevice;

namespace verbora {

class TWPDocumentLink;
class TWPObject;
class TVerboraInplaceEditorAbstractBase;

// Whoever holds an embedded object in a referenced-object list (a document
// or a set of format tables). An object that goes away leaves that list.
class TWPReferencedObjectOwner {
public:
    virtual ~TWPReferencedObjectOwner() = default;
    virtual void RemoveReferencedObject(TWPObject* object) = 0;
};

// An editor engine that keeps a drawing rectangle for an embedded object.
class TWPObjectDrawHost {
public:
    virtual ~TWPObjectDrawHost() = default;
    virtual void RemoveDrawRect(TWPObject* object) = 0;
};

inline constexpr char WPTextBoxClassName[] = "TWPORTFTextBox";

class TWPObject {
public:
    explicit TWPObject(TWPDocumentLink* RTFData);
    // Leaves the owner's referenced-object list.
    virtual ~TWPObject();
    TWPObject(const TWPObject&) = delete;
    TWPObject& operator=(const TWPObject&) = delete;

    // The class name the registries and the writers know the object by.
    virtual QString ClassName() const { return QStringLiteral("TWPObject"); }
    // A new object of the same class for NewRTFData with this object's
    // properties and data.
    std::unique_ptr<TWPObject> CreateCopy(TWPDocumentLink* NewRTFData) const;
    // Copies the published properties and, when the source can save its
    // data, the data.
    virtual void Assign(const TWPObject* Source);

    TWPDocumentLink* ParentDataCollection() const { return FDataCollection; }
    TWPReferencedObjectOwner* OwnedBy() const { return FOwnedBy; }
    void SetOwnedBy(TWPReferencedObjectOwner* owner) { FOwnedBy = owner; }
    TWPObjectDrawHost* UsedInMemo() const { return FUsedInMemo; }
    void SetUsedInMemo(TWPObjectDrawHost* host) { FUsedInMemo = host; }

    const QString& CreatedForClassName() const { return FCreatedForClassName; }
    void SetCreatedForClassName(const QString& value) { FCreatedForClassName = value; }
    QString FileExtension() const {
        return FFileExtension.isEmpty() ? CurrentExt() : FFileExtension;
    }
    void SetFileExtension(const QString& value) { FFileExtension = value; }
    // Published properties.
    int32_t WidthTW() const { return FWidthTW; }
    void SetWidthTW(int32_t value) { FWidthTW = value; }
    int32_t HeightTW() const { return FHeightTW; }
    void SetHeightTW(int32_t value) { FHeightTW = value; }
    const QString& StreamName() const { return FStreamName; }
    void SetStreamName(const QString& value) { FStreamName = value; }
    const QString& Extra() const { return FExtraString; }
    void SetExtra(const QString& value) { FExtraString = value; }
    const QString& objname() const { return FObjName; }
    void Setobjname(const QString& value) { FObjName = value; }
    int32_t ObjTag() const { return FObjTag; }
    void SetObjTag(int32_t value) { FObjTag = value; }

    // The extension of the current data.
    virtual QString CurrentExt() const { return QStringLiteral("???"); }
    virtual bool IsBitmap() const { return false; }
    virtual TVerboraInplaceEditorAbstractBase* InplaceEditor(const QString& InplaceClass) {
        (void)InplaceClass;
        return nullptr;
    }
    virtual bool ClearSubImages() { return false; }
    // Takes SubObj; the base class has no sub-images and frees it.
    virtual bool AddSubImage(const QString& Name, std::unique_ptr<TWPObject> SubObj) {
        (void)Name;
        SubObj.reset();
        return false;
    }
    virtual void AssignBitmap(const QImage& Source) { (void)Source; }
    // The size of the content in twips; 0 x 0 without content.
    virtual void GetContentsWH(int32_t& w, int32_t& h, bool phys) {
        (void)phys;
        w = 0;
        h = 0;
    }
    int32_t ContentsWidth();
    int32_t ContentsHeight();
    virtual bool LoadFromStream(QIODevice* Source) {
        (void)Source;
        return false;
    }
    virtual bool SaveToStream(QIODevice* Dest) const {
        (void)Dest;
        return false;
    }
    // Lets go of the editor engine's drawing rectangle.
    virtual bool MayFree();

protected:
    // A new, empty object of this object's class (for CreateCopy).
    virtual std::unique_ptr<TWPObject> NewInstance(TWPDocumentLink* RTFData) const {
        return std::make_unique<TWPObject>(RTFData);
    }

private:
    TWPDocumentLink* FDataCollection = nullptr;
    TWPReferencedObjectOwner* FOwnedBy = nullptr;
    TWPObjectDrawHost* FUsedInMemo = nullptr;
    QString FStreamName;
    QString FCreatedForClassName;
    QString FFileExtension;
    QString FExtraString;
    QString FObjName;
    int32_t FObjTag = 0;
    int32_t FWidthTW = 0;
    int32_t FHeightTW = 0;
};

} // namespace verbora
