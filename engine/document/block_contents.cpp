/*
 * Gives a text block three faces: its contents as formatted bytes, a detached store of such bytes,
 * and a list of paragraph strings. Loading into a block runs a reader into a separate block and
 * then moves the paragraphs over; saving runs a writer on the block itself. The byte store
 * exchanges data with an engine through Apply and Update. Copies between contents and stores
 * travel as bytes, so the two sides share no paragraphs. The string list works directly on the
 * block's paragraphs and reformats the document after a change, or once at the end of a
 * BeginUpdate group.
 */
#include "engine/document/block_contents.h"

#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/engine_basis.h"
#include "engine/document/text_block.h"
#include "engine/document/text_reader.h"
#include "engine/document/text_writer.h"
#include "engine/model/char_attr.h"
#include "platform/codepage.h"
#include "platform/streams.h"
#include "platform/wp_exception.h"

#include <QBuffer>
#include <QFile>

namespace verbora {

namespace {
const QString kAuto = QStringLiteral("AUTO");

// The switches part of a format string: from its first "-", else all of it.
QString SwitchesOf(const QString& format) {
    // "AUTO-novariables," gives "-novariables,", while a format without a dash is passed on whole.
    const int dash = format.indexOf(QLatin1Char('-'));
    return dash >= 0 ? format.mid(dash) : format;
}

// Reading bytes the caller hands over as a string.
class ReadBuffer {
public:
    explicit ReadBuffer(const QByteArray& bytes) : FBytes(bytes), FBuffer(&FBytes) {
        FBuffer.open(QIODevice::ReadOnly);
    }
    QBuffer* device() { return &FBuffer; }

private:
    // Must stay declared before FBuffer, which is constructed with a pointer to it.
    QByteArray FBytes;
    QBuffer FBuffer;
};
} // namespace

// ---------------------------------------------------------------------
// TWPRTFDataContents

bool TWPRTFDataContents::LoadFromStream(QIODevice* Stream, const QString& LoadFormat) {
    // Replaces the block's text. A missing document, an unknown format or a failing reader gives
    // false, and the old text stays because it is only replaced once a new block exists.
    if (!FSource || !Stream) return false;
    TWPRTFDataCollectionBase* doc = FSource->DataCollection();
    if (!doc) return false;
    const TVerboraReaderWriterClass* cls = doc->GetReaderClass(Stream, LoadFormat, QString());
    if (!cls) return false;

    bool result = false;
    // Blocks a failing reader leaves behind go with the transaction.
    const bool ownTransaction = !doc->InTransaction();
    // A transaction the caller has already opened is neither committed nor rolled back here.
    if (ownTransaction) doc->TransactionStart();
    TWPRTFDataBlock* produced = nullptr;
    try {
        std::unique_ptr<TVerboraReaderWriter> made = cls->Create(doc);
        auto* reader = dynamic_cast<TWPCustomTextReader*>(made.get());
        if (reader) {
            reader->SetOptions(SwitchesOf(LoadFormat));
            produced = doc->LoadFromStreamWithReader(Stream, reader, true, {});
        }
        // A null block means the load failed. The second test keeps this block from being deleted
        // as its own source.
        if (produced && produced != FSource) {
            // The new paragraphs exist: only now does the old text go.
            TParagraph* chain = produced->_FFirstPar();
            // The chain has to leave the produced block first, as that block is deleted two steps
            // later. A null chain is passed on and counts as a successful load.
            if (chain) chain->UnlinkParagraphList();
            FSource->SetFirstPar(chain);
            doc->DeleteRTFData(produced);
            // Reset so that an exception from the steps below does not lead the clean-up to a
            // deleted block.
            produced = nullptr;
            if (ownTransaction) doc->TransactionCommit(false, false);
            doc->BroadcastToEngines(WPMSG_LoadFinished, nullptr, nullptr);
            result = true;
        }
    } catch (const std::exception&) {
        result = false;
    }
    // A reader that throws never sets produced. Inside a caller's transaction there is thus a
    // block to delete only when the hand-over itself threw.
    if (!result) {
        if (ownTransaction)
            doc->TransactionRollback();
        else if (produced && produced != FSource && doc->Verify(produced))
            doc->DeleteRTFData(produced);
    }
    // Runs after a failed load too.
    doc->ReformatAll(false);
    return result;
}

bool TWPRTFDataContents::LoadFromString(const QByteArray& Data, const QString& LoadFormat) {
    ReadBuffer buffer(Data);
    return LoadFromStream(buffer.device(), LoadFormat);
}

bool TWPRTFDataContents::LoadFromFile(const QString& Filename, const QString& LoadFormat) {
    QFile file(Filename);
    if (!file.open(QIODevice::ReadOnly)) return false;
    return LoadFromStream(&file, LoadFormat);
}

// The format asked for picks the writer; if none matches, the contents' own FFormat decides. False
// means that nothing was written, true that the writer ran.
bool TWPRTFDataContents::SaveToStream(QIODevice* Stream, const QString& SaveFormat) {
    if (!FSource || !Stream) return false;
    TWPRTFDataCollectionBase* doc = FSource->DataCollection();
    if (!doc) return false;
    const TVerboraReaderWriterClass* cls = doc->GetWriterClass(kAuto, SaveFormat);
    if (!cls) cls = doc->GetWriterClass(FFormat, QString());
    if (!cls) return false;
    std::unique_ptr<TVerboraReaderWriter> made = cls->Create(doc);
    auto* writer = dynamic_cast<TWPCustomTextWriter*>(made.get());
    if (!writer) return false;
    writer->SetOptions(SaveFormat);
    writer->_body = FSource;
    writer->WriteOnlySelection = true;
    writer->WriteText(Stream, FSource, nullptr, nullptr, 0, 0);
    return true;
}

// A failed save shows only as an empty result, since the answer of SaveToStream is dropped.
QByteArray TWPRTFDataContents::AsANSIString(const QString& SaveFormat) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    SaveToStream(&buffer, SaveFormat);
    buffer.close();
    return bytes;
}

// The empty format leaves the choice of reader to GetReaderClass. A failed load is not reported;
// the old text then stays.
void TWPRTFDataContents::SetAsString(const QByteArray& value) {
    ReadBuffer buffer(value);
    LoadFromStream(buffer.device(), QString());
}

void TWPRTFDataContents::Assign(const TWPRTFDataBlock* Source) {
    if (!Source) {
        if (FSource) FSource->Clear(false);
        return;
    }
    // The cast is needed because RtfText creates the view on first use and so is not const.
    TWPRTFDataContents* other = const_cast<TWPRTFDataBlock*>(Source)->RtfText();
    Assign(other);
}

// Copies by saving the source and loading the bytes here. The source's format is taken over first
// and stays even if the load then fails.
void TWPRTFDataContents::Assign(TWPRTFDataContents* Source) {
    if (!Source) {
        // The cast selects the block overload, which clears the text; a bare nullptr would be
        // ambiguous between the overloads.
        Assign(static_cast<const TWPRTFDataBlock*>(nullptr));
        return;
    }
    if (Source == this) return;
    FFormat = Source->Format();
    SetAsString(Source->AsString());
}

void TWPRTFDataContents::Assign(TWPRTFBlobContents* Source) {
    if (!Source) {
        Assign(static_cast<const TWPRTFDataBlock*>(nullptr));
        return;
    }
    FFormat = Source->Format();
    SetAsString(Source->AsString());
}

bool TWPRTFDataContents::HasStoredData() const {
    return FSource && !FSource->Empty();
}

QByteArray TWPRTFDataContents::StoredData() {
    return AsANSIString(QString());
}

void TWPRTFDataContents::SetStoredData(const QByteArray& data) {
    ReadBuffer buffer(data);
    LoadFromStream(buffer.device(), QString());
}

// ---------------------------------------------------------------------
// TWPRTFBlobContents

void TWPRTFBlobContents::LoadFromStream(QIODevice* Stream) {
    // Cleared first, so a null stream empties the store.
    FData.clear();
    if (Stream) FData = Stream->readAll();
}

void TWPRTFBlobContents::SaveToStream(QIODevice* Stream) const {
    if (Stream) Stream->write(FData);
}

// The file is opened before the data is touched, so an unreadable file leaves the old bytes in
// place.
bool TWPRTFBlobContents::LoadFromFile(const QString& FileName) {
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) return false;
    LoadFromStream(&file);
    return true;
}

bool TWPRTFBlobContents::SaveToFile(const QString& FileName) const {
    return kesto::platform::SaveFileSafely(FileName, FData);
}

// A handler replaces the whole step and is called even with no data. Without one, empty data
// leaves the engine's text alone, and a missing engine raises only when there is something to
// apply.
void TWPRTFBlobContents::Apply() {
    if (OnApply) {
        OnApply(this);
        return;
    }
    if (FData.isEmpty()) return;
    if (!FRTFEngine) throw EWPException(QString::fromLatin1(WPMsgApplyNotPossible));
    ReadBuffer buffer(FData);
    FRTFEngine->LoadFromStream(buffer.device(), false, kAuto);
}

// Does not call OnApply, and unlike Apply it clears the document itself before loading.
void TWPRTFBlobContents::ApplyDontLoadVars() {
    if (FData.isEmpty()) return;
    if (!FRTFEngine) throw EWPException(QString::fromLatin1(WPMsgApplyNotPossible));
    TWPRTFDataCollectionBase* doc = FRTFEngine->RTFData();
    // The variables stay as they are, also when the load fails.
    TWPRTFExtraDataCollection* vars = doc->RTFVariables();
    // Puts back the earlier lock state instead of simply unlocking, so a collection the caller had
    // locked stays locked.
    struct Unlock {
        TWPRTFExtraDataCollection* vars;
        bool was;
        ~Unlock() { vars->SetLocked(was); }
    } unlock{vars, vars->Locked()};
    // Locked before Clear, so that the lock covers both the clearing and the load.
    vars->SetLocked(true);
    doc->Clear(true, true);
    ReadBuffer buffer(FData);
    FRTFEngine->LoadFromStream(buffer.device(), false, QStringLiteral("AUTO-novariables,"));
}

// The engine is checked before the data is cleared, so a missing engine raises with the old bytes
// intact.
void TWPRTFBlobContents::Update(bool AlsoSavePageSize) {
    if (!FRTFEngine) throw EWPException(QString::fromLatin1(WPMsgUpdateNotPossible));
    FData.clear();
    const TStoreOptions saved = FRTFEngine->StoreOptions();
    // Restores the engine's options on every way out, also when saving throws, so the option added
    // below lasts for this save only.
    struct Restore {
        TWPRTFEngineBasis* engine;
        TStoreOptions options;
        ~Restore() { engine->SetStoreOptions(options); }
    } restore{FRTFEngine, saved};
    if (!AlsoSavePageSize) {
        TStoreOptions options = saved;
        options.insert(soNoPageFormatInRTF);
        FRTFEngine->SetStoreOptions(options);
    }
    QBuffer buffer(&FData);
    buffer.open(QIODevice::WriteOnly);
    FRTFEngine->SaveToStream(&buffer, FFormat);
}

// A null source leaves the store unchanged, here and in the two overloads below, whereas assigning
// null to TWPRTFDataContents clears the text.
void TWPRTFBlobContents::Assign(TWPRTFEngineBasis* Source) {
    if (!Source) return;
    FFormat = Source->TextSaveFormat();
    FData.clear();
    QBuffer buffer(&FData);
    buffer.open(QIODevice::WriteOnly);
    Source->SaveToStream(&buffer, QString());
}

void TWPRTFBlobContents::Assign(TWPRTFDataContents* Source) {
    if (!Source) return;
    FFormat = Source->Format();
    FData = Source->AsString();
}

void TWPRTFBlobContents::Assign(const TWPRTFBlobContents* Source) {
    if (!Source || Source == this) return;
    FFormat = Source->Format();
    FData = Source->Data();
}

// Sizes up to 1024 are given in bytes, larger ones in whole KB rounded down: 2047 bytes shows as
// "1 KB". The kind is guessed from the first 100 bytes, case-sensitively, and the first match
// wins.
QString TWPRTFBlobContents::GetDescription() const {
    if (FData.isEmpty()) return QStringLiteral("Empty [V") + WPEngineVersionText() + u']';
    const qint64 size = FData.size();
    QString text = size <= 1024 ? QString::number(size) + QStringLiteral(" Bytes ")
                                : QString::number(size / 1024) + QStringLiteral(" KB ");
    const QByteArray head = FData.left(100);
    if (head.contains("\\rtf"))
        text += QStringLiteral("RTF-Text");
    else if (head.contains("<html>"))
        text += QStringLiteral("HTML-Text");
    else if (head.contains("Verbora"))
        text += QStringLiteral("Verbora-Text");
    else
        text += QStringLiteral("Text");
    return text;
}

// ---------------------------------------------------------------------
// The block's views

TWPRTFDataContents* TWPRTFDataBlock::RtfText() {
    // Made on first use and owned by the block, so callers must not delete the pointer. Lines
    // works the same way.
    if (!FRtfText) FRtfText = std::make_unique<TWPRTFDataContents>(this);
    return FRtfText.get();
}

TWPRtfStrings* TWPRTFDataBlock::Lines() {
    if (!FLines) FLines = std::make_unique<TWPRtfStrings>(this);
    return FLines.get();
}

// ---------------------------------------------------------------------
// TWPRtfStrings

TParagraph* TWPRtfStrings::ParAt(int32_t Index) const {
    // Walks the chain from its start, so the cost grows with the index. A negative index or one
    // past the end gives null, which callers turn into an exception or an append.
    if (!data || Index < 0) return nullptr;
    TParagraph* p = data->_FFirstPar();
    for (int32_t i = 0; p && i < Index; ++i)
        p = p->NextPar();
    return p;
}

int32_t TWPRtfStrings::GetCount() const {
    int32_t n = 0;
    for (TParagraph* p = data ? data->_FFirstPar() : nullptr; p; p = p->NextPar())
        ++n;
    return n;
}

// With a code page set, the result carries one encoded byte per character and not readable text:
// under 1252 a "€" comes back as character 0x80. FillPar reverses this.
QString TWPRtfStrings::Get(int32_t Index) const {
    TParagraph* par = ParAt(Index);
    if (!par) throw EWPException(QString::fromLatin1(WPMsgWrongIndex));
    const QString text = par->Text();
    if (FStringsCodePage == 0) return text;
    return QString::fromLatin1(
        kesto::platform::EncodeCodePage(text, kesto::platform::CodePageName(FStringsCodePage)));
}

// Needs a block, which callers check beforehand. With a code page set, S must hold byte values
// only, as Get returns them.
void TWPRtfStrings::FillPar(TParagraph* par, const QString& S) const {
    QString text = S;
    if (FStringsCodePage != 0)
        text = kesto::platform::DecodeCodePage(S.toLatin1(),
                                               kesto::platform::CodePageName(FStringsCodePage));
    TWPCharAttr attr;
    if (TWPRTFDataCollectionBase* doc = data->DataCollection()) doc->DefaultCharAttr(attr);
    par->SetText(text, attr);
}

void TWPRtfStrings::Changed() {
    if (FLocked || !data) return;
    if (TWPRTFDataCollectionBase* doc = data->DataCollection()) doc->ReformatAll(false);
}

// The text of a table or table row is left as it is, without an error; only a wrong index raises.
void TWPRtfStrings::Put(int32_t Index, const QString& S) {
    TParagraph* par = ParAt(Index);
    if (!par) throw EWPException(QString::fromLatin1(WPMsgWrongIndex));
    const TWPParagraphType type = par->ParagraphType();
    if (type != wpIsTable && type != wpIsTableRow) FillPar(par, S);
    Changed();
}

// The index is the count before the append: with three paragraphs the new one gets 3. Without a
// block the answer is -1.
int32_t TWPRtfStrings::Add(const QString& S) {
    if (!data) return -1;
    const int32_t index = GetCount();
    FillPar(data->AppendNewPar(true), S);
    Changed();
    return index;
}

// Reformats once for the whole list, where repeated Add calls would do so for each string.
void TWPRtfStrings::AddStrings(const QStringList& Strings) {
    if (!data || Strings.isEmpty()) return;
    data->LastPar(); // an empty block first gets its initial paragraph
    for (const QString& s : Strings)
        FillPar(data->AppendNewPar(true), s);
    Changed();
}

// Does not raise for a wrong index: with two paragraphs, -1 inserts before the first and 5
// appends.
void TWPRtfStrings::Insert(int32_t Index, const QString& S) {
    if (!data) return;
    TParagraph* before = data->_FFirstPar() ? ParAt(Index < 0 ? 0 : Index) : nullptr;
    TParagraph* par = before ? data->InsertPar(before) : data->AppendNewPar(true);
    FillPar(par, S);
    Changed();
}

// An empty block is ignored whatever the index; otherwise a wrong index raises.
void TWPRtfStrings::Delete(int32_t Index) {
    if (!data || !data->_FFirstPar()) return;
    TParagraph* par = ParAt(Index);
    if (!par) throw EWPException(QString::fromLatin1(WPMsgWrongIndex));
    par->DeleteParagraph();
    // The paragraph was removed directly, so positions the block has cached must be dropped before
    // the reformat.
    data->InvalidatePositionCaches();
    Changed();
}

void TWPRtfStrings::Clear() {
    if (data) data->Clear(true);
}

void TWPRtfStrings::SetUpdateState(bool Updating) {
    // Has to change before Changed is called, which returns at once while locked.
    FLocked = Updating;
    if (!Updating) Changed();
}

void TWPRtfStrings::BeginUpdate() {
    if (FUpdateCount++ == 0) SetUpdateState(true);
}

// Only the outermost end unlocks: after two BeginUpdate calls the first end leaves the count at 1,
// the second brings it to 0 and reformats. A surplus call is ignored, so the count never goes
// negative.
void TWPRtfStrings::EndUpdate() {
    if (FUpdateCount <= 0) return;
    if (--FUpdateCount == 0) SetUpdateState(false);
}

QStringList TWPRtfStrings::ToStringList() const {
    QStringList out;
    for (int32_t i = 0, n = GetCount(); i < n; ++i)
        out << Get(i);
    return out;
}

} // namespace verbora
