#pragma once
// TVerboraReaderWriter: the common base of every format reader and writer.
// It parses the option switches that follow a format name into flags the
// concrete classes consult, and keeps the bookkeeping both directions share:
// processed images, the numbering-style map, embedded data elements and the
// problem list. One object serves one transfer.
#include "engine/document/format_switches.h"
#include "engine/document/section_props.h"
#include "platform/string_list.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace verbora {

class TWPRTFDataCollectionBase;
class TWPRTFProps;
class TWPTextStyle;
class TWPTextObj;
class TWPObject;
class TWPRTFStyleElement;
class TVerboraReaderWriter;
class TWPStoredCharAttrInterface;

inline constexpr char WPMsgNeedDataAndProps[] = "We need a TWPRTFDataCollection and RTFProperties";

// Numbering style number in the file -> number in the document.
struct TWPCustomIONumMap {
    int32_t OldNr = 0;
    int32_t NewNr = 0;
    TWPRTFStyleElement* ele = nullptr; // loaded style, none once merged
};

// An image or attachment carried inside a file.
class TWPTextReaderWriterEmbeddedData {
public:
    TWPTextReaderWriterEmbeddedData();
    // Loads the file into FData; keeps the name without its folder. False
    // when the file cannot be read (FData stays empty).
    bool LoadFromFile(const QString& FileName, const QString& Description);

    QByteArray FData;                     // owned data
    const QByteArray* FDataRef = nullptr; // not owned
    QString FCid;
    QString FFileName;
    QString FDescription;
    QString FLocation;
};

// A registered reader or writer class: its name, its class operations and
// the factory that makes one instance for a document. The address of the
// entry is the class's identity (what a class reference is elsewhere).
struct TVerboraReaderWriterClass {
    QString ClassName;
    // Head: the first 500 bytes of the input as 8-bit text.
    std::function<bool(const QByteArray& Head)> AcceptsContents;
    // Empty: the base rule (the class name, any letter case).
    std::function<bool(const QString& Name)> AcceptsFormatName;
    std::function<std::unique_ptr<TVerboraReaderWriter>(TWPRTFDataCollectionBase*)> Create;

    bool DoAcceptsContents(const QByteArray& head) const {
        return AcceptsContents ? AcceptsContents(head) : false;
    }
    bool DoAcceptsFormatName(const QString& name) const;
};

class TVerboraReaderWriter {
public:
    // Throws EWPException(WPMsgNeedDataAndProps) without a document or
    // without format tables.
    explicit TVerboraReaderWriter(TWPRTFDataCollectionBase* RTFDataCollection);
    virtual ~TVerboraReaderWriter();
    TVerboraReaderWriter(const TVerboraReaderWriter&) = delete;
    TVerboraReaderWriter& operator=(const TVerboraReaderWriter&) = delete;

    // Base class operation: the class name, any letter case.
    static bool AcceptsFormatNameBase(const QString& className, const QString& Name);

    // Parses the switches after the first "-" of the format string.
    virtual void SetOptions(const QString& optstr);

    // The switch flags and paths, as parsed.
    TWPFormatSwitches Switches;

    // Convenience readers of the switch flags.
    bool OptNoBinary() const { return Switches.FOptNoBinary; }
    bool OptNoVariables() const { return Switches.FOptNoVariables; }
    bool OptNoPageInfo() const { return Switches.FOptNoPageInfo; }
    bool OptNoPageBreaks() const { return Switches.FOptNoPageBreaks; }
    bool OptNoDefaultFont() const { return Switches.FOptNoDefaultFont; }
    bool OptNoCompression() const { return Switches.FOptNoCompression; }
    bool OptNoParNames() const { return Switches.FOptNoParNames; }
    bool OptOnlyBody() const { return Switches.FOptOnlyBody; }
    bool OptIgnoreFonts() const { return Switches.FOptIgnoreFonts; }
    bool OptIgnoreFontSize() const { return Switches.FOptIgnoreFontSize; }
    bool OptNoNumStyles() const { return Switches.FOptNoNumStyles; }
    bool OptNoStyles() const { return Switches.FOptNoStyles; }
    bool OptNoImages() const { return Switches.FOptNoImages; }
    bool OptBaseText() const { return Switches.FOptBaseText; }
    bool OptNoMergeFields() const { return Switches.FOptNoMergeFields; }
    bool OptNoBookmarks() const { return Switches.FOptNoBookmarks; }
    bool OptNoHyperlinks() const { return Switches.FOptNoHyperlinks; }
    bool OptIgnoreKeepN() const { return Switches.FOptIgnoreKeepN; }
    bool OptNoStartTags() const { return Switches.FOptNoStartTags; }
    bool OptUTF8() const { return Switches.FOptUTF8; }
    bool OptNoafsProtected() const { return Switches.FOptNoafsProtected; }
    bool OptIgnoreCollapsedPar() const { return Switches.FOptIgnoreCollapsedPar; }
    bool OptAlwaysEmbed() const { return Switches.FOptAlwaysEmbed; }
    bool OptDontAddRTFVariables() const { return Switches.FOptDontAddRTFVariables; }
    bool OptSoftlinebreaks() const { return Switches.FOptSoftlinebreaks; }
    bool OptNoInplaceEditors() const { return Switches.FOptNoInplaceEditors; }
    int32_t OptCodePage() const { return Switches.FOptCodePage; }
    bool HasOptCodePage() const { return Switches.HasOptCodePage; }
    const QString& ImgPath() const { return Switches.FImgPath; }
    const QString& CssPath() const { return Switches.FCssPath; }

    // Processed images of this transfer (text objects, not owned).
    int32_t ProcessedImageCount() const { return int32_t(FProcessedImages.size()); }
    TWPTextObj* ProcessedImageObj(int32_t Index) const;
    // The embedded object of the entry; none outside the list or for an
    // emptied entry.
    TWPObject* ProcessedImage(int32_t Index) const;
    void AddProcessedImage(TWPTextObj* obj);
    void ProcessedImageObjRemove(int32_t Index);

    // Numbering-style map.
    void AddNumberMap(int32_t OldNr, int32_t NewNr, TWPRTFStyleElement* ele);
    int32_t MapNumberStyle(int32_t OldNr) const;
    const std::vector<TWPCustomIONumMap>& NumberMap() const { return FNumberMap; }
    void MergeNumberStyles();

    // Embedded data elements.
    TWPTextReaderWriterEmbeddedData* FindEmbeddedData(const QString& Cid) const;
    std::vector<std::unique_ptr<TWPTextReaderWriterEmbeddedData>>& EmbeddedImageElements() {
        return FEmbeddedImageElements;
    }

    kesto::platform::StringList& Problems() { return *FProblems; }
    TWPRTFDataCollectionBase* RTFDataCollection() const { return FRTFDataCollection; }
    TWPRTFProps* RTFProps() const { return FRTFProps; }
    TWPTextStyle* CurrentStyle() const { return FCurrentStyle; }
    // The attribute interface of this transfer: the character attributes a
    // reader is about to give the text, or those a writer is looking at.
    TWPStoredCharAttrInterface& Attr() const { return *FAttrInterface; }

    // Saved attribute states of nested groups while reading; entries
    // flagged wpstyDontFree are not owned.
    std::vector<TWPTextStyle*> FPropertyStack;

    QString FilenameAndPath;
    TWPLayout DefLayout;
    bool FOptUnicode = false;
    bool _UseImageElements = false;
    bool fXMLExpectPrefix = false;
    bool _UseHTMLStruct = false;
    bool FWriteSection = false;
    bool FSupportTableTemplate = false;
    std::unique_ptr<QByteArray> FCopyOfBodyData;

protected:
    TWPRTFDataCollectionBase* FRTFDataCollection = nullptr;
    TWPRTFProps* FRTFProps = nullptr;
    TWPTextStyle* FCurrentStyle = nullptr; // owned
    std::vector<TWPCustomIONumMap> FNumberMap;
    std::vector<TWPTextObj*> FProcessedImages;
    std::vector<std::unique_ptr<TWPTextReaderWriterEmbeddedData>> FEmbeddedImageElements;
    std::unique_ptr<kesto::platform::StringList> FProblems;
    std::unique_ptr<TWPStoredCharAttrInterface> FAttrInterface;
};

} // namespace verbora
