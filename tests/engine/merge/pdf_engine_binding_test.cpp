// The exporters' binding to the PDF engine library: loading once for all
// exporters, the entry points and version probes, the messages of a library
// that is missing or unfit, the registry references, the callback and the
// unit's start-up.
#include "engine/merge/merge_startup.h"
#include "engine/merge/pdf_export.h"
#include "platform/wp_exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

using namespace verbora;
using kesto::platform::EWPException;

namespace {

// The folder is a string literal from the build and joins the file name at compile time.
// Engine("full") gives that folder plus "/libtestpdffull.so"; the variants differ in the entry
// points and versions they offer.
QString Engine(const char* variant) {
    return QStringLiteral(KESTO_TEST_PDF_ENGINES "/libtestpdf") + QLatin1String(variant) +
           QStringLiteral(".so");
}
const QString kRealEngine = QStringLiteral(KESTO_PDF_ENGINE);

// Opens the library's document side to the tests.
class TestExport : public TWPPDFPrinter {
public:
    using TWPCustomPDFExport::EndEngineDocument;
    using TWPCustomPDFExport::StartEngineDocument;
};

// The message a call raises; empty when it raises nothing.
template <typename F> QString Raised(F&& f) {
    // Only EWPException is turned into a message. Any other exception passes through and fails the
    // test, so an empty result does not hide an unexpected kind of error.
    try {
        f();
    } catch (const EWPException& e) {
        return e.Message();
    }
    return QString();
}

// The loaded library and its name belong to the process and not to one exporter, so a test that
// left either behind would change the outcome of the next.
class PdfEngineBindingTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Every test leaves the process without a library and with the
        // default name.
        TestExport e;
        // Setting another name makes the exporter let go of the library, so this resets the name
        // and checks the release in one step.
        e.SetDLLName(QString::fromLatin1(kPDFDefaultLibraryName));
        EXPECT_FALSE(PDFEngineLoaded());
    }
};

TEST_F(PdfEngineBindingTest, TwoExportersShareOneLoad) {
    TestExport a, b;
    // The name is set through a alone, and b then loads the same library, because the name is
    // shared by all exporters.
    a.SetDLLName(Engine("full"));
    ASSERT_TRUE(a.LoadPDFEngine());
    ASSERT_TRUE(b.LoadPDFEngine());
    // The count is the number of exporters holding the library, not the number of loads from disk.
    // It is freed when the last holder lets go, so after a unloads, b still has it.
    EXPECT_EQ(PDFEngineUseCount(), 2);
    EXPECT_EQ(a.EngineVersion(), 7);
    EXPECT_EQ(b.LoadedDLLName(), QStringLiteral("libtestpdffull.so"));
    a.UnloadPDFEngine();
    EXPECT_TRUE(PDFEngineLoaded());
    EXPECT_EQ(PDFEngineUseCount(), 1);
    b.UnloadPDFEngine();
    EXPECT_FALSE(PDFEngineLoaded());
    EXPECT_EQ(PDFEngineUseCount(), 0);
    // Unloading twice is harmless.
    b.UnloadPDFEngine();
    EXPECT_EQ(PDFEngineUseCount(), 0);
}

TEST_F(PdfEngineBindingTest, FourThreadsLoadingAndUnloadingKeepTheCount) {
    TestExport first;
    // The name is set once before the threads start. They then compete only for loading and
    // unloading and not for the name.
    first.SetDLLName(Engine("full"));
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &failures] {
            // Each thread has its own fixed seed, so the four sequences differ from one another
            // but repeat from run to run.
            std::mt19937 random(unsigned(t + 1));
            TestExport e;
            for (int i = 0; i < 300; ++i) {
                if (random() % 2) {
                    e.LoadPDFEngine();
                    // While this exporter holds the library the count is at least 1, whatever the
                    // other threads do, so these checks hold without a common lock around them.
                    if (!e.DLLOK() || PDFEngineUseCount() < 1 || !PDFEngineLoaded()) ++failures;
                } else {
                    e.UnloadPDFEngine();
                }
            }
            // One unload is enough even after several loads in a row, because an exporter counts
            // once however often it loads. Without it, a thread whose last step was a load would
            // leave that to the exporter's destructor.
            e.UnloadPDFEngine();
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(PDFEngineUseCount(), 0);
    EXPECT_FALSE(PDFEngineLoaded());
}

TEST_F(PdfEngineBindingTest, EntryPointsAndVersions) {
    struct Case {
        const char* variant;
        bool binds;
        // The version is compared only for libraries that bind; the 0 in the other rows is a
        // filler.
        int32_t version;
    };
    const Case cases[] = {
        {"full", true, 7},     // every entry point, all probes true
        {"do4", true, 4},      // WPPDF_Do stands in from version 4 on
        {"do3", false, 0},     // ... but not below
        {"nofinal", false, 0}, // a required entry point is missing
        {"w", true, 3},        // no probe answers
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        TestExport e;
        const QString name = Engine(c.variant);
        e.SetDLLName(name);
        const QString message = Raised([&] { e.LoadPDFEngine(); });
        if (c.binds) {
            EXPECT_TRUE(message.isEmpty()) << message.toStdString();
            EXPECT_TRUE(e.DLLOK());
            EXPECT_EQ(e.EngineVersion(), c.version);
            EXPECT_NE(e.EntryPoints().Action, nullptr);
        } else {
            // A library that is found but unfit gets a different message from one that is not
            // found, and the message quotes the name just as it was set.
            EXPECT_EQ(message, QStringLiteral("DLL \"%1\" is not compatible. PDF Export is not "
                                              "possible.")
                                   .arg(name));
            EXPECT_FALSE(e.DLLOK());
            EXPECT_FALSE(PDFEngineLoaded()) << "the unfit library is freed again";
        }
        e.UnloadPDFEngine();
    }
}

TEST_F(PdfEngineBindingTest, MissingLibraryAndTheProgramFolder) {
    TestExport e;
    // The second name is a registry reference that leads nowhere. The message must show the
    // reference itself, since there is no resolved file name to show.
    for (const QString& name :
         {QStringLiteral("libnosuchpdf.so.1"), QStringLiteral("{hkcu}Software\\Nowhere\\PdfDll")}) {
        e.SetDLLName(name);
        EXPECT_EQ(
            Raised([&] { e.LoadPDFEngine(); }),
            QStringLiteral("DLL \"%1\" was not found. PDF Export is not possible.").arg(name));
        EXPECT_FALSE(PDFEngineLoaded());
    }
    // A bare name that only the program's folder holds.
    const QString bare =
        QStringLiteral("libtestpdflocal%1.so").arg(QCoreApplication::applicationPid());
    const QString local = QDir(QCoreApplication::applicationDirPath()).filePath(bare);
    ASSERT_TRUE(QFile::copy(Engine("full"), local));
    e.SetDLLName(bare);
    EXPECT_TRUE(Raised([&] { e.LoadPDFEngine(); }).isEmpty());
    EXPECT_TRUE(e.DLLOK());
    EXPECT_EQ(e.LoadedDLLName(), bare);
    // The library is released before its file is removed from the program's folder.
    e.UnloadPDFEngine();
    QFile::remove(local);
}

TEST_F(PdfEngineBindingTest, VersionProbesAndUnicodeMode) {
    TestExport e;
    e.SetDLLName(kRealEngine);
    ASSERT_TRUE(e.LoadPDFEngine());
    EXPECT_EQ(e.EngineVersion(), 7);
    // The probe is asked without an environment, so it can be answered before any document has
    // been started.
    EXPECT_EQ(e.EntryPoints().SetIProp(nullptr, WPPDF_PROBE_UNICODE, 0), 1);
    QTemporaryDir dir;
    e.Filename = dir.filePath(QStringLiteral("probe.pdf"));
    ASSERT_EQ(e.StartEngineDocument(), 0);
    EXPECT_TRUE(e.UniCodeMode());
    EXPECT_NE(e.dll_pdf_env(), nullptr);
    EXPECT_EQ(e.DLLInUse(), 1);
    e.EndEngineDocument();
    e.UnloadPDFEngine();

    // Below version 4 the file name decides: "w." in it means UTF-16.
    TestExport w;
    w.SetDLLName(Engine("w"));
    w.Filename = dir.filePath(QStringLiteral("w.pdf"));
    // There is no LoadPDFEngine call for this exporter: starting a document loads the library
    // itself. The file is libtestpdfw.so, which contains the "w." that decides the mode at version
    // 3.
    ASSERT_EQ(w.StartEngineDocument(), 0);
    EXPECT_EQ(w.EngineVersion(), 3);
    EXPECT_TRUE(w.UniCodeMode());
    w.EndEngineDocument();
    w.UnloadPDFEngine();
}

// Properties need a running document, while a change of library needs the opposite. The steps go
// through both states in turn.
TEST_F(PdfEngineBindingTest, NameChangesAndPropertiesDuringADocument) {
    TestExport e;
    e.SetDLLName(Engine("full"));
    EXPECT_EQ(Raised([&] { e.PDFEngineSetIProp(WPPDF_IPROP_COMPRESSSTREAM, 1); }),
              QStringLiteral("Please call SetIProp after BeginDoc"));
    QTemporaryDir dir;
    e.Filename = dir.filePath(QStringLiteral("a.pdf"));
    ASSERT_EQ(e.StartEngineDocument(), 0);
    // Setting the name that is already in force is harmless during a document. Only a different
    // name would require an unload and is refused.
    EXPECT_TRUE(Raised([&] { e.SetDLLName(Engine("full")); }).isEmpty());
    EXPECT_EQ(Raised([&] { e.SetDLLName(Engine("do4")); }),
              QStringLiteral("DLL is in use. Cannot unload it"));
    EXPECT_TRUE(e.PDFEngineSetIProp(WPPDF_IPROP_COMPRESSSTREAM, 1));
    EXPECT_EQ(e.EndEngineDocument(), 0);
    EXPECT_EQ(e.DLLInUse(), 0);
    // Without a document the name may change: the exporter lets go.
    EXPECT_TRUE(Raised([&] { e.SetDLLName(Engine("do4")); }).isEmpty());
    // The new name alone loads nothing. The exporter is left without a library until the next
    // load, which will use the new name.
    EXPECT_FALSE(e.DLLOK());
    EXPECT_FALSE(PDFEngineLoaded());
}

// The callback is a static function that gets the exporter back as a plain pointer. The test calls
// it directly with the engine's message kinds and watches which event each one reaches.
TEST_F(PdfEngineBindingTest, Callback) {
    TestExport e;
    e.SetDLLName(Engine("full"));
    ASSERT_TRUE(e.LoadPDFEngine());
    int starts = 0;
    std::vector<std::pair<int32_t, QString>> errors;
    e.OnInternStartPage = [&](TWPCustomPDFExport* sender) {
        EXPECT_EQ(sender, &e);
        ++starts;
    };
    e.OnError = [&](TWPCustomPDFExport*, int32_t number, const QString& text) {
        errors.emplace_back(number, text);
    };
    // A null user datum is ignored.
    TWPCustomPDFExport::PDFEngineCallback(nullptr, WPPDF_CB_ERROR, 20, nullptr);
    EXPECT_EQ(starts, 0);
    // Number 20 comes in as an error message but means the start of a page. It goes to
    // OnInternStartPage and not to OnError, which is why errors later holds just the entry for
    // 102.
    TWPCustomPDFExport::PDFEngineCallback(&e, WPPDF_CB_ERROR, 20, nullptr);
    EXPECT_EQ(starts, 1);
    // Texts arrive as UTF-16 behind an untyped pointer, so the test passes the string's own
    // buffer, which ends in a null character.
    std::u16string text = u"Schrift fehlt";
    TWPCustomPDFExport::PDFEngineCallback(&e, WPPDF_CB_ERROR, 102, text.data());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, 102);
    EXPECT_EQ(errors[0].second, QStringLiteral("Schrift fehlt"));
    TWPCustomPDFExport::PDFEngineCallback(&e, WPPDF_CB_PAGECOUNT, 12, nullptr);
    EXPECT_EQ(e.InputPageCount, 12);

    // A handler for reading input is set before both read modes are tried, so the difference
    // between them comes from PDFReadMode alone: bitmap raises the message and text does not.
    e.OnReadInputPDF = [](TWPCustomPDFExport*) {};
    e.PDFReadMode = wpReadBitmap;
    int32_t info[4] = {};
    EXPECT_EQ(
        Raised([&] { TWPCustomPDFExport::PDFEngineCallback(&e, WPPDF_CB_EXTRAINFO, 0, info); }),
        QStringLiteral("PDF Import is not supported"));
    // The library has no WPPDF_ProcessPDF: the text read mode raises nothing.
    e.PDFReadMode = wpReadText;
    EXPECT_TRUE(Raised([&] {
                    TWPCustomPDFExport::PDFEngineCallback(&e, WPPDF_CB_EXTRAINFO, 0, info);
                }).isEmpty());

    QTemporaryDir dir;
    e.Filename = dir.filePath(QStringLiteral("m.pdf"));
    ASSERT_EQ(e.StartEngineDocument(), 0);
    QString seen;
    // The handler gets the field's name in t and may overwrite it with the value. The check
    // afterwards covers the name that came in, Vorname.
    e.OnMergeText = [&](TWPCustomPDFExport*, QString& t) {
        seen = t;
        t = QStringLiteral("Anna");
    };
    std::u16string field = u"Vorname";
    TWPCustomPDFExport::PDFEngineCallback(&e, WPPDF_CB_MERGETEXT, 0, field.data());
    EXPECT_EQ(seen, QStringLiteral("Vorname"));
    e.EndEngineDocument();
    e.UnloadPDFEngine();
}

// The registry's stand-in: values before the first section of an INI file
// below the user's or the machine's configuration folder.
TEST_F(PdfEngineBindingTest, RegistryReferences) {
    QTemporaryDir user, machine;
    // The environment belongs to the whole process, so the old values are kept here and written
    // back at the end for the tests that follow.
    const QByteArray oldHome = qgetenv("XDG_CONFIG_HOME");
    const QByteArray oldDirs = qgetenv("XDG_CONFIG_DIRS");
    qputenv("XDG_CONFIG_HOME", user.path().toUtf8());
    qputenv("XDG_CONFIG_DIRS", machine.path().toUtf8() + ":/etc/xdg");
    {
        QFile f(user.filePath(QStringLiteral("X.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The reference X\PdfDll names no section, so the line before the first section must be
        // taken. The same key under [Andere] is a decoy that would lead to a library that does not
        // exist.
        f.write("PdfDll=" + Engine("full").toUtf8() + "\r\n[Andere]\r\nPdfDll=falsch\r\n");
    }
    {
        // For the machine the parts below Software become a folder, an INI file, a section and a
        // value, in that order, so the PDF part of the reference selects the [PDF] section.
        QDir(machine.path()).mkpath(QStringLiteral("Kestel Software"));
        QFile f(machine.filePath(QStringLiteral("Kestel Software/Kesto.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[PDF]\r\nPdfDll=" + Engine("do4").toUtf8() + "\r\n");
    }
    struct Case {
        QString name;
        const char* loads; // the variant, or nullptr for not found
    };
    // The prefix is accepted in either case, as {hkcu} and {HKLM} show. The last row has a file
    // and a value that exist, but its key does not begin with Software and is therefore not
    // resolved.
    const Case cases[] = {
        {QStringLiteral("{hkcu}Software\\X\\PdfDll"), "full"},
        {QStringLiteral("{HKLM}Software\\Kestel Software\\Kesto\\PDF\\PdfDll"), "do4"},
        {QStringLiteral("{hkcu}Software\\Y\\PdfDll"), nullptr},  // no file
        {QStringLiteral("{hkcu}Software\\X\\Fehlt"), nullptr},   // no value
        {QStringLiteral("{hkcu}Programme\\X\\PdfDll"), nullptr}, // a key of another form
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        TestExport e;
        e.SetDLLName(c.name);
        const QString message = Raised([&] { e.LoadPDFEngine(); });
        if (c.loads) {
            EXPECT_TRUE(message.isEmpty()) << message.toStdString();
            EXPECT_EQ(e.LoadedDLLName(), QFileInfo(Engine(c.loads)).fileName());
        } else {
            EXPECT_EQ(message,
                      QStringLiteral("DLL \"%1\" was not found. PDF Export is not possible.")
                          .arg(c.name));
        }
        e.UnloadPDFEngine();
    }
    qputenv("XDG_CONFIG_HOME", oldHome);
    qputenv("XDG_CONFIG_DIRS", oldDirs);
}

TEST_F(PdfEngineBindingTest, UnitStartupMakesTheLocksAndShutdownFreesTheLibrary) {
    // The shutdown comes first so that the locks are really gone and the startup has to make them
    // anew.
    VerboraMergeShutdown();
    EXPECT_EQ(PDFEngineLock(), nullptr);
    VerboraMergeStartup();
    ASSERT_NE(PDFEngineLock(), nullptr);
    ASSERT_NE(PDFCanvasLock(), nullptr);
    EXPECT_EQ(TWPCustomPDFExport::DLLName(), QString::fromLatin1(kPDFDefaultLibraryName));
    {
        TestExport e;
        e.SetDLLName(Engine("full"));
        ASSERT_TRUE(e.LoadPDFEngine());
        EXPECT_TRUE(PDFEngineLoaded());
        // The exporter still holds the library here. Shutdown frees it regardless of the use
        // count, and e is destroyed only later.
        VerboraMergeShutdown();
        EXPECT_EQ(PDFEngineLock(), nullptr);
        // The locks must be back before the block ends, because the destructor of e and then
        // TearDown work with the binding again.
        VerboraMergeStartup();
        EXPECT_FALSE(PDFEngineLoaded());
    }
}

} // namespace
