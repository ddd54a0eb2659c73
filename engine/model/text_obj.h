#pragma once
// TWPTextObj: an object standing at one character position of a paragraph
// (field, hyperlink, bookmark, image ...). The paragraph that holds it in one
// of its object slots owns it. This is the part of the class the paragraph
// arrays rely on: kind, mode, names, tag, size, attaching and unlinking.
#include "platform/enum_set.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace verbora {

class TParagraph;

enum TWPTextObjType : uint8_t {
    wpobjCustom = 0,
    wpobjMergeField = 1,
    wpobjHyperlink = 2,
    wpobjBookmark = 3,
    wpobjTextProtection = 4,
    wpobjSPANStyle = 5,
    wpobjCode = 6,
    wpobjTextObject = 7,
    wpobjReference = 8,
    wpobjPageSize = 9,
    wpobjPageProps = 10,
    wpobjFootnote = 11,
    wpobjImage = 12,
    wpobjHorizontalLine = 13,
    wpobjAnnotation = 14,
};
// A 16-bit set: a type above 15 is never in it.
using TWPTextObjTypes = kesto::platform::EnumSet<TWPTextObjType>;
inline bool TypeInSet(TWPTextObjTypes set, int type) {
    return type >= 0 && type <= 15 && set.contains(TWPTextObjType(type));
}

enum TWPTextObjMode : int {
    wpobjUsedPairwise,
    wpobjDrawAsRect,
    wpobjDrawAsText,
    wpobjIsOpening,
    wpobjIsClosing,
    wpobjImageNotLoaded,
    wpobjRelativeToParagraph,
    wpobjRelativeToPage,
    wpobjWithinEditable,
    wpobjWithinProtected,
    wpobjPositionAtRight,
    wpobjPositionAtCenter,
    wpobjPositionInMargin,
    wpobjLockedPos,
    wpobjCreateAutoName,
    wpobjSizingDisabled,
    wpobjSizingAspectRatio,
    wpobjObjectUnderText,
    wpobjReadSourceFromEmbeddedText,
    wpobjDisableAutoSize,
    wpobjUseForMailmerge,
    wpobjSizeToContents,
    wpobjPosHRelativeToPChar,
    wpobjIsUsed,
    wpobjIsSelected,
    wpobjUseFixedWidthAndPaintObj,
    wpobjLockEmbeddedText,
    wpobjPosHRelativeToLeftMargin,
    wpobjPosVRelativeToTopMargin,
};
using TWPTextObjModes = kesto::platform::EnumSet<TWPTextObjMode>;

inline constexpr char WPMsgAttachNil[] = "par=nil in TWPTextObj.Attach()";

class TWPTextObj {
public:
    TWPTextObj();
    virtual ~TWPTextObj();
    TWPTextObj(const TWPTextObj&) = delete;
    TWPTextObj& operator=(const TWPTextObj&) = delete;

    // The 1-based slot of this object in Par's slots, taking the first empty
    // slot or a new one; 0 when the object belongs to another paragraph.
    // An attached object is owned by the paragraph.
    int32_t Attach(TParagraph* Par);
    // Takes the object out of its paragraph; characters that referred to it
    // lose the reference and, when they are object characters, get the
    // deletion mark. The caller owns the object afterwards.
    TWPTextObj* Unlink();
    // Copies the properties (not the paragraph, running number or page).
    virtual void Assign(TWPTextObj* Source);

    TParagraph* ParentPar() const { return FParentParObj; }
    int32_t ParentPosInPar() const;
    int32_t RunningNr() const { return FRunningNr; }

    TWPTextObjType ObjType() const { return FObjType; }
    void SetObjType(TWPTextObjType value);
    TWPTextObjModes Mode() const { return FObjMode; }
    void SetMode(TWPTextObjModes value);
    bool IsClosing() const { return FObjMode.contains(wpobjIsClosing); }
    bool IsOpening() const { return FObjMode.contains(wpobjIsOpening); }

    const QString& Name() const { return FName; }
    void SetName(const QString& value) { FName = value; }
    bool NameIs(const QString& aName) const;
    const QString& Source() const { return FSource; }
    void SetSource(const QString& value);
    const QString& Params() const { return FParams; }
    void SetParams(const QString& value) { FParams = value; }
    int32_t Tag() const { return FTag; }
    void SetTag(int32_t value) { FTag = value; }
    void NewTag();
    int32_t Width() const { return FWidth; }
    void SetWidth(int32_t value);
    int32_t Height() const { return FHeight; }
    void SetHeight(int32_t value);
    int32_t IParam = 0;
    int32_t CParam = 0;
    // Extra lines ("name=value", or code points of a symbol sequence).
    QStringList FExtra;
    QString StyleName;
    QString ObjClass;
    int32_t ParentRTFPage = -1;

private:
    friend class TParagraph;
    void MarkParentMustInit();

    int32_t FRunningNr = 0;
    TWPTextObjType FObjType = wpobjCustom;
    TWPTextObjModes FObjMode;
    TParagraph* FParentParObj = nullptr;
    QString FName;
    QString FSource;
    QString FParams;
    int32_t FTag = 0;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
};

} // namespace verbora
