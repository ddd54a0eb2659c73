#pragma once
// TCustomParagraphObj: a non-text companion of a paragraph (in-place editor,
// report band). A paragraph owns a chain of them and tells each about every
// change of its text.
#include <cstdint>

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

    // Called by the owning paragraph after every change of its text.
    virtual void TextChanged() {}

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
