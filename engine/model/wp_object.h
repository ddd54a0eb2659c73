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

// How the RTF writer stores an object.
enum TWPObjectWriteRTFMode : uint8_t { wobAutomatic, wobOnlyStandard, wobOnlyRTF, wobBoth };

// The class-name header in front of an object stream: tag 3601, the length
// of the name field (1..99) and the zero-terminated ANSI name. Writers cut
// the name to 98 characters; a reader that finds another tag or a longer
// field sees no header and answers an empty name.
inline constexpr uint16_t WPClassNameHeaderTag = 3601;
void WriteClassNameHeader(const QString& name, QIODevice* stream);
QString ReadClassNameHeader(QIODevice* stream);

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
    const QString& CustomHTMLWriteAttribute() const { return FCustomHTMLWriteAttribute; }
    void SetCustomHTMLWriteAttribute(const QString& value) { FCustomHTMLWriteAttribute = value; }
    TWPObjectWriteRTFMode WriteRTFMode() const { return FWriteRTFMode; }
    void SetWriteRTFMode(TWPObjectWriteRTFMode value) { FWriteRTFMode = value; }
    bool UsePageWidth() const { return FUsePageWidth; }
    void SetUsePageWidth(bool value) { FUsePageWidth = value; }
    // The data has been loaded, or needs no loading.
    bool LoadStreamDone() const { return FLoadStreamDone; }

    // The published properties in the binary component stream form
    // ("TPF0", class and component name, the properties, two end marks).
    // Reading skips properties it does not know and ends quietly at the
    // first malformed value; it leaves the stream just after the block.
    virtual bool ReadProperties(QIODevice* stream);
    virtual void WriteProperties(QIODevice* stream) const;
    // Reads an object stream into this object: the class-name header and
    // the properties when the header names this object's class (else the
    // whole stream is raw data), the extension, then the data.
    void LoadVCL(QIODevice* data, bool CreateNewName);
    // Gives the object a name no other object of its document uses.
    void MakeUniqueName();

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
    virtual void BeforeLoadVCL() {}
    // Called when the object's data and properties have been read.
    virtual void Loaded() {}

protected:
    // A new, empty object of this object's class (for CreateCopy); every
    // class of embedded object overrides it.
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
    QString FCustomHTMLWriteAttribute;
    TWPObjectWriteRTFMode FWriteRTFMode = wobAutomatic;
    bool FUsePageWidth = false;
    bool FLoadStreamDone = false;
    bool FOnLoadStreamActive = false;
};

} // namespace verbora
