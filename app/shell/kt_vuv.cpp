#include "app/shell/kt_vuv.h"

#include "engine/document/block_contents.h"
#include "engine/document/document_collection.h"
#include "engine/document/document_variables.h"
#include "engine/document/print_parameter.h"
#include "engine/document/section_props.h"
#include "engine/editor/rich_text.h"
#include "engine/editor/rtf_edit.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/model/line_generation.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_style.h"

#include "engine/document/document_startup.h"
#include "engine/document/environment.h"
#include "engine/document/load_save_types.h"
#include "engine/document/reader_writer_base.h"
#include "engine/formats/html_reader.h"
#include "engine/formats/native_format.h"
#include "engine/formats/rtf_reader.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>

#include <exception>

namespace kesto {

using namespace verbora;

namespace {
struct UnitValues {
    TKtViewFlags Flags;
    QString Letterhead, LetterheadCopy;
    bool InsertOwnLetterhead = false;
};
UnitValues& Values() {
    static UnitValues values;
    return values;
}
} // namespace

TKtViewFlags& KtViewFlags() {
    return Values().Flags;
}
QString& KtLetterheadFile() {
    return Values().Letterhead;
}
QString& KtLetterheadFileCopy() {
    return Values().LetterheadCopy;
}
bool& KtInsertOwnLetterhead() {
    return Values().InsertOwnLetterhead;
}

void KtVUVStartup() {
    Values() = UnitValues();
    FieldResultHook() = CheckBoxResultText;
}

void KtVUVShutdown() {
    FieldResultHook() = {};
    Values().Letterhead.clear();
    Values().LetterheadCopy.clear();
}

QString ReadRTFVariable(TWPCustomRtfEdit* editor, const QString& name) {
    if (!editor || !editor->RTFVariables()) return {};
    return editor->RTFVariables()->GetString(name);
}

void WriteRTFVariable(TWPCustomRtfEdit* editor, const QString& name, const QString& value) {
    if (!editor || !editor->RTFVariables()) return;
    editor->RTFVariables()->SetString(name, value);
    editor->SetModified(true);
}

void KtInsertModuleText(TWPCustomRtfEdit* editor, const QString& text) {
    if (!editor || text.isEmpty()) return;
    if (text.contains(QLatin1String("<!Verbora_Format")) ||
        text.contains(QLatin1String("{\\rtf1"))) {
        editor->SetSelectionAsString(text);
        return;
    }
    // Read as UTF-16 text: no reader guesses at its content, and characters
    // beyond the ANSI code page stay. The text takes the caret's attributes.
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    lines.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    QByteArray bytes(reinterpret_cast<const char*>(lines.utf16()), lines.size() * 2);
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    editor->LoadSelectionFromStream(&in, QStringLiteral("UNICODE-nodefaultfont,"), false);
}

QString LoadFileAsNativeText(const QString& fileName) {
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile()) return {};
    try {
        TWPCustomRtfEdit hidden;
        if (!hidden.LoadFromFile(fileName, true, QStringLiteral("AUTO"))) return {};
        return QString::fromLatin1(hidden.AsANSIString(QStringLiteral("VERBORA")));
    } catch (...) {
        return {};
    }
}

namespace {

// What a layout of the whole document rests on beyond its paragraphs (the
// page set-up, format options, hidden kinds, layout mode, zoom), the
// stamps the engine moves with every change of any paragraph's text, of
// the tree, of attributes, and with every line the formatter rebuilds, and
// how many paragraphs are marked to be measured or laid out again. The
// formatter leaves some marks it has no use for (table rows hold no text
// of their own); without a layout in between, marks are only added, so an
// equal count means no paragraph was marked since.
struct LayoutState {
    const TWPCustomRtfEdit* Editor = nullptr;
    const void* Data = nullptr;
    const void* Block = nullptr;
    uint64_t Tree = 0, Text = 0, Attrs = 0, Lines = 0, Marked = 0;
    uint64_t Options = 0, OptionsEx = 0, OptionsEx2 = 0, Hidden = 0, EditBox = 0;
    int32_t Page[9] = {};
    int32_t HeaderFooter = 0, LayoutMode = 0, Zooming = 0;
    bool operator==(const LayoutState&) const = default;
};

LayoutState CurrentLayoutState(TWPCustomRtfEdit* editor) {
    LayoutState s;
    TWPRTFDataCollectionBase* doc = editor->GetRTData();
    s.Editor = editor;
    s.Data = doc;
    s.Block = editor->DisplayedText();
    s.Tree = TParagraph::TreeGeneration();
    s.Text = TParagraph::TextGeneration();
    s.Attrs = WPAttrGeneration();
    s.Lines = LineGeneration();
    if (doc) {
        s.Options = doc->FormatOptions().bits();
        s.OptionsEx = doc->FormatOptionsEx().bits();
        s.OptionsEx2 = doc->FormatOptionsEx2().bits();
        s.Hidden = doc->HiddenAtttrFlags().bits();
        if (const TTextHeader* h = doc->Header()) {
            // clang-format off
            const int32_t page[9] = {h->PageWidth(),   h->PageHeight(),   h->LeftMargin(),
                                     h->RightMargin(), h->TopMargin(),    h->BottomMargin(),
                                     h->MarginHeader(), h->MarginFooter(), h->DefaultTabstop()};
            // clang-format on
            std::copy(std::begin(page), std::end(page), s.Page);
        }
        if (const TWPPrintParameter* print = doc->PrintParameter())
            s.HeaderFooter = int32_t(print->PrintHeaderFooter());
        for (TParagraph* p = doc->FirstPar(); p; p = p->globalnext())
            if (p->prop.contains(paprMustInit) || p->prop.contains(paprMustReformat)) ++s.Marked;
    }
    if (TWPRTFEnginePaint* memo = editor->Memo()) {
        s.EditBox = memo->FEditBoxModes.bits();
        s.LayoutMode = int32_t(memo->LayoutMode());
        s.Zooming = memo->Zooming();
    }
    return s;
}

// The state right after the last LoadDocument laid its document out.
thread_local std::optional<LayoutState> tLoadLayout;

// The readers' repair messages as the user reads them. The readers keep
// their own texts (their problem lists and the status messages other
// handlers get); %1 stands for what a text names.
struct ReaderMessageText {
    const char* reader;
    const char* user;
};
const ReaderMessageText kReaderMessageTexts[] = {
    {kMsgNativeTDMissing, "Eine Tabellenzelle stand außerhalb einer Tabellenzeile; sie wurde "
                          "in eine Zeile gesetzt."},
    {kMsgNativeEndTDMissing, "Das Ende einer Tabellenzelle fehlte; die Zelle wurde geschlossen."},
    {kMsgNativeTRMissing, "Eine Tabellenzeile fehlte; sie wurde ergänzt."},
    {kMsgNativeWrongElement, "Ein Textbereich (etwa eine Kopf- oder Fußzeile) hat ungültige "
                             "Angaben."},
    {kMsgNativeDataNotClosed, "Die Datei endet mitten in den Daten eines Objekts."},
    {kMsgNativeSkipNotClosed, "Die Datei endet mitten in einem übersprungenen Bereich."},
    {kMsgNativeInputEndsInside, "Die Datei endet mitten im Element <%1>; gelesen wurde, was "
                                "davor steht."},
    {kMsgNativeInputEndsInsideTag, "Die Datei endet mitten in einer Auszeichnung <…>; gelesen "
                                   "wurde, was davor steht."},
    {kMsgNativeInputEndsBeforeText, "Die Datei endet vor dem Text des Dokuments."},
    {kMsgNativeNotReadable, "Die Datei ist kein lesbares Kesto-Dokument."},
    {kMsgNativeUnknownObjectClass, "Ein Objekt der unbekannten Art „%1“ wird nicht angezeigt; "
                                   "seine Daten bleiben erhalten."},
    {kMsgRTFInputEndsInsideGroups, "Die Datei endet vorzeitig (%1 offene Gruppen); gelesen "
                                   "wurde, was davor steht."},
    {kMsgHTMLForgottenTR, "Eine Tabellenzeile war nicht begonnen; sie wurde ergänzt."},
    {kMsgHTMLWrongTableClosings, "Tabellen waren falsch geschlossen; sie wurden repariert."},
    {kMsgHTMLMissingTD, "Das Ende einer Tabellenzelle fehlte; die Zelle wurde geschlossen."},
    {kMsgHTMLMissingTR, "Das Ende einer Tabellenzeile fehlte; die Zeile wurde geschlossen."},
    {kMsgHTMLTableLevel, "Das Ende einer Tabelle stand an der falschen Stelle; die Tabelle "
                         "wurde repariert."},
    {kMsgHTMLStyleTooLong, "Eine übermäßig lange Formatangabe (style) wurde übergangen."},
    {WPMsgPictureRefused, "Ein Bild ist beschädigt oder zu kurz für seine Größe; es wird als "
                          "fehlendes Bild gezeigt, seine Daten bleiben erhalten."},
};
// Any other message of a reader.
const QString kOtherReaderMessage =
    QStringLiteral("Ein Teil der Datei war fehlerhaft und wurde übergangen.");

// The reader's text `text` in German: the text of the table whose pattern
// it matches, with what %1 matched put in.
QString ReaderMessageForUser(const QString& text) {
    for (const ReaderMessageText& t : kReaderMessageTexts) {
        const QString pattern = QString::fromUtf8(t.reader);
        const qsizetype at = pattern.indexOf(QLatin1String("%1"));
        if (at < 0) {
            if (text == pattern) return QString::fromUtf8(t.user);
            continue;
        }
        const QString head = pattern.left(at), tail = pattern.mid(at + 2);
        if (text.size() >= head.size() + tail.size() && text.startsWith(head) &&
            text.endsWith(tail))
            return QString::fromUtf8(t.user).arg(
                text.mid(head.size(), text.size() - head.size() - tail.size()));
    }
    return kOtherReaderMessage;
}

// Collects the readers' messages of one load from the document's status
// messages, in German, and hands every message on to the handler installed
// before as the reader gave it.
class ReaderMessageCollector {
public:
    using Handler = decltype(TWPRTFDataCollectionBase::OnStatus);
    ReaderMessageCollector(TWPRTFDataCollectionBase* doc, QStringList& messages) : FDoc(doc) {
        if (!FDoc) return;
        FOld = FDoc->OnStatus;
        FDoc->OnStatus = [this, &messages](TWPRTFDataCollectionBase* sender, int32_t code,
                                           const QString& msg, uint32_t ms) {
            if ((code == kStatusReaderRepair || code == kStatusHTMLTableRepair) &&
                msg != QLatin1String(WPStatusLoaded) && msg != QLatin1String(WPStatusInserting))
                messages << ReaderMessageForUser(msg);
            if (FOld) FOld(sender, code, msg, ms);
        };
    }
    ~ReaderMessageCollector() {
        if (FDoc) FDoc->OnStatus = FOld;
    }
    ReaderMessageCollector(const ReaderMessageCollector&) = delete;
    ReaderMessageCollector& operator=(const ReaderMessageCollector&) = delete;

private:
    TWPRTFDataCollectionBase* FDoc;
    Handler FOld;
};

// A file that holds no more than the beginning of the own format's first
// line was cut before any reader could know it: no reader tells.
bool IsCutNativeHeader(const QString& fileName) {
    const QByteArray header(kNativeHeader);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.read(header.size() + 8).trimmed();
    return !bytes.isEmpty() && bytes.size() < header.size() && header.startsWith(bytes);
}

const QString kMissing = QStringLiteral("Die Datei ist nicht vorhanden.");
const QString kNoAccess = QStringLiteral("Sie haben keine Berechtigung, die Datei zu lesen.");
const QString kUnreachable =
    QStringLiteral("Auf die Datei kann nicht zugegriffen werden (Fehler %1).");
const QString kFolder = QStringLiteral("Das ist ein Ordner und keine Datei.");
const QString kNotRegular = QStringLiteral(
    "Das ist keine gewöhnliche Datei, sondern ein Gerät, eine Pipe oder ein Socket.");
const QString kTooLarge =
    QStringLiteral("Die Datei ist %1 MB groß; Kesto öffnet Dokumente bis %2 MB.");
const QString kNotText = QStringLiteral(
    "Die Datei ist weder Text noch ein Dokument in einem Format, das Kesto lesen kann.");
// How much of a file the content test looks at.
constexpr qint64 kContentTestSize = 64 * 1024;
// What the readers look at to recognise their format.
constexpr qsizetype kReaderSniffSize = 500;

// Whether a reader takes the file by its first bytes.
bool RecognisedByAReader(const QByteArray& head) {
    const TVerboraBasicEnviroment* env = GlobalVerboraEnvironment();
    if (!env) return false;
    QByteArray sniff = head.left(kReaderSniffSize);
    sniff.append(QByteArray(kReaderSniffSize - sniff.size(), '\0'));
    for (const TVerboraReaderWriterClass* c : env->ReaderList())
        if (c && c->DoAcceptsContents(sniff)) return true;
    return false;
}

// Whether the bytes can be the start of a text: 8-bit text and UTF-8 hold
// no zero bytes and next to no control characters; UTF-16 text holds its
// zero bytes at even or at odd positions only.
bool LooksLikeText(const QByteArray& head) {
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF")) return true;
    qsizetype zeroEven = 0, zeroOdd = 0, controls = 0;
    for (qsizetype i = 0; i < head.size(); ++i) {
        const uint8_t b = uint8_t(head[i]);
        if (b == 0) {
            ++(i % 2 ? zeroOdd : zeroEven);
        } else if (b < 0x20 && b != 9 && b != 10 && b != 11 && b != 12 && b != 13 && b != 26 &&
                   b != 27) {
            ++controls;
        }
    }
    if (zeroEven > 0 && zeroOdd > 0) return false;
    const qsizetype zeros = zeroEven + zeroOdd;
    // Wide text has a zero in every second byte of its Latin letters.
    if (zeros > 0 && zeros * 4 < head.size()) return false;
    return controls * 100 <= head.size();
}

} // namespace

QString DocumentFileRefusal(const QString& fileName) {
    if (fileName.isEmpty()) return kMissing;
    const QByteArray path = QFile::encodeName(fileName);
    struct stat st {};
    if (::stat(path.constData(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG) return kMissing;
        if (errno == EACCES) return kNoAccess;
        return kUnreachable.arg(errno);
    }
    if (S_ISDIR(st.st_mode)) return kFolder;
    if (!S_ISREG(st.st_mode)) return kNotRegular;
    if (st.st_size > kMaxDocumentFileSize)
        return kTooLarge.arg(qint64(st.st_size) >> 20).arg(kMaxDocumentFileSize >> 20);
    // Opened without waiting: the file may have become a pipe meanwhile.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == EACCES || errno == EPERM ? kNoAccess : kUnreachable.arg(errno);
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return kUnreachable.arg(0);
    }
    const QByteArray head = file.read(kContentTestSize);
    if (!RecognisedByAReader(head) && !LooksLikeText(head)) return kNotText;
    return {};
}

QString FormattedDocumentFormatOf(const QString& fileName) {
    const TVerboraBasicEnviroment* env = GlobalVerboraEnvironment();
    QFile file(fileName);
    if (!env || !file.open(QIODevice::ReadOnly)) return {};
    QByteArray sniff = file.read(kReaderSniffSize);
    if (sniff.isEmpty()) return {};
    sniff.append(QByteArray(kReaderSniffSize - sniff.size(), '\0'));
    // As loading chooses: a reader of another format before the web page's,
    // whose test is the loosest.
    const TVerboraReaderWriterClass* found = nullptr;
    for (const TVerboraReaderWriterClass* c : env->ReaderList()) {
        if (!c || !c->DoAcceptsContents(sniff)) continue;
        if (!found || found->DoAcceptsFormatName(QStringLiteral("HTML"))) found = c;
    }
    if (!found) return {};
    for (const QString& format :
         {QStringLiteral("RTF"), QString::fromLatin1(WPNativeFormatName), QStringLiteral("HTML")})
        if (found->DoAcceptsFormatName(format)) return format;
    return {};
}

bool TakeCurrentLoadLayout(TWPCustomRtfEdit* editor) {
    std::optional<LayoutState> kept;
    kept.swap(tLoadLayout);
    // A reformat asked for since would lay the document out anew.
    TWPRTFDataCollectionBase* doc = editor ? editor->GetRTData() : nullptr;
    return doc && kept && !doc->RTFEngineParams.NeedReformat && *kept == CurrentLayoutState(editor);
}

bool LoadDocument(TWPCustomRtfEdit* editor, const QString& fileName) {
    QStringList readerMessages;
    return LoadDocument(editor, fileName, readerMessages);
}

bool LoadDocument(TWPCustomRtfEdit* editor, const QString& fileName, QStringList& readerMessages) {
    tLoadLayout.reset();
    readerMessages.clear();
    if (!editor || fileName.isEmpty() || !QFileInfo::exists(fileName)) return false;
    editor->Clear();
    {
        // The readers tell what they repaired or left out through the
        // document's status messages; the load's own progress texts are no
        // news about the file.
        TWPRTFDataCollectionBase* doc = editor->GetRTData();
        ReaderMessageCollector collect(doc, readerMessages);
        editor->LoadFromFile(fileName, true);
    }
    if (readerMessages.isEmpty() && IsCutNativeHeader(fileName))
        readerMessages << ReaderMessageForUser(QString::fromLatin1(kMsgNativeInputEndsBeforeText));
    if (auto* rich = dynamic_cast<TWPCustomRichText*>(editor)) rich->SetWorkOnText(wpIsBody);
    editor->SetModified(false);
    editor->SetCPPosition(0);
    // The reformat of the whole document arranges the pages and repaints;
    // the refresh that follows only needs the scroll bars set. Its own
    // layout pass would lay out the document just laid out once more.
    editor->ReformatAll(true, true);
    editor->UpdateVertScrollBar();
    editor->UpdateHorzScrollBar();
    tLoadLayout = CurrentLayoutState(editor);
    return !editor->IsEmpty();
}

} // namespace kesto

namespace kesto {

bool RenameParStyle(verbora::TWPCustomRtfEdit* editor, const QString& oldName,
                    const QString& newName) {
    using namespace verbora;
    if (!editor || !editor->GetRTData() || !editor->GetRTData()->RTFProps()) return false;
    TWPRTFStyleCollection* styles = editor->GetRTData()->RTFProps()->ParStyles();
    TWPRTFStyleElement* style = styles ? styles->GetStyle(oldName) : nullptr;
    if (!style) return false;
    style->SetName(newName);
    return true;
}

} // namespace kesto
