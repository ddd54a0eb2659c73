#pragma once
// Measuring the characters of a paragraph on the reference device: every
// character gets the width, height and base line of the font its
// attributes describe, in pixels of the layout resolution. The paint
// engine runs one TWPTextMeasure per call; the fonts' metrics and the
// widths of their first 256 codes are kept in the format tables' font
// cache, shared by every engine of those tables.
#include "engine/document/special_text_attr.h"
#include "engine/layout/font_cache.h"
#include "engine/layout/measure_link.h"
#include "engine/model/char_attr.h"
#include "engine/model/paragraph.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace kesto::platform {
class Canvas;
class MeasureDevice;
} // namespace kesto::platform

namespace verbora {

class TWPRTFDataBlock;
class TWPRTFDataCollectionBase;
class TWPRTFProps;
class TWPCharAttrStack;

// The point size of a document without any font size, in 1/100 pt.
inline constexpr int32_t WPDefaultFontSize = 1100;
// The gap after a number when its numbering style gives none, in twips.
inline constexpr int32_t WPDefaultNumberSpace = 50;
// Runs measured together (kerning, right-to-left) are flushed before they
// grow past this many characters.
inline constexpr int32_t WPMaxMeasureRun = 199;
// The text whose extent on a device gives a font's text height (for a
// hidden or right-to-left run, an object's text).
inline const QString kHeightSample = QStringLiteral("Ag");

// The paint attributes of a text run, as SetCanvasAttr computes them.
struct TWPPaintExtraParams {
    TCharacterAttr* current_cpa = nullptr; // the special-text style applied last
    TWPSpecialCharacterAttrKinds SpecialTextFlags;
    int32_t UnderlineMode = 0; // 0 none, 1 single, 6 double, else the attribute's mode
    TColor UnderlineColor = 0;
    int32_t StrikeOut = 0; // 0 none, 1 single, 2 double
    bool UseUnderlineColor = false;
    bool SubScript = false;
    int32_t Capitalisation = 0;
    int32_t CurrFontHeight = 0;
    bool IsHidden = false;
    bool HasHiddenStyle = false;
    bool SuperScript = false;
    int32_t SpellcheckMode = 0; // 1 or 2 from the spelling marks
    TWPTextEffect Effect = wpeffNone;
    TColor EffectColor = 0;
    TColor BackgroundColor = clNoColor;
    bool UseBackgroundColor = false;
    TColor TextColor = 0;
    int32_t CurrFontSize = 0;
    int32_t TextHorzScale = 0;
    int32_t TextYDisplacement = 0;
    bool OutlineDraw = false;
    bool NeedNextCharAttr = false;
    QString CurrFontName;
};

// Positions from which SetCanvasAttr replays only the last objects
// before the position instead of all of them.
inline constexpr int32_t WPShortObjectReplayFrom = 2000;
inline constexpr int WPShortObjectReplayCount = 6;
inline const QString WPTableOfContentsFieldMark = QStringLiteral("_TOC_");
// The characters SetCanvasAttr has looked at on this thread to find the
// objects before a position (diagnostics and tests).
int64_t WPObjectScanSteps();

// Holds the engine lock around measuring outside page painting; a page
// paint (inPaintRTFPage > 0) already holds it, so it is not taken again.
// Released on every path, also when measuring throws. Without an engine
// nothing is taken.
class TWPMeasureLock {
public:
    TWPMeasureLock(TWPMeasureEngineLink* engine, int32_t inPaintRTFPage);
    ~TWPMeasureLock();
    TWPMeasureLock(const TWPMeasureLock&) = delete;
    TWPMeasureLock& operator=(const TWPMeasureLock&) = delete;

private:
    TWPMeasureEngineLink* FEngine;
    bool FLocked = false;
};

class TWPTextMeasure {
public:
    explicit TWPTextMeasure(TWPMeasureEngineLink& engine);
    ~TWPTextMeasure();
    TWPTextMeasure(const TWPTextMeasure&) = delete;
    TWPTextMeasure& operator=(const TWPTextMeasure&) = delete;

    // Measures characters from_pos to to_pos of par (the whole paragraph
    // where positions depend on each other) and refreshes the paragraph's
    // default height, base and width and its smallest and widest width.
    void InitializePar(TWPRTFDataBlock* RTFDataBlock, TParagraph* par, int32_t from_pos,
                       int32_t to_pos);
    // A font request from an attribute record.
    void PropsToFontValues(const TWPCharAttr& Props, TWPSpecialCharacterAttrKinds SpecialTextFlags,
                           TWPFontCacheInput& InputValues);
    // Selects the request's font into the device and stores the negative
    // pixel height in the request. Nothing without a device.
    void SelectFontFromInput(TWPFontCacheInput& InputValues,
                             kesto::platform::MeasureDevice* device);
    // The font name the device gets for a request.
    QString FontNameOfInput(const TWPFontCacheInput& InputValues);
    // The negative pixel height of a request at the current resolution.
    int32_t FontHeightOfInput(const TWPFontCacheInput& InputValues) const;
    // The cache entry for the engine's InputValue: the shared one for the
    // default character set, else the engine's own object (no widths).
    const TWPFontCacheObject* GetFontCacheEntry();
    // The paint attributes of the character at pos_in_par; with a canvas
    // also its font, brush and text colour. cw is the character (codes 127
    // to 255 as their Windows-1252 characters) for small capitals.
    void SetCanvasAttr(TParagraph* par, int32_t pos_in_par, kesto::platform::Canvas* aCanvas,
                       bool ChooseHotStyle, bool Printing, TWPPaintExtraParams& CanvasExtraParams,
                       TWPCharAttrStack* BaseCA, bool DontCheckObjects, bool CheckOnlyThisObject,
                       char16_t cw);
    // The special-text style to apply, after the attribute-colour event.
    TCharacterAttr* GetSpecialTextStyle(TCharacterAttr* Input, bool Printing, TParagraph* par,
                                        int32_t posinpar);
    // Sets a canvas font from a request (bold and italic only).
    void SelectFontFromInput(TWPFontCacheInput& InputValues, kesto::platform::Canvas* canvas,
                             TColor color);
    // Width of a text with one extent query; -1 when the query fails.
    int32_t TextExtentWidth(kesto::platform::MeasureDevice* device, const QString& text);

private:
    struct ParState;

    TWPRTFDataCollectionBase* Document() const;
    TWPRTFProps* RTFProps() const;
    void FillEntry(TWPFontCacheObject& entry, bool withWidths);
    void LoadAttributes(TParagraph* par, int32_t pos, TWPCharAttrStack& stack, ParState& st);
    void ApplyAttributeChange(TParagraph* par, int32_t pos, ParState& st);
    void MeasureCharacter(TParagraph* par, int32_t pos, char16_t c, ParState& st);
    void MeasureObjectAt(TParagraph* par, int32_t pos, TWPTextObj* obj, ParState& st);
    void MeasureTextRun(TParagraph* par, ParState& st, int32_t end);
    void StoreWidth(TParagraph* par, int32_t pos, int32_t W, int32_t H, int32_t B, bool isObject,
                    ParState& st);
    void ApplyMinimumHeight(TParagraph* par, int32_t from, int32_t to);
    void DefaultsFromAttributes(TParagraph* par, ParState& st);
    void MeasureNumberOnly(TWPRTFDataBlock* block, TParagraph* par);
    void MeasureNumberOnlyAtStart(TWPRTFDataBlock* block, TParagraph* par);
    bool SameAsSelected(const TWPFontCacheInput& in) const;
    void Select(TWPFontCacheInput& in);

    TWPMeasureEngineLink& FEngine;
    TWPMeasureFields F;
    kesto::platform::MeasureDevice* FDevice = nullptr;
    // The request last selected into the device, so that the font is only
    // selected again when something that selects a font changed.
    bool FHasSelection = false;
    TWPFontCacheInput FSelected;
};

} // namespace verbora
