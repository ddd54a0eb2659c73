// Loading text into a document: choosing the reader, resolving location
// prefixes, running the reader inside a block transaction and placing the
// block it made (the body, a header or footer, or text at the cursor).
#include "engine/document/cursor_attr_interfaces.h"
#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/environment.h"
#include "engine/document/path_text.h"
#include "engine/document/text_reader.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_obj.h"
#include "platform/wp_exception.h"

#include <QBuffer>
#include <QFile>

#include <algorithm>

namespace verbora {

namespace {

constexpr int kSniffSize = 500;
// The reader of 8-bit and UTF-8 text, the last resort of detection.
constexpr char kPlainTextReaderClass[] = "TWPTextReader";
// The reader of UTF-16 text, chosen by its byte-order mark.
constexpr char kUtf16TextReaderClass[] = "TWPUNITextReader";

// Format name: a leading "." removed and everything from the first "-" on
// cut off.
QString FormatNamePart(const QString& format) {
    QString name = WithoutLeadingDot(format);
    const int dash = name.indexOf(QLatin1Char('-'));
    if (dash >= 0) name.truncate(dash);
    return name;
}

// The load path of a URL: the folder of a page or script, else the URL
// itself as a folder; empty when the URL has no "." at all.
QString WebLoadPath(const QString& url) {
    QString u = url;
    const int q = u.indexOf(QLatin1Char('?'));
    if (q >= 0) u.truncate(q);
    const int dot = u.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return QString();
    const QString ext = u.mid(dot + 1).toLower();
    static const char* const pages[] = {"htm",   "html",  "xml", "rtf",
                                        "xhtml", "shtml", "dll", "cgi"};
    bool page = ext.contains(QLatin1String("php")) || ext.contains(QLatin1String("asp"));
    for (const char* p : pages)
        page = page || ext == QLatin1String(p);
    if (page) return u.left(u.lastIndexOf(QLatin1Char('/')) + 1);
    return u.endsWith(QLatin1Char('/')) ? u : u + QLatin1Char('/');
}

// Whether the bytes start with a UTF-16 byte-order mark, low byte first
// (FF FE) or high byte first (FE FF).
bool StartsWithUtf16Mark(const QByteArray& head) {
    return head.size() >= 2 && ((uint8_t(head[0]) == 0xFF && uint8_t(head[1]) == 0xFE) ||
                                (uint8_t(head[0]) == 0xFE && uint8_t(head[1]) == 0xFF));
}

// Whether the input from its position on is UTF-8 that holds more than
// ASCII: every byte sequence a well-formed character, at least one of them
// beyond ASCII. Text from another program that names no encoding is such
// UTF-8 far more often than a code-page text that happens to decode. A
// sequential input cannot be read twice and counts as no UTF-8. The
// position is where it was afterwards.
bool IsUtf8BeyondAscii(QIODevice* source) {
    if (!source || source->isSequential()) return false;
    const qint64 start = source->pos();
    constexpr qint64 kPiece = 64 * 1024;
    int need = 0;
    uint32_t cp = 0, least = 0;
    bool beyond = false, valid = true;
    while (valid) {
        const QByteArray piece = source->read(kPiece);
        if (piece.isEmpty()) break;
        for (const char c : piece) {
            const uint8_t b = uint8_t(c);
            if (need == 0) {
                if (b < 0x80) continue;
                beyond = true;
                if (b >= 0xC2 && b <= 0xDF) {
                    need = 1, cp = b & 0x1F, least = 0x80;
                } else if ((b & 0xF0) == 0xE0) {
                    need = 2, cp = b & 0x0F, least = 0x800;
                } else if (b >= 0xF0 && b <= 0xF4) {
                    need = 3, cp = b & 0x07, least = 0x10000;
                } else {
                    valid = false;
                    break;
                }
            } else if ((b & 0xC0) != 0x80) {
                valid = false;
                break;
            } else {
                cp = (cp << 6) | (b & 0x3F);
                if (--need == 0 &&
                    (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) {
                    valid = false;
                    break;
                }
            }
        }
    }
    source->seek(start);
    return valid && need == 0 && beyond;
}

bool IsBandType(TWPParagraphType t) {
    return t >= wpIsReportGroup && t <= wpIsReportFooterBand;
}

bool IsContainer(const TParagraph* par) {
    return par && (par->prop.contains(paprIsTable) || par->ParagraphType() == wpIsTextBoxPar);
}

// Deletes the text from (sp, spos) to (ep, epos) when no cursor operation
// does it: within one paragraph, or across siblings of one parent (the
// paragraphs between go, the two ends are joined).
void DeleteRange(TParagraph* sp, int32_t spos, TParagraph* ep, int32_t epos) {
    if (!sp || !ep) return;
    spos = std::clamp(spos, 0, sp->CharCount);
    if (sp == ep) {
        epos = std::clamp(epos, spos, sp->CharCount);
        if (epos > spos) sp->DeleteChars(spos, epos - spos);
        return;
    }
    bool siblings = false;
    for (TParagraph* p = sp->NextPar(); p; p = p->NextPar())
        if (p == ep) siblings = true;
    epos = std::clamp(epos, 0, ep->CharCount);
    if (sp->CharCount > spos) sp->DeleteChars(spos, sp->CharCount - spos);
    if (epos > 0) ep->DeleteChars(0, epos);
    if (!siblings) return;
    while (sp->NextPar() && sp->NextPar() != ep)
        sp->NextPar()->DeleteParagraph();
    if (!sp->HasChildren() && !ep->HasChildren()) sp->DeleteParagraphEnd();
}

// Unnamed headers and footers read by this load replace the ones of the
// same kind, range and section that were there before (the reader put them
// into new blocks so that a failed load could keep the old ones).
void DropSupersededSpecialTexts(TWPRTFDataCollectionBase* doc) {
    const int32_t tid = doc->TransactionID();
    for (int i = doc->Count() - 1; i >= 0; --i) {
        if (i >= doc->Count()) continue;
        TWPRTFDataBlock* old = doc->Items(i);
        if ((old->Kind() != wpIsHeader && old->Kind() != wpIsFooter) || !old->Name().isEmpty() ||
            old->TransactionID() == tid)
            continue;
        for (int j = 0; j < doc->Count(); ++j) {
            const TWPRTFDataBlock* b = doc->Items(j);
            if (b->TransactionID() == tid && b->Kind() == old->Kind() &&
                b->Range() == old->Range() && b->Name().isEmpty() &&
                b->UsedForSectionID() == old->UsedForSectionID()) {
                doc->DeleteRTFData(old);
                break;
            }
        }
    }
}

const QString& AutoName() {
    static const QString n = QStringLiteral("AUTO");
    return n;
}

// A title page shows its own header and footer only: where the document
// has none for it but one for all pages, the first page's is empty (unless
// headers and footers use the ranges of last and not-first pages).
void EmptyFirstPageHeadersOfATitlePage(TWPRTFDataCollectionBase& doc) {
    if (!doc.Header()->hasTitlePg() ||
        doc.FindAny({wpIsHeader, wpIsFooter}, {wpraOnLastPage, wpraNotOnFirstAndLastPages,
                                               wpraNotOnLastPage, wpraNotOnFirstPage}))
        return;
    for (TWPPagePropertyKind k : {wpIsHeader, wpIsFooter}) {
        if (!doc.Find(k, wpraOnFirstPage, QString()) && doc.Find(k, wpraOnAllPages, QString()))
            doc.Get(k, wpraOnFirstPage, QString())->Clear();
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Reader choice

const TVerboraReaderWriterClass*
TWPRTFDataCollectionBase::GetReaderClass(QIODevice* Source, const QString& aTextLoadFormat,
                                         const QString& FFileExtension) {
    if (!FRTFProps) return nullptr;
    TVerboraBasicEnviroment* env = GlobalVerboraEnvironment();
    if (!env) return nullptr;
    const auto& readers = env->ReaderList();

    // The head of the input, zero-filled to its full size; the position
    // stays where it was.
    QByteArray head(kSniffSize, '\0');
    if (Source) {
        const QByteArray peeked = Source->peek(kSniffSize);
        std::copy(peeked.begin(), peeked.end(), head.begin());
    }

    QString name = FormatNamePart(aTextLoadFormat);
    if (StartsWithUtf16Mark(head) && (name == AutoName() || name == QLatin1String("TXT"))) {
        name = QStringLiteral("UNICODE");
        if (Source) Source->read(2); // past the byte-order mark
    }
    if (!name.isEmpty() && name != AutoName()) {
        for (const TVerboraReaderWriterClass* c : readers)
            if (c->DoAcceptsFormatName(name)) return c;
    }

    const QString extLower = FFileExtension.toLower();
    if (extLower != QLatin1String(".xmltags") && extLower != QLatin1String(".xml")) {
        const TVerboraReaderWriterClass* html = nullptr;
        for (const TVerboraReaderWriterClass* c : readers) {
            if (!c->DoAcceptsContents(head)) continue;
            if (!c->ClassName.contains(QLatin1String("HTML"))) return c;
            html = c;
        }
        if (html) return html;
    }

    name = QStringLiteral("ANSI");
    const QString ext = WithoutLeadingDot(FFileExtension).toUpper();
    if (ext == QLatin1String("RTF") || ext == QLatin1String("DOC")) {
        name = QStringLiteral("RTF");
    } else if (ext == QLatin1String("HTM") || ext == QLatin1String("HTML")) {
        name = QStringLiteral("HTML");
    } else if (ext == QLatin1String("XML")) {
        name = QStringLiteral("XML");
    } else if (!ext.isEmpty()) {
        for (const TVerboraReaderWriterClass* c : readers)
            if (c->DoAcceptsFormatName(ext)) return c;
    }
    for (const TVerboraReaderWriterClass* c : readers)
        if (c->DoAcceptsFormatName(name)) return c;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Location prefixes

int32_t TWPRTFDataCollectionBase::CodeLocatePair(const QString& FormatName, TParagraph*& spar,
                                                 TParagraph*& epar, int32_t& spos, int32_t& epos,
                                                 bool global) {
    spar = epar = nullptr;
    spos = epos = 0;
    if (FormatName.size() < 2 || FormatName[1] != QLatin1Char(':')) return 0;
    const QChar kind = FormatName[0];
    TWPTextObjType type = wpobjCustom;
    bool byObject = true;
    switch (kind.toUpper().unicode()) {
    case '@':
        byObject = false;
        break;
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
    const int eq = FormatName.indexOf(QLatin1Char('='), 2);
    const int32_t result = eq >= 0 ? eq : int32_t(FormatName.size());
    const QString name = FormatName.mid(2, result - 2);

    if (!byObject) {
        for (int i = 0; i < Count() && !spar; ++i) {
            TParagraph* par = Items(i)->FindParByNameEx(
                name,
                {wpIsSTDPar, wpIsHTML_DIV, wpIsHTML_LI, wpIsHTML_CODE, wpIsXMLTag, wpIsXMLComment,
                 wpIsTable, wpIsTableRow, wpIsXMLTopLevel, wpIsXMLSubLevel, wpIsXMLDataLevel,
                 wpIsReportGroup, wpIsReportHeaderBand, wpIsReportDataBand, wpIsReportFooterBand,
                 wpIsHTML_UOL, wpIsTextBoxPar},
                nullptr, true);
            if (!par) continue;
            if (par->ParagraphType() == wpIsTextBoxPar && par->ChildPar()) {
                spar = par->ChildPar();
                epar = par->LastInnerChild();
            } else {
                spar = epar = par;
            }
        }
        if (spar) epos = epar->CharCount;
        return result;
    }

    TWPCodeLocateOptions options{kind.isUpper() ? wpCompareSource : wpCompareName};
    if (global) options.insert(wpGlobalSearch);
    TParagraph* par = nullptr;
    int32_t pos = 0;
    if (!CodeLocate(par, pos, name, type, TWPTextObjModes{wpobjIsOpening}, options)) return result;
    int32_t closePos = 0;
    TParagraph* closePar = par->GetObjectRef(pos)->GetEndTag(nullptr, closePos);
    if (!closePar) return result;
    spar = par;
    spos = pos + 1;
    epar = closePar;
    epos = closePos;
    return result;
}

// ---------------------------------------------------------------------------
// Running a reader

TWPRTFDataBlock*
TWPRTFDataCollectionBase::LoadFromStreamWithReader(QIODevice* Stream, TWPCustomTextReader* Reader,
                                                   bool OnlyBody,
                                                   const TWPLoadedTextEvent& AfterLoadEvent) {
    if (!Reader) return nullptr;
    _NeedRenumber = true;
    Reader->_UseHTMLStruct = FAsWebpage.contains(wpFormatAsWebpage);
    _TextWasManuallyEdited = false;
    Reader->ReadBufferInitPos = Stream ? Stream->pos() : 0;
    Reader->FLoadBodyOnly = OnlyBody;
    Reader->FCurrentSectionProps = FHeader.get();
    bool abort = false;
    if (BeforeLoadFromStream) BeforeLoadFromStream(this, Stream, Reader, OnlyBody, abort);
    if (abort) return nullptr;
    TWPRTFDataBlock* block = Reader->Parse(Stream);
    // Readers reserve room while a paragraph grows and give it back when the
    // paragraph is complete; those they left without starting another (the
    // last one, cells closed by their end tag) get it back here; headers and
    // footers are small.
    if (block)
        for (TParagraph* p = block->_FFirstPar(); p; p = p->Next())
            p->Optimize();
    if (AfterLoadEvent)
        AfterLoadEvent(this, Stream, Reader, OnlyBody, block);
    else if (AfterLoadFromStream)
        AfterLoadFromStream(this, Stream, Reader, OnlyBody, block);
    return block;
}

TWPRTFDataBlock* TWPRTFDataCollectionBase::LoadRTFDataBlock(QIODevice* Source,
                                                            const QString& FormatName,
                                                            const QString& FilenameAndPath,
                                                            uint32_t FirstCharAttr) {
    const TVerboraReaderWriterClass* cls = GetReaderClass(Source, FormatName, QString());
    if (!cls || !cls->Create) return nullptr;
    std::unique_ptr<TVerboraReaderWriter> made = cls->Create(this);
    auto* reader = dynamic_cast<TWPCustomTextReader*>(made.get());
    if (!reader) return nullptr;
    reader->SetOptions(FormatName);
    if (FormatName.contains(QLatin1String("-usewriteattr"), Qt::CaseInsensitive) && FCursor &&
        FCursor->WritingTextAttr())
        reader->SetCurrentCharAttr(FCursor->WritingTextAttr()->CharAttr());
    else if (FirstCharAttr != 0)
        reader->SetCurrentCharAttr(FirstCharAttr);
    if (FRTFProps && FRTFProps->ParStyles() &&
        FRTFProps->ParStyles()->LockMode().contains(wpNeverLoadStyles))
        reader->AddLoadOptions(WPLoadOptIgnoreUnknownStyles | WPLoadOptDontOverwriteExistingStyles);
    reader->ReadBufferInitPos = Source ? Source->pos() : 0;
    if (!FilenameAndPath.isEmpty()) {
        reader->FLoadPath = FolderOf(FilenameAndPath);
        reader->FLoadName = FileNameOf(FilenameAndPath);
        FLastLoadPath = reader->FLoadPath;
    }
    TWPRTFDataBlock* block = nullptr;
    try {
        block = LoadFromStreamWithReader(Source, reader, true, {});
    } catch (...) {
        // What the reader made so far is incomplete: it goes.
        if (Verify(reader->LoadedBlock())) DeleteRTFData(reader->LoadedBlock());
        throw;
    }
    if (block) block->SetKind(wpIsOwnerSelected);
    return block;
}

// ---------------------------------------------------------------------------
// The full load

bool TWPRTFDataCollectionBase::LoadFromStream(
    QIODevice* Source, bool InsertText, const QString& FormatName, bool SplitPar,
    TWPCustomTextReader* Reader, const QString& FilenameAndPath, const QString& FFileExtension,
    const QString& FTextLoadFormat, uint32_t FLoadOptions, uint32_t FLoadHTMLOptions,
    int32_t FCustomLoadOptions, TWPRTFDataBlock* FDisplayedText,
    const TWPLoadedTextEvent& AfterLoadEvent, void* ParamObj) {
    if (!FRTFProps) throw EWPException(QString::fromLatin1(WPMsgRTFPropsNotInitialized));
    FBody = nullptr;

    QString ext = FFileExtension;
    if (ext.isEmpty() && !FilenameAndPath.isEmpty())
        ext = IsWebAddress(FilenameAndPath) ? QStringLiteral(".HTM") : ExtensionOf(FilenameAndPath);
    if (FFormatOptionsEx2.contains(wpfCodeObjectAsXMLTags) &&
        ext.toLower().contains(QLatin1String("xml")))
        ext = QStringLiteral(".xmltags");

    // Whatever happens from here on: the cursor is unlocked, the remembered
    // body forgotten and the engines told to reformat and repaint.
    struct Finish {
        TWPRTFDataCollectionBase* doc;
        ~Finish() {
            doc->FCursor->SetLocked(false);
            doc->FBody = nullptr;
            doc->BroadcastToEngines(WPMSG_Reformat, nullptr, nullptr);
            doc->BroadcastToEngines(WPMSG_Repaint, nullptr, nullptr);
        }
    } finish{this};

    // The location is only resolved here; its text is removed once the new
    // text has been parsed, so that a load that fails destroys nothing.
    QString format = FormatName;
    TParagraph *locStart = nullptr, *locEnd = nullptr;
    int32_t locStartPos = 0, locEndPos = 0;
    const int32_t located =
        CodeLocatePair(FormatName, locStart, locEnd, locStartPos, locEndPos, true);
    const bool hasLocation = located > 0;
    if (hasLocation) {
        if (!locStart || !locEnd) return false;
        format = FormatName.mid(located + 1);
    }

    FCursor->SetLocked(true);
    std::unique_ptr<TVerboraReaderWriter> madeReader;
    TWPCustomTextReader* reader = Reader;
    if (!reader) {
        const QString chosenBy = format.isEmpty() ? FTextLoadFormat : format;
        const bool highByteFirst = Source && Source->peek(2) == QByteArrayLiteral("\xFE\xFF");
        const TVerboraReaderWriterClass* cls = GetReaderClass(Source, chosenBy, ext);
        if (cls && cls->Create) madeReader = cls->Create(this);
        reader = dynamic_cast<TWPCustomTextReader*>(madeReader.get());
        if (!reader) throw EWPException(QString::fromLatin1(WPMsgNoReaderClass));
        // Plain text found by detection is read as UTF-8 when it is UTF-8,
        // UTF-16 text high byte first when its mark says so; a format the
        // caller names is read as named.
        const QString detected = FormatNamePart(chosenBy);
        const bool byDetection =
            detected.isEmpty() || detected.compare(AutoName(), Qt::CaseInsensitive) == 0;
        if (byDetection && cls->ClassName == QLatin1String(kPlainTextReaderClass) &&
            IsUtf8BeyondAscii(Source))
            reader->SetOptions(format + QStringLiteral("-utf8,"));
        else if ((byDetection || detected == QLatin1String("TXT")) && highByteFirst &&
                 cls->ClassName == QLatin1String(kUtf16TextReaderClass))
            reader->SetOptions(format + QStringLiteral("-bigendian,"));
        else
            reader->SetOptions(format);
        reader->ReadBufferInitPos = Source ? Source->pos() : 0;
    }

    reader->TakeEngineLoadOptions(FLoadOptions, FLoadHTMLOptions);
    reader->FCustomLoadOptions = FCustomLoadOptions;
    reader->FParamObj = ParamObj;
    if (FRTFProps->ParStyles() && FRTFProps->ParStyles()->LockMode().contains(wpNeverLoadStyles))
        reader->AddLoadOptions(WPLoadOptIgnoreUnknownStyles | WPLoadOptDontOverwriteExistingStyles);

    const QString oldLoadPath = FLastLoadPath;
    if (!FilenameAndPath.isEmpty()) {
        reader->FLoadPath = FolderOf(FilenameAndPath);
        reader->FLoadName = FileNameOf(FilenameAndPath);
        if (IsWebAddress(FilenameAndPath)) {
            const QString web = WebLoadPath(FilenameAndPath);
            if (!web.isEmpty()) reader->FLoadPath = web;
        }
        FLastLoadPath = reader->FLoadPath;
    }

    // A location is always filled by inserting at its start.
    bool inserting = hasLocation || (InsertText && FCursor->active_paragraph);
    TParagraph* destPar = hasLocation ? locStart : FCursor->active_paragraph;
    if (inserting) {
        reader->SetCurrentCharAttr(FDefaultAttr->CharAttr());
        const TWPParagraphType t = destPar ? destPar->ParagraphType() : wpIsSTDPar;
        const bool noStyle = t == wpIsXMLTag || t == wpIsTable || t == wpIsTableRow ||
                             t == wpIsReportGroup || t == wpIsTextBoxPar;
        reader->DestParagraphStyle = noStyle ? nullptr : destPar;
    } else {
        reader->SetCurrentCharAttr(FANSITextAttr->CharAttr());
        reader->DestParagraphStyle = nullptr;
    }

    TWPRTFDataBlock* target = nullptr;
    TParagraph* targetPar = nullptr;
    int32_t targetPos = 0;
    if (hasLocation) {
        target = BlockOf(locStart);
        targetPar = locStart;
        targetPos = locStartPos;
    } else if (FCursor->RTFData()) {
        target = FCursor->RTFData();
        targetPar = FCursor->active_paragraph;
        targetPos = FCursor->active_posinpar;
    } else if (FDisplayedText) {
        target = FDisplayedText;
        targetPar = FDisplayedText->LastPar();
        targetPos = targetPar->CharCount;
    }
    const bool bodyTarget = !target || target->Kind() == wpIsBody;

    StatusMsg(1, QString());
    const bool oldTitlePage = FHeader->hasTitlePg();
    FHeader->SetHasTitlePg(false);

    bool onlyBody = !bodyTarget || inserting;
    if ((format.toLower() + QLatin1Char(',')).contains(QLatin1String("-complete,")))
        onlyBody = false;

    TransactionStart();
    TWPRTFDataBlock* loaded = nullptr;
    try {
        loaded = LoadFromStreamWithReader(Source, reader, onlyBody, AfterLoadEvent);
        TParagraph* cp = FCursor->active_paragraph;
        if (cp && IsBandType(cp->ParagraphType()))
            InternalEnterBand(cp);
        else
            InternalLeaveBand(cp);
    } catch (...) {
        TransactionRollback();
        FHeader->SetHasTitlePg(oldTitlePage);
        FLastLoadPath = oldLoadPath;
        throw;
    }
    StatusMsg(1, QString::fromLatin1(WPStatusLoaded));
    if (!loaded || !Verify(loaded)) {
        TransactionRollback();
        FHeader->SetHasTitlePg(oldTitlePage);
        FLastLoadPath = oldLoadPath;
        return false;
    }
    FCursor->SetLocked(false);

    if (hasLocation) {
        if (!VerifyPar(locStart) || !VerifyPar(locEnd)) {
            // A handler removed the location while the text was parsed.
            TransactionRollback();
            FHeader->SetHasTitlePg(oldTitlePage);
            return false;
        }
        TParagraph* box = locStart->ParentPar();
        if (IsContainer(box) && box->ChildPar() == locStart && box->LastInnerChild() == locEnd &&
            locStartPos == 0 && locEndPos >= locEnd->CharCount) {
            // The whole content of a cell or text box: one empty paragraph
            // takes the place of its children.
            TParagraph* fresh = locStart->AppendNewPar(true);
            fresh->ClearText(true);
            while (box->ChildPar() != fresh)
                box->ChildPar()->DeleteParagraph();
            while (fresh->NextPar())
                fresh->NextPar()->DeleteParagraph();
            targetPar = fresh;
            targetPos = 0;
        } else if (!ClearTextInbetween(locStart, locStartPos, locEnd, locEndPos)) {
            DeleteRange(locStart, locStartPos, locEnd, locEndPos);
        }
    }

    if (!target) {
        // No block to go into: the loaded text is the body.
        for (int i = Count() - 1; i >= 0; --i) {
            TWPRTFDataBlock* b = Items(i);
            if (b != loaded && b->Kind() == wpIsBody && b->Name().isEmpty() &&
                b->TransactionID() != TransactionID())
                DeleteRTFData(b);
        }
        loaded->SetKind(wpIsBody);
        loaded->SetRange(wpraOnAllPages);
        TransactionCommit(true, false);
        EmptyFirstPageHeadersOfATitlePage(*this);
    } else if (!bodyTarget && !inserting) {
        target->Clear();
        StatusMsg(1, QString::fromLatin1(WPStatusInserting));
        int32_t last = 0;
        InsertRTFData(loaded, target, target->FirstPar(), 0, last, false, false);
        DropSupersededSpecialTexts(this);
        TransactionCommit(false, true);
    } else if (inserting && target->_FFirstPar()) {
        StatusMsg(1, QString::fromLatin1(WPStatusInserting));
        const bool overwrite =
            (format.toLower() + QLatin1Char(',')).contains(QLatin1String("-overwriteparattr,"));
        // Tables into tables and single cells follow their own rules; the
        // cursor ends behind the inserted text.
        InsertLoadedText(loaded, target, targetPar, targetPos, SplitPar, overwrite,
                         reader->Switches.FOpt_dontnesttable);
        DropSupersededSpecialTexts(this);
        TransactionCommit(false, true);
    } else {
        if (target) DeleteRTFData(target);
        loaded->SetKind(wpIsBody);
        loaded->SetRange(wpraOnAllPages);
        TransactionCommit(true, false);
        // A document opened in place of the old one has its title page as
        // much as one loaded without a target.
        EmptyFirstPageHeadersOfATitlePage(*this);
        BroadcastToEngines(WPMSG_BodyReplaced, loaded, nullptr);
    }
    BroadcastToEngines(WPMSG_LoadFinished, nullptr, nullptr);
    return true;
}

bool TWPRTFDataCollectionBase::LoadFromStream(QIODevice* Source, const QString& FormatName,
                                              bool InsertText) {
    return LoadFromStream(Source, InsertText, FormatName, false, nullptr, QString(), QString(),
                          QString(), 0, 0, 0, nullptr, {}, nullptr);
}

bool TWPRTFDataCollectionBase::LoadFromFile(const QString& FileName, const QString& FormatName,
                                            bool InsertText) {
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EWPException(
            QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, file.errorString()));
    return LoadFromStream(&file, FormatName, InsertText);
}

bool TWPRTFDataCollectionBase::SetANSIString(const QByteArray& Source, const QString& FormatName) {
    QByteArray data = Source;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return LoadFromStream(&buffer, FormatName, false);
}

} // namespace verbora
