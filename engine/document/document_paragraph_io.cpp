// Loading content for a paragraph into a temporary block and writing a
// range of paragraphs, each through the reader or writer class that the
// environment's registry names for the format.
#include "engine/document/document_collection.h"
#include "engine/document/environment.h"
#include "engine/document/text_reader.h"
#include "engine/document/text_writer.h"
#include "engine/model/rtf_props.h"

#include <QIODevice>

namespace verbora {

namespace {

constexpr char kAutoFormat[] = "AUTO";
// How much of the input a reader class sees when it is asked whether it
// accepts the content.
constexpr qint64 kContentHeadSize = 500;

QString FormatNameOf(const QString& Format) {
    const qsizetype dash = Format.indexOf(QLatin1Char('-'));
    return (dash < 0 ? Format : Format.left(dash)).trimmed();
}

TVerboraBasicEnviroment* EnvironmentOf(const TWPRTFDataCollectionBase* doc) {
    TWPRTFProps* props = doc->RTFProps();
    return props ? dynamic_cast<TVerboraBasicEnviroment*>(props->Enviroment()) : nullptr;
}

} // namespace

const TVerboraReaderWriterClass*
TWPRTFDataCollectionBase::FindReaderClass(const QString& Format, const QByteArray& Head) const {
    TVerboraBasicEnviroment* env = EnvironmentOf(this);
    if (!env) return nullptr;
    const QString name = FormatNameOf(Format);
    const bool byContent =
        name.isEmpty() || name.compare(QLatin1String(kAutoFormat), Qt::CaseInsensitive) == 0;
    for (const TVerboraReaderWriterClass* cls : env->ReaderList()) {
        if (!cls) continue;
        if (byContent ? cls->DoAcceptsContents(Head) : cls->DoAcceptsFormatName(name)) return cls;
    }
    return nullptr;
}

const TVerboraReaderWriterClass*
TWPRTFDataCollectionBase::FindWriterClass(const QString& Format) const {
    TVerboraBasicEnviroment* env = EnvironmentOf(this);
    if (!env) return nullptr;
    const QString name = FormatNameOf(Format);
    if (name.isEmpty()) return nullptr;
    for (const TVerboraReaderWriterClass* cls : env->WriterList())
        if (cls && cls->DoAcceptsFormatName(name)) return cls;
    return nullptr;
}

TWPRTFDataBlock* TWPRTFDataCollectionBase::LoadRTFDataBlock(QIODevice* Stream,
                                                            const QString& Format,
                                                            uint32_t BaseCharAttr,
                                                            const QString& FileName) {
    if (!Stream) return nullptr;
    QByteArray head;
    if (Stream->isReadable()) head = Stream->peek(kContentHeadSize);
    const TVerboraReaderWriterClass* cls = FindReaderClass(Format, head);
    if (!cls || !cls->Create) return nullptr;
    std::unique_ptr<TVerboraReaderWriter> rw = cls->Create(this);
    auto* reader = dynamic_cast<TWPCustomTextReader*>(rw.get());
    if (!reader) return nullptr;
    reader->SetOptions(Format);
    reader->FLoadPath = FileName;
    reader->SetCurrentCharAttr(BaseCharAttr);
    TWPRTFDataBlock* block = nullptr;
    try {
        block = reader->Parse(Stream);
    } catch (...) {
        // The block the reader began belongs to the document: take it away
        // again before the failure travels on.
        for (int i = Count() - 1; i >= 0; --i)
            if (Items(i)->Kind() == wpIsLoadedBody) {
                DeleteRTFData(Items(i));
                break;
            }
        throw;
    }
    if (block && reader->FReadingError) {
        DeleteRTFData(block);
        return nullptr;
    }
    return block;
}

bool TWPRTFDataCollectionBase::SaveSectionToStream(TParagraph* startPar, TParagraph* endPar,
                                                   int32_t startPos, int32_t endPos,
                                                   QIODevice* Destination,
                                                   const QString& FormatName,
                                                   const QString& FileExtension) {
    (void)FileExtension;
    if (!startPar || !Destination) return false;
    TWPRTFDataBlock* block =
        startPar->BlockLink() ? startPar->BlockLink()->AsRTFDataBlock() : nullptr;
    if (!block) return false;
    const TVerboraReaderWriterClass* cls = FindWriterClass(FormatName);
    if (!cls || !cls->Create) return false;
    std::unique_ptr<TVerboraReaderWriter> rw = cls->Create(this);
    auto* writer = dynamic_cast<TWPCustomTextWriter*>(rw.get());
    if (!writer) return false;
    writer->SetOptions(FormatName);
    writer->WriteOnlySelection = true;
    return writer->WriteText(Destination, block, startPar, endPar ? endPar : startPar, startPos,
                             endPos);
}

TWPBlockLink* TWPRTFDataCollectionBase::LoadParagraphContent(QIODevice* Stream,
                                                             const QString& Format,
                                                             uint32_t BaseCharAttr,
                                                             const QString& FileName) {
    return LoadRTFDataBlock(Stream, Format, BaseCharAttr, FileName);
}

void TWPRTFDataCollectionBase::FreeParagraphContent(TWPBlockLink* block) {
    if (TWPRTFDataBlock* b = block ? block->AsRTFDataBlock() : nullptr) DeleteRTFData(b);
}

} // namespace verbora
