#pragma once
// The engine's own small XML reader and the write primitives it shares with
// the writer. It reads 8-bit XML text (ANSI or UTF-8 bytes) in one pass and
// reports start tags, end tags, comments and character data, keeping a stack
// of open tags. It is forgiving: malformed input is repaired and reported
// through error events, never by an exception of its own.
#include "engine/xml/xml_stylesheet.h"
#include "platform/wp_exception.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;

namespace verbora {

// The tag name PopTags and CloseTag take for every open tag.
inline constexpr char kAllTags[] = "$ALL$";

// Repairable errors, in this order.
enum TWPXMLError : int {
    wpxmlErrMissingCloseTags = 0,
    wpxmlErrCloseTagIgnored,
    wpxmlUnexpectedEndOfFile,
    wpxmlStyleSheetHasNoURL,
    // A start tag beyond `MaxDepth` open tags: it is read as an empty-element
    // tag, so its children become its siblings. Keeps every recursive walk of
    // a tree bounded however deep a file nests.
    wpxmlErrTooDeeplyNested,
};

// Attribute lists: "name=value" entries in document order.
using TWPXMLParams = QStringList;

// One open tag.
class TWPXMLInterfaceStack {
public:
    QString Tag;
    TWPXMLInterfaceStack* Next = nullptr; // the enclosing entry
    std::vector<uint8_t> Data;            // DataSize bytes of caller data
    int ID = 0;
    void* Obj = nullptr;
};

class TWPCustomXMLInterface;

// The XML text of a component as one persistent binary value.
class TWPXMLInterfaceData {
public:
    explicit TWPXMLInterfaceData(TWPCustomXMLInterface* owner) : Owner(owner) {}
    // Loads the stored bytes into the owner.
    void ReadData(QIODevice* stream);
    // Stores the owner's XML text.
    void WriteData(QIODevice* stream);
    void Assign(const TWPXMLInterfaceData& source);
    TWPCustomXMLInterface* Owner;
};

class TWPCustomXMLInterface {
public:
    using TReadTagStart = std::function<void(TWPCustomXMLInterface* sender, const QString& tagName,
                                             std::unique_ptr<TWPXMLParams>& params, bool isClosed)>;
    using TReadTagEnd = std::function<void(TWPCustomXMLInterface* sender, const QString& tagName)>;
    using TReadText = std::function<void(TWPCustomXMLInterface* sender, const QString& text)>;
    using TReadError =
        std::function<void(TWPCustomXMLInterface* sender, TWPXMLError error, int position)>;
    using TNotify = std::function<void(TWPCustomXMLInterface* sender)>;

    // The deepest nesting the reader accepts by default.
    static constexpr int kDefaultMaxDepth = 512;

    TWPCustomXMLInterface();
    virtual ~TWPCustomXMLInterface();
    TWPCustomXMLInterface(const TWPCustomXMLInterface&) = delete;
    TWPCustomXMLInterface& operator=(const TWPCustomXMLInterface&) = delete;

    // --- switches -----------------------------------------------------
    // Lower-case tag names whose start tags are dropped while reading.
    QStringList IgnoredTags;
    bool WriteIndented = false;
    bool SaveEmptyParams = false;
    bool LoadEmptyParams = false;
    bool HTMLMode = false;
    bool NoXMLHeader = false;
    QString Encoding;
    bool UseOnlyXMLEntities = true;
    bool _SeparateClosedTags = false;
    bool _SaveConcatStream = false;
    // Scratch list returned by MakeStyleParam.
    TWPXMLParams WorkStringList;
    // Open tags beyond this many are read as empty-element tags.
    int MaxDepth = kDefaultMaxDepth;

    bool UTF8() const { return FUTF8; }
    void SetUTF8(bool value) { FUTF8 = value; }
    int DataSize() const { return FDataSize; }
    // Raises EWPException "Stack currently in use!" while a tag is open.
    void SetDataSize(int value);
    TWPXMLStyleSheetCollection& StyleSheets() { return FStyleSheets; }
    TWPXMLInterfaceData& XMLData() { return FXMLData; }
    // The bytes to parse, or the bytes being written.
    QByteArray& MemoryStream() { return FData; }

    // --- events -------------------------------------------------------
    TReadTagStart OnStartTag;
    TReadTagEnd OnEndTag;
    TReadText OnComment;
    TReadText OnText;
    TReadError OnError;
    TNotify OnLoaded;
    TNotify OnWriteTextStart;
    TNotify OnWriteTextEnd;

    // --- loading ------------------------------------------------------
    // Reads the stream from its position to its end and parses it; a null
    // stream parses the buffer as it is. DoLoaded runs even when parsing
    // raised an exception.
    void LoadFromStream(QIODevice* stream);
    // Raises EWPException when the file cannot be opened.
    void LoadFromFile(const QString& filename);
    void SetAsString(const QByteArray& text);
    // The writer's output.
    QByteArray AsString();
    virtual void Clear();

    // --- tag stack ----------------------------------------------------
    // Pushes a new entry; returns its ID.
    int PushTag(const QString& tag);
    bool TagInStack(const QString& tag) const;
    void PopTags(const QString& tag);
    int Depth() const { return int(FStack.size()); }
    // The innermost entry's data block, or nullptr.
    uint8_t* Stack();
    TWPXMLInterfaceStack* StackTop() const {
        return FStack.empty() ? nullptr : FStack.back().get();
    }
    void* ObjectStack() const;
    void SetObjectStack(void* obj);
    int PosInData() const { return FPosInData; }

    // --- parsing helpers ------------------------------------------------
    void ProcessTag(const QString& tagText);
    // nullptr for empty text.
    std::unique_ptr<TWPXMLParams> ParseTagParams(QStringView text);
    // In place; clears and then sets FHasUTF8.
    void DecodeEntities(QString& text);
    bool HasUTF8() const { return FHasUTF8; }

    // --- writing --------------------------------------------------------
    void SaveToStream(QIODevice* stream);
    void SaveToFile(const QString& filename);
    void WriteStylesheets();
    void WriteNative(QByteArrayView s);
    void Write(QByteArrayView s);
    void Writeln(QByteArrayView s);
    int OpenTag(const QString& tag, const TWPXMLParams* params = nullptr);
    void WriteTag(const QString& tag, const TWPXMLParams* params = nullptr);
    // Raises EWPException `Tag "x" has not be written!` unless x is open.
    void CloseTag(const QString& tag);
    void CloseTagID(int id);
    void CloseAllTags();
    QString CurrentTag() const;
    TWPXMLParams* MakeStyleParam(const QString& s);
    QByteArray EncodeParams(const TWPXMLParams* params) const;
    // Character-data escaping as Write does it.
    QByteArray EscapeText(QByteArrayView s) const;

    // --- overridable ----------------------------------------------------
    virtual void ParseData();
    virtual void DoStartTag(const QString& tagName, std::unique_ptr<TWPXMLParams>& params,
                            bool isClosed);
    virtual void DoEndTag(const QString& tagName);
    virtual void DoComment(const QString& text);
    virtual void DoText(const QString& text);
    virtual void DoError(TWPXMLError error);
    virtual void DoLoaded();
    virtual void FreeStackData(TWPXMLInterfaceStack* entry);
    virtual void DoWriteStart();
    virtual void DoWriteEnd();

protected:
    // Suppresses the header for one write (set by the tree).
    bool FNoXMLHeader = false;
    bool FUTF8 = false;
    bool FHasUTF8 = false;
    int FPosInData = 0;

    // A line break and that many blanks.
    void WriteLineBreakIndent(int blanks);
    // Pops and writes end tags down to and including the entry with that ID.
    void CloseTagsDownTo(int id, bool indent);

private:
    // Pops the innermost entry (its data through FreeStackData first) and
    // returns its tag.
    QString PopOne();
    QByteArray EscapeAttribute(QByteArrayView s) const;

    QByteArray FData;
    std::vector<std::unique_ptr<TWPXMLInterfaceStack>> FStack;
    int FDataSize = 0;
    TWPXMLStyleSheetCollection FStyleSheets;
    TWPXMLInterfaceData FXMLData{this};
};

// The 8-bit code page of the XML texts: bytes to characters and back,
// losslessly.
QString XMLBytesToText(QByteArrayView bytes);
QByteArray XMLTextToBytes(QStringView text);

} // namespace verbora
