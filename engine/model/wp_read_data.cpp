// The holders of one RTF picture and one RTF object group.
#include "engine/model/wp_read_data.h"

#include <algorithm>

namespace verbora {

// Holds what is gathered for one picture or one object group, and returns each holder to its
// starting state between groups. Both constructors finish through their own Clear, which resets
// the base style first, so one holder can serve group after group.
TWPReadPictData::TWPReadPictData(TWPRTFProps* props) : TWPTextStyle(props) {
    TWPReadPictData::Clear();
}

void TWPReadPictData::Clear() {
    TWPTextStyle::Clear();
    wpextradata.reset();
    // Has to run before pData is cleared, while its size is still known: a picture of 250000 bytes
    // lifts the reservation from 100000 to 250000 for later ones.
    if (pData.size() > FMaxData) FMaxData = int32_t(std::min<qint64>(pData.size(), INT32_MAX));
    pData.Clear();
    pData.SetCapacity(FMaxData);
    pReading = false;
    HasBinData = false;
    pType = wpreadPictUndefined;
    bPixels = 1;
    WPlanes = 1;
    WWidthBytes = 0;
    mMetafile = 0;
    pMetafile = 1;
    w = h = 0;
    HasWH = false;
    pGoalWidth = pGoalHeight = pScaleWidth = pScaleHeight = 0;
    fRotation = 0;
    MetaHasBMP = false;
    pHasProps = false;
    pCropL = pCropT = pCropR = pCropB = 0;
    pUnits = 0;
    pUID.clear();
    pTag = 0;
    wpDrawAsBitmap = false;
    wpFloatMode = wpFloatX = wpFloatY = wpWrapMode = wpModeMode = wpFrameMode = 0;
}

TWPReadOleData::TWPReadOleData(TWPRTFProps* props) : TWPTextStyle(props) {
    TWPReadOleData::Clear();
}

void TWPReadOleData::Clear() {
    TWPTextStyle::Clear();
    objclassname.clear();
    objname.clear();
    objtime.clear();
    objw = objh = 0;
    objdata.Clear();
}

} // namespace verbora
