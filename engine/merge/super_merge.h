#pragma once
// TWPSuperMerge: the report engine's component as far as it is built: it
// keeps its settings (mode, options, data source names), the look and list
// of the template's bands (Bands), the evaluator of formulas and band
// variables, and the documents bound to it as template (source) and result
// (destination). The merge run of report bands is not built yet.
#include "engine/merge/band_props.h"
#include "engine/merge/report_band.h"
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

    // The band of a band or group paragraph (made on first use).
    TWPBand* GetBandForPar(TParagraph* par) const { return GetParagraphBand(par); }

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
