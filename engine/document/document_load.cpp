// Loading and saving of the document: choosing a reader or writer class from
// the global environment's registries, running a reader into a new block,
// and the plain load and save that the block views and the engine use.
#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/environment.h"
#include "engine/document/text_reader.h"
#include "engine/document/text_writer.h"
#include "platform/wp_exception.h"

#include <QFileInfo>
#include <array>
#include <cstring>

namespace verbora {

namespace {
inline constexpr char WPMsgNoReaderClass[] = "No matching reader class was found for input data!";
inline constexpr char WPMsgPropsNotInitialized[] =
    "RTFProps were not initialized!\nIs call to MakeRTFProps missing?";
constexpr int kContentProbeSize = 500;

const std::vector<const TVerboraReaderWriterClass*>& NoClasses() {
    static const std::vector<const TVerboraReaderWriterClass*> none;
    return none;
}
const std::vector<const TVerboraReaderWriterClass*>& Readers() {
    TVerboraBasicEnviroment* env = GlobalVerboraEnvironment();
    return env ? env->ReaderList() : NoClasses();
}
const std::vector<const TVerboraReaderWriterClass*>& Writers() {
    TVerboraBasicEnviroment* env = GlobalVerboraEnvironment();
    return env ? env->WriterList() : NoClasses();
}
const TVerboraReaderWriterClass*
FirstAccepting(const std::vector<const TVerboraReaderWriterClass*>& list, const QString& name) {
    for (const TVerboraReaderWriterClass* c : list)
        if (c && c->DoAcceptsFormatName(name)) return c;
    return nullptr;
}
QString FormatNamePart(QString s) {
    if (s.startsWith(QLatin1Char('.'))) s.remove(0, 1);
    const int dash = s.indexOf(QLatin1Char('-'));
    if (dash >= 0) s.truncate(dash);
    return s;
}

// Releases the cursor lock and tells the engines on every way out of a load.
class LoadScope {
public:
    explicit LoadScope(TWPRTFDataCollectionBase* doc) : FDoc(doc) {
        FDoc->Cursor()->SetLocked(true);
    }
    ~LoadScope() {
        FDoc->Cursor()->SetLocked(false);
        FDoc->BroadcastToEngines(WPMSG_Reformat, nullptr, nullptr);
        FDoc->BroadcastToEngines(WPMSG_Repaint, nullptr, nullptr);
    }
    LoadScope(const LoadScope&) = delete;
    LoadScope& operator=(const LoadScope&) = delete;

private:
    TWPRTFDataCollectionBase* FDoc;
};
} // namespace

const TVerboraReaderWriterClass*
TWPRTFDataCollectionBase::GetReaderClass(QIODevice* Source, const QString& aTextLoadFormat,
                                         const QString& FFileExtension) {
    if (!FRTFProps) return nullptr;
    // The head of the input, zero-filled to its full size.
    QByteArray head(kContentProbeSize, '\0');
    if (Source && Source->isOpen()) {
        const qint64 at = Source->pos();
        const QByteArray got = Source->read(kContentProbeSize);
        std::memcpy(head.data(), got.constData(), size_t(got.size()));
        Source->seek(at);
    }
    QString name = FormatNamePart(aTextLoadFormat);
    if (uint8_t(head[0]) == 0xFF && uint8_t(head[1]) == 0xFE &&
        (name == QLatin1String("AUTO") || name == QLatin1String("TXT"))) {
        name = QStringLiteral("UNICODE");
        if (Source) Source->seek(Source->pos() + 2);
    }
    const auto& readers = Readers();
    if (!name.isEmpty() && name != QLatin1String("AUTO"))
        if (const TVerboraReaderWriterClass* c = FirstAccepting(readers, name)) return c;

    const QString ext = FFileExtension.toLower();
    if (ext != QLatin1String(".xmltags") && ext != QLatin1String(".xml")) {
        const TVerboraReaderWriterClass* html = nullptr;
        for (const TVerboraReaderWriterClass* c : readers) {
            if (!c || !c->DoAcceptsContents(head)) continue;
            if (c->ClassName.contains(QLatin1String("HTML")))
                html = c;
            else
                return c;
        }
        if (html) return html;
    }

    QString e = FFileExtension;
    if (e.startsWith(QLatin1Char('.'))) e.remove(0, 1);
    e = e.toUpper();
    name = QStringLiteral("ANSI");
    if (e == QLatin1String("RTF") || e == QLatin1String("DOC"))
        name = QStringLiteral("RTF");
    else if (e == QLatin1String("HTM") || e == QLatin1String("HTML"))
        name = QStringLiteral("HTML");
    else if (e == QLatin1String("XML"))
        name = QStringLiteral("XML");
    else if (!e.isEmpty())
        if (const TVerboraReaderWriterClass* c = FirstAccepting(readers, e)) return c;
    return FirstAccepting(readers, name);
}

const TVerboraReaderWriterClass*
TWPRTFDataCollectionBase::GetWriterClass(const QString& aTextSaveFormat,
                                         const QString& FFileExtension) {
    const QString format = FormatNamePart(aTextSaveFormat);
    QString ext = FFileExtension;
    if (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
    const bool isAuto = format.compare(QLatin1String("AUTO"), Qt::CaseInsensitive) == 0;
    QString name = format;
    if (name.isEmpty() || isAuto) name = ext.isEmpty() ? QStringLiteral("RTF") : ext;
    if (name.compare(QLatin1String("HTM"), Qt::CaseInsensitive) == 0) name = QStringLiteral("HTML");
    if (const TVerboraReaderWriterClass* c = FirstAccepting(Writers(), name)) return c;
    if (isAuto) return FirstAccepting(Writers(), QStringLiteral("RTF"));
    return nullptr;
}

TWPRTFDataBlock*
TWPRTFDataCollectionBase::LoadFromStreamWithReader(QIODevice* Stream, TWPCustomTextReader* Reader,
                                                   bool OnlyBody,
                                                   const TWPLoadedTextEvent& AfterLoadEvent) {
    if (!Reader) return nullptr;
    _NeedRenumber = true;
    _TextWasManuallyEdited = false;
    Reader->ReadBufferInitPos = Stream ? Stream->pos() : 0;
    Reader->FLoadBodyOnly = OnlyBody;
    bool Abort = false;
    if (BeforeLoadFromStream) BeforeLoadFromStream(this, Stream, Reader, OnlyBody, Abort);
    if (Abort) return nullptr;
    TWPRTFDataBlock* block = Reader->Parse(Stream);
    if (AfterLoadEvent)
        AfterLoadEvent(this, Stream, Reader, OnlyBody, block);
    else if (AfterLoadFromStream)
        AfterLoadFromStream(this, Stream, Reader, OnlyBody, block);
    return block;
}

int32_t TWPRTFDataCollectionBase::CodeLocatePair(const QString& FormatName, TParagraph*& spar,
                                                 TParagraph*& epar, int32_t& spos, int32_t& epos,
                                                 bool global) {
    spar = epar = nullptr;
    spos = epos = 0;
    if (FormatName.size() < 2 || FormatName.at(1) != QLatin1Char(':')) return 0;
    const QChar kind = FormatName.at(0);
    const int eq = FormatName.indexOf(QLatin1Char('='));
    const int32_t result = eq >= 0 ? eq : int32_t(FormatName.size());
    const QString name = FormatName.mid(2, result - 2);
    if (kind == QLatin1Char('@')) {
        TParagraph* par =
            FindParByName(name, nullptr, true,
                          {wpIsSTDPar, wpIsHTML_DIV, wpIsHTML_LI, wpIsHTML_CODE, wpIsXMLTag,
                           wpIsXMLComment, wpIsTable, wpIsTableRow, wpIsXMLTopLevel,
                           wpIsXMLSubLevel, wpIsXMLDataLevel, wpIsReportGroup, wpIsReportHeaderBand,
                           wpIsReportDataBand, wpIsReportFooterBand, wpIsHTML_UOL, wpIsTextBoxPar});
        if (!par) return result;
        if (par->ParagraphType() == wpIsTextBoxPar && par->ChildPar()) {
            spar = par->ChildPar();
            epar = par->LastInnerChild();
        } else {
            spar = epar = par;
        }
        epos = epar ? epar->CharCount : 0;
        return result;
    }
    TWPTextObjType type;
    switch (kind.toUpper().toLatin1()) {
    case 'B':
        type = wpobjBookmark;
        break;
    case 'C':
        type = wpobjCustom;
        break;
    case 'F':
        type = wpobjMergeField;
        break;
    case 'H':
        type = wpobjHyperlink;
        break;
    case 'P':
        type = wpobjTextProtection;
        break;
    case 'S':
        type = wpobjSPANStyle;
        break;
    default:
        return 0;
    }
    TWPCodeLocateOptions options{kind.isUpper() ? wpCompareSource : wpCompareName};
    if (global) options.insert(wpGlobalSearch);
    TParagraph* par = nullptr;
    int32_t pos = 0;
    if (!CodeLocate(par, pos, name, type, TWPTextObjModes{wpobjIsOpening}, options)) return result;
    TWPTextObj* open = par->GetObjectRef(pos);
    int32_t closePos = 0;
    TParagraph* closePar = open ? open->GetEndTag(nullptr, closePos) : nullptr;
    if (!closePar) return result;
    spar = par;
    spos = pos + 1;
    epar = closePar;
    epos = closePos;
    return result;
}

namespace {
// The insertion point a location prefix gives a load: its text removed, or
// a container's content replaced by one empty paragraph.
struct Location {
    TParagraph* Par = nullptr;
    int32_t Pos = 0;
    bool Missing = false;
};

Location PrepareLocation(TWPRTFDataCollectionBase* doc, QString& format) {
    Location loc;
    TParagraph *sp = nullptr, *ep = nullptr;
    int32_t spos = 0, epos = 0;
    const int32_t cut = doc->CodeLocatePair(format, sp, ep, spos, epos, true);
    if (cut <= 0) return loc;
    format = format.mid(cut + 1);
    if (!sp || !ep) {
        loc.Missing = true;
        return loc;
    }
    TParagraph* container = sp->ParentPar();
    const bool wholeContainer =
        container &&
        (container->ParagraphType() == wpIsTextBoxPar || container->prop.contains(paprIsTable)) &&
        container->ChildPar() == sp && container->LastInnerChild() == ep && spos == 0 &&
        epos >= ep->CharCount;
    if (wholeContainer) {
        while (TParagraph* c = container->ChildPar())
            c->DeleteParagraph();
        loc.Par = container->AppendChild();
        loc.Pos = 0;
    } else if (sp == ep) {
        if (epos > spos) sp->DeleteChars(spos, epos - spos);
        loc.Par = sp;
        loc.Pos = spos;
    } else {
        // Ranges over several paragraphs are cleared by the cursor's
        // editing, which this load does not reach.
        loc.Missing = true;
    }
    return loc;
}
} // namespace

bool TWPRTFDataCollectionBase::LoadFromStream(QIODevice* Source, const QString& FormatName) {
    return LoadFromStream(Source, FormatName, false);
}

bool TWPRTFDataCollectionBase::LoadFromStream(QIODevice* Source, const QString& FormatName,
                                              bool InsertText) {
    if (!FRTFProps) throw EWPException(QString::fromLatin1(WPMsgPropsNotInitialized));
    FBody = nullptr;
    LoadScope scope(this);
    QString format = FormatName;
    const Location location = PrepareLocation(this, format);
    if (location.Missing) return false;
    const TVerboraReaderWriterClass* cls = GetReaderClass(Source, format, QString());
    if (!cls) throw kesto::platform::EWPNoReaderClassFound(QString::fromLatin1(WPMsgNoReaderClass));
    std::unique_ptr<TVerboraReaderWriter> made = cls->Create(this);
    auto* reader = dynamic_cast<TWPCustomTextReader*>(made.get());
    if (!reader)
        throw kesto::platform::EWPNoReaderClassFound(QString::fromLatin1(WPMsgNoReaderClass));
    reader->SetOptions(format);

    TWPRTFDataCursor* cursor = FCursor.get();
    TParagraph* targetPar = cursor->active_paragraph;
    TWPRTFDataBlock* target = cursor->RTFData();
    int32_t targetPos = cursor->active_posinpar;
    if (location.Par) {
        targetPar = location.Par;
        targetPos = location.Pos;
        target = targetPar->RTFDataBlock();
        InsertText = true;
    }
    if (!targetPar || !target) InsertText = false;
    const QString switches = format.toLower() + QLatin1Char(',');
    const bool onlyBody = InsertText && !switches.contains(QLatin1String("-complete,"));

    TransactionStart();
    TWPRTFDataBlock* loaded = nullptr;
    try {
        loaded = LoadFromStreamWithReader(Source, reader, onlyBody);
    } catch (...) {
        TransactionRollback();
        throw;
    }
    if (!loaded) {
        TransactionRollback();
        return false;
    }
    if (InsertText) {
        InsertLoadedText(loaded, target, targetPar, targetPos, false,
                         switches.contains(QLatin1String("-overwriteparattr,")),
                         reader->Switches.FOpt_dontnesttable);
        TransactionCommit(false, true);
        BroadcastToEngines(WPMSG_LoadFinished, nullptr, nullptr);
        FBody = nullptr;
        return true;
    }
    if (TWPRTFDataBlock* old = Find(wpIsBody, wpraOnAllPages, QString(), 0)) {
        if (cursor->RTFData() == old) cursor->SetRTFData(nullptr);
        DeleteRTFData(old);
    }
    loaded->SetKind(wpIsBody);
    loaded->SetRange(wpraOnAllPages);
    TransactionCommit(true, false);
    cursor->SetRTFData(loaded);
    BroadcastToEngines(WPMSG_BodyReplaced, loaded, nullptr);
    BroadcastToEngines(WPMSG_LoadFinished, nullptr, nullptr);
    FBody = nullptr;
    return true;
}

bool TWPRTFDataCollectionBase::SaveToStream(TWPRTFDataBlock* FDisplayedText, QIODevice* Destination,
                                            const QString& FormatName,
                                            const QString& FFileExtension,
                                            TStoreOptions FStoreOptions) {
    TWPRTFDataBlock* block =
        FDisplayedText ? FDisplayedText : Find(wpIsBody, wpraOnAllPages, QString(), 0);
    const TVerboraReaderWriterClass* cls = GetWriterClass(FormatName, FFileExtension);
    if (!cls || !block) return false;
    std::unique_ptr<TVerboraReaderWriter> made = cls->Create(this);
    auto* writer = dynamic_cast<TWPCustomTextWriter*>(made.get());
    if (!writer) return false;
    if (!FFileExtension.isEmpty()) writer->SetOptions(FFileExtension);
    writer->SetOptions(FormatName);
    writer->_body = block;
    writer->FStoreOptions = FStoreOptions;
    return writer->WriteText(Destination, block, nullptr, nullptr, 0, 0);
}

} // namespace verbora
