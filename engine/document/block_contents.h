#pragma once
// Three views of a block's text in other shapes:
//   TWPRTFDataContents  the block's text as a string or stream in a format
//   TWPRTFBlobContents  formatted text kept as bytes with its format, to be
//                       applied to an engine or updated from one
//   TWPRtfStrings       the block's top-level paragraphs as a string list
// All of them use the document's choice of reader and writer.
#include "platform/enum_set.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class QIODevice;

namespace verbora {

class TWPRTFDataBlock;
class TWPRTFEngineBasis;
class TParagraph;
class TWPRTFBlobContents;

// Texts of these classes.
inline constexpr char WPMsgApplyNotPossible[] = "Apply cannot be used for this RTFText object!";
inline constexpr char WPMsgUpdateNotPossible[] = "Update cannot be used for this RTFText object!";
inline constexpr char WPMsgWrongIndex[] = "Wrong Index";
// The native format, the default of both contents classes.
inline constexpr char WPNativeFormatName[] = "VERBORA";

class TWPRTFDataContents {
public:
    explicit TWPRTFDataContents(TWPRTFDataBlock* Source) : FSource(Source) {}
    virtual ~TWPRTFDataContents() = default;
    TWPRTFDataContents(const TWPRTFDataContents&) = delete;
    TWPRTFDataContents& operator=(const TWPRTFDataContents&) = delete;

    TWPRTFDataBlock* Source() const { return FSource; }
    const QString& Format() const { return FFormat; }
    void SetFormat(const QString& value) { FFormat = value; }

    // Replaces the block's text with what a reader makes of the stream. The
    // new paragraphs are built first; the block's old text goes only when
    // they exist, so a failed load leaves the block as it was.
    virtual bool LoadFromStream(QIODevice* Stream, const QString& LoadFormat);
    virtual bool LoadFromString(const QByteArray& Data, const QString& LoadFormat);
    bool LoadFromFile(const QString& Filename, const QString& LoadFormat);
    virtual bool SaveToStream(QIODevice* Stream, const QString& SaveFormat);
    virtual QByteArray AsANSIString(const QString& SaveFormat);

    QByteArray AsString() { return AsANSIString(FFormat); }
    void SetAsString(const QByteArray& value);

    // nullptr clears the block (one empty paragraph stays).
    void Assign(const TWPRTFDataBlock* Source);
    void Assign(TWPRTFDataContents* Source);
    void Assign(TWPRTFBlobContents* Source);

    // The stored binary property "Data": written only for a block with
    // text; always in the format the "AUTO" writer choice gives.
    bool HasStoredData() const;
    QByteArray StoredData();
    void SetStoredData(const QByteArray& data);

private:
    TWPRTFDataBlock* FSource;
    QString FFormat = QString::fromLatin1(WPNativeFormatName);
};

enum TWPRTFBlobContentsMode : int { wprtfHideTables, wprtfDisplayLayerList, wprtfDisplayAddLayer };
using TWPRTFBlobContentsModes = kesto::platform::EnumSet<TWPRTFBlobContentsMode>;

class TWPRTFBlobContents {
public:
    explicit TWPRTFBlobContents(TWPRTFEngineBasis* OwnerEngine = nullptr)
        : FRTFEngine(OwnerEngine) {}
    virtual ~TWPRTFBlobContents() = default;
    TWPRTFBlobContents(const TWPRTFBlobContents&) = delete;
    TWPRTFBlobContents& operator=(const TWPRTFBlobContents&) = delete;

    TWPRTFEngineBasis* OwnerEngine() const { return FRTFEngine; }
    void SetOwnerEngine(TWPRTFEngineBasis* value) { FRTFEngine = value; }
    const QString& Format() const { return FFormat; }
    void SetFormat(const QString& value) { FFormat = value; }
    const QByteArray& Data() const { return FData; }
    TWPRTFBlobContentsModes ContentsModes() const { return FContentsModes; }
    void SetContentsModes(TWPRTFBlobContentsModes value) { FContentsModes = value; }

    bool Empty() const { return FData.isEmpty(); }
    void SetEmpty(bool value) {
        if (value) FData.clear();
    }
    void Clear() { FData.clear(); }

    virtual void LoadFromStream(QIODevice* Stream);
    virtual void SaveToStream(QIODevice* Stream) const;
    virtual bool LoadFromFile(const QString& FileName);
    virtual bool SaveToFile(const QString& FileName) const;

    const QByteArray& AsString() const { return FData; }
    void SetAsString(const QByteArray& value) { FData = value; }

    // Loads the bytes into the owner engine (or fires OnApply instead).
    void Apply();
    // The same into a cleared document whose variables stay as they are.
    void ApplyDontLoadVars();
    // Saves the owner engine's text into the bytes.
    void Update(bool AlsoSavePageSize = false);

    void Assign(TWPRTFEngineBasis* Source);
    void Assign(TWPRTFDataContents* Source);
    void Assign(const TWPRTFBlobContents* Source);

    QString GetDescription() const;

    std::function<void(TWPRTFBlobContents* Sender)> OnApply;

private:
    TWPRTFEngineBasis* FRTFEngine = nullptr;
    QString FFormat = QString::fromLatin1(WPNativeFormatName);
    QByteArray FData;
    TWPRTFBlobContentsModes FContentsModes;
};

// The block's text as strings, one per top-level paragraph (a table is one
// string). Codepage 0 gives the Unicode text; another code page gives the
// text converted to it, one character per byte.
class TWPRtfStrings {
public:
    explicit TWPRtfStrings(TWPRTFDataBlock* block) : data(block) {}
    TWPRtfStrings(const TWPRtfStrings&) = delete;
    TWPRtfStrings& operator=(const TWPRtfStrings&) = delete;

    int32_t Codepage() const { return FStringsCodePage; }
    void SetCodepage(int32_t value) { FStringsCodePage = value; }

    int32_t GetCount() const;
    int32_t Count() const { return GetCount(); }
    QString Get(int32_t Index) const;
    QString Strings(int32_t Index) const { return Get(Index); }
    void Put(int32_t Index, const QString& S);
    int32_t Add(const QString& S);
    void AddStrings(const QStringList& Strings);
    void Insert(int32_t Index, const QString& S);
    void Delete(int32_t Index);
    void Clear();
    void BeginUpdate();
    void EndUpdate();
    QStringList ToStringList() const;

    TWPRTFDataBlock* data = nullptr;

private:
    void SetUpdateState(bool Updating);
    TParagraph* ParAt(int32_t Index) const;
    void FillPar(TParagraph* par, const QString& S) const;
    void Changed();

    bool FLocked = false;
    int32_t FUpdateCount = 0;
    int32_t FStringsCodePage = 0;
};

} // namespace verbora
