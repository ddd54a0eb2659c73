#pragma once
// A measuring engine for the layout tests: the engine base with the fields
// measuring needs and a device of the test's choice (the fixed-metric one
// for the logic, font files for golden dumps). Objects keep their stored
// size, as the paint engine does until objects measure themselves.
#include "engine/document/custom_syntax.h"
#include "engine/document/document_collection.h"
#include "engine/document/engine_basis.h"
#include "engine/document/special_text_attr.h"
#include "engine/document/text_block.h"
#include "engine/layout/measure_link.h"
#include "engine/layout/text_measure.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_obj.h"
#include "platform/graphics/fixed_metric_measure_device.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace verbora::testing {

class TestMeasuringEngine : public TWPRTFEngineBasis, public TWPMeasureEngineLink {
public:
    TWPRTFEngineBasis* MeasuringEngine() override { return this; }
    TWPMeasureFields MeasureFields() override {
        TWPMeasureFields f(InputValue, AttrIndex, AttrProps, FCurrentXPixelsPerInch,
                           FCurrentYPixelsPerInch, FCurrentResizing, FCurrentHiddenAtttrFlags);
        f.FSpecialTextFlagsForAllText = FSpecialTextFlagsForAllText;
        f._MaxFontHeight = _MaxFontHeight;
        f._OverrideCharset = _OverrideCharset;
        f._DontDetectSymbolFonts = _DontDetectSymbolFonts;
        f._VRB5TextOutMethod = _VRB5TextOutMethod;
        f.FInPaintRTFPage = FInPaintRTFPage;
        f.FUseANSITextAttr = FUseANSITextAttr;
        f._sf = _sf;
        f._sfw = _sfw;
        f._AbstractCustomSyntax = _AbstractCustomSyntax;
        f.FOnGetAttrHiddenEvent = &FOnGetAttrHiddenEvent;
        f.FOnTextObjGetText = &FOnTextObjGetText;
        f.FOnGetAttrColor = &FOnGetAttrColor;
        f.FEventCharacterAttr = EventAttr.get();
        f.FStdTextColor = FStdTextColor;
        return f;
    }
    kesto::platform::MeasureDevice* GetRefCanvas() override { return Device; }
    QString MapFontName(const QString& FontName) override { return WPMapFontNameDefault(FontName); }
    void _Lock() override {
        ++Locks;
        ++LockDepth;
    }
    void _Unlock() override {
        ++Unlocks;
        --LockDepth;
    }
    void MarkWebLinks(TParagraph* par) override { WebLinkPars.push_back(par); }
    // The paragraph's own numbering text, as the editing engine answers.
    QString GetNumberText(TParagraph* par, TWPTextStyle*& NumberStyle) override {
        NumberStyle = nullptr;
        return par ? par->GetNumberText(NumberStyle) : QString();
    }
    bool ObjectClassGetText(TWPTextObj*, QString& text) override {
        if (ClassText.isEmpty()) return false;
        text = ClassText;
        return true;
    }
    void InitializePar(TWPRTFDataBlock* block, TParagraph* par, int32_t from_pos,
                       int32_t to_pos) override {
        TWPTextMeasure(*this).InitializePar(block, par, from_pos, to_pos);
    }
    // Keeps the stored size unless ObjectWidth is set; answers ObjectText.
    QString MeasureObject(TWPMeasureObjectMode, TParagraph*, int32_t, int32_t, int32_t, int32_t,
                          int32_t, int32_t, TWPVirtPage*, int32_t& w, int32_t&, TWPTextObj*&,
                          kesto::platform::Canvas*, int32_t, bool&) override {
        if (ObjectWidth >= 0) w = ObjectWidth;
        return ObjectText;
    }

    TWPFontCacheObject InputValue;
    int32_t AttrIndex = -1;
    TWPCharAttr AttrProps;
    int32_t FCurrentXPixelsPerInch = 0, FCurrentYPixelsPerInch = 0;
    long double FCurrentResizing = 1.0L;
    TWPSpecialCharacterAttrKinds FCurrentHiddenAtttrFlags, FSpecialTextFlagsForAllText;
    int32_t _MaxFontHeight = 0;
    int32_t _OverrideCharset = -1;
    bool _DontDetectSymbolFonts = false;
    bool _VRB5TextOutMethod = false;
    int32_t FInPaintRTFPage = 0;
    bool FUseANSITextAttr = false;
    TColor FStdTextColor = 0;
    bool _sf = false;
    int32_t _sfw = 0;
    TWPAbstractCustomSyntax* _AbstractCustomSyntax = nullptr;
    TWPGetAttrHiddenEvent FOnGetAttrHiddenEvent;
    TWPOnTextObjGetTextEvent FOnTextObjGetText;
    TWPGetAttrColorEvent FOnGetAttrColor;
    QString ObjectText;
    int32_t ObjectWidth = -1; // the width the object measured its text at (its own font)
    QString ClassText;        // what the object class shows for a field; empty: no class
    std::unique_ptr<TCharacterAttr> EventAttr = std::make_unique<TCharacterAttr>();

    kesto::platform::MeasureDevice* Device = nullptr;
    int Locks = 0, Unlocks = 0, LockDepth = 0;
    std::vector<TParagraph*> WebLinkPars;
};

// A document at 600 dpi bound to a measuring engine with a fixed-metric
// device: 10 pixels per character, ascent 16, descent 4.
class MeasureFixture {
public:
    MeasureFixture() {
        doc.MakeRTFProps();
        props()->FXPixelsPerInchCache = props()->FYPixelsPerInchCache = 600;
        body = doc.Get(wpIsBody, wpraOnAllPages, QString());
        engine.SetRTFDataOrProps(&doc, nullptr);
        engine.Device = &device;
    }

    TWPRTFProps* props() { return doc.RTFProps(); }
    // A character record of a font of the table, a size (1/100 pt) and
    // style bits.
    TWPCharAttr Attr(const QString& font, int32_t size = 1100, uint16_t styleOn = 0) {
        TWPCharAttr a;
        if (!font.isEmpty()) a.SetCode(WPAT_CharFont, props()->AddFontName(font));
        if (size > 0) a.SetCode(WPAT_CharFontSize, size);
        if (styleOn) {
            a.SetCode(WPAT_CharStyleMask, styleOn);
            a.SetCode(WPAT_CharStyleON, styleOn);
        }
        return a;
    }
    TParagraph* AddPar(const QString& text, const TWPCharAttr& a = TWPCharAttr{}) {
        TParagraph* p = body->_FFirstPar() ? body->AppendNewPar(true) : body->FirstPar();
        p->SetText(text, a);
        return p;
    }
    void Measure(TParagraph* p, int32_t from = 0, int32_t to = 0x7FFFFFFF) {
        engine.InitializePar(body, p, from, to);
    }
    // "w/h/b" of every character.
    static QString Dump(const TParagraph* p) {
        QStringList out;
        for (int32_t i = 0; i < p->CharCount && size_t(i) < p->CharPos.size(); ++i) {
            const TWPCharPos& c = p->CharPos[size_t(i)];
            out << QStringLiteral("%1/%2/%3").arg(c.Width).arg(c.Height).arg(c.BASE);
        }
        return out.join(' ');
    }
    static QString Widths(const TParagraph* p) {
        QStringList out;
        for (int32_t i = 0; i < p->CharCount && size_t(i) < p->CharPos.size(); ++i)
            out << QString::number(p->CharPos[size_t(i)].Width);
        return out.join(' ');
    }

    TWPRTFDataCollectionBase doc;
    TestMeasuringEngine engine;
    kesto::platform::FixedMetricMeasureDevice device;
    TWPRTFDataBlock* body = nullptr;
};

} // namespace verbora::testing
