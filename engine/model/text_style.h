#pragma once
// TWPTextStyle: an attribute set. Each attribute is one 32-bit word, the code
// in the top byte and a signed 24-bit value below. Paragraphs, row styles and
// named styles all descend from it, and every part of the engine reads and
// changes formatting through the "A" operations declared here.
#include "engine/model/attr_codes.h"
#include "engine/model/attr_text_forms.h"
#include "engine/model/borders_tabs.h"
#include "engine/model/compact_array.h"
#include "engine/model/wp_types.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace verbora {

class TWPRTFProps;
class TWPRTFDataBlock;
class TWPRTFStyleElement;
class TWPObject;
class TWPAbstractCharAttrInterface;
class TWPCustomHTMLTag;
class TWPDocumentLink;
class TWPCustomTextReader;
struct TWPCharAttr;

enum TWPTextStyleProps : int {
    wpstyDontFree,
    wpstyDontChangeName,
    wpstyTabsIgnore,
    wpstyNeedAUpdate,
    wpstyIgnoreTemplate,
};
// Held in a byte, the state below in a word: every paragraph carries both,
// side by side.
using TWPTextStylePropsSet = EnumSet<TWPTextStyleProps, uint8_t>;
static_assert(wpstyIgnoreTemplate < 8, "the style props are held in a byte");

enum TParOneParState : int {
    wpstystateProtectTabs,
    wpstystateMarked,
    wpstystateDebugLock,
    wpstLevelBegin,
    wpstLevelEnd,
    wpstParIsBand,
    wpstParError,
    wpstParWarning,
    wpstHidden,
    wpstHidden2,
    wpstUserState1,
    wpstUserState2,
    wpstUserState3,
    wpstUserState4,
    wpstAdjustBoxWidth,
    wpstCellAutoWidth,
    wpstIgnoreAlign,
    wpstHasArabicText,
    wpstBordersIncludeIndentRight,
    wpstRowMergeLast,
    wpstTableHasHeaderOrFooter,
    wpstLoadedFromHTML,
    wpstStartingComment,
};
using TParOneParStateSet = EnumSet<TParOneParState, uint32_t>;
static_assert(wpstStartingComment < 32, "the states are held in a word");

enum TWPBackgroundImageMode : int {
    wpbkTile,
    wpbkScaleAspectRatio,
    wpbkStretchW,
    wpbkStretchH,
    wpbkHCenter,
    wpbkRight,
    wpbkBottom,
    wpbkVCenter,
    wpbkPaintCellRect,
    wpbkFillAllLines,
};
using TWPBackgroundImageModeSet = EnumSet<TWPBackgroundImageMode>;

enum TParAlign : int { paralLeft = 0, paralCenter = 1, paralRight = 2, paralBlock = 3 };
enum TParVertAlign : int { paralVertTop, paralVertCenter, paralVertBottom, paprVertJustified };

// The operation byte of a queued attribute change; its values belong to the
// queued change lists.
enum TWPTextStyleApplyRecOp : uint8_t;

class TWPTextStyle;
using TWPRecordTextStyleChange =
    std::function<void(TWPTextStyle* Sender, TWPTextStyleApplyRecOp Op, int32_t AValue,
                       uint32_t BValue, int32_t CValue)>;
using TWPTextStyleGetParentEvent =
    std::function<void(TWPTextStyle* Sender, int Code, TWPTextStyle*& ParentStyle)>;

// Value helpers of the attribute word.
constexpr uint32_t WPAttrWord(uint8_t code, int32_t value) {
    return (uint32_t(code) << 24) | (uint32_t(value) & 0xFFFFFFu);
}
constexpr uint8_t WPAttrCode(uint32_t word) {
    return uint8_t(word >> 24);
}
constexpr int32_t WPAttrValue(uint32_t word) {
    const uint32_t v = word & 0xFFFFFFu;
    return (v & 0x800000u) ? int32_t(v | 0xFF000000u) : int32_t(v);
}

namespace text_style_detail {
// The counter behind WPAttrGeneration.
inline std::atomic<uint64_t> gAttrGeneration{1};
} // namespace text_style_detail

// A counter bumped by every change of the words or the base style of any
// attribute set; caches derived from attributes compare it. Inline: a
// reader compares it for every paragraph and attribute change.
inline uint64_t WPAttrGeneration() {
    return text_style_detail::gAttrGeneration.load(std::memory_order_relaxed);
}
// Bumps that counter (for changes made without the attribute operations).
void WPAttrGenerationBump();

class TWPTextStyle {
public:
    explicit TWPTextStyle(TWPRTFProps* RTFProps);
    virtual ~TWPTextStyle();
    TWPTextStyle(const TWPTextStyle&) = delete;
    TWPTextStyle& operator=(const TWPTextStyle&) = delete;

    // --- reading -------------------------------------------------------
    bool AGet(uint8_t code, int32_t& value);
    int32_t AGetDef(uint8_t code, int32_t defaultValue);
    bool AHasAttrib(uint8_t code);
    virtual bool AGetInherited(uint8_t code, int32_t& value);
    bool AGetInheritedSave(uint8_t code, int32_t& value, int& maxDepth);
    int32_t AGetDefInherited(uint8_t code, int32_t defaultValue);
    int32_t AGetDefOrStyle(uint8_t code, int32_t defaultValue);
    virtual bool AGetAllInheritedFlags(uint8_t code, int32_t& value);
    TThreeState AGetFlag(uint8_t code, int32_t mask);
    TThreeState AGetFlagInherited(uint8_t code, int32_t mask);
    virtual bool AGetParKeep(bool WithNext);
    TThreeState AGetCharStyle(uint16_t styleBits);
    bool AGetStylesEx(uint16_t& onBits, uint16_t& mask);
    TColor AGetColor(uint8_t code);
    QString AGetFontName();
    bool AGetStringProp(uint8_t code, QString& text);
    bool AGetStringPropW(uint8_t code, QString& text) { return AGetStringProp(code, text); }
    QString AGetDefStringProp(uint8_t code, const QString& defaultText);
    int _AGetWPAT_Count() const { return int(FParAttrVal.size()); }
    bool _AGetWPAT_GetValue(int index, uint8_t& code, int32_t& value) const;
    bool AIsEqual(TWPTextStyle* other);

    const QString& Name() const;
    void SetName(const QString& value);
    QString NameFirstPart() const;
    QString WPATName();
    void SetWPATName(const QString& value);
    QString WPATCaption();
    void SetWPATCaption(const QString& value);

    TWPTextStyle* ABaseStyle();
    void SetABaseStyle(TWPTextStyle* style);
    TWPRTFStyleElement* ABaseStyleElement();
    QString ABaseStyleName();
    void SetABaseStyleName(const QString& name);
    void ASetBaseStyle(int32_t styleNr);

    // --- changing ------------------------------------------------------
    int32_t ASet(uint8_t code, int32_t value);
    virtual void ASetNeutral(uint8_t code, int32_t value);
    void ADel(uint8_t code);
    void ASetAdd(uint8_t code, int32_t bits);
    void ASetDel(uint8_t code, int32_t bits);
    void AInc(uint8_t code, int32_t offset, int32_t minimum);
    void ASetFlag(uint8_t code, int32_t mask, TThreeState state);
    void ASetAddCharStyle(uint16_t styleBits);
    void ASetDelCharStyle(uint16_t styleBits);
    void ASetCharStyle(TThreeState state, uint16_t styleBits);
    void ASetCharStyle(bool on, uint16_t styleBits) {
        ASetCharStyle(on ? tsTRUE : tsFALSE, styleBits);
    }
    void ASetColor(uint8_t code, TColor color);
    void ASetColorString(uint8_t code, const QString& colorName);
    void ASetFontName(const QString& fontName);
    void ASetStringProp(uint8_t code, const QString& text);
    void ASetStringPropW(uint8_t code, const QString& text) { ASetStringProp(code, text); }
    int32_t AStringToNumber(const QString& text);
    QString ANumberToString(int32_t index);
    QByteArray ANumberToAnsiString(int32_t index);

    void ADelAllIn(std::initializer_list<uint8_t> codes);
    void ADelAllFromTo(uint8_t firstCode, uint8_t lastCode);
    void AClearCharAttr();
    virtual void ClearCharAttributes(bool WithParagraph);
    void ACopy(TWPTextStyle* source, uint8_t fromCode, uint8_t toCode);
    void AMerge(TWPTextStyle* source, bool overwrite = false) { AMerge(source, overwrite, 255, 0); }
    void AMerge(TWPTextStyle* source, bool overwrite, uint8_t toCode, uint8_t fromCode);
    void ADelAllDefinedIn(TWPTextStyle* source);
    virtual void ADeleteEqualSettings(TWPTextStyle* source);
    void ADeleteDifferentSettings(TWPTextStyle* source);
    void ASetUndefinedParSettingsToNull(TWPTextStyle* source, int fromCode, int toCode);
    void AClear();
    virtual void Clear();

    virtual void SetStyle(int32_t styleNr, bool ClearParAttr = false, bool ClearCharAttr = false);
    virtual void SetStyle(TWPRTFStyleElement* style, bool ClearParAttr = false,
                          bool ClearCharAttr = false);
    virtual void SetStyle(const QString& styleName, bool ClearParAttr = false,
                          bool ClearCharAttr = false);
    int32_t Style() const { return FStyle; }

    virtual void Refresh() {}
    virtual void AUpdateProps();
    virtual void ANeedUpdateProps();
    void AIgnoreTemplateProp() { FStyleProps.insert(wpstyIgnoreTemplate); }
    int32_t ABorderHash();

    void Assign(TWPTextStyle* source);
    // Reads the interface's short-code text into the set.
    void Assign(TWPAbstractCharAttrInterface* source);
    // ASet(code, the parameter's number) when the tag has the parameter.
    // Defined with the markup tags, which belong to the format layer.
    bool ASetFromHTMLTag(uint8_t code, TWPCustomHTMLTag* tag, const QString& ParamName);
    std::unique_ptr<TWPTextStyle> CreateStyleCopy();
    void SetRTFProps(TWPRTFProps* props);
    TWPRTFProps* RTFProps() const { return FRTFProps; }

    // Character attribute records (codes 1..16).
    bool AGetCharProps(TWPCharAttr& record, bool useInherited, bool overwrite);
    bool AGetStyleCharAttr(TWPCharAttr& record, bool useInherited, bool clear);
    virtual uint32_t GetCharAttrEquivalent();
    virtual void SetCharAttrEquivalent(uint32_t charAttr);

    // Tab stops: the raw tab-stop words.
    const std::vector<uint32_t>& TabWords() const { return ParTabs(); }

    // --- tab stops, borders, numbering level, queued changes ------------
    // (text_style_tabs.cpp, text_style_borders.cpp, text_style_apply.cpp)

    // Tab stops. Set, add, delete and clear work on the source template and
    // then on the set itself; find and equal answer from the set itself; the
    // other operations work on the template only.
    int TabstopCount();
    bool TabstopGet(int index, int32_t& position, int32_t& fillColor, TTabFill& fill,
                    TTabKind& kind);
    int TabstopFind(int32_t position);
    int32_t TabstopGetFirstPos();
    int TabstopGetNext(int32_t afterPos, int32_t untilPos, int32_t defaultTabstop, TTabKind& kind,
                       int32_t& position);
    int TabstopGetPrev(int32_t beforePos, int32_t& position, int32_t defaultTabstop,
                       TTabKind& kind);
    bool TabstopEqual(TWPTextStyle* other);
    bool TabstopSet(int32_t position, uint32_t flags);
    bool TabstopAdd(int32_t position, TTabKind kind, TTabFill fill = tkNoFill,
                    int32_t fillColor = 0);
    bool TabstopAddRightMost(TTabFill fill = tkNoFill);
    bool TabstopDelete(int32_t position);
    bool TabstopMove(int32_t oldPosition, int32_t newPosition);
    void TabstopClear();
    int TabStopSort();
    void TabstopAssign(TWPTextStyle* source);

    // Borders.
    bool ABorderEqual(TWPTextStyle* other, int32_t minimumFlags);
    int32_t AGetBorderType(TWPBrdLine line);
    int32_t AGetBorderWidth(TWPBrdLine line);
    TColor AGetBorderColor(TWPBrdLine line);
    bool AGetBorder(TBorder& border, bool tableMode, bool clear, bool overwrite);
    void ASetBorderFlags(int32_t flags) { ASet(WPAT_BorderFlags, flags); }
    void ASetBorder(const TBorder& border);
    void ADelAttr(bool parAttr, bool charAttr, bool borderAttr);

    // Numbering. The element is the numbering style element, the returned
    // set its visual attribute set.
    virtual TWPTextStyle* GetNumberStyleEx(int32_t& level, bool& skipNumber,
                                           TWPRTFStyleElement*& element);
    TWPTextStyle* GetNumberStyle(int32_t& level, bool& skipNumber);
    TWPRTFStyleElement* GetNumberStyleEle();
    bool IsNumbered();
    int32_t NumberingLevel();
    void SetNumberingLevel(int32_t level);

    // Layout queries.
    virtual int32_t TextAreaWidth();
    void Frm_CalcIndent(int32_t& first, int32_t left);

    // Queued changes, applied in list order: entries 0..highIndex, at most
    // `count` of them (all when negative).
    void ApplyChanges(const std::vector<TWPTextStyleApplyRec>& changes, int highIndex,
                      bool charAttr, int count = -1);

    TWPObject* BackgroundImage() const {
        return FStyleRare ? FStyleRare->BackgroundImage : nullptr;
    }
    TWPBackgroundImageModeSet BackgroundImageMode() const {
        return FStyleRare ? FStyleRare->BackgroundImageMode : TWPBackgroundImageModeSet();
    }
    void SetBackgroundImageMode(TWPBackgroundImageModeSet mode) {
        StyleRare().BackgroundImageMode = mode;
    }
    void SetBackgroundImage(TWPObject* image);
    int BackgroundImageLoad(TWPCustomTextReader* reader, const QString& loadPath,
                            const QString& url);

protected:
    // The document this set belongs to: the first document attached to the
    // format tables. Paragraphs answer with the document of their block.
    virtual TWPDocumentLink* OwnerDocument();
    // Whether the set is a paragraph: one that a text block holds.
    virtual bool IsParagraphSet() const { return RTFDataBlock() != nullptr; }
    // Called after a queued change or a numbering level changed a paragraph,
    // so that it is laid out again.
    virtual void MarkForReformat() {}

public:
    // --- end tab stops, borders, numbering level, queued changes --------

    // --- text forms: short codes, INI, CSS (text_style_forms.cpp) -------
    // The short-code form ("IL:720;cC:red;"), UTF-8. This form writes the
    // listed codes (others of 1..179 are left out) with long names.
    QByteArray AGetWPSS(bool Names, bool TabAttr, const std::vector<uint8_t>& Codes);
    // No defaults here, so that a one-code list such as {17} is never taken
    // for a flag.
    QByteArray AGetWPSS(bool Names, bool CharAttr, bool TabAttr, bool OnlyUsePTag,
                        bool Abbreviated);
    // Reads a short-code text; without Merge or Keep the set is cleared
    // first. A style element, when given, takes the element keys
    // ("LevelInGroup", "Default", "NoClear", "NoOverride"). Never raises.
    void ASetWPSS(const QByteArray& text, bool Merge = false, bool Abbreviated = false,
                  bool Keep = false, TWPRTFStyleElement* Element = nullptr);
    void ASetWPSS(const QString& text, bool Merge = false, bool Abbreviated = false,
                  bool Keep = false, TWPRTFStyleElement* Element = nullptr);
    void ASetWPSS(const char* text, bool Merge = false, bool Abbreviated = false, bool Keep = false,
                  TWPRTFStyleElement* Element = nullptr);
    QByteArray StyleString();
    void SetStyleString(const QByteArray& text);
    QByteArray ABaseStyleString();

    // The INI form: name=value lines (text_style_ini.cpp).
    int AGetAsINI(kesto::platform::StringList& list, TWPStyleAsIniOptions options);
    int ASetAsINI(kesto::platform::StringList& list, TWPStyleAsIniOptions options,
                  TWPRTFStyleElement* element);

    // The CSS form (text_style_css.cpp). TabAttr has no effect.
    QString AGet_CSS(bool CharAttr, bool TabAttr, bool CreateCRNL, bool AddBorderProps,
                     bool IgnoreMargins, bool IgnoreIndentFirst, int32_t basisindent);
    // Through ReadCSSDeclarationsHook; raises without it.
    QString ASet_CSS(const QString& text, bool Merge);

protected:
    // The tab-stop words the text forms write: a template's when there is
    // one, as every tab-stop query reads them.
    const std::vector<uint32_t>& TextFormTabWords() const;

public:
    // --- end text forms --------------------------------------------------

    TParOneParStateSet State() const { return FState; }
    void SetState(TParOneParStateSet state) { FState = state; }
    TWPTextStylePropsSet StyleProps() const { return FStyleProps; }
    void SetStyleProps(TWPTextStylePropsSet props) { FStyleProps = props; }
    // The set this one takes its template attributes from. Only copies
    // and grid rows and cells have one, so it lives out of line.
    TWPTextStyle* SourceTemplate() const {
        return FStyleRare ? FStyleRare->SourceTemplate : nullptr;
    }
    void SetSourceTemplate(TWPTextStyle* source) {
        DropSourceTemplate(source);
        WPAttrGenerationBump();
    }
    // The document block of a paragraph; nullptr for every other set.
    virtual TWPRTFDataBlock* RTFDataBlock() const { return nullptr; }

    // Handlers; empty unless set.
    const TWPRecordTextStyleChange& DoRecordChange() const;
    void SetDoRecordChange(TWPRecordTextStyleChange handler);
    const TWPTextStyleGetParentEvent& OnTextStyleGetParent() const;
    void SetOnTextStyleGetParent(TWPTextStyleGetParentEvent handler);

protected:
    // Id of the style a name resolves to when set as base style. Paragraphs
    // look up by the element kind that fits them.
    virtual int32_t FindBaseStyleID(const QString& name);
    // Called after the base style changed; paragraphs reformat.
    virtual void BaseStyleChanged() {}
    // Records an undo entry for this set before a change, when the format
    // tables have an undo document.
    void RecordUndo();
    // The template that an operation on `code` goes to, or nullptr.
    TWPTextStyle* TemplateFor(uint8_t code);
    // The wider template rule of tab stops and style assignment.
    TWPTextStyle* AnyTemplate();
    int FindWord(uint8_t code) const;
    bool OwnGet(uint8_t code, int32_t& value) const;
    bool IsStringCode(uint8_t code) const;
    void AssignAcrossTables(TWPTextStyle* source);

    // Sets the source template without bumping the attribute generation
    // (for callers that bump it themselves).
    void DropSourceTemplate(TWPTextStyle* source = nullptr) {
        if (FStyleRare || source) StyleRare().SourceTemplate = source;
    }

    // Ordered so that the two small sets come last: a paragraph places its
    // own small fields in the bytes behind them.
    TWPRTFProps* FRTFProps = nullptr;
    // Few sets have attributes of their own: one pointer while empty.
    TWPCompactArray<uint32_t> FParAttrVal;

private:
    // What few sets have (a name, handlers, a background image) lives out of
    // line, so that the many paragraphs that have none do not pay for it.
    struct TStyleRare {
        QString Name;
        TWPRecordTextStyleChange DoRecordChange;
        TWPTextStyleGetParentEvent OnTextStyleGetParent;
        TWPObject* BackgroundImage = nullptr;
        TWPBackgroundImageModeSet BackgroundImageMode;
        // The tab stops, packed words (text_style_tabs.cpp).
        std::vector<uint32_t> ParTabs;
        TWPTextStyle* SourceTemplate = nullptr;
    };
    TStyleRare& StyleRare() {
        if (!FStyleRare) FStyleRare = std::make_unique<TStyleRare>();
        return *FStyleRare;
    }
    std::unique_ptr<TStyleRare> FStyleRare;

protected:
    int32_t FStyle = 0;
    TParOneParStateSet FState;
    TWPTextStylePropsSet FStyleProps;

protected:
    const std::vector<uint32_t>& ParTabs() const {
        static const std::vector<uint32_t> none;
        return FStyleRare ? FStyleRare->ParTabs : none;
    }
    std::vector<uint32_t>& ParTabsRW() { return StyleRare().ParTabs; }
    void ClearParTabs() {
        if (FStyleRare) std::vector<uint32_t>().swap(FStyleRare->ParTabs);
    }
};

} // namespace verbora
