#pragma once
// What the RTF reader collects while it reads one picture or one OLE
// object group: the attributes read for it (the attribute set it derives
// from), the numbers of the group and the data.
#include "engine/model/text_style.h"
#include "engine/model/wp_object.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace verbora {

enum TWPRTFPictType : int {
    wpreadPictUndefined,
    wpreadVerbora,
    wpreadPictBMPFile,
    wpreadPictEMF,
    wpreadPictPNG,
    wpreadPictJPEG,
    wpreadPictMAC,
    wpreadPictWMetafile,
    wpreadPictPMMetafile,
    wpreadPictDBitmap,
    wpreadPictWBitmap,
    wpreadShape,
};

class TWPReadPictData : public TWPTextStyle {
public:
    // The data buffer reserved at first.
    static constexpr int32_t kInitialMaxData = 100000;

    explicit TWPReadPictData(TWPRTFProps* props);
    // Resets everything for the next picture. The data buffer keeps (and
    // only ever grows) its reservation.
    void Clear() override;

    int32_t FMaxData = kInitialMaxData;
    bool pReading = false;
    bool HasBinData = false;
    TWPMemoryStream pData;
    TWPRTFPictType pType = wpreadPictUndefined;
    int32_t bPixels = 1;
    int32_t WPlanes = 1;
    int32_t WWidthBytes = 0;
    int32_t mMetafile = 0;
    int32_t pMetafile = 1;
    int32_t w = 0, h = 0;
    bool HasWH = false;
    int32_t pGoalWidth = 0, pGoalHeight = 0, pScaleWidth = 0, pScaleHeight = 0;
    int32_t fRotation = 0;
    bool MetaHasBMP = false;
    bool pHasProps = false;
    int32_t pCropL = 0, pCropT = 0, pCropR = 0, pCropB = 0;
    int32_t pUnits = 0;
    QString pUID;
    int32_t pTag = 0;
    bool wpDrawAsBitmap = false;
    int32_t wpFloatMode = 0, wpFloatX = 0, wpFloatY = 0, wpWrapMode = 0, wpModeMode = 0,
            wpFrameMode = 0;
    std::unique_ptr<TWPMemoryStream> wpextradata;
};

class TWPReadOleData : public TWPTextStyle {
public:
    explicit TWPReadOleData(TWPRTFProps* props);
    void Clear() override;

    QString objclassname;
    QString objname;
    QString objtime;
    int32_t objw = 0;
    int32_t objh = 0;
    TWPMemoryStream objdata;
};

} // namespace verbora
