// Saving a document: choosing the writer and writing the whole body, the
// cursor's selection or a range of one block.
#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/environment.h"
#include "engine/document/path_text.h"
#include "engine/document/text_writer.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"

#include <QBuffer>

#include <algorithm>
#include <utility>

namespace verbora {

namespace {} // namespace

// Picks the first class in the writer list that accepts the format name, so the order of the list
// matters. An empty format or AUTO uses the file extension, and RTF if there is none. Only AUTO
// falls back to RTF when nothing accepts the name; an unknown explicit format gives nullptr.
const TVerboraReaderWriterClass*
TWPRTFDataCollectionBase::GetWriterClass(const QString& aTextSaveFormat,
                                         const QString& FFileExtension) {
    TVerboraBasicEnviroment* env = GlobalVerboraEnvironment();
    if (!env) return nullptr;
    QString format = WithoutLeadingDot(aTextSaveFormat);
    const int dash = format.indexOf(QLatin1Char('-'));
    // What follows the dash does not take part in the choice: .html-abc is looked up as html.
    if (dash >= 0) format.truncate(dash);
    const bool isAuto = format.compare(QLatin1String("AUTO"), Qt::CaseInsensitive) == 0;
    QString name = format;
    if (name.isEmpty() || isAuto) {
        name = WithoutLeadingDot(FFileExtension);
        if (name.isEmpty()) name = QStringLiteral("RTF");
    }
    if (name.compare(QLatin1String("HTM"), Qt::CaseInsensitive) == 0) name = QStringLiteral("HTML");
    for (const TVerboraReaderWriterClass* c : env->WriterList())
        if (c->DoAcceptsFormatName(name)) return c;
    if (isAuto)
        for (const TVerboraReaderWriterClass* c : env->WriterList())
            if (c->DoAcceptsFormatName(QStringLiteral("RTF"))) return c;
    return nullptr;
}

namespace {

// A writer made for one save and prepared the way every save does.
std::unique_ptr<TWPCustomTextWriter> MakeWriter(const TVerboraReaderWriterClass* cls,
                                                TWPRTFDataCollectionBase* doc,
                                                const QString& format, const QString& ext) {
    if (!cls || !cls->Create) return nullptr;
    std::unique_ptr<TVerboraReaderWriter> made = cls->Create(doc);
    auto* writer = dynamic_cast<TWPCustomTextWriter*>(made.get());
    if (!writer) return nullptr;
    // Ownership moves only after the cast has succeeded; if it fails, made still holds the object
    // and frees it.
    made.release();
    std::unique_ptr<TWPCustomTextWriter> w(writer);
    w->SetOptions(ext);
    // The format is passed whole, with the part after a dash that GetWriterClass cuts off, and
    // after the extension.
    w->SetOptions(format);
    TWPRTFProps* props = doc->RTFProps();
    if (props && props->ParStyles() && props->ParStyles()->LockMode().contains(wpNeverWriteStyles))
        w->Switches.FOptNoStyles = true;
    return w;
}

} // namespace

// Writes a whole block, by default the body, or a range if FormatName begins with a coded pair of
// positions. All settings are on the writer before BeforeSaveToStream, so a handler sees the
// finished setup and can still alter it before WriteText.
bool TWPRTFDataCollectionBase::SaveToStream(TWPRTFDataBlock* FDisplayedText, QIODevice* Destination,
                                            const QString& FormatName,
                                            const QString& FFileExtension,
                                            TStoreOptions FStoreOptions,
                                            uint32_t FHTMLStoreOptions) {
    TWPRTFDataBlock* block =
        FDisplayedText ? FDisplayedText : Find(wpIsBody, wpraOnAllPages, QString(), 0);
    QString ext = FFileExtension;
    if (ext.isEmpty() && !_SaveFilenameAndPath.isEmpty()) ext = ExtensionOf(_SaveFilenameAndPath);
    // Must come before GetWriterClass, because the changed extension can decide the class when the
    // format is empty or AUTO.
    if (FFormatOptionsEx2.contains(wpfCodeObjectAsXMLTags) &&
        ext.toLower().contains(QLatin1String("xml")))
        ext = QStringLiteral(".xmltags");

    QString format = FormatName;
    TParagraph *spar = nullptr, *epar = nullptr;
    int32_t spos = 0, epos = 0;
    const int32_t located = CodeLocatePair(FormatName, spar, epar, spos, epos, true);
    if (located > 0) {
        if (!spar || !epar) return false;
        // The value located is the index of the last character of the coded prefix: with 12, the
        // real format name starts at 13. The block is then taken from the start paragraph and
        // replaces the one passed in.
        format = FormatName.mid(located + 1);
        block = BlockOf(spar);
    }

    const TVerboraReaderWriterClass* cls = GetWriterClass(format, ext);
    // Lets a caller tell a missing writer class from other reasons for a false result.
    _EWPNoWriterClassFound = cls == nullptr;
    if (!cls || !block) return false;
    std::unique_ptr<TWPCustomTextWriter> writer = MakeWriter(cls, this, format, ext);
    if (!writer) return false;
    writer->FilenameAndPath = _SaveFilenameAndPath;
    writer->FStoreOptions = FStoreOptions;
    writer->FHTMLStoreOptions = FHTMLStoreOptions;
    writer->_body = block;
    writer->_UseHTMLStruct = FAsWebpage.contains(wpFormatAsWebpage);
    if (!_SaveFilenameAndPath.isEmpty()) {
        writer->FSavePath = FolderOf(_SaveFilenameAndPath);
        writer->FSaveName = FileNameOf(_SaveFilenameAndPath);
    }
    // Without a coded range both paragraphs stay null and the writer takes the whole block.
    if (spar) writer->WriteOnlySelection = true;
    if (BeforeSaveToStream)
        BeforeSaveToStream(this, writer.get(), Destination, block, spar, epar, spos, epos);
    return writer->WriteText(Destination, block, spar, epar, spos, epos);
}

bool TWPRTFDataCollectionBase::SaveToStream(QIODevice* Stream, const QString& FormatName) {
    return SaveToStream(nullptr, Stream, FormatName, QString(), {}, 0);
}

QByteArray TWPRTFDataCollectionBase::AsANSIString(const QString& FormatName) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    // The result is not passed on: after a failed save the caller gets whatever reached the
    // buffer, which may be nothing.
    SaveToStream(nullptr, &buffer, FormatName, QString(), {}, 0);
    buffer.close();
    return data;
}

// Turns the cursor's selection into a start and an end, then saves like SaveToStream. The cases go
// from special to general: one selected cell, a block over several paragraphs, cells within one
// paragraph, and last the plain positions of the cursor.
bool TWPRTFDataCollectionBase::SaveSelectionToStream(
    TWPRTFDataBlock* FDisplayedText, QIODevice* Destination, const QString& FormatName,
    const QString& FFileExtension, TStoreOptions FStoreOptions, uint32_t FHTMLStoreOptions) {
    TWPRTFDataBlock* block = FDisplayedText ? FDisplayedText : FCursor->RTFData();
    const TVerboraReaderWriterClass* cls = GetWriterClass(FormatName, FFileExtension);
    _EWPNoWriterClassFound = cls == nullptr;
    if (!cls || !block) return false;

    TParagraph *spar = nullptr, *epar = nullptr;
    int32_t spos = 0, epos = 0;
    const bool cells = FCursor->parblock_count > 0;
    std::vector<TParagraph*> selectedCells;
    if (FCursor->parblock_count == 1) selectedCells = FCursor->GetSelectedCells(false, false);
    if (selectedCells.size() == 1) {
        TParagraph* cell = selectedCells.front();
        spar = cell;
        // A cell with paragraphs inside runs from the cell itself to the end of its last inner
        // child, so nested content is included.
        epar = cell->HasChildren() ? cell->LastInnerChild() : cell;
        epos = epar->CharCount;
    } else if (!FStoreOptions.contains(soWriteCellsAsParagraphs) &&
               FCursor->block_s_par != FCursor->block_e_par) {
        // With soWriteCellsAsParagraphs this case is skipped, and the range comes from the
        // cursor's block fields below.
        spar = FCursor->GetBlockStart(spos);
        epar = FCursor->GetBlockEnd(epos);
    } else if (cells && FCursor->block_s_par && FCursor->block_s_par == FCursor->block_e_par) {
        spar = epar = FCursor->block_s_par;
        // The cell is written in full, from 0 to CharCount, whatever positions the cursor holds in
        // it.
        epos = spar->CharCount;
    } else {
        spar = FCursor->block_s_par;
        spos = FCursor->block_s_posinpar;
        epar = FCursor->block_e_par;
        epos = FCursor->block_e_posinpar;
        // A selection made backwards has its ends exchanged: from 9 to 4 in one paragraph becomes
        // 4 to 9. Paragraphs and positions must be swapped together.
        if (FCursor->block_reverse) {
            std::swap(spar, epar);
            std::swap(spos, epos);
        }
    }
    // Without a start the writer would take the whole block: a save of
    // "the selection" then writes nothing.
    if (!spar || !epar) return false;

    std::unique_ptr<TWPCustomTextWriter> writer = MakeWriter(cls, this, FormatName, FFileExtension);
    if (!writer) return false;
    writer->FStoreOptions = FStoreOptions;
    writer->FHTMLStoreOptions = FHTMLStoreOptions;
    writer->_body = block;
    writer->WriteOnlySelection = true;
    // Taken from the cursor's cell count, not from the branch used above, so it is also set when a
    // single cell was found.
    writer->WriteCellSelection = cells;
    if (BeforeSaveToStream)
        BeforeSaveToStream(this, writer.get(), Destination, block, spar, epar, spos, epos);
    return writer->WriteText(Destination, block, spar, epar, spos, epos);
}

bool TWPRTFDataCollectionBase::SaveSectionToStream(TParagraph* spar, TParagraph* epar, int32_t spos,
                                                   int32_t epos, QIODevice* Destination,
                                                   const QString& FormatName,
                                                   const QString& FFileExtension) {
    if (!spar || !VerifyPar(spar)) return false;
    // An end paragraph that is missing or fails the check is replaced by the start, and epos then
    // counts within that paragraph.
    if (!epar || !VerifyPar(epar)) epar = spar;
    // Both ends must lie in one block.
    if (BlockOf(epar) != BlockOf(spar)) return false;
    const TVerboraReaderWriterClass* cls = GetWriterClass(FormatName, FFileExtension);
    _EWPNoWriterClassFound = cls == nullptr;
    if (!cls) return false;
    std::unique_ptr<TWPCustomTextWriter> writer = MakeWriter(cls, this, FormatName, FFileExtension);
    if (!writer) return false;
    TWPRTFDataBlock* block = BlockOf(spar);
    // This save sets its own store options; unlike the other two, it has no parameter for them.
    writer->FStoreOptions = TStoreOptions{soDontWriteOpenTagsAutsideOfStartPar};
    writer->_body = block;
    writer->WriteOnlySelection = true;
    writer->WriteCellSelection = false;
    if (BeforeSaveToStream)
        BeforeSaveToStream(this, writer.get(), Destination, block, spar, epar, spos, epos);
    return writer->WriteText(Destination, block, spar, epar, spos, epos);
}

} // namespace verbora
