// The export component's own steps against a stand-in library that writes
// down every call: the settings and their order, the page cycle, the
// aborted and the failed save, the setters, form fields and colours as page
// comments, images, navigation and watermarks.
#include "engine/merge/pdf_export.h"

#include "engine/model/gdi_comments.h"
#include "platform/graphics/page_stream_writer.h"
#include "platform/graphics/recording_canvas.h"
#include "platform/wp_exception.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <dlfcn.h>
#include <functional>

namespace verbora {
namespace {

using kesto::platform::EWPException;
namespace kp = kesto::platform;

// Runs the callable and turns an EWPException into its message, so that a test can compare it as
// text. An empty result means that nothing was raised, which is why a table row with an empty
// message stands for success. Exceptions of other types pass through and fail the test.
QString Raised(const std::function<void()>& f) {
    try {
        f();
    } catch (const EWPException& e) {
        return e.Message();
    }
    return QString();
}

// Joins the directory macro, the fixed stem and the variant: "rec" gives ".../libtestpdfrec.so".
// The macro has to expand to a string literal, as it is concatenated at compile time.
QString Engine(const char* variant) {
    return QStringLiteral(KESTO_TEST_PDF_ENGINES "/libtestpdf") + QLatin1String(variant) +
           QStringLiteral(".so");
}

// The recording stand-in's own entry points.
struct Recorder {
    // Held open by the system's own count, so that the exporters' loading
    // and unloading never takes the log away.
    explicit Recorder(const QString& file)
        : Handle(dlopen(QFile::encodeName(file).constData(), RTLD_NOW)) {
        // When loading fails, the function pointers stay null; PdfExportComponentTest::Use checks
        // Log before anything is called.
        if (!Handle) return;
        // The symbols are looked up by their plain names, so the library has to export them
        // unmangled, and the casts have to match its real signatures, which the compiler cannot
        // check here.
        Log = reinterpret_cast<const char* (*)()>(dlsym(Handle, "TestPdfLog"));
        Clear = reinterpret_cast<void (*)()>(dlsym(Handle, "TestPdfClear"));
        Answer = reinterpret_cast<void (*)(int32_t, int32_t)>(dlsym(Handle, "TestPdfAnswer"));
        Environments = reinterpret_cast<int32_t (*)()>(dlsym(Handle, "TestPdfEnvironments"));
    }
    // Gives back this object's own count on the library. The function pointers must not be called
    // after that, since the code may be unmapped.
    ~Recorder() {
        if (Handle) dlclose(Handle);
    }
    // A copy would hold the same handle and close it a second time, taking away a count that
    // belongs to somebody else.
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;
    // Takes a fresh copy of the log at each call, so a list fetched earlier does not grow with
    // later calls. Log must not be null here.
    QStringList Lines() const { return QString::fromUtf8(Log()).split(u'\n', Qt::SkipEmptyParts); }
    // The lines starting with the prefix.
    QStringList Lines(const QString& prefix) const {
        QStringList out;
        // A prefix with a closing blank matches one id exactly: "W 1 " finds "W 1 Frau..." but
        // neither "W 12 ..." nor "W 19 ...".
        for (const QString& l : Lines())
            if (l.startsWith(prefix)) out << l;
        return out;
    }
    // The dlopen handle, owned by this object; the pointers below are usable only while it is
    // open.
    void* Handle = nullptr;
    const char* (*Log)() = nullptr;
    void (*Clear)() = nullptr;
    // Takes an action id and the value the library is to answer for it, which lets a test make the
    // start, the save or an attachment fail.
    void (*Answer)(int32_t, int32_t) = nullptr;
    // The number of environments still alive; 0 after a failed start or an ended document shows
    // that the exporter released its own.
    int32_t (*Environments)() = nullptr;
};

// Fixture that points the exporters at a recording library, collects launch requests instead of
// opening files, and puts both settings back afterwards.
class PdfExportComponentTest : public ::testing::Test {
protected:
    void Use(const char* variant) {
        TWPPDFPrinter e;
        e.SetDLLName(Engine(variant));
        Rec = std::make_unique<Recorder>(Engine(variant));
        // A fatal assertion leaves only this helper, not the test that called it.
        ASSERT_NE(Rec->Log, nullptr);
        Rec->Clear();
    }
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        FOldLaunch = PDFLaunchHook();
        // The exporters' launch request ends in the list, so AutoLaunch can be tested without
        // opening a viewer. The lambda holds this fixture's address and must be replaced before
        // the fixture goes away.
        PDFLaunchHook() = [this](const QString& f) { Launched << f; };
        Use("rec");
    }
    void TearDown() override {
        // Puts the former hook back first, as the one installed by SetUp refers to this object.
        PDFLaunchHook() = FOldLaunch;
        Rec.reset();
        TWPPDFPrinter e;
        e.SetDLLName(QString::fromLatin1(kPDFDefaultLibraryName));
    }
    // A path inside the temporary directory, which is removed together with the fixture.
    QString File(const QString& name) const { return Dir.path() + u'/' + name; }
    // The ids of the calls, as "I1" (integer), "S2" (8-bit), "W20" (UTF-16),
    // "A4533" (action), from the environment's start on.
    QStringList Calls() const {
        // Reduces the log to kind and id: "I 10 400" becomes "I10" and "A 4533 memory" becomes
        // "A4533". Lines with another first word, such as "Page 612x792 ...", are dropped, and so
        // are the values; tests that care about those read Lines() instead.
        QStringList out;
        for (const QString& l : Rec->Lines()) {
            const QStringList parts = l.split(u' ');
            if (parts.size() >= 2 &&
                (parts[0] == "I" || parts[0] == "S" || parts[0] == "W" || parts[0] == "A"))
                out << parts[0] + parts[1];
        }
        return out;
    }

    QTemporaryDir Dir;
    QStringList Launched;
    std::unique_ptr<Recorder> Rec;
    // The hook found at SetUp, kept so that TearDown can restore it.
    TWPPDFLaunchProc FOldLaunch;
};

// Compares the complete sequence of ids sent by BeginDoc, so a setting that is added, dropped or
// moved shows up here. Each case differs in the library variant or in whether extra info strings
// are set.
TEST_F(PdfExportComponentTest, BeginDocSendsTheSettingsInTheirOrder) {
    struct Case {
        const char* variant;
        bool withLines;
        QStringList expected;
    };
    // These ids come first in every case; W20 and W19 are UTF-16 calls even with the 8-bit
    // variant.
    const QStringList head{"I1",  "I2",  "I3",  "I14", "I4",  "I6",  "I7",
                           "I51", "I50", "I29", "W20", "W19", "I31", "I15",
                           "I12", "I25", "I26", "I27", "I9",  "I8",  "I21"};
    // The closing part of every case. A4533 starts the document and has to be last, after all the
    // settings.
    const QStringList tail{"S11", "S10", "S14", "I10", "A4533"};
    // The second case differs from the first only by W16, sent between W12 and W17 when
    // Info.Strings has an entry. With "rec8" the info texts go out as S calls in another order,
    // I28 is missing and I30 appears between S18 and S21.
    const Case cases[] = {
        {"rec", false,
         head +
             QStringList{"I28", "I53", "S2", "S3", "W1", "W4", "W5", "W6", "W7", "W9", "W12", "W17",
                         "W18", "W21"} +
             tail},
        {"rec", true,
         head +
             QStringList{"I28", "I53", "S2", "S3", "W1", "W4", "W5", "W6", "W7", "W9", "W12", "W16",
                         "W17", "W18", "W21"} +
             tail},
        {"rec8", true,
         head +
             QStringList{"I53", "S2", "S3", "S1", "S4", "S5", "S6", "S17", "S18", "I30", "S21",
                         "S7", "S9", "S12", "S16"} +
             tail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variant) + (c.withLines ? " with lines" : ""));
        Use(c.variant);
        TWPPDFPrinter pdf;
        pdf.Filename = File(QStringLiteral("a.pdf"));
        pdf.Info.Author = QStringLiteral("Frau Müller");
        // A fixed date makes the stamp predictable: 5 March 2025, 10:30:15 becomes
        // "D:20250305103015". It goes through the 8-bit call with both variants.
        pdf.Info.Date = QDateTime(QDate(2025, 3, 5), QTime(10, 30, 15));
        if (c.withLines) pdf.Info.Strings << QStringLiteral("Zeile");
        pdf.BeginDoc();
        EXPECT_EQ(Calls(), c.expected);
        // Calls() drops the values, so these two are looked up in the full log.
        EXPECT_TRUE(Rec->Lines().contains(QStringLiteral("I 10 400")));
        EXPECT_TRUE(Rec->Lines().contains(QStringLiteral("S 2 D:20250305103015")));
        // UTF-16 keeps the umlaut; the 8-bit branch writes cp1252.
        EXPECT_EQ(Rec->Lines(QStringLiteral("W 1 ")).size() +
                      Rec->Lines(QStringLiteral("S 1 ")).size(),
                  1);
        EXPECT_TRUE(pdf.Printing());
        // Aborting before EndDoc closes the document without a save, so the next case starts with
        // nothing open.
        pdf.Abort();
        pdf.EndDoc();
    }
}

// A start can fail by a missing target, by the library's refusal or by an exception from an event.
// After the last two the printer must be as if never started: not printing, no environment
// pointer, and none left alive in the library.
TEST_F(PdfExportComponentTest, AFailedStartLeavesNoEnvironment) {
    TWPPDFPrinter pdf;
    // Neither Filename nor InMemoryMode is set yet, so BeginDoc raises.
    EXPECT_EQ(Raised([&] { pdf.BeginDoc(); }),
              QStringLiteral("No filename or InMemoryMode was specified!"));
    pdf.Filename = File(QStringLiteral("a.pdf"));
    // A start answer other than 0 counts as a refusal, and LastError hands that same number on.
    Rec->Answer(WPPDF_ACT_STARTDOC, 1);
    EXPECT_EQ(Raised([&] { pdf.BeginDoc(); }), QStringLiteral("Cannot start PDF Document!"));
    EXPECT_EQ(pdf.LastError(), 1);
    EXPECT_FALSE(pdf.Printing());
    EXPECT_EQ(pdf.dll_pdf_env(), nullptr);
    EXPECT_EQ(Rec->Environments(), 0);
    // The event cases below need a start that the library accepts, so they begin after the log has
    // been cleared.
    Rec->Clear();
    // An exception of any event of the start: no environment, no file.
    struct Event {
        const char* name;
        std::function<void(TWPCustomPDFExport&)> set;
    };
    // The generic parameter pack lets one lambda fit all three event signatures.
    const auto raise = [](auto...) { throw EWPException(QStringLiteral("Ereignis")); };
    const Event events[] = {
        {"OnUpdateGauge", [&](TWPCustomPDFExport& p) { p.OnUpdateGauge = raise; }},
        {"BeforeBeginDoc", [&](TWPCustomPDFExport& p) { p.BeforeBeginDoc = raise; }},
        {"AfterBeginDoc", [&](TWPCustomPDFExport& p) { p.AfterBeginDoc = raise; }},
    };
    // A new printer for each event, so that only one of them raises at a time. AfterBeginDoc
    // matters most, since at that point there is an environment to release.
    for (const Event& e : events) {
        SCOPED_TRACE(e.name);
        TWPPDFPrinter p;
        p.Filename = File(QStringLiteral("b.pdf"));
        e.set(p);
        EXPECT_EQ(Raised([&] { p.BeginDoc(); }), QStringLiteral("Ereignis"));
        EXPECT_FALSE(p.Printing());
        EXPECT_EQ(p.dll_pdf_env(), nullptr);
        EXPECT_EQ(Rec->Environments(), 0);
        EXPECT_FALSE(QFile::exists(p.Filename));
    }
}

// Follows one document through three pages, with the calls that are refused outside their place,
// and ends it twice to show that the second end is silent.
TEST_F(PdfExportComponentTest, ThePageCycle) {
    TWPPDFPrinter pdf;
    pdf.Filename = File(QStringLiteral("a.pdf"));
    pdf.AutoLaunch = true;
    EXPECT_EQ(Raised([&] { pdf.StartPage(100, 100, 96, 96, 0); }),
              QStringLiteral("StartPage is only allowed within StartDoc and EndDoc!"));
    // Canvas needs an open page, not just an open document, so the same message is expected again
    // after printing has started.
    EXPECT_EQ(Raised([&] { pdf.Canvas(); }), QStringLiteral("StartPage() is required!"));
    // SetPrinting(true) opens the document like BeginDoc, and SetPrinting(false) further down ends
    // it like EndDoc, including the save and the launch.
    pdf.SetPrinting(true);
    EXPECT_TRUE(pdf.Printing());
    EXPECT_EQ(Raised([&] { pdf.Canvas(); }), QStringLiteral("StartPage() is required!"));
    // The input size and resolution, the line the library logs for the page, and the expected
    // MetafileSize in hundredths of a millimetre.
    struct Page {
        int32_t w, h, res;
        QString record;
        QSize meta;
    };
    // The size is pixels / resolution * 2540, rounded: 794 / 96 * 2540 = 21007.9 gives 21008,
    // where cutting off would give 21007. A resolution of 0 counts as 72, so 612 becomes 21590.
    const Page pages[] = {
        {612, 792, 0, QStringLiteral("Page 612x792 72x72 rot=0"), QSize(21590, 27940)},
        {1240, 1754, 150, QStringLiteral("Page 1240x1754 150x150 rot=0"), QSize(20997, 29701)},
        {794, 1123, 96, QStringLiteral("Page 794x1123 96x96 rot=0"), QSize(21008, 29713)},
    };
    for (const Page& p : pages) {
        SCOPED_TRACE(p.record.toStdString());
        Rec->Clear();
        pdf.StartPage(p.w, p.h, p.res, p.res, 0);
        kp::Canvas* c = pdf.Canvas();
        EXPECT_EQ(pdf.MetafileSize(), p.meta);
        // The reference device is the screen; the page's units map onto it.
        EXPECT_EQ(c->dpiX(), 96);
        // One inch in page units lands on 96 device pixels: 150 units at 150 dpi, or 72 units when
        // the resolution is given as 0.
        EXPECT_EQ(c->toDevice(QPoint(p.res ? p.res : 72, 0)).x(), 96);
        c->fillRect(QRect(0, 0, 10, 10), Qt::red);
        pdf.EndPage();
        const QStringList lines = Rec->Lines();
        // Four lines make up a page: its size, its start, the drawn stream and its end. The
        // assertion is fatal because the lines are indexed below.
        ASSERT_EQ(lines.size(), 4) << lines.join('\n').toStdString();
        EXPECT_EQ(lines[0], p.record);
        EXPECT_EQ(lines[1], QStringLiteral("A 4535"));
        EXPECT_TRUE(lines[2].startsWith(QStringLiteral("A 4544 stream=")));
        // The stream carries the canvas's 96 dpi, also for the pages declared with 72 or 150.
        EXPECT_TRUE(lines[2].endsWith(QStringLiteral("x=0 y=0 w=0 h=0 a=96 r=96")))
            << lines[2].toStdString();
        EXPECT_EQ(lines[3], QStringLiteral("A 4536"));
    }
    EXPECT_EQ(pdf.PageNumber(), 3);
    Rec->Clear();
    pdf.SetPrinting(false);
    EXPECT_FALSE(pdf.Printing());
    // The end of an accepted document in order: A4538 is the save, and A4539 comes last.
    EXPECT_EQ(Calls(), (QStringList{"A4534", "A4555", "A4538", "A4539"}));
    // Opened exactly once, by its absolute path.
    EXPECT_EQ(Launched, QStringList{QFileInfo(pdf.Filename).absoluteFilePath()});
    // A second end, or one without a start, does nothing.
    Rec->Clear();
    pdf.EndDoc();
    TWPPDFPrinter other;
    other.EndDoc();
    EXPECT_TRUE(Rec->Lines().isEmpty());
}

// Both cases must still close the page and the document and release the environment, yet launch
// nothing although AutoLaunch is on.
TEST_F(PdfExportComponentTest, AnAbortedOrUnsavedDocumentIsEndedButNeitherSavedNorOpened) {
    struct Case {
        const char* name;
        bool abort;
        int32_t saveAnswer;
        QString message;
        int32_t lastError;
        QStringList calls;
    };
    // Kept outside the table because the expected error message quotes the path.
    const QString target = File(QStringLiteral("brief.pdf"));
    // An aborted document skips the save, A4538, and raises nothing. A refused save is attempted
    // and raises, but A4539 still follows it. The message quotes the library's answer 1, while
    // LastError is 2.
    const Case cases[] = {
        {"aborted", true, 0, QString(), 0, {"A4544", "A4536", "A4534", "A4555", "A4539"}},
        {"save refused",
         false,
         1,
         QStringLiteral("Die PDF-Datei \"%1\" konnte nicht gespeichert werden: Die Datei lässt "
                        "sich nicht schreiben (1).")
             .arg(target),
         2,
         {"A4544", "A4536", "A4534", "A4555", "A4538", "A4539"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rec->Clear();
        Launched.clear();
        Rec->Answer(WPPDF_ACT_SAVE, c.saveAnswer);
        TWPPDFPrinter pdf;
        pdf.Filename = target;
        pdf.AutoLaunch = true;
        pdf.BeginDoc();
        pdf.StartPage(100, 100, 96, 96, 0);
        pdf.Canvas()->fillRect(QRect(0, 0, 5, 5), Qt::black);
        // Drops the calls of the start, so the comparison covers only the end of the page and of
        // the document. The answer is set again afterwards, so that it is in force when the save
        // comes.
        Rec->Clear();
        Rec->Answer(WPPDF_ACT_SAVE, c.saveAnswer);
        if (c.abort) pdf.Abort();
        // Both steps run in one callable since the table does not separate them; an exception from
        // the save surfaces through EndDoc.
        EXPECT_EQ(Raised([&] {
                      pdf.EndPage();
                      pdf.EndDoc();
                  }),
                  c.message);
        EXPECT_EQ(Calls(), c.calls);
        EXPECT_EQ(pdf.LastError(), c.lastError);
        EXPECT_FALSE(pdf.Printing());
        EXPECT_EQ(Rec->Environments(), 0);
        EXPECT_TRUE(Launched.isEmpty());
    }
}

// A stream as the target replaces the file: A4537 stands where a file document has the save A4538.
TEST_F(PdfExportComponentTest, InMemoryTheBytesGoToTheStreamAndNothingIsOpened) {
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    // Leaves old content and a position of 3 in the buffer. The final comparison shows that the
    // document replaces both instead of being appended after "alt".
    buffer.write("alt");
    TWPPDFPrinter pdf;
    pdf.InMemoryMode = true;
    pdf.Stream = &buffer;
    pdf.AutoLaunch = true;
    pdf.BeginDoc();
    EXPECT_TRUE(Rec->Lines().contains(QStringLiteral("A 4533 memory")));
    pdf.StartPage(100, 100, 96, 96, 0);
    pdf.EndPage();
    Rec->Clear();
    pdf.EndDoc();
    EXPECT_EQ(Calls(), (QStringList{"A4534", "A4555", "A4537", "A4537", "A4539"}));
    EXPECT_EQ(buffer.data(), QByteArray("%PDF-test"));
    EXPECT_TRUE(Launched.isEmpty());
}

// The properties look like plain fields, but assigning to them runs code that can change the
// value, change another property or call the library.
TEST_F(PdfExportComponentTest, SettersAndTheirEffectsOnAnOpenDocument) {
    // Modes: wpNeverHighResPDF newly set drops wpAlwaysHighResPDF; else
    // wpAlwaysHighResPDF drops wpNeverHighResPDF.
    TWPPDFPrinter pdf;
    // The same set is assigned twice with opposite results, because the outcome depends on the
    // previous value. First wpNeverHighResPDF is new and wins; by the second time it is already
    // there, so wpAlwaysHighResPDF wins.
    pdf.Modes = TWPDevModes{wpAlwaysHighResPDF, wpNeverHighResPDF};
    EXPECT_EQ(pdf.Modes, (TWPDevModes{wpNeverHighResPDF}));
    pdf.Modes = TWPDevModes{wpAlwaysHighResPDF, wpNeverHighResPDF};
    EXPECT_EQ(pdf.Modes, (TWPDevModes{wpAlwaysHighResPDF}));
    // PDF/A level A: plain, symbol and base-14 fonts become embedded
    // TrueType; CID fonts stay.
    struct FontCase {
        TWPPDFFontMode from, to;
    };
    for (const FontCase& f : {FontCase{wpUseTrueTypeFonts, wpEmbedTrueTypeFonts},
                              FontCase{wpEmbedSymbolTrueTypeFonts, wpEmbedTrueTypeFonts},
                              FontCase{wpUseBase14Type1Fonts, wpEmbedTrueTypeFonts},
                              FontCase{wpEmbedCIDFonts, wpEmbedCIDFonts}}) {
        TWPPDFPrinter p;
        // Has to be set before PDFAMode, since the change that the later assignment makes to it is
        // what is being checked.
        p.FontMode = f.from;
        p.PDFAMode = wpPDFALevelA;
        EXPECT_EQ(p.FontMode, f.to) << f.from;
    }
    // Before a document nothing reaches the library; while one is open
    // each setter does at once.
    pdf.JPEGQuality = wpJPEG_50;
    EXPECT_TRUE(Rec->Lines().isEmpty());
    pdf.Filename = File(QStringLiteral("a.pdf"));
    pdf.BeginDoc();
    Rec->Clear();
    pdf.JPEGQuality = wpJPEG_75;
    pdf.Modes = TWPDevModes{wpClipRectSupport};
    pdf.Options = TWPPDFOptions{wpHideToolbar};
    pdf.ModesEx = TWPDeviceModesEx{wpWriteNeedAppearances};
    pdf.PreselectedCJK = 134;
    pdf.MergeStart = QByteArray("<<");
    // One call for each assignment above, in the same order, with nothing sent in between.
    EXPECT_EQ(Rec->Lines(),
              (QStringList{"I 12 4", "I 26 32", "I 27 2", "I 31 2", "I 29 134", "S 14 <<"}));
    pdf.Abort();
    pdf.EndDoc();
}

// The records of the open page's stream (the exporter's canvas writes
// each call into it as it comes), in drawing order: kind and payload.
struct StreamRecord {
    uint8_t Kind = 0;
    QByteArray Payload;
    // Reads a signed little-endian 32-bit value at a byte offset of the payload. Reading past the
    // end gives 0, so a record that is too short shows up as a wrong value in the test and not as
    // an overrun.
    int32_t At(qsizetype offset) const {
        return offset + 4 <= Payload.size()
                   ? qFromLittleEndian<int32_t>(Payload.constData() + offset)
                   : 0;
    }
};
// Walks the page stream and splits it into records. The canvas must really be a PageStreamCanvas,
// as the cast does not check it; the canvas of an open page is one.
std::vector<StreamRecord> PageRecords(kp::Canvas* canvas) {
    const std::string_view s = static_cast<kp::PageStreamCanvas*>(canvas)->stream();
    // A copy of the bytes, so that the records stay valid while the test goes on drawing.
    const QByteArray b(s.data(), qsizetype(s.size()));
    std::vector<StreamRecord> out;
    // Past the magic, the size and resolutions, and the fallback font.
    qsizetype at = 4 + 16;
    if (at + 4 > b.size()) return out;
    // Skips the length field and the font itself; with a font of 1000 bytes the first record
    // starts at 20 + 4 + 1000 = 1024.
    at += 4 + qFromLittleEndian<uint32_t>(b.constData() + at);
    // Each record is one byte of kind, four bytes of length and then the payload, so a payload of
    // 24 bytes moves the position on by 29. Fewer than 5 remaining bytes cannot hold a header and
    // end the walk.
    while (at + 5 <= b.size()) {
        const qsizetype n = qFromLittleEndian<uint32_t>(b.constData() + at + 1);
        out.push_back({uint8_t(b[at]), b.mid(at + 5, n)});
        at += 5 + n;
    }
    return out;
}

// The comment records of the open page: each one's kind and bytes.
struct PageComment {
    int32_t Kind = 0;
    QByteArray Bytes;
};
// Filters out the comment records. In their payload the kind is at offset 0, the byte count at 20
// and the bytes themselves from 24 on.
std::vector<PageComment> PageComments(kp::Canvas* canvas) {
    std::vector<PageComment> out;
    for (const StreamRecord& r : PageRecords(canvas))
        if (r.Kind == WPPDF_PS_COMMENT) out.push_back({r.At(0), r.Payload.mid(24, r.At(20))});
    return out;
}

// The comment records of the open page's canvas: kind and the record's
// data as text.
QStringList Comments(kp::Canvas* canvas) {
    QStringList out;
    for (const PageComment& r : PageComments(canvas)) {
        WPGdiCommentRecord c;
        // Colour records have a layout of their own, 28 bytes with the marker 291100 in second
        // place. They are recognised before the general reader is tried and are shown as hex, so
        // that every byte is compared.
        if (r.Bytes.size() == 28 && qFromLittleEndian<int32_t>(r.Bytes.constData() + 4) == 291100) {
            out << QString::number(r.Kind) + ' ' + QString::fromLatin1(r.Bytes.toHex());
            continue;
        }
        // An unreadable record stays in the list as a word of its own, so it cannot go unnoticed.
        if (!ReadGdiCommentRecord(r.Bytes, c)) {
            out << QStringLiteral("unreadable");
            continue;
        }
        // The data is filled in last: chained arg() calls would otherwise replace a "%" marker
        // contained in the data itself.
        out << QStringLiteral("%1 %2 %3,%4,%5,%6 %7")
                   .arg(c.Comm)
                   .arg(c.Magic)
                   .arg(c.Rect.Left)
                   .arg(c.Rect.Top)
                   .arg(c.Rect.Right)
                   .arg(c.Rect.Bottom)
                   .arg(QString::fromUtf8(c.Data));
    }
    return out;
}

// Form fields are sent as a series of comments: a reset, the properties that apply, and the field
// itself last. Colours are checked in a separate document at the end.
TEST_F(PdfExportComponentTest, FormFieldsAndColoursArePageComments) {
    TWPPDFPrinter pdf;
    pdf.Filename = File(QStringLiteral("a.pdf"));
    // The second round with the same printer expects identical output, so the numbering in @FIELD1
    // and the remembered font must start afresh with each document.
    for (int doc = 0; doc < 2; ++doc) {
        SCOPED_TRACE(doc);
        pdf.BeginDoc();
        pdf.StartPage(794, 1123, 96, 96, 0);
        const QRect r(10, 20, 120, 24);
        // A blank or empty name is replaced by a numbered one, @FIELD1 and then @FIELD2. The size
        // 0 comes out as 20 for this box, whereas 9 is kept below. The rectangle is written with
        // its outer edges: 10 + 120 = 130 and 20 + 24 = 44.
        pdf.DrawTextField(QStringLiteral("Anna"), r, QStringLiteral("  "), QString(), 0,
                          TWPOEditControlPDF{wpecAlignCenter, wpecDrawBorder, wpecIsCombobox},
                          wpecCourier, 0xFFFFFF, QStringLiteral("A,B"));
        // The counterpart with a hint, no border, no list and Helvetica: no font, BORDER, BGCOLOR
        // or ITEMS comment is sent. 0x1FFFFFFF therefore acts as "no background", while 0xFFFFFF
        // is written as 16777215.
        pdf.DrawTextField(QStringLiteral("x"), r, QString(), QStringLiteral("Tipp"), 9,
                          TWPOEditControlPDF{wpecAlignRight}, wpecHelvetica, 0x1FFFFFFF, QString());
        // A checkbox needs no reset or properties, just one comment holding its name, its state as
        // 1 and the hint.
        pdf.DrawCheckbox(QRect(5, 5, 10, 10), true, QStringLiteral("Ja"), QStringLiteral("h"));
        EXPECT_EQ(Comments(pdf.Canvas()),
                  (QStringList{"518 120270 0,0,0,0 RESET=1", "516 120270 0,0,0,0 Cour",
                               "517 120270 0,0,0,0 1", "518 120270 0,0,0,0 BORDER=1",
                               "518 120270 0,0,0,0 SIZE=20", "518 120270 0,0,0,0 BGCOLOR=16777215",
                               "518 120270 0,0,0,0 ITEMS=A,B",
                               "519 120270 10,20,130,44 @FIELD1=Anna", "518 120270 0,0,0,0 RESET=1",
                               "517 120270 0,0,0,0 2", "518 120270 0,0,0,0 SIZE=9",
                               "519 120270 10,20,130,44 @FIELD2=x@@HINT@@Tipp",
                               "515 120270 5,5,15,15 Ja=1@@HINT@@h"}));
        pdf.Abort();
        pdf.EndDoc();
    }
    pdf.BeginDoc();
    pdf.StartPage(794, 1123, 96, 96, 0);
    // A component of 1.01 is refused before anything is written; the list below contains no trace
    // of this call.
    EXPECT_EQ(Raised([&] { pdf.SetColorEx(wpFillColor, wpCMYKMode, 0, 0.5, 1.01, 0); }),
              QStringLiteral("Color values are expected in the range 0..1"));
    pdf.SetColorEx(wpPenColor, wpRGBMode, 1, 0.5, 0, 0);
    pdf.SelectColorMode(wpFontColor, wpGrayMode);
    // Select + 1, the marker 291100, the mode, four singles.
    EXPECT_EQ(Comments(pdf.Canvas()), (QStringList{"2 020000001c7104000100000000"
                                                   "00803f0000003f0000000000000000",
                                                   "-1 ffffffff1c71040004000000"
                                                   "00000000000000000000000000000000"}));
    pdf.Abort();
    pdf.EndDoc();
}

// Images take one of two ways: directly to the library, with an id above 0 as the result, or as a
// comment on the page, with 0. A result of -1 means that nothing was drawn.
TEST_F(PdfExportComponentTest, ImagesAndGraphicFiles) {
    TWPPDFPrinter pdf;
    pdf.Filename = File(QStringLiteral("a.pdf"));
    EXPECT_EQ(pdf.DrawJPEG(0, 0, 1, 1, 1, 1, "x", 1, 0), -1) << "outside a document";
    pdf.BeginDoc();
    pdf.StartPage(794, 1123, 96, 96, 0);
    Rec->Clear();
    const QByteArray data("bytes");
    // The modes 0, 1 and 2 arrive at the library as kinds 2, 7 and 6, the first three entries of
    // the list compared below.
    for (int mode : {0, 1, 2})
        EXPECT_GT(pdf.DrawJPEG(1, 2, 3, 4, 8, 8, data.constData(), int32_t(data.size()), mode), 0);
    // Missing data gives -1 on both ways, and none of these three calls appears in the log or on
    // the page.
    EXPECT_EQ(pdf.DrawJPEG(1, 2, 3, 4, 8, 8, nullptr, 0, 0), -1);
    EXPECT_EQ(pdf.DrawPNG(1, 2, 3, 4, nullptr, 0, false), -1);
    EXPECT_EQ(pdf.DrawJPG(1, 2, 3, 4, nullptr, 0, true), -1);
    EXPECT_GT(pdf.DrawPNG(1, 2, 3, 4, data.constData(), 5, false), 0);
    EXPECT_GT(pdf.DrawJPG(1, 2, 3, 4, data.constData(), 5, false), 0);
    // With the last argument true the image bytes become page comments, 3021 for PNG and 3022 for
    // JPG. The box 10, 20 with size 30 x 40 is stored by its edges as 10,20,40,60.
    EXPECT_EQ(pdf.DrawPNG(10, 20, 30, 40, data.constData(), 5, true), 0);
    EXPECT_EQ(pdf.DrawJPG(10, 20, 30, 40, data.constData(), 5, true), 0);
    EXPECT_EQ(pdf.DrawBitmapClone(1, 1, 1, 1, -1), -1);
    QStringList kinds;
    // The seventh word of the line, counted from 0 as 6, after the action, its id and the four
    // coordinates.
    for (const QString& l : Rec->Lines(QStringLiteral("A 4549")))
        kinds << l.section(u' ', 6, 6);
    EXPECT_EQ(kinds, (QStringList{"kind=2", "kind=7", "kind=6", "kind=4", "kind=2"}));
    EXPECT_EQ(Comments(pdf.Canvas()),
              (QStringList{"3021 120269 10,20,40,60 bytes", "3022 120269 10,20,40,60 bytes"}));
    // Graphic files by extension, ignoring case.
    QImage png(4, 4, QImage::Format_RGB32);
    png.fill(Qt::blue);
    // The upper-case extension is the point of this file; the format is given to save()
    // explicitly.
    const QString pngFile = File(QStringLiteral("x.PNG"));
    ASSERT_TRUE(png.save(pngFile, "PNG"));
    QFile emf(File(QStringLiteral("bild.emf")));
    ASSERT_TRUE(emf.open(QIODevice::WriteOnly));
    // Three letters are no valid metafile, so the exporter falls back to a placeholder, answers 0
    // and does not raise.
    emf.write("EMF");
    emf.close();
    Rec->Clear();
    EXPECT_GT(pdf.DrawGraphicFile(0, 0, 10, 10, pngFile), 0);
    EXPECT_EQ(Rec->Lines(QStringLiteral("A 4549")).size(), 1);
    // value(0) yields an empty string when the list is empty, so a missing call fails the check
    // without an out-of-range access.
    EXPECT_TRUE(Rec->Lines(QStringLiteral("A 4549")).value(0).contains(QStringLiteral("kind=4")));
    EXPECT_EQ(pdf.DrawGraphicFile(0, 0, 10, 10, emf.fileName()), 0);
    EXPECT_EQ(Rec->Lines(QStringLiteral("A 4558")).size(), 1) << "the placeholder";
    TWPCustomPDFExport::TGraphic icon;
    icon.ClassName = QStringLiteral("TIcon");
    // A graphic of a class that cannot be converted raises and names the class, whereas a null
    // graphic simply gives -1.
    EXPECT_EQ(Raised([&] { pdf.DrawTGraphic(0, 0, 1, 1, &icon); }),
              QStringLiteral("Cannot convert TIcon"));
    EXPECT_EQ(pdf.DrawTGraphic(0, 0, 1, 1, nullptr), -1);
    pdf.Abort();
    pdf.EndDoc();
}

TEST_F(PdfExportComponentTest, OutlinesBookmarksAndLinks) {
    TWPPDFPrinter pdf;
    // Without a document the calls are ignored and the outline id is 0, which is also the value
    // for "no reference" in the arguments below.
    EXPECT_EQ(pdf.SetOutline(QStringLiteral("A"), QStringLiteral("a"), 0, 0), 0);
    pdf.SetBookmark(QStringLiteral("a"), 1, 2);
    EXPECT_TRUE(Rec->Lines().isEmpty()) << "nothing outside a document";
    pdf.Filename = File(QStringLiteral("a.pdf"));
    pdf.BeginDoc();
    pdf.StartPage(794, 1123, 96, 96, 0);
    Rec->Clear();
    // The last two arguments are outline ids. The fourth leads to rel=4, with ref=0 at the top
    // level and ref=1 below the first entry; a non-zero third leads to rel=5, placing the entry
    // next to that one.
    const int32_t first = pdf.SetOutline(QStringLiteral("Kapitel"), QStringLiteral("k1"), 0, 0);
    const int32_t child =
        pdf.SetOutline(QStringLiteral("Abschnitt"), QStringLiteral("k2"), 0, first);
    // The wide version sends its caption as wcaption and leaves out name. The log shows the umlaut
    // as "?".
    const int32_t next = pdf.SetOutlineW(QStringLiteral("Übung"), QStringLiteral("k3"), first, 0);
    pdf.SetBookmark(QStringLiteral("k1"), 10, 20);
    pdf.SetLinkArea(QStringLiteral("k1"), QRect(1, 2, 30, 40));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(child, 2);
    EXPECT_EQ(next, 3);
    EXPECT_EQ(Rec->Lines(),
              (QStringList{"A 4543 x=0 y=0 w=0 h=0 a=0 r=0 name=Kapitel bm=k1 rel=4 ref=0",
                           "A 4543 x=0 y=0 w=0 h=0 a=0 r=0 name=Abschnitt bm=k2 rel=4 ref=1",
                           "A 4543 x=0 y=0 w=0 h=0 a=0 r=0 bm=k3 rel=5 ref=1 wcaption=?bung",
                           "A 4542 x=10 y=20 w=0 h=0 a=0 r=0 bm=k1",
                           "A 4541 x=1 y=2 w=30 h=40 a=0 r=0 bm=k1"}));
    pdf.Abort();
    pdf.EndDoc();
}

// A watermark is defined once as a form, A4545, and then placed on each page by name, A4547. The
// second part tests the placing alone.
TEST_F(PdfExportComponentTest, WatermarksAreRecordedOnceAndUsedOnEveryPage) {
    // Lives outside the loop, because the cases hand out its address and the exporter recognises
    // the repeated handle by it.
    kp::RecordingCanvas mark(QSize(100, 100), 96, 96, kp::CanvasOutput::Pdf);
    mark.fillRect(QRect(0, 0, 50, 50), Qt::gray);
    struct Case {
        const char* name;
        std::function<void(const kp::RecordingCanvas*&, QString&)> answer;
        int forms, uses;
    };
    // The same handle on three pages gives one form and three uses. A file that cannot be read
    // gives neither, and the pages still go through without an exception.
    const Case cases[] = {
        {"the same handle", [&](const kp::RecordingCanvas*& h, QString&) { h = &mark; }, 1, 3},
        {"a file that cannot be read",
         [&](const kp::RecordingCanvas*&, QString& f) { f = File(QStringLiteral("fehlt.wmf")); }, 0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWPPDFPrinter pdf;
        pdf.Filename = File(QStringLiteral("a.pdf"));
        QList<int32_t> asked;
        // Called for every page with its number from 1, even when the watermark is already known,
        // so the answer could differ from page to page.
        pdf.OnReadWatermarkMeta = [&](TWPCustomPDFExport*, int32_t page,
                                      const kp::RecordingCanvas*& h, QString& f) {
            asked << page;
            c.answer(h, f);
        };
        pdf.BeginDoc();
        Rec->Clear();
        for (int i = 0; i < 3; ++i) {
            pdf.StartPage(794, 1123, 96, 96, 0);
            pdf.EndPage();
        }
        EXPECT_EQ(asked, (QList<int32_t>{1, 2, 3}));
        const QStringList forms = Rec->Lines(QStringLiteral("A 4545"));
        EXPECT_EQ(forms.size(), c.forms);
        if (c.forms) {
            EXPECT_TRUE(forms[0].endsWith(QStringLiteral("w=794 h=1123 a=0 r=0 name=XWPT0")));
        }
        const QStringList uses = Rec->Lines(QStringLiteral("A 4547"));
        EXPECT_EQ(uses.size(), c.uses);
        for (const QString& u : uses)
            EXPECT_EQ(u, QStringLiteral("A 4547 x=0 y=0 w=794 h=1123 a=0 r=0 name=XWPT0"));
        pdf.Abort();
        pdf.EndDoc();
    }
    // A width or height of 0 is the last page's.
    TWPPDFPrinter pdf;
    pdf.Filename = File(QStringLiteral("a.pdf"));
    pdf.BeginDoc();
    pdf.StartPage(600, 800, 96, 96, 0);
    Rec->Clear();
    // Each dimension is filled in separately: 0 x 0 becomes 600 x 800, and 300 x 0 becomes 300 x
    // 800.
    pdf.UseWatermarkEx(QStringLiteral("W"), 0, 0, 45);
    pdf.UseWatermarkEx(QStringLiteral("W"), 300, 0, 0);
    EXPECT_EQ(Rec->Lines(), (QStringList{"A 4547 x=0 y=0 w=600 h=800 a=45 r=0 name=W",
                                         "A 4547 x=0 y=0 w=300 h=800 a=0 r=0 name=W"}));
    pdf.Abort();
    pdf.EndDoc();
}

// Compares the text's start with and without a box, so that only the shift caused by the alignment
// counts and the font's own baseline offset cancels out.
TEST_F(PdfExportComponentTest, RotatedTextCentredInABoxMovesAlongTheAngle) {
    TWPPDFPrinter pdf;
    pdf.Filename = File(QStringLiteral("a.pdf"));
    pdf.BeginDoc();
    pdf.StartPage(794, 1123, 96, 96, 0);
    kp::Font font;
    font.name = QStringLiteral("Arial");
    font.height = 20;
    kp::Canvas* c = pdf.Canvas();
    c->setFont(font);
    // Measured on the same canvas with the same font, because the free space in the box depends on
    // it.
    const int w = c->textWidth(QStringLiteral("Entwurf"));
    // Where the text's baseline starts when drawn at (100, 200) turned by
    // the angle: the page stream's text record (after its font file, face,
    // size and colour) gives it and the turn.
    const auto origin = [&](int angle, int width, int height, TWPRotatedTextAlign align) {
        // Only records added by this call are searched, as the page still holds the texts of the
        // earlier cases.
        const size_t before = PageRecords(c).size();
        pdf.DrawRotatedText(QStringLiteral("Entwurf"), angle, 100, 200, width, height, align, font);
        const std::vector<StreamRecord> records = PageRecords(c);
        for (size_t i = before; i < records.size(); ++i)
            if (records[i].Kind == WPPDF_PS_TEXT) {
                // The text record begins with a font file of variable length, so the fixed offsets
                // count from behind it: x at 12, y at 16 and the angle in tenths of a degree at
                // 20, so 30 degrees is 300.
                const qsizetype p = 4 + records[i].At(0);
                EXPECT_EQ(records[i].At(p + 20), angle * 10);
                return QPoint(records[i].At(p + 12), records[i].At(p + 16));
            }
        ADD_FAILURE() << "no text";
        return QPoint();
    };
    // Half of the free space in the 400 x 100 box; vertically it is (100 - 20) / 2 = 40.
    const double hgap = (400 - w) / 2.0, vgap = (100 - 20) / 2.0;
    const double len = std::hypot(hgap, vgap);
    struct Case {
        TWPRotatedTextAlign align;
        int angle;
        double dx, dy;
    };
    // Centred text moves by the diagonal of both gaps along its own direction: with a width of 60,
    // hypot(170, 40) is 174.6, so 175 to the right at 0 degrees and 175 up at 90. Right alignment
    // uses the whole horizontal gap, which at 180 degrees points left. Left alignment only moves
    // down by 40, whatever the angle.
    const Case cases[] = {
        {wpraCenter, 0, len, 0},
        {wpraCenter, 90, 0, -len},
        {wpraRight, 180, -std::hypot(2 * hgap, vgap), 0},
        {wpraLeft, 30, 0, vgap},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.angle);
        // A box of 0 x 0 leaves no gap to distribute and gives the unshifted start as the
        // reference.
        const QPoint plain = origin(k.angle, 0, 0, wpraLeft);
        const QPoint moved = origin(k.angle, 400, 100, k.align);
        EXPECT_EQ(moved - plain, QPoint(int(std::lround(k.dx)), int(std::lround(k.dy))));
    }
    pdf.Abort();
    pdf.EndDoc();
}

// Covers what is attached to a document besides drawing, and when each call is permitted: XMP
// additions only before the start, file attachments only after it.
TEST_F(PdfExportComponentTest, AnnotationsAttachmentsAndEmbeddedData) {
    TWPPDFPrinter pdf;
    pdf.Filename = File(QStringLiteral("a.pdf"));
    EXPECT_EQ(Raised([&] { pdf.AddFileAttachment(File(QStringLiteral("x.xml"))); }),
              QStringLiteral("AddFileAttachment is only allowed within StartDoc and EndDoc!"));
    pdf.AddXMPExtra(QStringLiteral("<schema/>"), QStringLiteral("<info/>"));
    pdf.BeginDoc();
    EXPECT_TRUE(Rec->Lines().contains(QStringLiteral("W 20 <schema/>")));
    EXPECT_TRUE(Rec->Lines().contains(QStringLiteral("W 19 <info/>")));
    // The additions went out with the settings of the start, so a later one could no longer take
    // effect and is refused.
    EXPECT_EQ(Raised([&] { pdf.AddXMPExtra(QString(), QString()); }),
              QStringLiteral("AddXMPExtra is only allowed before BeginDoc!"));
    pdf.StartPage(794, 1123, 96, 96, 0);
    Rec->Clear();
    // Five points: one more than the record holds.
    const std::vector<QPoint> points{{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}};
    // All five points reach the library as ten numbers, so the point list is not cut to a fixed
    // size.
    pdf.DrawAnnotation(
        1, "Text",
        QStringList{QStringLiteral("Contents=Gut gemacht"), QStringLiteral("Color=FF0000")}, points,
        0);
    pdf.DrawAnnotation(0, "Square", QStringList{QStringLiteral("Title=A")},
                       QStringList{QStringLiteral("q1"), QStringLiteral("q2")}, {{1, 1}}, 7);
    EXPECT_EQ(Rec->Lines(),
              (QStringList{"A 4563 mode=1 type=Text params=\"Contents=Gut gemacht\",Color=FF0000 "
                           "popup=0 count=10 1 2 3 4 5 6 7 8 9 10",
                           "A 4563 mode=0 type=Square params=Title=A,#q1,#q2,#q1,#q2 popup=7 "
                           "count=2 1 1"}));
    // Attachments by file: the media type follows the extension.
    struct Case {
        const char* file;
        const char* type;
    };
    // Upper-case extensions are matched too, while the name and the description keep the spelling
    // of the file.
    const Case cases[] = {{"foto.JPG", "image/jpeg"},
                          {"daten.XML", "text/xml"},
                          {"bild.png", "image/png"},
                          {"brief.pdf", "text/pdf"},
                          {"notiz.txt", "text/ansi"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = File(QString::fromLatin1(c.file));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("1234");
        f.close();
        Rec->Clear();
        EXPECT_TRUE(pdf.AddFileAttachment(file));
        const QStringList lines = Rec->Lines();
        ASSERT_EQ(lines.size(), 1);
        // Compared only up to "D:", since the date that follows changes from run to run.
        EXPECT_TRUE(
            lines[0].startsWith(QStringLiteral("A 4565 name=%1 len=4 desc=%1 type=%2 date=D:")
                                    .arg(QLatin1String(c.file), QLatin1String(c.type))))
            << lines[0].toStdString();
    }
    // A negative answer makes the call return false; it does not raise.
    Rec->Answer(WPPDF_ACT_ATTACHMENT, -1);
    EXPECT_FALSE(pdf.AddFileAttachment(QStringLiteral("n"), QStringLiteral("d"), QDateTime(),
                                       QByteArray("x"), QStringLiteral("text/ansi")));
    pdf.Abort();
    pdf.EndDoc();

    // Embedded data: the sub type of the extension, the 116-byte header, the
    // file part and the data, as page comments with a page open, else
    // through the library.
    struct Sub {
        const char* ext;
        const char* type;
    };
    // The extension may come with or without its dot and in either case. An unknown one is
    // appended to "application-" as it stands, including the dot.
    for (const Sub& t : {Sub{".ZIP", "application-zip"}, Sub{".rtf", "text-richtext"},
                         Sub{".eps", "application-postscript"}, Sub{".JPE", "image-jpeg"},
                         Sub{".xyz", "application-.xyz"}, Sub{"MOV", "video-quicktime"}})
        EXPECT_EQ(TWPCustomPDFExport::EmbedSubType(QLatin1String(t.ext)), QByteArray(t.type))
            << t.ext;
    pdf.BeginDoc();
    QBuffer data;
    data.setData("DATEN");
    data.open(QIODevice::ReadOnly);
    Rec->Clear();
    // No page is open yet, so the data goes to the library as one block of 116 + 78 + 5 = 199
    // bytes: header, file part and the five bytes of "DATEN".
    pdf.EmbedData(QStringLiteral("anhang.zip"), QRect(1, 2, 10, 10), wpemPaperclip, &data,
                  wpemIsZIP);
    EXPECT_EQ(Rec->Lines(),
              QStringList{QStringLiteral("A 4557 name=anhang.zip len=%1").arg(116 + 78 + 5)});
    pdf.StartPage(794, 1123, 96, 96, 0);
    // Rewinds the device, which the first call has read, so that the second one embeds the same
    // five bytes.
    data.seek(0);
    // The name has no extension here, so the type comes from the separate argument, again
    // regardless of case.
    pdf.EmbedData(QStringLiteral("anhang"), QRect(1, 2, 10, 10), wpemTag, &data, wpemDefault,
                  QStringLiteral(".RTF"));
    const std::vector<PageComment> recs = PageComments(pdf.Canvas());
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0].Kind, 3009);
    EXPECT_EQ(recs[1].Kind, 3010);
    WPGdiCommentRecord c;
    ASSERT_TRUE(ReadGdiCommentRecord(recs[1].Bytes, c));
    // Fatal, because the checks below read at fixed offsets: the header from 0, the file part from
    // 116 and the data from 194.
    ASSERT_EQ(c.Data.size(), 116 + 78 + 5);
    // The explicit length of 7 includes the closing zero in the comparison, which shows that the
    // name is terminated.
    EXPECT_EQ(c.Data.left(7), QByteArray("anhang\0", 7));
    EXPECT_EQ(qFromLittleEndian<int32_t>(c.Data.constData() + 100), int32_t(wpemTag));
    // The stored size counts the file part together with the data, 78 + 5 = 83, but not the
    // header.
    EXPECT_EQ(qFromLittleEndian<int32_t>(c.Data.constData() + 116), 5 + 78);
    EXPECT_EQ(c.Data.mid(116 + 12, 14), QByteArray("text-richtext\0", 14));
    EXPECT_EQ(c.Data.right(5), QByteArray("DATEN"));
    pdf.Abort();
    pdf.EndDoc();
}

} // namespace
} // namespace verbora
