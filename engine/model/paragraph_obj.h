#pragma once
// TCustomParagraphObj: a non-text companion of a paragraph (in-place editor,
// report band). A paragraph owns a chain of them and tells each about every
// change of its text.
#include <QString>
#include <cstdint>
#include <memory>

namespace verbora {

class TParagraph;

enum TParagraphObjPosition : int { wrmTopLeft, wrmTopRight, wrmBottomLeft, wrmBottomRight };
inline constexpr int32_t WPPAROBJ_INPLACEDITOR = 117;

class TCustomParagraphObj {
public:
    explicit TCustomParagraphObj(int32_t ParagraphObjTyp) : FParagraphObjTyp(ParagraphObjTyp) {}
    virtual ~TCustomParagraphObj() = default;
    TCustomParagraphObj(const TCustomParagraphObj&) = delete;
    TCustomParagraphObj& operator=(const TCustomParagraphObj&) = delete;

    // The object's content as text; the base holds none.
    virtual QString GetAsString() const { return QString(); }
    virtual void SetAsString(const QString& value) { (void)value; }
    QString AsString() const { return GetAsString(); }
    void SetAsStringValue(const QString& value) { SetAsString(value); }
    virtual QString GetObjClassName() const { return QStringLiteral("TCustomParagraphObj"); }

    // Called by the owning paragraph after every change of its text.
    virtual void TextChanged() {}

    // Copies the other object's content.
    virtual void Assign(const TCustomParagraphObj* Source) {
        if (Source) SetAsString(Source->GetAsString());
    }
    // A new object of the same class and type, assigned from this one.
    // Descendants create their own class.
    virtual std::unique_ptr<TCustomParagraphObj> CreateCopy() const {
        auto copy = std::make_unique<TCustomParagraphObj>(FParagraphObjTyp);
        copy->Assign(this);
        return copy;
    }

    TCustomParagraphObj* Next() const { return FNext; }
    TParagraph* ParentPar() const { return FParentPar; }
    TParagraphObjPosition Position() const { return FPosition; }
    void SetPosition(TParagraphObjPosition value) { FPosition = value; }
    int32_t ParagraphObjTyp() const { return FParagraphObjTyp; }

private:
    friend class TParagraph;
    TCustomParagraphObj* FNext = nullptr;
    TParagraph* FParentPar = nullptr;
    TParagraphObjPosition FPosition = wrmTopLeft;
    int32_t FParagraphObjTyp = 0;
};

} // namespace verbora
