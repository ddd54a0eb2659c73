/*
 * Runs a PDF export by turning calls on the exporter into numbered actions, with small records as
 * arguments, for the loaded PDF engine library. BeginDoc opens an environment, sends the settings
 * and starts the document; pages and watermark forms are then opened, drawn and closed one at a
 * time, and EndDoc saves and tears everything down. Drawing goes either straight to the library as
 * an action or onto a recording canvas, made on first use, whose stream is sent when the page or
 * form closes. FPrinting, FPageOpen and pdf_env hold the state that decides which calls are
 * allowed.
 */
#include "engine/merge/pdf_export.h"

#include "engine/layout/metafile.h"
#include "engine/model/gdi_comments.h"
#include "engine/model/wp_units.h"
#include "platform/codepage.h"
#include "platform/graphics/page_stream_writer.h"
#include "platform/graphics/recording_canvas.h"
#include "platform/widgets/url_opener.h"
#include "platform/wp_exception.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMainWindow>
#include <QPrinter>
#include <QPrinterInfo>
#include <QUrl>
#include <QWidget>
#include <QtEndian>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace verbora {

using kesto::platform::EWPException;
namespace kp = kesto::platform;

namespace {
const QString kNoFilename = QStringLiteral("No filename or InMemoryMode was specified!");
const QString kCannotStartEngine = QStringLiteral("Cannot start PDF Document!");
const QString kInitFailed = QStringLiteral("Initialization of PDF Engine failed");
// The export's user sees why a PDF could not be started, in German, with
// the file and the reason.
const QString kCannotStart = QStringLiteral("Die PDF-Datei \"%1\" kann nicht angelegt werden: %2");
const QString kNoFolder = QStringLiteral("Der Ordner \"%1\" existiert nicht.");
const QString kNotAFolder = QStringLiteral("\"%1\" ist kein Ordner.");
const QString kTargetIsFolder = QStringLiteral("Unter diesem Namen gibt es bereits einen Ordner.");
const QString kFolderReadOnly = QStringLiteral("Im Ordner \"%1\" darf nicht geschrieben werden.");
const QString kOtherReason = QStringLiteral("Die Datei lässt sich nicht schreiben (%1).");
// What went wrong at the end of an export, in German, with the file.
const QString kNoPages =
    QStringLiteral("Die PDF-Datei \"%1\" wurde nicht gespeichert: das Dokument hat keine Seite.");
const QString kCannotSave =
    QStringLiteral("Die PDF-Datei \"%1\" konnte nicht gespeichert werden: %2");
const QString kStartPageOutside =
    QStringLiteral("StartPage is only allowed within StartDoc and EndDoc!");
const QString kStartPageRequired = QStringLiteral("StartPage() is required!");
const QString kColorRange = QStringLiteral("Color values are expected in the range 0..1");
const QString kAttachOutside =
    QStringLiteral("AddFileAttachment is only allowed within StartDoc and EndDoc!");
const QString kXmpAfterBegin = QStringLiteral("AddXMPExtra is only allowed before BeginDoc!");
const QString kCannotConvert = QStringLiteral("Cannot convert ");
const QString kCorruptMetafile = QStringLiteral("PDF Engine - metafile is corrupt, cannot destroy");
const QString kWroteDebug = QStringLiteral("Wrote debug file:");
const QString kDebugFailed = QStringLiteral("Problem while writing debug file:");
// The default producer names the PDF engine; the program puts its own
// name in its place.
const QString kDefaultProducer = QStringLiteral("Verbora PDF Engine");

// Units per inch assumed when a page brings no resolution; also what BeginDoc and
// EndEngineDocument reset to.
constexpr int32_t kDefaultRes = 72;
// Takes the place of InputfileMode whenever PDFReadMode asks for reading.
constexpr int32_t kInputFromReadMode = 2;
constexpr int32_t kReserved10Value = 400;
// Stands at offset 4 in both kinds of colour record, those of SetColorEx and of SelectColorMode.
constexpr int32_t kColorMarker = 291100;
constexpr int32_t kPngOnCanvas = 3021;
constexpr int32_t kJpgOnCanvas = 3022;
constexpr int32_t kPngFileOnCanvas = 2006;
constexpr int32_t kEmbedName = 3009;
constexpr int32_t kEmbedRecord = 3010;
// EmbedData's header: 100 bytes of name, the icon at 100, the compression at 104 and the rest
// zero. The file part of kEmbeddedFileSize bytes follows, then the data.
constexpr int kEmbedHeaderSize = 116;
constexpr int kEmbeddedFileSize = 78;
// One less than the 100 bytes of the field, so that the zero-filled record always ends the name
// with a zero. kEmbedSubTypeMax does the same for its 40 bytes.
constexpr int kEmbedNameMax = 99;
constexpr int kEmbedSubTypeMax = 39;
// Points that fit in PDFAnnotationRecord itself; SendAnnotation enlarges the buffer for more.
constexpr int kAnnotationPointsInRecord = 4;

// Why a file of that name cannot be written, when that can be seen before
// writing; empty when the target looks writable.
QString KnownUnwritable(const QString& fileName) {
    // The tests run from the target up to its folder and the first failure gives the reason, a
    // German text ready for the message. BeginDoc asks before any page is painted, EndDoc asks
    // again when saving has failed.
    const QFileInfo target(fileName);
    const QFileInfo folder(target.absolutePath());
    const QString folderName = QDir::toNativeSeparators(folder.absoluteFilePath());
    if (target.isDir()) return kTargetIsFolder;
    if (!folder.exists()) {
        // A file where the path expects a folder is a different mistake
        // from a folder that is missing.
        for (QFileInfo up(folder.absolutePath()); !up.isRoot(); up = QFileInfo(up.absolutePath())) {
            // Stops at the nearest ancestor that exists. For "/a/b/c/out.pdf" with "/a/b" being a
            // file, the folder "/a/b/c" is missing and the first step up finds "/a/b", which is
            // then named as no folder. If "/a/b" is a folder, the loop ends and "/a/b/c" is
            // reported missing.
            if (up.exists()) {
                if (!up.isDir())
                    return kNotAFolder.arg(QDir::toNativeSeparators(up.absoluteFilePath()));
                break;
            }
        }
        return kNoFolder.arg(folderName);
    }
    if (!folder.isDir()) return kNotAFolder.arg(folderName);
    if (!folder.isWritable()) return kFolderReadOnly.arg(folderName);
    return QString();
}

// "D:" and fourteen digits from year to second, without a time zone. An invalid date leaves the
// bare "D:", so Attach tests validity before calling.
QString EngineDate(const QDateTime& d) {
    return QStringLiteral("D:") + d.toString(QStringLiteral("yyyyMMddHHmmss"));
}

// A zero-terminated 8-bit text of at most `size - 1` characters.
void PutText(char* to, size_t size, const QByteArray& text) {
    // The size must be at least 1, since size - 1 is unsigned. A field of 8 given 10 characters
    // takes 7 and the zero.
    const size_t n = std::min(size - 1, size_t(text.size()));
    std::memcpy(to, text.constData(), n);
    to[n] = '\0';
}

// The comma text of a list: items with blanks, commas or quotes are quoted,
// quotes doubled.
QString CommaText(const QStringList& items) {
    // The items a, b c and d"e become a,"b c","d""e". An empty item is written as a pair of
    // quotes, so it still counts as an item.
    QStringList out;
    for (const QString& s : items) {
        const bool quote = s.isEmpty() || s.contains(u' ') || s.contains(u',') ||
                           s.contains(u'"') || s.contains(u'\t');
        if (!quote) {
            out << s;
            continue;
        }
        QString q = s;
        q.replace(u'"', QStringLiteral("\"\""));
        out << u'"' + q + u'"';
    }
    return out.join(u',');
}

// A file that cannot be opened and an empty file both give no bytes; pass ok where the difference
// matters.
QByteArray ReadFileBytes(const QString& name, bool* ok = nullptr) {
    QFile f(name);
    const bool opened = f.open(QIODevice::ReadOnly);
    if (ok) *ok = opened;
    return opened ? f.readAll() : QByteArray();
}

// Little-endian whatever the machine, because the records have a fixed byte layout. The caller
// must have sized the array to at least offset + 4.
void PutI32(QByteArray& b, int offset, int32_t v) {
    qToLittleEndian<int32_t>(v, b.data() + offset);
}

void PutF32(QByteArray& b, int offset, float v) {
    qToLittleEndian<float>(v, b.data() + offset);
}

// A picture that cannot be drawn here, as a recorded page of w x h: the
// picture placeholder of the layout.
std::unique_ptr<kp::RecordingCanvas> PlaceholderPage(int32_t w, int32_t h, int32_t dpi) {
    // Both sides are raised to at least 1, so a picture without a size still gives a valid page.
    auto page = std::make_unique<kp::RecordingCanvas>(QSize(std::max(1, w), std::max(1, h)), dpi,
                                                      dpi, kp::CanvasOutput::Pdf);
    DrawMetafilePlaceholder(*page, QRect(0, 0, std::max(1, w), std::max(1, h)));
    return page;
}

} // namespace

void TWPPDFExportInfo::Assign(const TWPPDFExportInfo& from) {
    Author = from.Author;
    Date = from.Date;
    ModDate = from.ModDate;
    Producer = from.Producer;
    Title = from.Title;
    Subject = from.Subject;
    Keywords = from.Keywords;
    Strings = from.Strings;
}

// Returns a reference so that the opener can be replaced. EndDoc tests it before calling, so an
// empty function turns launching off.
TWPPDFLaunchProc& PDFLaunchHook() {
    // The viewer is started through the program's one replaceable opener.
    static TWPPDFLaunchProc hook = [](const QString& fileName) {
        kesto::platform::OpenUrl(QUrl::fromLocalFile(fileName));
    };
    return hook;
}

TWPCustomPDFExport::TWPCustomPDFExport() {
    Info.Producer = kDefaultProducer;
    // Both dates are those of the exporter's creation, not of BeginDoc; a long-lived exporter
    // keeps them until someone sets new ones.
    Info.Date = Info.ModDate = QDateTime::currentDateTime();
}

TWPCustomPDFExport::~TWPCustomPDFExport() {
    // A document still open is given up, never saved half-way; the engine
    // library is let go.
    UpdateReferenceDC(false);
    // The library holds this object as the user pointer of its callback, so the environment has to
    // end before the object does. The count on the library goes back last.
    FinalizeEngineDocument();
    FCanvas.reset();
    FPrinting = false;
    FPageOpen = false;
    UnloadPDFEngine();
}

// Copies settings, not a running document: the event handlers, Stream and the page state stay
// those of this object.
void TWPCustomPDFExport::Assign(const TWPCustomPDFExport& from) {
    Filename = from.Filename;
    InMemoryMode = from.InMemoryMode;
    AutoLaunch = from.AutoLaunch;
    Info.Assign(from.Info);
    FontMode = from.FontMode;
    CidFontMode = from.CidFontMode;
    // Written to FValue directly, as is Modes below, so the corrections in SetPDFAMode and
    // SetModes do not run and the source's value arrives unchanged.
    PDFAMode.FValue = from.PDFAMode;
    PreselectedCJK = from.PreselectedCJK.value();
    JPEGQuality = from.JPEGQuality.value();
    EncodeStreamMethod = from.EncodeStreamMethod;
    CompressStreamMethod = from.CompressStreamMethod;
    PageMode = from.PageMode;
    ZoomMode = from.ZoomMode;
    CreateThumbnails = from.CreateThumbnails;
    CreateOutlines = from.CreateOutlines;
    ConvertJPEGData = from.ConvertJPEGData;
    Modes.FValue = from.Modes;
    ModesEx = from.ModesEx.value();
    Options = from.Options.value();
    Encryption = from.Encryption;
    Security = from.Security;
    UserPassword = from.UserPassword;
    OwnerPassword = from.OwnerPassword;
    ExcludedFonts = from.ExcludedFonts;
    Type3Fonts = from.Type3Fonts;
    MergeStart = from.MergeStart.value();
    ExtraMessages = from.ExtraMessages;
    InputfileMode = from.InputfileMode;
    InputFile = from.InputFile;
    CanvasReference = from.CanvasReference;
}

// --- setters that reach an open document at once ---------------------------

void TWPCustomPDFExport::SetPDFAMode(const TWPPDFAMode& v) {
    // Level A needs embedded fonts, so the three font modes listed below are replaced by
    // wpEmbedTrueTypeFonts; other modes stay. Unlike the setters that follow, this one sends
    // nothing to an open document: the value goes out with the next SendEngineSettings.
    PDFAMode.FValue = v;
    if (v == wpPDFALevelA &&
        (FontMode == wpUseTrueTypeFonts || FontMode == wpEmbedSymbolTrueTypeFonts ||
         FontMode == wpUseBase14Type1Fonts))
        FontMode = wpEmbedTrueTypeFonts;
}

void TWPCustomPDFExport::SetPreselectedCJK(const int32_t& v) {
    // The value is stored whether or not a document is open. Without one, SendEngineSettings
    // passes it on at the next start; the setters below work the same way.
    PreselectedCJK.FValue = v;
    if (pdf_env) PDFEngineSetIProp(WPPDF_IPROP_PRESELECTEDCJK, v);
}

void TWPCustomPDFExport::SetJPEGQuality(const TWPJPEGQuality& v) {
    JPEGQuality.FValue = v;
    if (pdf_env) PDFEngineSetIProp(WPPDF_IPROP_JPEGQUALITY, int32_t(v));
}

void TWPCustomPDFExport::SetModes(const TWPDevModes& v) {
    // The two high-resolution flags exclude each other, and the one just added wins. With
    // wpAlwaysHighResPDF set, asking for both drops it because wpNeverHighResPDF is new. With
    // wpNeverHighResPDF set, asking for both drops that one in the second test. Starting from
    // neither, wpNeverHighResPDF wins.
    TWPDevModes m = v;
    if (m.contains(wpNeverHighResPDF) && !Modes.FValue.contains(wpNeverHighResPDF))
        m.erase(wpAlwaysHighResPDF);
    if (m.contains(wpAlwaysHighResPDF)) m.erase(wpNeverHighResPDF);
    Modes.FValue = m;
    if (pdf_env) PDFEngineSetIProp(WPPDF_IPROP_MODES, int32_t(m.bits()));
}

void TWPCustomPDFExport::SetModesEx(const TWPDeviceModesEx& v) {
    ModesEx.FValue = v;
    if (pdf_env) PDFEngineSetIProp(WPPDF_IPROP_MODESEX, int32_t(v.bits()));
}

void TWPCustomPDFExport::SetOptions(const TWPPDFOptions& v) {
    Options.FValue = v;
    if (pdf_env) PDFEngineSetIProp(WPPDF_IPROP_OPTIONS, int32_t(v.bits()));
}

void TWPCustomPDFExport::SetMergeStart(const QByteArray& v) {
    MergeStart.FValue = v;
    if (pdf_env) EngineSetSProp8(WPPDF_SPROP_MERGESTART, v);
}

void TWPCustomPDFExport::SetPrinting(bool value) {
    // Setting the current value again neither restarts nor ends a document.
    if (value == FPrinting) return;
    if (value)
        BeginDoc();
    else
        EndDoc();
}

bool TWPCustomPDFExport::EMFErrorDuringCreation() const {
    // While the document is open the library knows; afterwards the flag that EndEngineDocument
    // saved answers.
    if (pdf_env && FDLLOK)
        return EntryPoints().Action(pdf_env, WPPDF_ACT_PAGEFAILED, 0, nullptr) == 1;
    return FEMFError;
}

// --- the library's document ----------------------------------------------

int32_t TWPCustomPDFExport::Action(int32_t id, intptr_t value, void* data) {
    // Without an environment the result is -1, so drawing methods can call this without a test of
    // their own. The data pointer just has to last for the call.
    if (!pdf_env || !FDLLOK) return -1;
    return EntryPoints().Action(pdf_env, id, value, data);
}

void TWPCustomPDFExport::EngineSetSProp(int32_t id, const QString& value) {
    if (!pdf_env) throw EWPException(QStringLiteral("Please call SetIProp after BeginDoc"));
    const TWPPDFEntryPoints& e = EntryPoints();
    // UTF-16 needs both the mode and the entry, as SetSPropW may be missing. Otherwise the text
    // goes as UTF-8 or code page 1252, depending on Info.IsUTF8.
    if (FUniCodeMode && e.SetSPropW)
        e.SetSPropW(pdf_env, id, reinterpret_cast<const char16_t*>(value.utf16()));
    else
        e.SetSProp(pdf_env, id, (Info.IsUTF8 ? value.toUtf8() : kp::ToCp1252(value)).constData());
}

// For values that are bytes already and must not be converted again, such as passwords and
// formatted dates.
void TWPCustomPDFExport::EngineSetSProp8(int32_t id, const QByteArray& value) {
    if (!pdf_env) throw EWPException(QStringLiteral("Please call SetIProp after BeginDoc"));
    EntryPoints().SetSProp(pdf_env, id, value.constData());
}

void TWPCustomPDFExport::InitEngineEnvironment() {
    FNextFieldNumber = 1;
    // Loading comes first, as everything after it calls into the library. It returns at once if
    // this exporter already holds it.
    LoadPDFEngine();
    // Ends an environment left from an earlier document, so that Initialize does not overwrite a
    // handle nobody could finalise any more.
    FinalizeEngineDocument();
    // The library keeps this address for its callback, so the exporter must stay where it is until
    // the environment is finalised.
    pdf_env = EntryPoints().Initialize(0, 0, 0, 1, &TWPCustomPDFExport::PDFEngineCallback, this);
    if (!pdf_env) throw EWPException(kInitFailed);
    FDLLInUSE = 1;
    // A PageCount of 0 means not given and leaves the internal count as it was.
    if (PageCount != 0) FInternPageCount = PageCount;
    FPageNumber = 0;
    // The form names stand for forms inside one document, so the list starts anew with it.
    FWatermarks.clear();
    FEngineMessage.clear();
}

void TWPCustomPDFExport::SendEngineSettings() {
    // Runs after BeforeBeginDoc, so whatever that handler changes still reaches the library, and
    // before the start action.
    const TWPPDFEntryPoints& e = EntryPoints();
    const auto iprop = [this](int32_t id, int32_t v) { PDFEngineSetIProp(id, v); };
    // Goes by the presence of the entry and not by FUniCodeMode, because the XMP parts are sent
    // before that mode has been worked out. The fallback is UTF-8.
    const auto wide = [&](int32_t id, const QString& v) {
        if (e.SetSPropW)
            e.SetSPropW(pdf_env, id, reinterpret_cast<const char16_t*>(v.utf16()));
        else
            e.SetSProp(pdf_env, id, v.toUtf8().constData());
    };
    iprop(WPPDF_IPROP_ENCODESTREAM, EncodeStreamMethod);
    iprop(WPPDF_IPROP_COMPRESSSTREAM, CompressStreamMethod);
    iprop(WPPDF_IPROP_PAGEMODE, PageMode);
    iprop(WPPDF_IPROP_ZOOMMODE, ZoomMode);
    iprop(WPPDF_IPROP_FONTMODE, FontMode);
    iprop(WPPDF_IPROP_CONVERTJPEG, ConvertJPEGData ? 1 : 0);
    iprop(WPPDF_IPROP_ENCRYPTION, int32_t(Encryption.bits()));
    iprop(WPPDF_IPROP_CIDFONTMODE, CidFontMode);
    iprop(WPPDF_IPROP_PDFAMODE, PDFAMode.value());
    iprop(WPPDF_IPROP_PRESELECTEDCJK, PreselectedCJK.value());
    wide(WPPDF_SPROP_XMPSCHEMA, FXMPSchema);
    wide(WPPDF_SPROP_XMPINFO, FXMPInfo);
    iprop(WPPDF_IPROP_MODESEX, int32_t(ModesEx.value().bits()));
    iprop(WPPDF_IPROP_SECURITY, Security);
    iprop(WPPDF_IPROP_JPEGQUALITY, JPEGQuality.value());
    iprop(WPPDF_IPROP_THUMBNAILS, CreateThumbnails ? 1 : 0);
    iprop(WPPDF_IPROP_MODES, int32_t(Modes.value().bits()));
    iprop(WPPDF_IPROP_OPTIONS, int32_t(Options.value().bits()));
    iprop(WPPDF_IPROP_PDFREADMODE, PDFReadMode);
    // Reading an input file overrides the configured InputfileMode.
    iprop(WPPDF_IPROP_INPUTFILEMODE,
          PDFReadMode != wpReadNone ? kInputFromReadMode : InputfileMode);
    iprop(WPPDF_IPROP_EMBEDFONTMSG, ExtraMessages.contains(wpOnEmbedFonts) ? 1 : 0);
    // Strings go as UTF-16 when the library takes them so.
    if (FVersion >= 4)
        FUniCodeMode = (e.SetIProp(nullptr, WPPDF_PROBE_UNICODE, 0) & 0xFF) != 0;
    else
        FUniCodeMode = fLoadedDLLName.toLower().contains(QStringLiteral("w."));
    // From version 4 on the library was asked; an older one is judged by its file name, so
    // "enginew.dll" counts as a Unicode library because it contains "w.". This has to be settled
    // before the texts below choose their encoding.
    if (FUniCodeMode) iprop(WPPDF_IPROP_UNICODE, 1);
    iprop(WPPDF_IPROP_INFOUTF8, Info.IsUTF8 ? 1 : 0);
    EngineSetSProp8(WPPDF_SPROP_CREATIONDATE, EngineDate(Info.Date).toLatin1());
    EngineSetSProp8(WPPDF_SPROP_MODDATE, EngineDate(Info.ModDate).toLatin1());
    const QString lines = Info.Strings.join(u'\n');
    // With Info.IsUTF8 the texts take the 8-bit branch even in a Unicode library, since they are
    // then sent as UTF-8.
    if (FUniCodeMode && !Info.IsUTF8) {
        wide(WPPDF_SPROP_AUTHOR, Info.Author);
        wide(WPPDF_SPROP_PRODUCER, Info.Producer);
        wide(WPPDF_SPROP_TITLE, Info.Title);
        wide(WPPDF_SPROP_SUBJECT, Info.Subject);
        wide(WPPDF_SPROP_KEYWORDS, Info.Keywords);
        wide(WPPDF_SPROP_EXCLUDEDFONTS, ExcludedFonts.join(u','));
        wide(WPPDF_SPROP_INPUTFILE, InputFile);
        if (!Info.Strings.isEmpty()) wide(WPPDF_SPROP_INFOLINES, lines);
        wide(WPPDF_SPROP_COPYRIGHT, Info.CopyrightNotice);
        wide(WPPDF_SPROP_COPYRIGHTURL, Info.CopyrightURL);
        wide(WPPDF_SPROP_TYPE3FONTS, Type3Fonts.join(u','));
    } else {
        // 8-bit: the system code page, or UTF-8 when the information says so.
        const auto narrow = [this](int32_t id, const QString& v) {
            EngineSetSProp8(id, Info.IsUTF8 ? v.toUtf8() : kp::ToCp1252(v));
        };
        narrow(WPPDF_SPROP_AUTHOR, Info.Author);
        narrow(WPPDF_SPROP_PRODUCER, Info.Producer);
        narrow(WPPDF_SPROP_TITLE, Info.Title);
        narrow(WPPDF_SPROP_SUBJECT, Info.Subject);
        narrow(WPPDF_SPROP_COPYRIGHT, Info.CopyrightNotice);
        narrow(WPPDF_SPROP_COPYRIGHTURL, Info.CopyrightURL);
        iprop(WPPDF_IPROP_PUBLICDOMAIN, Info.CopyrightPublicDomain ? 1 : 0);
        narrow(WPPDF_SPROP_TYPE3FONTS, Type3Fonts.join(u','));
        narrow(WPPDF_SPROP_KEYWORDS, Info.Keywords);
        narrow(WPPDF_SPROP_EXCLUDEDFONTS, ExcludedFonts.join(u','));
        narrow(WPPDF_SPROP_INPUTFILE, InputFile);
        narrow(WPPDF_SPROP_INFOLINES, lines);
    }
    // Passwords and the merge start go as the bytes they are, whichever branch ran above.
    EngineSetSProp8(WPPDF_SPROP_USERPASSWORD, UserPassword);
    EngineSetSProp8(WPPDF_SPROP_OWNERPASSWORD, OwnerPassword);
    EngineSetSProp8(WPPDF_SPROP_MERGESTART, MergeStart.value());
    iprop(WPPDF_IPROP_RESERVED10, kReserved10Value);
}

// Returns the library's answer, 0 for success. A refused start leaves the environment open for
// BeginDoc to clean up, whereas an exception ends it here.
int32_t TWPCustomPDFExport::StartEngineDocument() {
    InitEngineEnvironment();
    try {
        if (OnUpdateGauge) OnUpdateGauge(this, 0);
        if (BeforeBeginDoc) BeforeBeginDoc(this);
        SendEngineSettings();
        const TWPPDFEntryPoints& e = EntryPoints();
        // A document meant for memory is started without a name; the library then gets a null
        // pointer.
        if ((InMemoryMode && Stream) || Filename.isEmpty())
            return e.Action(pdf_env, WPPDF_ACT_STARTDOC, 0, nullptr);
        if (FUniCodeMode)
            return e.Action(
                pdf_env, WPPDF_ACT_STARTDOC, 0,
                const_cast<char16_t*>(reinterpret_cast<const char16_t*>(Filename.utf16())));
        // Held in a variable because the library reads through the pointer during the call.
        QByteArray name = QFile::encodeName(Filename);
        return e.Action(pdf_env, WPPDF_ACT_STARTDOC, 0, name.data());
    } catch (...) {
        // A handler or a setting may throw; the half-prepared environment must not outlive that.
        FinalizeEngineDocument();
        throw;
    }
}

// Start first, then check the target, then open up for pages. Any failure leaves no environment
// behind and FPrinting false. FLastError is 1 after a refused start and 2 after a failed save in
// EndDoc.
void TWPCustomPDFExport::BeginDoc() {
    FLastError = 0;
    InputPageCount = 0;
    FEMFError = false;
    FXRes = FYRes = kDefaultRes;
    // There must be somewhere for the result to go, unless the run just reads an input file.
    if (Filename.isEmpty() && !InMemoryMode && PDFReadMode == wpReadNone)
        throw EWPException(kNoFilename);
    if (FPrinting) return; // a document is already in progress
    const int32_t started = StartEngineDocument();
    // A target that cannot take the file is refused here, before any page
    // is painted, with the reason the user can act on.
    const bool toFile = !(InMemoryMode && Stream) && !Filename.isEmpty();
    const QString reason = toFile ? KnownUnwritable(Filename) : QString();
    if (started != 0 || !reason.isEmpty()) {
        // If the library did start but the target is refused, its document has to be closed before
        // the environment is finalised.
        if (started == 0) Action(WPPDF_ACT_CLOSE, 0, nullptr);
        FinalizeEngineDocument();
        FLastError = 1;
        if (reason.isEmpty()) throw EWPException(kCannotStartEngine);
        throw EWPException(kCannotStart.arg(QDir::toNativeSeparators(Filename), reason));
    }
    try {
        FAborted = false;
        TWPPDF_InitRec first{};
        PrepareFirstPage(-1, first, kDefaultRes, kDefaultRes);
        // Set before AfterBeginDoc runs, so that its handler may already start pages; the catch
        // block takes it back.
        FPrinting = true;
        UpdateReferenceDC(true);
        if (AfterBeginDoc) AfterBeginDoc(this);
    } catch (...) {
        FPrinting = false;
        UpdateReferenceDC(false);
        FinalizeEngineDocument();
        throw;
    }
}

// Ignores its arguments here and merely clears the flag.
void TWPCustomPDFExport::PrepareFirstPage(int32_t, TWPPDF_InitRec&, int32_t, int32_t) {
    FStartFirstPage = false;
}

// Does nothing here. EndPage calls it while the canvas is still open, so drawing done at this
// point would still land on the page.
void TWPCustomPDFExport::PageClosing(int32_t) {}

void TWPCustomPDFExport::EnterCanvasLock() {
    // Without engine state there is no lock and nothing happens. Each successful call needs one
    // LeaveCanvasLock, on the exception path too.
    if (std::recursive_mutex* lock = PDFCanvasLock()) lock->lock();
}

void TWPCustomPDFExport::LeaveCanvasLock() {
    if (std::recursive_mutex* lock = PDFCanvasLock()) lock->unlock();
}

void TWPCustomPDFExport::UpdateReferenceDC(bool starting) {
    // The screen's resolution is set first, so that each early return below leaves a usable
    // reference.
    FRefDpiX = FRefDpiY = WPScreenPixelsPerInch;
    if (!starting || CanvasReference != wprefPrinter) return;
    // The current printer's resolution; without a printer, or when it
    // cannot be asked, the screen stays the reference.
    if (QPrinterInfo::availablePrinters().isEmpty()) return;
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) return;
    QPrinter printer(info, QPrinter::HighResolution);
    if (!printer.isValid()) return;
    const int dpi = printer.resolution();
    if (dpi > 0) FRefDpiX = FRefDpiY = dpi;
}

void TWPCustomPDFExport::StartPage(int32_t pagew, int32_t pageh, int32_t xres, int32_t yres,
                                   int32_t rotation) {
    if (!FPrinting) throw EWPException(kStartPageOutside);
    // Starting a page closes the one before, so callers may leave out EndPage between pages.
    if (FPageOpen) EndPage();
    // The sizes count units of the given resolutions: A4 is about 595 by 842 at 72 per inch.
    FPageW = pagew;
    FPageH = pageh;
    FXRes = xres;
    FYRes = yres;
    FRotation = rotation;
    InternStartPage(true, QString());
}

void TWPCustomPDFExport::InternStartPage(bool asPage, const QString& formName) {
    // Opens pages and watermark forms alike. A page gets a number and may receive a watermark; a
    // form gets a name instead.
    if (!FPrinting) throw EWPException(kStartPageOutside);
    QString watermark;
    // Has to come before the page is marked open: reading a new watermark records it as a form
    // through this same method, and closing that form clears FPageOpen. Forms pass asPage as
    // false, so this goes no deeper.
    if (asPage && OnReadWatermarkMeta) ReadPageWatermark(watermark);
    FPageOpen = true;
    if (FXRes <= 0) FXRes = kDefaultRes;
    if (FYRes <= 0) FYRes = kDefaultRes;
    // With the flag set, the record from before is kept as it is and the library is not asked to
    // initialise it.
    if (!FReusePageRecord) {
        FPageRec = TWPPDF_InitRec{};
        FPageRec.pagew = FPageW;
        FPageRec.pageh = FPageH;
        FPageRec.xres = FXRes;
        FPageRec.yres = FYRes;
        FPageRec.rotation = FRotation;
        FPageRec.specialcolor = int32_t(HeaderFooterColor);
        FPageRec.thumbnails = CreateThumbnails ? 1 : 0;
        EntryPoints().InitializePage(pdf_env, 0, &FPageRec);
    }
    if (asPage) {
        ++FPageNumber;
        // Kept apart from FPageW and FPageH, which StartWatermark overwrites; the watermark calls
        // take their default size from here.
        FLastPageW = FPageW;
        FLastPageH = FPageH;
        Action(WPPDF_ACT_STARTPAGE, 0, nullptr);
        // Pages beyond the end of the input repeat its last page: with 3 input pages, page 5 uses
        // "inpage3". This replaces a watermark the handler named.
        if (InputPageCount > 0 && InputfileMode == wpUseInputAsWatermark)
            watermark =
                QStringLiteral("inpage") + QString::number(std::min(FPageNumber, InputPageCount));
    } else {
        PDFCommandRecord cmd{};
        cmd.w = FPageW;
        cmd.h = FPageH;
        // UseXFormEx converts and cuts names the same way; the two must agree or a long name would
        // not find its form.
        PutText(cmd.name, sizeof cmd.name, kp::ToCp1252(formName));
        Action(WPPDF_ACT_STARTFORM, 0, &cmd);
    }
    // Drops a leftover canvas, so the next Canvas() call makes one that fits this page.
    FreeCanvas();
    // Placed right after the start, ahead of the page's own drawing, which is sent at the close.
    if (!watermark.isEmpty()) UseWatermark(watermark);
}

// Throws the recording away unsent; CloseCanvas is the one that sends it.
void TWPCustomPDFExport::FreeCanvas() {
    if (!FCanvas) return;
    EnterCanvasLock();
    FCanvas.reset();
    LeaveCanvasLock();
}

kesto::platform::Canvas* TWPCustomPDFExport::Canvas() {
    if (!FPageOpen) throw EWPException(kStartPageRequired);
    // Made on first use and kept until the page closes, so a page without canvas drawing sends no
    // stream.
    if (FCanvas) return FCanvas.get();
    const int32_t xres = FXRes > 0 ? FXRes : FRefDpiX;
    const int32_t yres = FYRes > 0 ? FYRes : FRefDpiY;
    // Hundredths of a millimetre: 595 units at 72 per inch are 595 / 72 * 2540, rounded to 20990.
    FMetaSize = QSize(int(std::lround(double(FPageW) / xres * 2540)),
                      int(std::lround(double(FPageH) / yres * 2540)));
    // The same page in dots of the reference device: 595 units at 72 per inch on a 600 dpi printer
    // are 4958 dots.
    const QSize device(int(std::lround(double(FPageW) * FRefDpiX / xres)),
                       int(std::lround(double(FPageH) * FRefDpiY / yres)));
    EnterCanvasLock();
    try {
        FCanvas = std::make_unique<kp::PageStreamCanvas>(device.expandedTo(QSize(1, 1)), FRefDpiX,
                                                         FRefDpiY, kp::CanvasOutput::Pdf);
    } catch (...) {
        // The lock is not held by a guard, so it must be released by hand before the exception
        // goes on.
        LeaveCanvasLock();
        throw;
    }
    LeaveCanvasLock();
    // Shapes start out unfilled until the caller sets a brush.
    kp::Brush clear = FCanvas->brush();
    clear.style = kp::BrushStyle::Clear;
    FCanvas->setBrush(clear);
    if (xres != FRefDpiX || yres != FRefDpiY) {
        // The page's units onto the device's.
        kp::Mapping m;
        m.mode = kp::MapMode::Anisotropic;
        // Lets callers draw in page units: 72 units of a 72 dpi page cover 600 dots of a 600 dpi
        // reference. With equal resolutions no mapping is needed.
        m.windowExt = QSize(xres, yres);
        m.viewportExt = QSize(FRefDpiX, FRefDpiY);
        FCanvas->setMapping(m);
    }
    return FCanvas.get();
}

void TWPCustomPDFExport::CloseCanvas() {
    if (!FCanvas) return;
    EnterCanvasLock();
    // Moved out first, so FCanvas is empty even if sending fails. The local owner keeps the
    // recording alive until DrawPageStream is done with its view of the stream.
    std::unique_ptr<kp::PageStreamCanvas> page = std::move(FCanvas);
    const int32_t xres = page->dpiX(), yres = page->dpiY();
    LeaveCanvasLock();
    DrawPageStream(0, 0, 0, 0, page->stream(), xres, yres);
}

void TWPCustomPDFExport::EndPage() {
    // Calling this without an open page does nothing, so a double call is allowed.
    if (!FPageOpen) return;
    try {
        // PageClosing comes first because CloseCanvas takes the canvas away.
        PageClosing(FInternPageCount);
        CloseCanvas();
    } catch (...) {
        FCanvas.reset();
        FPageOpen = false;
        // The library was told of the page's start and is told of its end even after a failure, so
        // that it is not left inside a page.
        Action(WPPDF_ACT_ENDPAGE, 0, nullptr);
        throw;
    }
    FPageOpen = false;
    Action(WPPDF_ACT_ENDPAGE, 0, nullptr);
}

void TWPCustomPDFExport::Abort() {
    // Stops nothing by itself: the callback passes the flag to the library, EndDoc drops the open
    // page, and EndEngineDocument skips saving.
    FAborted = true;
}

// Everything wanted from the library has to be fetched between the end action and the close
// action. Returns 0 for success or for nothing to save.
int32_t TWPCustomPDFExport::EndEngineDocument() {
    if (!pdf_env) return -1;
    Action(WPPDF_ACT_ENDDOC, 0, nullptr);
    // Asked now and remembered, because the library cannot answer once the environment is gone.
    if (Action(WPPDF_ACT_PAGEFAILED, 0, nullptr) == 1) FEMFError = true;
    UpdateReferenceDC(false);
    // An aborted document, or one without a page, is ended in the library
    // but saved nowhere.
    const bool save = !FAborted && FPageNumber > 0 && PDFReadMode == wpReadNone;
    int32_t result = 0;
    if (save && Stream) {
        // Two calls: without a buffer the action tells the size, with one it fills it. A negative
        // size is an error code and becomes the result.
        const int32_t n = Action(WPPDF_ACT_MEMORY, 0, nullptr);
        if (n < 0) {
            result = n;
        } else if (auto* buffer = qobject_cast<QBuffer*>(Stream)) {
            // A QBuffer has its contents replaced, not added to. The array is cut to what was
            // really delivered, and an open buffer is set back to its start for reading.
            QByteArray& bytes = buffer->buffer();
            bytes.clear();
            bytes.resize(n);
            const int32_t got = Action(WPPDF_ACT_MEMORY, n, bytes.data());
            bytes.resize(std::max(0, got));
            if (buffer->isOpen()) buffer->seek(0);
        } else {
            // Other devices are written from their current position on; a short write counts as
            // failure.
            QByteArray bytes(n, '\0');
            const int32_t got = Action(WPPDF_ACT_MEMORY, n, bytes.data());
            bytes.resize(std::max(0, got));
            if (Stream->write(bytes) != bytes.size()) result = -1;
        }
    }
    // Not an alternative to the stream: with both a Stream and a Filename the document goes to
    // both.
    if (save && !Filename.isEmpty()) {
        if (FUniCodeMode) {
            result =
                Action(WPPDF_ACT_SAVE, 0,
                       const_cast<char16_t*>(reinterpret_cast<const char16_t*>(Filename.utf16())));
        } else {
            QByteArray name = QFile::encodeName(Filename);
            result = Action(WPPDF_ACT_SAVE, 0, name.data());
        }
    }
    Action(WPPDF_ACT_CLOSE, 0, nullptr);
    // From here on drawing calls are refused or ignored. The flag falls before the environment
    // goes, so nothing is drawn in between.
    FPrinting = false;
    FCanvas.reset();
    FinalizeEngineDocument();
    FXRes = FYRes = kDefaultRes;
    return result;
}

void TWPCustomPDFExport::EndDoc() {
    // Ending without a document is allowed and does nothing.
    if (!FPrinting || !pdf_env) return;
    if (FPageOpen) {
        // An aborted page loses its drawing, but the library still gets the end that matches the
        // page's start.
        if (FAborted) {
            FCanvas.reset();
            FPageOpen = false;
            Action(WPPDF_ACT_ENDPAGE, 0, nullptr);
        } else {
            EndPage();
        }
    }
    // Runs with the last page closed and the document still open, the last moment to add
    // attachments or outline entries.
    if (BeforeEndDoc) BeforeEndDoc(this);
    // Read after BeforeEndDoc, whose handler may still abort, and before AfterEndDoc, whose
    // handler may begin a new document and so reset both values.
    const bool empty = !FAborted && FPageNumber == 0;
    const bool aborted = FAborted;
    const int32_t saved = EndEngineDocument();
    if (AfterEndDoc) AfterEndDoc(this);
    // Thrown once the document is fully torn down, so the exporter can be used again at once.
    if (empty) throw EWPException(kNoPages.arg(QDir::toNativeSeparators(Filename)));
    if (aborted) return;
    if (saved != 0) {
        FLastError = 2;
        // The clearest reason is tried first: a folder problem found now, then the library's last
        // message, then the bare result number.
        QString reason = Filename.isEmpty() ? QString() : KnownUnwritable(Filename);
        if (reason.isEmpty())
            reason = kOtherReason.arg(FEngineMessage.isEmpty() ? QStringLiteral("%1").arg(saved)
                                                               : FEngineMessage);
        throw EWPException(kCannotSave.arg(QDir::toNativeSeparators(Filename), reason));
    }
    // Reached just after a successful save. The path is made absolute, so the viewer does not
    // depend on the working folder.
    if (AutoLaunch && !Filename.isEmpty() && PDFReadMode == wpReadNone && PDFLaunchHook())
        PDFLaunchHook()(QFileInfo(Filename).absoluteFilePath());
}

void TWPCustomPDFExport::DebugWrite(const QByteArray& stream) {
    const QString folder = DebugMetafilePath.isEmpty()
                               ? QCoreApplication::applicationDirPath() + QStringLiteral("/Debug")
                               : DebugMetafilePath;
    QDir().mkpath(folder);
    // Named after the page number, so several streams sent for page 3 all go to Page3.EMF and the
    // last one stays.
    const QString file = QDir(folder).filePath(
        QStringLiteral("Page") + QString::number(FPageNumber) + QStringLiteral(".EMF"));
    QFile f(file);
    const bool ok = f.open(QIODevice::WriteOnly) && f.write(stream) == stream.size();
    // The handler hears of success as well as failure, both with number 0; the text tells them
    // apart.
    if (OnError) OnError(this, 0, (ok ? kWroteDebug : kDebugFailed) + file);
}

// --- drawing ---------------------------------------------------------------

void TWPCustomPDFExport::DrawMetafile(int32_t x, int32_t y, const kp::RecordingCanvas* meta) {
    if (!meta) return;
    // A size of 0 by 0 goes along with the recording's own resolution.
    DrawMetafileEx(x, y, 0, 0, meta, meta->dpiX(), meta->dpiY());
}

void TWPCustomPDFExport::DrawMetafileEx(int32_t x, int32_t y, int32_t w, int32_t h,
                                        const kp::RecordingCanvas* meta, int32_t DrawCanvasMetaXRes,
                                        int32_t DrawCanvasMetaYRes) {
    if (!FPrinting || !meta) return;
    // The library gets a view of this array, so it has to live until the call below returns.
    const QByteArray stream = kp::WritePageStream(*meta);
    DrawPageStream(x, y, w, h, std::string_view(stream.constData(), size_t(stream.size())),
                   DrawCanvasMetaXRes, DrawCanvasMetaYRes);
}

void TWPCustomPDFExport::DrawPageStream(int32_t x, int32_t y, int32_t w, int32_t h,
                                        std::string_view stream, int32_t xres, int32_t yres) {
    if (!FPrinting) return;
    // The handle action 4544 takes.
    WPPDF_PageStream handle{};
    // Borrowed, not copied: the caller's bytes must stay valid until Action returns.
    handle.data = stream.data();
    handle.size = int64_t(stream.size());
    PDFCommandRecord cmd{};
    cmd.x = x;
    cmd.y = y;
    cmd.w = w;
    cmd.h = h;
    // For this action the angle field carries the horizontal resolution; nothing is rotated.
    cmd.angle = xres;
    cmd.yres = yres;
    Action(WPPDF_ACT_DRAWPAGE, reinterpret_cast<intptr_t>(&handle), &cmd);
    if (DebugMode) DebugWrite(QByteArray(stream.data(), qsizetype(stream.size())));
}

// Takes a finished stream by pointer and length in the record itself, without the handle
// DrawPageStream uses and without a resolution.
void TWPCustomPDFExport::DrawMetafileFromMemory(int32_t x, int32_t y, int32_t w, int32_t h,
                                                const void* emfdata, int32_t emfdatalen) {
    if (!FPrinting) return;
    PDFCommandRecord cmd{};
    cmd.x = x;
    cmd.y = y;
    cmd.w = w;
    cmd.h = h;
    cmd.data = emfdata;
    cmd.datalen = emfdatalen;
    Action(WPPDF_ACT_DRAWPAGEMEM, 0, &cmd);
}

void TWPCustomPDFExport::DrawPlaceholder(int32_t x, int32_t y, int32_t w, int32_t h) {
    // The placeholder is recorded at the page's horizontal resolution, so its size in dots equals
    // the size asked for in page units.
    const auto page = PlaceholderPage(w, h, FXRes > 0 ? FXRes : kDefaultRes);
    const QByteArray stream = kp::WritePageStream(*page);
    DrawMetafileFromMemory(x, y, w, h, stream.constData(), int32_t(stream.size()));
}

void TWPCustomPDFExport::DrawWMFFile(int32_t x, int32_t y, int32_t w, int32_t h,
                                     const QString& WMFImageFile) {
    // Windows metafiles have no player here: an existing file is drawn as the
    // picture placeholder, so the place it takes shows.
    bool ok = false;
    ReadFileBytes(WMFImageFile, &ok);
    if (ok) DrawPlaceholder(x, y, w, h);
}

int32_t TWPCustomPDFExport::DrawImage(PDFImageRecord& rec) {
    if (!FPrinting) return -1;
    // Set beforehand, so a call the library does not answer ends in -1. The library writes the
    // picture's number here, which DrawBitmapClone can use again.
    rec.id = -1;
    Action(WPPDF_ACT_IMAGE, 0, &rec);
    return rec.id;
}

int32_t TWPCustomPDFExport::DrawBitmap(int32_t x, int32_t y, int32_t w, int32_t h,
                                       const QImage& handle) {
    if (handle.isNull()) return -1;
    // Brought to one format of four bytes per pixel, whatever the source has.
    const QImage argb = handle.convertToFormat(QImage::Format_ARGB32);
    PDFImageRecord rec{};
    rec.x = x;
    rec.y = y;
    rec.w = w;
    rec.h = h;
    rec.kind = WPPDF_IMAGE_ARGB;
    rec.srcw = argb.width();
    rec.srch = argb.height();
    // Packed rows for the library.
    std::vector<uint32_t> pixels(size_t(argb.width()) * size_t(argb.height()));
    // Copied row by row because the packed buffer has no gap between rows: in a picture 3 wide,
    // row 1 starts at index 3.
    for (int row = 0; row < argb.height(); ++row)
        std::memcpy(pixels.data() + size_t(row) * argb.width(), argb.constScanLine(row),
                    size_t(argb.width()) * 4);
    rec.bits = pixels.data();
    return DrawImage(rec);
}

int32_t TWPCustomPDFExport::DrawBitmapClone(int32_t x, int32_t y, int32_t w, int32_t h,
                                            int32_t LastBitmapID) {
    if (LastBitmapID < 0) return -1;
    // The first call carries nothing but the number and tests it; the picture is placed by the
    // second one, and only if the first gave a number back.
    PDFImageRecord ask{};
    ask.handle = reinterpret_cast<void*>(intptr_t(LastBitmapID));
    if (DrawImage(ask) < 0) return -1;
    PDFImageRecord rec{};
    rec.x = x;
    rec.y = y;
    rec.w = w;
    rec.h = h;
    rec.handle = reinterpret_cast<void*>(intptr_t(LastBitmapID));
    return DrawImage(rec);
}

int32_t TWPCustomPDFExport::DrawJPEG(int32_t x, int32_t y, int32_t w, int32_t h, int32_t SourceW,
                                     int32_t SourceH, const void* Buffer, int32_t BufLen,
                                     int32_t ColorMode) {
    if (!Buffer || BufLen <= 0) return -1;
    PDFImageRecord rec{};
    rec.x = x;
    rec.y = y;
    rec.w = w;
    rec.h = h;
    rec.data = Buffer;
    rec.datalen = BufLen;
    // 1 stands for grey and 2 for CMYK; other values are sent as ordinary JPEG.
    rec.kind = ColorMode == 1   ? WPPDF_IMAGE_JPEG_GRAY
               : ColorMode == 2 ? WPPDF_IMAGE_JPEG_CMYK
                                : WPPDF_IMAGE_JPEG;
    rec.srcw = SourceW;
    rec.srch = SourceH;
    return DrawImage(rec);
}

int32_t TWPCustomPDFExport::DrawCCITT(int32_t x, int32_t y, int32_t w, int32_t h,
                                      int32_t SourceColumns, int32_t SourceRows, int32_t mode,
                                      const void* Buffer, int32_t BufLen) {
    if (!Buffer || BufLen <= 0) return -1;
    PDFImageRecord rec{};
    rec.x = x;
    rec.y = y;
    rec.w = w;
    rec.h = h;
    rec.data = Buffer;
    rec.datalen = BufLen;
    // The library's picture kind is the fax mode moved up by three, so mode 0 becomes kind 3.
    rec.kind = mode + 3;
    rec.srcw = SourceColumns;
    rec.srch = SourceRows;
    return DrawImage(rec);
}

int32_t TWPCustomPDFExport::DrawEncodedImage(int32_t x, int32_t y, int32_t w, int32_t h,
                                             const void* data, int32_t size, bool OnCanvasMode,
                                             int32_t comment, int32_t kind) {
    // Shared by DrawPNG and DrawJPG, which differ in the comment number and the picture kind.
    if (!data || size <= 0) return -1;
    if (OnCanvasMode) {
        // Goes into the page's recording and so keeps its place among the other canvas drawing.
        // The corners of a QRect are inclusive, hence the - 1: x = 10 and w = 20 cover 10 to 29.
        // The method returns 0, as no picture number exists yet.
        WriteGDIComment(comment, QRect(QPoint(x, y), QPoint(x + w - 1, y + h - 1)), data, size);
        return 0;
    }
    PDFImageRecord rec{};
    rec.x = x;
    rec.y = y;
    rec.w = w;
    rec.h = h;
    rec.data = data;
    rec.datalen = size;
    rec.kind = kind;
    return DrawImage(rec);
}

int32_t TWPCustomPDFExport::DrawPNG(int32_t x, int32_t y, int32_t w, int32_t h,
                                    const void* PNGImage, int32_t PNGImageSize, bool OnCanvasMode) {
    return DrawEncodedImage(x, y, w, h, PNGImage, PNGImageSize, OnCanvasMode, kPngOnCanvas,
                            WPPDF_IMAGE_PNG);
}

int32_t TWPCustomPDFExport::DrawJPG(int32_t x, int32_t y, int32_t w, int32_t h,
                                    const void* JPGImage, int32_t JPGImageSize, bool OnCanvasMode) {
    return DrawEncodedImage(x, y, w, h, JPGImage, JPGImageSize, OnCanvasMode, kJpgOnCanvas,
                            WPPDF_IMAGE_JPEG);
}

int32_t TWPCustomPDFExport::DrawPNGFile(int32_t x, int32_t y, int32_t w, int32_t h,
                                        const QString& PNGImageFile, bool OnCanvasMode) {
    if (PNGImageFile.isEmpty()) return -1;
    if (OnCanvasMode) {
        // Just the file's name is recorded, and nobody has checked at this point that the file can
        // be read.
        WriteGDICommentStr(kPngFileOnCanvas, QRect(QPoint(x, y), QPoint(x + w - 1, y + h - 1)),
                           PNGImageFile);
        return 0;
    }
    // The library reads PNG bytes; the file is read here.
    bool ok = false;
    const QByteArray bytes = ReadFileBytes(PNGImageFile, &ok);
    if (!ok || bytes.isEmpty()) return -1;
    return DrawPNG(x, y, w, h, bytes.constData(), int32_t(bytes.size()), false);
}

int32_t TWPCustomPDFExport::DrawTGraphic(int32_t x, int32_t y, int32_t w, int32_t h,
                                         const TGraphic* Graphic) {
    if (!Graphic) return -1;
    if (Graphic->ClassName == QLatin1String("TMetafile") && Graphic->Meta) {
        int32_t mw = w, mh = h;
        // One missing side is enough to work out both anew. A recording 600 dots wide at 300 dpi
        // becomes 144 units on a page of 72 per inch.
        if (mw <= 0 || mh <= 0) {
            // The recording's own size at the page resolution.
            mw = int32_t(std::lround(double(Graphic->Meta->deviceSize().width()) * FXRes /
                                     Graphic->Meta->dpiX()));
            mh = int32_t(std::lround(double(Graphic->Meta->deviceSize().height()) * FYRes /
                                     Graphic->Meta->dpiY()));
        }
        DrawMetafileEx(x, y, mw, mh, Graphic->Meta, Graphic->Meta->dpiX(), Graphic->Meta->dpiY());
        // The recording has been drawn, but as a page stream it has no picture number to return.
        return -1;
    }
    if (Graphic->ClassName == QLatin1String("TBitmap") && Graphic->Bitmap)
        return DrawBitmap(x, y, w, h, *Graphic->Bitmap);
    if (Graphic->ClassName == QLatin1String("TJPEGImage")) {
        if (Graphic->Jpeg.isEmpty()) return -1;
        return DrawJPEG(x, y, w, h, Graphic->Width, Graphic->Height, Graphic->Jpeg.constData(),
                        int32_t(Graphic->Jpeg.size()), 0);
    }
    // Also reached by a "TMetafile" or "TBitmap" whose picture pointer is null.
    throw EWPException(kCannotConvert + Graphic->ClassName);
}

int32_t TWPCustomPDFExport::DrawGraphicFile(int32_t x, int32_t y, int32_t w, int32_t h,
                                            const QString& FileName) {
    // The suffix picks the way, not the content; "A.PNG" and "a.png" are treated alike.
    const QString ext = QFileInfo(FileName).suffix().toLower();
    if (ext == QLatin1String("png")) return DrawPNGFile(x, y, w, h, FileName, false);
    if (ext == QLatin1String("wmf") || ext == QLatin1String("emf")) {
        DrawWMFFile(x, y, w, h, FileName);
        return 0;
    }
    bool ok = false;
    const QByteArray bytes = ReadFileBytes(FileName, &ok);
    if (!ok) return -1;
    QImage image;
    // Decoded for JPEG files as well: it proves the file is a picture and gives the pixel size
    // DrawJPEG needs.
    if (!image.loadFromData(bytes)) return -1;
    TGraphic g;
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") ||
        ext == QLatin1String("jpe")) {
        g.ClassName = QStringLiteral("TJPEGImage");
        // The original bytes are passed on, so the picture is not compressed a second time.
        g.Jpeg = bytes;
        g.Width = image.width();
        g.Height = image.height();
    } else {
        g.ClassName = QStringLiteral("TBitmap");
        // Points to the local picture, which lasts until DrawTGraphic has returned.
        g.Bitmap = &image;
    }
    return DrawTGraphic(x, y, w, h, &g);
}

void TWPCustomPDFExport::DrawRotatedText(const QString& Text, int32_t Angle, int32_t Left,
                                         int32_t Top, int32_t Width, int32_t Height,
                                         TWPRotatedTextAlign Alignment, const kp::Font& Font) {
    kp::Canvas* c = Canvas();
    kp::Font f = Font;
    // The font counts tenths of a degree, so 45 becomes 450. It must be set before the width is
    // measured.
    f.orientation = Angle * 10;
    c->setFont(f);
    const int textW = c->textWidth(Text);
    const int textH = f.height;
    double dx = 0, dy = 0;
    // Half the height left over: a box 40 high with a font of 12 leaves 14 above. Without a height
    // there is no gap.
    const double vgap = Height > 0 ? (Height - textH) / 2.0 : 0;
    if (Alignment != wpraLeft && Width > 0 && Height > 0) {
        double hgap = Width - textW;
        if (Alignment == wpraCenter) hgap /= 2;
        // Both gaps along the text's direction.
        const double length = std::hypot(hgap, vgap);
        const double a = Angle * M_PI / 180.0;
        dx = length * std::cos(a);
        // The page's y axis points down, so a positive angle has to move the text towards smaller
        // y.
        dy = -length * std::sin(a);
    } else {
        dy = vgap;
    }
    kp::TextAlign align;
    align.vertical = kp::TextAlignV::Top;
    const kp::TextAlign old = c->textAlign();
    c->setTextAlign(align);
    c->drawText(Left + int(std::lround(dx)), Top + int(std::lround(dy)), Text);
    // The alignment is put back as it was found; the font set above stays on the canvas.
    c->setTextAlign(old);
}

// --- watermarks and forms -------------------------------------------------

void TWPCustomPDFExport::ReadPageWatermark(QString& watermark) {
    const kp::RecordingCanvas* handle = nullptr;
    QString file;
    // The new page has not been counted yet, hence the + 1.
    OnReadWatermarkMeta(this, FPageNumber + 1, handle, file);
    // The key tells watermarks apart: a recording by its address, a file by its name, the
    // recording first if both are given. A handler that returns the same object for several pages
    // gets one form, drawn once and used again.
    QString key;
    if (handle)
        key = QString::number(quintptr(handle));
    else if (!file.isEmpty())
        key = file;
    else
        return;
    const qsizetype known = FWatermarks.indexOf(key);
    if (known >= 0) {
        // A key's place in the list is the number in its form's name, so the second watermark is
        // "XWPT1".
        watermark = QStringLiteral("XWPT") + QString::number(known);
        return;
    }
    const QString name = QStringLiteral("XWPT") + QString::number(FWatermarks.size());
    if (!handle) {
        // A metafile file: no player here; one that cannot be read gives no
        // watermark, one that can is the picture placeholder.
        bool ok = false;
        ReadFileBytes(file, &ok);
        // Leaves the key out of the list, so the file is tried again on the next page.
        if (!ok) return;
    }
    StartWatermark(name, FPageW, FPageH, FXRes, FYRes);
    if (handle)
        DrawMetafile(0, 0, handle);
    else
        DrawPlaceholder(0, 0, FPageW, FPageH);
    EndWatermark();
    // Added once the form is finished. Its index then equals the number taken from the list's size
    // above, which holds as long as nothing is removed from the list.
    FWatermarks << key;
    watermark = name;
}

void TWPCustomPDFExport::StartWatermark(const QString& Name, int32_t pagew, int32_t pageh,
                                        int32_t xres, int32_t yres) {
    // Replaces the current page size, but not FLastPageW and FLastPageH.
    FPageW = pagew;
    FPageH = pageh;
    FXRes = xres;
    FYRes = yres;
    InternStartPage(false, Name);
}

void TWPCustomPDFExport::EndWatermark() {
    if (!FPageOpen) return;
    // The drawing has to be sent before the form is ended, or it would miss the form.
    CloseCanvas();
    FPageOpen = false;
    Action(WPPDF_ACT_ENDFORM, 0, nullptr);
}

void TWPCustomPDFExport::UseWatermark(const QString& Name) {
    UseXForm(Name, 0, 0, FLastPageW, FLastPageH);
}

void TWPCustomPDFExport::UseWatermarkEx(const QString& Name, int32_t Width, int32_t Height,
                                        int32_t Angle) {
    // Each side that is 0 is filled in by itself: a width of 300 with a height of 0 gives 300 by
    // the page's height.
    UseXFormEx(Name, 0, 0, Width == 0 ? FLastPageW : Width, Height == 0 ? FLastPageH : Height,
               Angle);
}

void TWPCustomPDFExport::UsePDFWatermark(int32_t InputPageNo) {
    // Input pages count from 1. A number outside the range is ignored without an error, as is any
    // number while the input's page count is still 0.
    if (InputPageNo >= 1 && InputPageNo <= InputPageCount)
        UseWatermark(QStringLiteral("inpage") + QString::number(InputPageNo));
}

void TWPCustomPDFExport::UseXForm(const QString& Name, int32_t x, int32_t y, int32_t w, int32_t h) {
    UseXFormEx(Name, x, y, w, h, 0);
}

void TWPCustomPDFExport::UseXFormEx(const QString& Name, int32_t x, int32_t y, int32_t w, int32_t h,
                                    int32_t angle) {
    if (!FPrinting) return;
    PDFCommandRecord cmd{};
    cmd.x = x;
    cmd.y = y;
    cmd.w = w;
    cmd.h = h;
    cmd.angle = angle;
    // Cut and converted exactly as in InternStartPage, so that the name finds its form.
    PutText(cmd.name, sizeof cmd.name, kp::ToCp1252(Name));
    Action(WPPDF_ACT_USEFORM, 0, &cmd);
}

// --- page comments, form fields and colours ---------------------------------

void TWPCustomPDFExport::WriteGDIComment(int32_t Comm, const QRect& r, const void* data,
                                         int32_t datalen) {
    // A null rectangle stands for "no place" and is written as four zeros, which is how settings
    // without a position are sent.
    const WPGdiRect rect = r.isNull() ? WPGdiRect{0, 0, 0, 0} : WPGdiRect::FromQRect(r);
    const QByteArray record =
        MakeGdiCommentRecord(Comm, kGdiCommentMagicAnsi, rect,
                             QByteArrayView(static_cast<const char*>(data), std::max(0, datalen)));
    // Canvas() throws without an open page, so whatever is built on these comments needs one:
    // fields, check boxes and on-canvas pictures.
    Canvas()->comment(Comm, r, record);
}

void TWPCustomPDFExport::WriteGDICommentStr(int32_t Comm, const QRect& r, const QByteArray& text) {
    // Bytes go out under the 8-bit mark; the QString version below writes UTF-8 under its own
    // mark, so the reader can tell them apart.
    WriteGDIComment(Comm, r, text.constData(), int32_t(text.size()));
}

void TWPCustomPDFExport::WriteGDICommentStr(int32_t Comm, const QRect& r, const QString& text) {
    const WPGdiRect rect = r.isNull() ? WPGdiRect{0, 0, 0, 0} : WPGdiRect::FromQRect(r);
    Canvas()->comment(Comm, r,
                      MakeGdiCommentRecord(Comm, kGdiCommentMagicUTF8, rect, text.toUtf8()));
}

void TWPCustomPDFExport::DrawTextField(const QString& Text, const QRect& R,
                                       const QString& FieldName, const QString& Hint,
                                       int32_t FontSize, TWPOEditControlPDF Options,
                                       TWPOEditControlPDFFont Font, uint32_t BGColor,
                                       const QString& Items) {
    // A field is a run of comments: a reset, the settings that differ from the default, and the
    // field itself last. The settings carry neither a name nor a rectangle, so their place before
    // the field is what ties them to it.
    QString name = FieldName.trimmed();
    // Unnamed fields become FIELD1, FIELD2 and so on. Just these use up a number, and the count
    // starts again with each document.
    if (name.isEmpty()) name = QStringLiteral("FIELD") + QString::number(FNextFieldNumber++);
    const QRect none;
    WriteGDICommentStr(gcFieldProperty, none, QStringLiteral("RESET=1"));
    if (Font != wpecHelvetica) WriteGDICommentStr(gcFieldFont, none, PDFFontName(Font));
    // With both options set, right alignment wins over centred.
    if (Options.contains(wpecAlignRight))
        WriteGDICommentStr(gcFieldAlignment, none, QStringLiteral("2"));
    else if (Options.contains(wpecAlignCenter))
        WriteGDICommentStr(gcFieldAlignment, none, QStringLiteral("1"));
    if (Options.contains(wpecDrawButton))
        WriteGDICommentStr(gcFieldProperty, none, QStringLiteral("BUTTON=1"));
    if (Options.contains(wpecDrawBorder))
        WriteGDICommentStr(gcFieldProperty, none, QStringLiteral("BORDER=1"));
    if (Options.contains(wpecMultiLine))
        WriteGDICommentStr(gcFieldProperty, none, QStringLiteral("MULTI=1"));
    if (Options.contains(wpecSignatureRect))
        WriteGDICommentStr(gcFieldProperty, none, QStringLiteral("SIG=1"));
    if (!Options.contains(wpecAutosizeFont)) {
        // Without a given size the font takes five sixths of the field's height: a field 24 high
        // gets 20.
        const int32_t size =
            FontSize > 0 ? FontSize : int32_t(std::lround(std::abs(R.height()) * 5.0 / 6.0));
        WriteGDICommentStr(gcFieldProperty, none, QStringLiteral("SIZE=") + QString::number(size));
    }
    if (BGColor != uint32_t(clNoColor))
        WriteGDICommentStr(gcFieldProperty, none,
                           QStringLiteral("BGCOLOR=") + QString::number(BGColor));
    if (Options.contains(wpecIsCombobox))
        WriteGDICommentStr(gcFieldProperty, none, QStringLiteral("ITEMS=") + Items);
    // Name, text and hint share one string, so "City" with the text "Bonn" and the hint "Town"
    // reads @City=Bonn@@HINT@@Town.
    QString field = u'@' + name + u'=' + Text;
    if (!Hint.isEmpty()) field += QStringLiteral("@@HINT@@") + Hint;
    WriteGDICommentStr(gcField, R, field);
}

void TWPCustomPDFExport::DrawCheckbox(const QRect& R, bool Value, const QString& FieldName,
                                      const QString& Hint) {
    // The hint mark is written even when the hint is empty, and a missing name is not made up as
    // it is for text fields: "ok" ticked without a hint gives ok=1@@HINT@@.
    WriteGDICommentStr(gcCheckBox, R,
                       FieldName + u'=' + (Value ? u'1' : u'0') + QStringLiteral("@@HINT@@") +
                           Hint);
}

void TWPCustomPDFExport::SetColorEx(TWPColorSelect Select, TWPColorMode Mode, double RC, double GM,
                                    double BY, double K) {
    for (double v : {RC, GM, BY, K})
        if (v > 1) throw EWPException(kColorRange);
    // Three integers and four floats of four bytes each make 28. It goes to the canvas as it is,
    // without the header MakeGdiCommentRecord would add.
    QByteArray b(28, '\0');
    // Counted from 1, because SelectColorMode uses the same number negated and 0 has no negative.
    PutI32(b, 0, int32_t(Select) + 1);
    PutI32(b, 4, kColorMarker);
    PutI32(b, 8, int32_t(Mode));
    PutF32(b, 12, float(RC));
    PutF32(b, 16, float(GM));
    PutF32(b, 20, float(BY));
    PutF32(b, 24, float(K));
    Canvas()->comment(int32_t(Select) + 1, QRect(), b);
}

void TWPCustomPDFExport::SelectColorMode(TWPColorSelect Select, TWPColorMode Mode) {
    QByteArray b(28, '\0');
    // The minus sign marks a change of mode without colour values; the four floats stay zero. The
    // mode is stored here one higher than in SetColorEx.
    PutI32(b, 0, -(int32_t(Select) + 1));
    PutI32(b, 4, kColorMarker);
    PutI32(b, 8, int32_t(Mode) + 1);
    Canvas()->comment(-(int32_t(Select) + 1), QRect(), b);
}

// --- navigation --------------------------------------------------------------

void TWPCustomPDFExport::SetBookmark(const QString& BookMarkName, int32_t x, int32_t y) {
    if (!FPrinting) return;
    PDFCommandRecord cmd{};
    cmd.x = x;
    cmd.y = y;
    // Cut to the record's field; SetLinkArea cuts the name of its target the same way, so long
    // names still match.
    PutText(cmd.bookmark, sizeof cmd.bookmark, kp::ToCp1252(BookMarkName));
    Action(WPPDF_ACT_BOOKMARK, 0, &cmd);
}

void TWPCustomPDFExport::SetLinkArea(const QString& BookMarkName, const QRect& r) {
    if (!FPrinting) return;
    PDFCommandRecord cmd{};
    cmd.x = r.left();
    cmd.y = r.top();
    cmd.w = r.width();
    cmd.h = r.height();
    PutText(cmd.bookmark, sizeof cmd.bookmark, kp::ToCp1252(BookMarkName));
    Action(WPPDF_ACT_LINKAREA, 0, &cmd);
}

void TWPCustomPDFExport::SetOutlineCharset(int32_t CharSet) {
    // Ignored without a document, and not remembered for the next one.
    if (pdf_env) PDFEngineSetIProp(WPPDF_IPROP_OUTLINECHARSET, CharSet);
}

int32_t TWPCustomPDFExport::OutlineAction(const QString& caption, const QString& bookmark,
                                          int32_t x, int32_t y, int32_t relation,
                                          int32_t reference) {
    // The relation says what the reference is: the parent for kFirstChildOf, the entry before it
    // for kNextSiblingOf. The result is what callers pass as aPrevious or aParent for later
    // entries.
    PDFCommandRecord cmd{};
    cmd.x = x;
    cmd.y = y;
    PutText(cmd.bookmark, sizeof cmd.bookmark, kp::ToCp1252(bookmark));
    cmd.relation = relation;
    cmd.reference = reference;
    PutText(cmd.name, sizeof cmd.name, kp::ToCp1252(caption));
    return Action(WPPDF_ACT_OUTLINE, 0, &cmd);
}

namespace {
constexpr int32_t kFirstChildOf = 4;
constexpr int32_t kNextSiblingOf = 5;
} // namespace

int32_t TWPCustomPDFExport::SetOutline(const QString& Caption, const QString& BookMarkName,
                                       int32_t aPrevious, int32_t aParent) {
    if (!FPrinting) return 0;
    // A previous entry wins over a parent. With both 0 the entry is sent as first child of 0.
    if (aPrevious != 0)
        return OutlineAction(Caption, BookMarkName, 0, 0, kNextSiblingOf, aPrevious);
    return OutlineAction(Caption, BookMarkName, 0, 0, kFirstChildOf, aParent);
}

int32_t TWPCustomPDFExport::SetOutlineXY(const QString& Caption, int32_t X, int32_t Y,
                                         int32_t aPrevious, int32_t aParent) {
    if (!FPrinting) return 0;
    // The other way round from SetOutline: a parent wins over a previous entry. With both 0 the
    // entry is sent as next sibling of 0.
    if (aParent != 0) return OutlineAction(Caption, QString(), X, Y, kFirstChildOf, aParent);
    return OutlineAction(Caption, QString(), X, Y, kNextSiblingOf, aPrevious);
}

int32_t TWPCustomPDFExport::SetOutlineW(const QString& Caption, const QString& BookMarkName,
                                        int32_t aPrevious, int32_t aParent) {
    if (!FPrinting) return 0;
    PDFCommandRecord cmd{};
    PutText(cmd.bookmark, sizeof cmd.bookmark, kp::ToCp1252(BookMarkName));
    // Same preference as in SetOutline: the previous entry first.
    cmd.relation = aPrevious != 0 ? kNextSiblingOf : kFirstChildOf;
    cmd.reference = aPrevious != 0 ? aPrevious : aParent;
    // Marks that the caption is the UTF-16 text in wcaption, so name stays empty. The bookmark
    // still goes as 8-bit text.
    cmd.captionkind = 2;
    cmd.wcaption = reinterpret_cast<const char16_t*>(Caption.utf16());
    return Action(WPPDF_ACT_OUTLINE, 0, &cmd);
}

int32_t TWPCustomPDFExport::SetOutlineXYW(const QString& Caption, int32_t X, int32_t Y,
                                          int32_t aPrevious, int32_t aParent) {
    if (!FPrinting) return 0;
    PDFCommandRecord cmd{};
    cmd.x = X;
    cmd.y = Y;
    // Same preference as in SetOutlineXY: the parent first.
    cmd.relation = aParent != 0 ? kFirstChildOf : kNextSiblingOf;
    cmd.reference = aParent != 0 ? aParent : aPrevious;
    cmd.captionkind = 2;
    cmd.wcaption = reinterpret_cast<const char16_t*>(Caption.utf16());
    return Action(WPPDF_ACT_OUTLINE, 0, &cmd);
}

// --- direct access ----------------------------------------------------------

int32_t TWPCustomPDFExport::InternEngineCommand(int32_t id, const QString& command) {
    // Needs just the environment, so it works before FPrinting is set; Command() is the stricter
    // way in.
    if (!pdf_env) return -1;
    return Action(WPPDF_ACT_COMMAND, id,
                  const_cast<char16_t*>(reinterpret_cast<const char16_t*>(command.utf16())));
}

int32_t TWPCustomPDFExport::Command(const QString& s, int32_t val) {
    if (!FPrinting) return -1;
    return InternEngineCommand(val, s);
}

void TWPCustomPDFExport::InitDC() {
    Action(WPPDF_ACT_INITDC, 0, nullptr);
}

void TWPCustomPDFExport::EnlargeFontWidth(int32_t percent) {
    if (pdf_env) PDFEngineSetIProp(WPPDF_IPROP_ENLARGEFONTWIDTH, percent);
}

// --- annotations, attachments, embedded data ------------------------------

namespace {
int32_t SendAnnotation(TWPCustomPDFExport& pdf, const std::function<int32_t(void*)>& action,
                       int32_t mode, const QByteArray& type, const QString& params,
                       const std::vector<QPoint>& points, int32_t popup) {
    // The record has room for four points and each further one needs 8 bytes: six points make the
    // buffer 16 bytes longer.
    const size_t extra = points.size() > size_t(kAnnotationPointsInRecord)
                             ? (points.size() - kAnnotationPointsInRecord) * 8
                             : 0;
    std::vector<char> buffer(sizeof(PDFAnnotationRecord) + extra, 0);
    auto* rec = reinterpret_cast<PDFAnnotationRecord*>(buffer.data());
    rec->mode = mode;
    // These pointers borrow the caller's texts. The temporaries made by the callers last until
    // this function has returned, which covers the action.
    rec->type = type.constData();
    rec->params = reinterpret_cast<const char16_t*>(params.utf16());
    rec->popup = popup;
    // Counts coordinates, not points: six points give 12.
    rec->count = int32_t(points.size() * 2);
    // Written through the buffer and not through the record's array, since the pairs may run past
    // its declared end.
    auto* xy = reinterpret_cast<int32_t*>(buffer.data() + offsetof(PDFAnnotationRecord, points));
    for (size_t i = 0; i < points.size(); ++i) {
        xy[i * 2] = points[i].x();
        xy[i * 2 + 1] = points[i].y();
    }
    (void)pdf;
    return action(rec);
}
} // namespace

int32_t TWPCustomPDFExport::DrawAnnotation(int32_t mode, const QByteArray& type,
                                           const QStringList& params,
                                           const std::vector<QPoint>& points, int32_t popup,
                                           const void*, int32_t) {
    return SendAnnotation(
        *this, [this](void* rec) { return Action(WPPDF_ACT_ANNOTATION, 0, rec); }, mode, type,
        CommaText(params), points, popup);
}

int32_t TWPCustomPDFExport::DrawAnnotation(int32_t mode, const QByteArray& type,
                                           const QStringList& params, const QStringList& appearance,
                                           const std::vector<QPoint>& points, int32_t popup,
                                           const void*, int32_t) {
    // The appearance texts follow the parameters, each marked with "#";
    // they are given twice, the library reads the first.
    QStringList all = params;
    // With the parameter "a" and the appearance "x" the list becomes a, #x, #x.
    for (int copy = 0; copy < 2; ++copy)
        for (const QString& a : appearance)
            all << u'#' + a;
    return SendAnnotation(
        *this, [this](void* rec) { return Action(WPPDF_ACT_ANNOTATION, 0, rec); }, mode, type,
        CommaText(all), points, popup);
}

bool TWPCustomPDFExport::Attach(const QString& Name, const QString& Description,
                                const QDateTime& ModDate, const QString& FileName,
                                const QByteArray* Data, const QString& Type) {
    // Both ways in meet here: bytes already in memory, or a file read now. An unreadable file
    // gives false, while an empty one is attached with no bytes.
    if (!FPrinting) throw EWPException(kAttachOutside);
    QByteArray bytes;
    if (Data) {
        bytes = *Data;
    } else {
        bool ok = false;
        bytes = ReadFileBytes(FileName, &ok);
        if (!ok) return false;
    }
    // Kept in a variable because the record points into it. An invalid date is sent as a null
    // pointer, not as an empty text.
    const QByteArray date = ModDate.isValid() ? EngineDate(ModDate).toLatin1() : QByteArray();
    PDFEmbedRecord rec{};
    rec.name = reinterpret_cast<const char16_t*>(Name.utf16());
    rec.data = bytes.constData();
    rec.datalen = int32_t(bytes.size());
    rec.description = reinterpret_cast<const char16_t*>(Description.utf16());
    rec.type = reinterpret_cast<const char16_t*>(Type.utf16());
    rec.moddate = date.isEmpty() ? nullptr : date.constData();
    // Zero counts as success; a missing environment shows up as -1 and so as false.
    return Action(WPPDF_ACT_ATTACHMENT, 0, &rec) >= 0;
}

bool TWPCustomPDFExport::AddFileAttachment(const QString& Name, const QString& Description,
                                           const QDateTime& ModDate, const QString& FileName,
                                           const QString& Type) {
    return Attach(Name, Description, ModDate, FileName, nullptr, Type);
}

bool TWPCustomPDFExport::AddFileAttachment(const QString& Name, const QString& Description,
                                           const QDateTime& ModDate, const QByteArray& Data,
                                           const QString& Type) {
    return Attach(Name, Description, ModDate, QString(), &Data, Type);
}

QString TWPCustomPDFExport::AttachmentType(const QString& FileName) {
    // A name without a suffix gives a lone dot, matches nothing and ends as "text/ansi".
    const QString ext = u'.' + QFileInfo(FileName).suffix().toUpper();
    if (ext == QLatin1String(".JPEG") || ext == QLatin1String(".JPG"))
        return QStringLiteral("image/jpeg");
    if (ext == QLatin1String(".PNG")) return QStringLiteral("image/png");
    if (ext == QLatin1String(".PDF")) return QStringLiteral("text/pdf");
    if (ext == QLatin1String(".XML")) return QStringLiteral("text/xml");
    return QStringLiteral("text/ansi");
}

bool TWPCustomPDFExport::AddFileAttachment(const QString& FileName) {
    // Attach tests this too; here it comes before the file's details are looked up.
    if (!FPrinting) throw EWPException(kAttachOutside);
    const QFileInfo info(FileName);
    return Attach(info.fileName(), info.fileName(), info.lastModified(), FileName, nullptr,
                  AttachmentType(FileName));
}

void TWPCustomPDFExport::AddXMPExtra(const QString& SchemaPartXML, const QString& InfoPartXML) {
    // The two parts are sent with the settings at the start, so later would be too late. A second
    // call replaces the first, and the parts stay for the documents that follow.
    if (FPrinting) throw EWPException(kXmpAfterBegin);
    FXMPSchema = SchemaPartXML;
    FXMPInfo = InfoPartXML;
}

QByteArray TWPCustomPDFExport::EmbedSubType(const QString& extension) {
    // Accepts "pdf", ".pdf" and ".PDF" alike.
    QString ext = extension.toUpper();
    if (!ext.startsWith(u'.')) ext.prepend(u'.');
    struct Kind {
        const char* type;
        std::initializer_list<const char*> exts;
    };
    static const Kind kinds[] = {
        {"application-zip", {".ZIP"}},
        {"application-excel", {".XLS"}},
        {"application-msword", {".DOC"}},
        {"application-pdf", {".PDF"}},
        {"application-postscript", {".AI", ".PS", ".EPS"}},
        {"text-richtext", {".RTF", ".RTX"}},
        {"application-x-gzip", {".GZ"}},
        {"audio-x-wav", {".WAV"}},
        {"audio-x-mid", {".MID"}},
        {"audio-mp3", {".MP3"}},
        {"audio-mp4", {".MP4"}},
        {"image-jpeg", {".JPG", ".JPEG", ".JPE"}},
        {"image-gif", {".GIF"}},
        {"image-png", {".PNG"}},
        {"image-tiff", {".TIF", ".TIFF"}},
        {"text-plain", {".TXT", ".PAS", ".CS", ".VB", ".CPP", ".C"}},
        {"text-html", {".HTM", ".HTML"}},
        {"video-mpeg", {".MPG", ".MPEG", ".MPE"}},
        {"video-quicktime", {".QT", ".MOV"}},
        {"video-x-msvideo", {".AVI"}},
        {"video-x-sgi-movie", {".MOVIE"}},
    };
    // The first match decides, so an extension should stand in just one row.
    for (const Kind& k : kinds)
        for (const char* e : k.exts)
            if (ext == QLatin1String(e)) return QByteArray(k.type);
    // An extension not in the table keeps its dot: "xyz" becomes "application-.xyz".
    return "application-" + ext.toLower().toLatin1();
}

void TWPCustomPDFExport::EmbedData(const QString& aName, const QRect& r, TWPEmbedIcon Icon,
                                   QIODevice* data, TWPEmbedCompress compressmode,
                                   const QString& FileExtension) {
    // With a device, aName is simply the name shown; without one it is also the path to read, and
    // the folder is dropped from the name.
    QString name = aName;
    QByteArray bytes;
    if (data) {
        // Read from the device's current position, so the caller has to rewind it if the whole is
        // wanted.
        bytes = data->readAll();
    } else {
        bytes = ReadFileBytes(aName);
        name = QFileInfo(aName).fileName();
    }
    const QByteArray subType =
        EmbedSubType(FileExtension.isEmpty() ? u'.' + QFileInfo(aName).suffix() : FileExtension);
    // ZIP archives, pictures and films are compressed already.
    const bool packed = subType == "application-zip" || subType.startsWith("image-") ||
                        subType.startsWith("video-");
    // Filled with zeros, so unused bytes and the ends of the texts need no writing of their own.
    QByteArray record(kEmbedHeaderSize + kEmbeddedFileSize, '\0');
    const QByteArray name8 = kp::ToCp1252(name).left(kEmbedNameMax);
    std::memcpy(record.data(), name8.constData(), size_t(name8.size()));
    PutI32(record, 100, Icon);
    PutI32(record, 104, compressmode);
    // The file part: size, number, file size, sub type, both dates, packing.
    const int f = kEmbedHeaderSize;
    // The size covers the file part's own 78 bytes: 1000 bytes of data give 1078 here and 1000 at
    // offset 8.
    PutI32(record, f + 0, int32_t(bytes.size()) + kEmbeddedFileSize);
    PutI32(record, f + 4, 0);
    PutI32(record, f + 8, int32_t(bytes.size()));
    const QByteArray sub = subType.left(kEmbedSubTypeMax);
    std::memcpy(record.data() + f + 12, sub.constData(), size_t(sub.size()));
    // Dates as days since 30 December 1899 with the time as the fraction.
    const QDateTime now = QDateTime::currentDateTime();
    // The fraction is the share of the day gone by: noon two days after the start is 2.5. Both
    // date fields get the current time, not that of the file.
    const double days =
        QDate(1899, 12, 30).daysTo(now.date()) + now.time().msecsSinceStartOfDay() / 86400000.0;
    qToLittleEndian<double>(days, record.data() + f + 52);
    qToLittleEndian<double>(days, record.data() + f + 60);
    // Tells the reader that the data is of a kind already compressed; the bytes themselves are
    // stored as they came.
    PutI32(record, f + 68, packed ? 1 : 0);
    record += bytes;
    // On an open page the data travels in the page's recording, the name first and then the
    // record. Otherwise it goes straight to the library.
    if (FPageOpen) {
        WriteGDICommentStr(kEmbedName, r, name);
        WriteGDIComment(kEmbedRecord, r, record.constData(), int32_t(record.size()));
        return;
    }
    PDFEmbedRecord rec{};
    rec.left = r.left();
    rec.top = r.top();
    // Computed from the width because QRect::right() is inclusive: left 10 and width 20 must give
    // 30, not 29.
    rec.right = r.left() + r.width();
    rec.bottom = r.top() + r.height();
    // The name and the record are borrowed and last until the action below returns.
    rec.name = reinterpret_cast<const char16_t*>(name.utf16());
    rec.data = record.constData();
    rec.datalen = int32_t(record.size());
    Action(WPPDF_ACT_EMBEDDATA, 28, &rec);
}

void TWPCustomPDFExport::PrintForm(QWidget* form, bool screenshotmode) {
    if (!form) return;
    const QSize size = form->size();
    // One pixel of the form becomes one page unit at screen resolution. This throws outside a
    // document, before the form is grabbed.
    StartPage(size.width(), size.height(), WPScreenPixelsPerInch, WPScreenPixelsPerInch, 0);
    try {
        QImage shot = form->grab().toImage();
        if (!screenshotmode) {
            // Outside a screenshot only the window's top part shows as it
            // is; its client area is the form's colour.
            const auto* window = qobject_cast<QMainWindow*>(form);
            const QWidget* client = window ? window->centralWidget() : nullptr;
            // Without a main window or a central widget the top part is empty, and the page is
            // filled with the form's colour alone.
            const int top = client ? client->geometry().top() : 0;
            kp::Canvas* c = Canvas();
            c->fillRect(QRect(0, top, size.width(), size.height() - top),
                        form->palette().color(form->backgroundRole()));
            // The grabbed picture may hold more pixels than the form has units. With a form 600
            // high, a picture 1200 high and a top part of 30, the cut is 30 * 1200 / 600 = 60
            // rows. The two lower limits of 1 prevent a division by zero and an empty cut.
            shot = shot.copy(0, 0, shot.width(),
                             std::max(1, top * shot.height() / std::max(1, size.height())));
            if (top > 0) c->drawImage(QRect(0, 0, size.width(), top), shot);
        } else {
            Canvas()->drawImage(QRect(QPoint(0, 0), size), shot);
        }
    } catch (...) {
        // Closes the page before the exception goes on, so that the document can continue or be
        // ended.
        EndPage();
        throw;
    }
    EndPage();
}

} // namespace verbora
