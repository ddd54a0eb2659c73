#pragma once
// TWPRTFProps: the format tables that attribute values point into (fonts,
// colours, strings, character attribute records, styles). Documents and
// editors that share one TWPRTFProps can exchange paragraphs as they are.
#include "engine/model/wp_object.h"
#include "engine/model/wp_types.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace kesto::platform {
class MeasureDevice;
}

namespace verbora {

class TWPDocumentLink;
class TWPEnvironmentLink;
class TWPRTFStyleCollection;
class TWPRTFNumberStyleCollection;
class TWPAttrCache;
class TWPTextStyle;
class TWPCharAttrInterface;
class TWPStoredCharAttrInterface;

// The 16 colours every colour table starts with ($00BBGGRR); black is 15.
extern const TColor WPDefaultColors[16];

class TWPRTFFont {
public:
    TThreeState IsSymbol = tsIgnore;
    QString Name;
    int32_t Family = 0;
    // The name a document gives to draw the font with where it is missing
    // (RTF "\falt"); empty when none.
    QString AltName;
    uint8_t Charsets[11] = {};
    uint8_t CharSetCount = 0;
    int32_t UseCount = 0;
};

// A small usage-stamped list; the formatter keeps font metrics in it.
class TWPCacheObject {
public:
    virtual ~TWPCacheObject() = default;
    // Whether this entry stands for the same thing as key.
    virtual bool Matches(TWPCacheObject* key) = 0;
    // A hash of exactly the fields Matches compares, so that equal entries
    // hash alike; false for entries that offer none (found by a scan).
    virtual bool KeyHash(uint64_t& hash) const {
        (void)hash;
        return false;
    }
    int32_t FUsedLast = 0;
};

// Look-up walks the entries in order and the first that matches wins; every
// hit stamps the entry with a raised usage number. Entries are never
// evicted. Entries that offer a key hash are also indexed by it, so a
// look-up only asks the entries that can match.
class TWPCacheList {
public:
    void Clear();
    void Add(std::unique_ptr<TWPCacheObject> object);
    TWPCacheObject* Lookup(TWPCacheObject* key);
    int Count() const { return int(FItems.size()); }

    std::vector<std::unique_ptr<TWPCacheObject>> FItems;
    int32_t FLimitToElementCount = 0; // kept for callers; not enforced
    int32_t FUsageNr = 0;

private:
    TWPCacheObject* Hit(TWPCacheObject* item);

    // Positions in FItems per key hash, in list order.
    std::unordered_map<uint64_t, std::vector<int32_t>> FIndex;
    // Entries without a key hash: while there are any, look-ups scan.
    int32_t FUnhashedCount = 0;
};

class TWPRTFProps : public TWPReferencedObjectOwner {
public:
    TWPRTFProps();
    // Tables bound to an environment of their own (CreateInEnv).
    explicit TWPRTFProps(TWPEnvironmentLink* environment);
    virtual ~TWPRTFProps();
    TWPRTFProps(const TWPRTFProps&) = delete;
    TWPRTFProps& operator=(const TWPRTFProps&) = delete;

    virtual void Init(const QString& defaultFontName = QString(), bool alwaysScreenRes = false);
    // Copies the tables of another TWPRTFProps. Raises while documents are
    // attached: their indexes would point at wrong entries afterwards.
    void Assign(TWPRTFProps* source);
    void UpdatePixelsPerInch(bool alwaysScreenRes);

    // --- fonts ---------------------------------------------------------
    int AddFontName(const QString& fontName, bool* wasAdded = nullptr);
    QString GetFontName(int index) const;
    void SetFontName(int index, const QString& name);
    int32_t GetFontFamily(int index) const;
    void SetFontFamily(int index, int32_t family);
    QString GetFontAltName(int index) const;
    void SetFontAltName(int index, const QString& name);
    int FontMaxAnz() const { return int(FFonts.size()); }
    TWPRTFFont* Font(int index) const;
    void ClearFonts();
    static bool _FontIsSymbol(const QString& fontName);
    bool GetFontIsSymbol(int index);
    void SetFontIsSymbol(int index, bool isSymbol);
    const QStringList& PreselectedFonts() const { return FPreselectedFonts; }
    void SetPreselectedFonts(const QStringList& fonts);

    // --- colours -------------------------------------------------------
    int AddColor(TColor color);
    int AddColor(uint8_t red, uint8_t green, uint8_t blue);
    // A colour text ("red", "#FF0000", "$0000FF" ...); 0 for a text that
    // names no colour.
    int AddColor(const QString& colorName);
    QString GetColorName(int index) const;
    int AddBGRColor(TColor color) { return AddColor(TColor(color & 0xFFFFFF)); }
    bool FindMatchingColor(TColor color, bool add, int& index);
    TColor GetColorTable(int index) const;
    TColor GetColor(int index) const { return GetColorTable(index); }
    void SetColorTable(int index, TColor color);
    int ColorTableCount() const;
    bool ColorUsed(int index) const;

    // --- string store --------------------------------------------------
    int32_t AStringToNumber(const QString& text);
    int32_t AAnsiStringToNumber(const QByteArray& text);
    QString ANumberToString(int32_t index) const;
    QByteArray ANumberToAnsiString(int32_t index) const;
    int StringCount() const { return int(FAllStrings.size()); }

    int32_t NewOutlineGroup() { return ++FNumStyleGroup; }

    // The environment: the tables' own, else the global one.
    TWPEnvironmentLink* Enviroment() const;
    bool NowPrinting() const;
    // The device text is measured on: the special one when set; else the
    // environment's printer reference when formatting for the printer; else,
    // when always formatting at the screen resolution, a device of these
    // tables at that resolution, made on first use and kept; else the
    // environment's screen reference. None when the environment has none.
    kesto::platform::MeasureDevice* RefCanvas();

    // The colour to fill a paragraph's or cell's background with, from its
    // background colour, shading colour, shading percentage and type (all
    // read with inheritance). overrideColor clNoColor means none.
    TColor AParColor(TWPTextStyle* par, TColor overrideColor, int& alpha, int& shadingType,
                     TColor& background);

    // --- attached documents -------------------------------------------
    uint32_t RegisterDataCollection(TWPDocumentLink* document);
    void DetachRTFData(TWPDocumentLink* document);
    int AttachedRTFDataCount() const { return int(FAttachedRTFDataCollections.size()); }
    TWPDocumentLink* AttachedRTFData(int index) const;
    void ReformatAll();
    void BroadcastToEngines(int msg);

    // --- embedded objects kept by the format tables ---------------------
    // Takes the object over: the tables own it from now on.
    void AddReferencedObject(TWPObject* object);
    void RemoveReferencedObject(TWPObject* object) override;
    bool VerifyWPObject(const TWPObject* object) const;
    // Frees every object that agrees (nothing while the tables are locked).
    void ClearAllWPObjects();
    int ReferencedObjectCount() const { return int(FReferencedObjects.size()); }
    TWPObject* ReferencedObject(int index) const {
        return index >= 0 && index < ReferencedObjectCount() ? FReferencedObjects[size_t(index)]
                                                             : nullptr;
    }

    // --- collections ---------------------------------------------------
    TWPRTFStyleCollection* ParStyles() const { return FParStyles.get(); }
    TWPRTFNumberStyleCollection* NumberStyles() const { return FNumStyles.get(); }
    TWPCacheList* FontCache() { return &FFontCache; }
    TWPAttrCache* Attributes() const { return FAttributes.get(); }
    // The collections are copied into the owned ones.
    void SetParStyles(TWPRTFStyleCollection* styles);
    void SetNumberStyles(TWPRTFNumberStyleCollection* styles);
    // The paragraph styles as lines of their text form; writing replaces
    // the styles with those the lines describe.
    QStringList StylesheetWPCSS() const;
    void SetStylesheetWPCSS(const QStringList& lines);
    // Typed access to records of these tables, and a record kept for
    // callers that build one value at a time.
    TWPCharAttrInterface* AttrInterface() const { return FAttrInterface.get(); }
    TWPStoredCharAttrInterface* AttrHelper() const { return FAttrHelper.get(); }
    // A new record interface on these tables holding the word's record.
    std::unique_ptr<TWPStoredCharAttrInterface> AttrHelperCreate(uint32_t charAttr);

    bool FLocked = false;
    int32_t FStateID = 0;
    bool FRoundTabs = true;
    int32_t FRoundTabsDivForInch = 90;
    int32_t FRoundTabsDivForCm = 144;
    int32_t FXPixelsPerInchCache = 96;
    int32_t FYPixelsPerInchCache = 96;
    TColor FStandardTextColor = 0;
    bool FDestroyAllObjects = false;
    int32_t FNumStyleGroup = 0;
    QString FCurrentWPCSS;
    bool FFormatToPrinter = false;
    bool FWPFAlwaysFormatWithScreenRes = false;
    TWPEnvironmentLink* FEnvironment = nullptr; // not owned
    // A device that, when set, is the one layout measures on (not owned).
    kesto::platform::MeasureDevice* _SpecialRefCanvas = nullptr;
    // The document that receives undo entries for attribute changes.
    TWPDocumentLink* _UNDO_RTF_DATA = nullptr;
    int32_t NumPaletteEntries = 255;
    int32_t BlackColorIndex = 15;
    bool NoAttrUse = false;

    // The highest colour index a table may reach: character records hold
    // 16-bit values and the underline colour stores index + 1.
    static constexpr int MaxPaletteIndex = 65534;
    static constexpr int PaletteGrowth = 100;

private:
    bool AcceptPreselected(QString& name) const;
    void ResetColorTable();
    int NearestUsedColor(TColor color) const;
    void RebuildColorIndex();

    std::vector<std::unique_ptr<TWPRTFFont>> FFonts;
    std::vector<TColor> FPaletteEntries;
    std::vector<bool> FPaletteEntriesUsed;
    // Look-up aids for large tables: the lowest used index of each colour
    // and the lowest index that may still be free.
    std::unordered_map<TColor, int> FColorIndex;
    int FFirstFreeColor = 1;
    bool FColorIndexDirty = true;
    QStringList FAllStrings;
    QHash<QString, int32_t> FStringIndex;
    QStringList FPreselectedFonts;
    std::unique_ptr<TWPRTFStyleCollection> FParStyles;
    std::unique_ptr<TWPRTFNumberStyleCollection> FNumStyles;
    std::unique_ptr<TWPAttrCache> FAttributes;
    std::unique_ptr<TWPCharAttrInterface> FAttrInterface;
    std::unique_ptr<TWPStoredCharAttrInterface> FAttrHelper;
    TWPCacheList FFontCache;
    std::unique_ptr<kesto::platform::MeasureDevice> FScreenCanvas;
    std::array<TWPDocumentLink*, 31> FRTFDataCollections{};
    std::vector<TWPDocumentLink*> FAttachedRTFDataCollections;
    std::vector<TWPObject*> FReferencedObjects; // owned
};

} // namespace verbora
