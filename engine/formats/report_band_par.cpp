/*
 * Compares the texts the band object gives now with those stored in the paragraph's attributes and
 * rewrites only the ones that differ; without a band object the attributes stay as they are.
 */
#include "engine/formats/report_band_par.h"

#include "engine/model/attr_codes.h"
#include "engine/model/paragraph_obj.h"

namespace verbora {

QString WPSyncBandParagraph(TParagraph* par) {
    if (!par) return QString();
    int32_t nr = 0;
    const QString stored = par->AGet(WPAT_BANDPAR_STR, nr) ? par->ANumberToString(nr) : QString();
    TCustomParagraphObj* band = par->ParagraphObjFind(kBandParagraphObject);
    if (!band) return stored;
    const QString settings = band->GetAsString();
    if (settings != stored) par->ASet(WPAT_BANDPAR_STR, par->AStringToNumber(settings));
    // The band variables' text form travels in BANDPAR_2.
    nr = 0;
    const QString storedVars =
        par->AGet(WPAT_BANDPAR_2, nr) && nr ? par->ANumberToString(nr) : QString();
    const QString vars = band->GetExtraAsString();
    if (vars != storedVars) {
        // Empty text removes the attribute, so that old variables do not stay behind in the
        // paragraph.
        if (vars.isEmpty())
            par->ADel(WPAT_BANDPAR_2);
        else
            par->ASet(WPAT_BANDPAR_2, par->AStringToNumber(vars));
    }
    return settings;
}

} // namespace verbora
