#pragma once
// TWPSuperMerge: the report engine's component as far as it is built: it
// keeps its settings (mode, options, data source names, band look) and the
// documents bound to it as template (source) and result (destination).
// The merge of report bands itself is not built yet.
#include "engine/merge/band_props.h"
#include "engine/merge/super_merge_abstract.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace verbora {

enum TWPSuperMergeMode : int { wpStandardMode = 0, wpIgnorePageHeightMode = 1 };

class TWPCustomEvalEngine;

class TWPSuperMerge : public TWPAbstractSuperMerge {
public:
    TWPSuperMerge() : Bands(this) {}
    ~TWPSuperMerge() override = default;

    // The evaluator of formulas and band variables (not owned); none by
    // default.
    TWPCustomEvalEngine* EvalEngine = nullptr;
    // The look of bands and the bands of the source.
    TWPBandManager Bands;

    TWPSuperMergeMode Mode = wpStandardMode;
    int32_t Options = 0;
    QStringList Databases;
    // The height of a band in the band display, twips.
    int32_t BandHeight = 0;
    QString BandFontName;
    int32_t BandFontPixels = 0;

    // Binds a template and a result document (may be the same).
    void SetSourceDest(TWPRTFDataCollectionBase* source, TWPRTFDataCollectionBase* destination);

    void ForgetSource() override { FSource = nullptr; }
    TWPRTFDataCollectionBase* GetSource() override { return FSource; }
    TWPRTFDataCollectionBase* GetDestination() override { return FDestination; }
    void SetSource(TWPRTFDataCollectionBase* x) override { FSource = x; }
    void SetDestination(TWPRTFDataCollectionBase* x) override { FDestination = x; }
    void EnterBand(TParagraph*) override {}
    void LeaveBand(TParagraph*) override {}

private:
    TWPRTFDataCollectionBase* FSource = nullptr;
    TWPRTFDataCollectionBase* FDestination = nullptr;
};

} // namespace verbora
