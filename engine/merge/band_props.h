#pragma once
// The look of band paragraphs in the editor (TWPBandProps) and the report
// engine's view of the bands of its template (TWPBandManager): their count,
// the band paragraph by index and the band under the cursor.
#include <QFont>
#include <QString>

#include <cstdint>
#include <vector>

namespace verbora {

class TParagraph;
class TWPBand;
class TWPSuperMerge;

// A colour as the stored documents and settings keep it: $00BBGGRR.
using TWPBandColor = uint32_t;
// The colour of a palette role of the application (fixed values without
// a GUI application).
TWPBandColor WPSystemButtonFaceColor();
TWPBandColor WPSystemWindowColor();

class TWPBandProps {
public:
    TWPBandProps();
    virtual ~TWPBandProps() = default;

    TWPBandColor FPaperColor = 0;
    TWPBandColor FHeaderColor = 0xFFBF80;
    TWPBandColor FFooterColor = 10253815; // $9C75F7
    TWPBandColor FDataColor = 8454016;    // $80FF80
    TWPBandColor FGroupColor = 0;
    TWPBandColor FHeaderFontColor = 0;
    TWPBandColor FFooterFontColor = 0;
    TWPBandColor FDataFontColor = 0;
    TWPBandColor FGroupFontColor = 0;
    int32_t FBandHeightTW = 283;
    QFont FFont;
    bool FTemplateMode = false;

    // Font, height and colours.
    void Assign(const TWPBandProps& Source);
    const QFont& Font() const { return FFont; }
    // A new font makes the band height the font's size in points x 20 + 90.
    virtual void SetFont(const QFont& x) { FFont = x; }
};

class TWPBandManager : public TWPBandProps {
public:
    explicit TWPBandManager(TWPSuperMerge* SuperMerge) : FSuperMerge(SuperMerge) {}

    TWPSuperMerge* FSuperMerge = nullptr;

    void SetFont(const QFont& x) override;

    // The paragraphs of types 11 to 14 of the source's body in document
    // order; 0 without an engine or source.
    int32_t Count();
    // "Source not assigned" without a source, "Band [i] not found!" beyond
    // the last band.
    TParagraph* BandParagraph(int32_t index);
    // The cursor paragraph of the source when it is a band paragraph.
    TParagraph* CurrentBandPar() const;
    TWPBand* CurrentBand() const;
    TWPBand* GetBand(int32_t index);
    // The band at the index takes x's settings.
    void SetBand(int32_t index, const TWPBand* x);
    // Forgets the list of band paragraphs: the list is kept while the
    // paragraph tree does not change; a change of a paragraph's type alone
    // (no link changed) must call this.
    void Invalidate() { FListSource = nullptr; }

private:
    void Refresh();

    std::vector<TParagraph*> FBandPars;
    const void* FListSource = nullptr;
    TParagraph* FListFirst = nullptr;
    uint64_t FListGeneration = 0;
};

} // namespace verbora
