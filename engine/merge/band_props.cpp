/*
 * Holds the fonts and colours used for band paragraphs and finds those paragraphs in a report
 * template. Access by index goes through Refresh, which walks the source's body and keeps the list
 * until the source, its first paragraph or the generation of the paragraph tree changes. Access by
 * cursor reads the source directly and does not touch that list.
 */
#include "engine/merge/band_props.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/merge/report_band.h"
#include "engine/merge/super_merge.h"
#include "engine/model/paragraph.h"
#include "platform/wp_exception.h"

#include <QGuiApplication>
#include <QPalette>

namespace verbora {

namespace {

// Red goes into the lowest byte: red 255, green 128, blue 0 gives $000080FF.
TWPBandColor FromQColor(const QColor& c) {
    return TWPBandColor(c.red()) | TWPBandColor(c.green()) << 8 | TWPBandColor(c.blue()) << 16;
}

} // namespace

TWPBandColor WPSystemButtonFaceColor() {
    // The palette belongs to QGuiApplication, so a console program or a missing application object
    // gets the fixed grey.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 0xF0F0F0;
    return FromQColor(QGuiApplication::palette().color(QPalette::Button));
}

TWPBandColor WPSystemWindowColor() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 0xFFFFFF;
    return FromQColor(QGuiApplication::palette().color(QPalette::Base));
}

TWPBandProps::TWPBandProps() : FGroupColor(WPSystemButtonFaceColor()) {
    FFont.setFamily(QStringLiteral("Arial"));
    FFont.setPointSize(11);
}

// The height is copied and not derived from the font again, so a height set by hand survives.
// FTemplateMode keeps its value.
void TWPBandProps::Assign(const TWPBandProps& Source) {
    FFont = Source.FFont;
    FBandHeightTW = Source.FBandHeightTW;
    FPaperColor = Source.FPaperColor;
    FHeaderColor = Source.FHeaderColor;
    FFooterColor = Source.FFooterColor;
    FDataColor = Source.FDataColor;
    FGroupColor = Source.FGroupColor;
    FHeaderFontColor = Source.FHeaderFontColor;
    FFooterFontColor = Source.FFooterFontColor;
    FDataFontColor = Source.FDataFontColor;
    FGroupFontColor = Source.FGroupFontColor;
}

void TWPBandManager::SetFont(const QFont& x) {
    FFont = x;
    // Qt reports -1 for a font sized in pixels; that counts as 0 and leaves the bare 90. A font of
    // 11 points gives 11 * 20 + 90 = 310.
    const double points = x.pointSizeF() > 0 ? x.pointSizeF() : 0;
    FBandHeightTW = int32_t(points * 20 + 90);
}

void TWPBandManager::Refresh() {
    TWPRTFDataCollectionBase* source = FSuperMerge ? FSuperMerge->GetSource() : nullptr;
    TParagraph* first = source && source->Body() ? source->Body()->FirstPar() : nullptr;
    // All three must match, since another source or another first paragraph can appear under an
    // unchanged generation.
    if (source == FListSource && first == FListFirst &&
        FListGeneration == TParagraph::TreeGeneration())
        return;
    FBandPars.clear();
    ForEachBandParagraph(first, [&](TParagraph* p) { FBandPars.push_back(p); });
    FListSource = source;
    FListFirst = first;
    FListGeneration = TParagraph::TreeGeneration();
}

int32_t TWPBandManager::Count() {
    if (!FSuperMerge || !FSuperMerge->GetSource()) return 0;
    Refresh();
    return int32_t(FBandPars.size());
}

TParagraph* TWPBandManager::BandParagraph(int32_t index) {
    if (!FSuperMerge || !FSuperMerge->GetSource())
        throw kesto::platform::EWPException(QStringLiteral("Source not assigned"));
    // Refresh comes before the range check, so the index is tested against the current tree.
    Refresh();
    if (index < 0 || index >= int32_t(FBandPars.size()))
        throw kesto::platform::EWPException(QStringLiteral("Band [%1] not found!").arg(index));
    return FBandPars[size_t(index)];
}

TParagraph* TWPBandManager::CurrentBandPar() const {
    TWPRTFDataCollectionBase* source = FSuperMerge ? FSuperMerge->GetSource() : nullptr;
    if (!source || !source->Cursor()) return nullptr;
    TParagraph* p = source->Cursor()->active_paragraph;
    return p && IsBandParagraph(p) ? p : nullptr;
}

TWPBand* TWPBandManager::CurrentBand() const {
    return GetParagraphBand(CurrentBandPar());
}

TWPBand* TWPBandManager::GetBand(int32_t index) {
    return GetParagraphBand(BandParagraph(index));
}

void TWPBandManager::SetBand(int32_t index, const TWPBand* x) {
    TWPBand* band = GetBand(index);
    // A paragraph without a band, or a null x, changes nothing.
    if (band && x) band->Assign(x);
}

} // namespace verbora
