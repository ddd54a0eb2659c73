/*
 * Checks the editor environment, which provides the devices that text is measured on. Starting the
 * engine puts it in place of the document unit's basic environment and takes over the registered
 * object classes; shutting down leaves a basic one or none. The screen reference is made on
 * demand, at a resolution that follows a process-wide mode and a setting of the environment, and
 * the printer reference falls back to it when no printer can be used. While LockedDC is set no new
 * device can be made. The mode and the no-printer flag outlive a test, so tests that change them
 * hold a ScreenModeGuard.
 */
#include "engine/editor/editor_environment.h"

#include "editor_fixture.h"
#include "engine/document/document_startup.h"
#include "engine/document/environment.h"
#include "engine/model/environment_link.h"
#include "engine/model/rtf_props.h"
#include "platform/graphics/fixed_metric_measure_device.h"
#include "platform/graphics/font_file_measure_device.h"
#include "platform/wp_exception.h"

#include <gtest/gtest.h>

#include <QObject>

namespace verbora {
namespace {

using kesto::platform::MeasureDevice;
using kesto::platform::MeasureFont;

// Arial at 11 pt for 600 dpi.
const MeasureFont Arial11{QStringLiteral("Arial"), 0, -92, false, false};

// Shuts down what a failed check left started, so later tests start clean.
struct UnitsDown {
    // Starts are counted, so one shutdown may not be enough and each unit is stopped until it
    // reports that it is down. The engine goes before the document unit, the reverse of the order
    // in which the tests start them.
    ~UnitsDown() {
        while (VerboraEditingEngineStarted())
            VerboraEditingEngineShutdown();
        while (VerboraDocumentStarted())
            VerboraDocumentShutdown();
    }
};

TEST(EditorEnvironment, StartupMakesTheReferenceDeviceNewEnginesMeasureOn) {
    UnitsDown down;
    VerboraDocumentStartup();
    TVerboraBasicEnviroment* basic = GlobalVerboraEnvironment();
    ASSERT_NE(basic, nullptr);
    ASSERT_EQ(GlobalEditorEnvironment(), nullptr);
    // Copied by value, so the comparisons after start-up and after shutdown do not depend on the
    // environment it was read from.
    const std::vector<const TWPObjectClass*> objects = basic->WPObjectList();
    ASSERT_FALSE(objects.empty());

    VerboraEditingEngineStartup();
    TVerboraEnviroment* env = GlobalEditorEnvironment();
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(WPGlobalEnvironmentLink(), env);
    EXPECT_EQ(env->WPObjectList(), objects); // taken over from the basic one
    {
        // The inner scope ends this engine before the shutdown below, which frees the environment
        // and the device it measures on.
        TWPRTFEnginePaint engine;
        engine.SetEnvironment(GlobalVerboraEnvironment());
        MeasureDevice* ref = engine.GetRefCanvas();
        ASSERT_NE(ref, nullptr);
        EXPECT_EQ(ref, env->GetScreenReference());
        EXPECT_EQ(ref->dpiX(), 600);
        EXPECT_EQ(ref->dpiY(), 600);
        EXPECT_EQ(env->GetScreenCanvasPX(), 600);
        EXPECT_EQ(env->GetScreenCanvasPY(), 600);
        // It measures from the font files: the same advances as a device
        // made directly on them.
        kesto::platform::FontFileMeasureDevice direct(600, 600);
        direct.selectFont(Arial11);
        ref->selectFont(Arial11);
        // A wide and a narrow letter, one beyond ASCII and one beyond Latin-1. The direct device
        // must give a value first; otherwise two empty answers would compare equal and prove
        // nothing.
        for (char32_t ch : {U'W', U'i', U'\u00DF', U'\u20AC'}) {
            SCOPED_TRACE(int(ch));
            const std::optional<int> want = direct.advance(ch);
            ASSERT_TRUE(want.has_value());
            EXPECT_GT(*want, 0);
            EXPECT_EQ(ref->advance(ch), want);
        }
        // Arial is proportional, so equal advances here would mean that a device with a single
        // fixed width is answering.
        EXPECT_NE(ref->advance(U'W'), ref->advance(U'i'));

        // A special device set on the format tables still wins.
        kesto::platform::FixedMetricMeasureDevice special;
        engine.RTFData()->RTFProps()->_SpecialRefCanvas = &special;
        EXPECT_EQ(engine.GetRefCanvas(), &special);
        // special is destroyed before engine at the end of this scope, so the format tables must
        // let go of it here. The next check shows that the override leaves no trace: the shared
        // reference is back.
        engine.RTFData()->RTFProps()->_SpecialRefCanvas = nullptr;
        EXPECT_EQ(engine.GetRefCanvas(), ref);
        // No printer can be used: the printer reference is the screen one.
        EXPECT_EQ(env->GetPrinterReference(), ref);
        EXPECT_EQ(env->GetPrinterCanvasPX(), 600);
    }

    VerboraEditingEngineShutdown();
    // The document unit keeps a basic environment with its registries and
    // no reference device; nothing points at the freed editors' one.
    EXPECT_EQ(GlobalEditorEnvironment(), nullptr);
    TVerboraBasicEnviroment* after = GlobalVerboraEnvironment();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(WPGlobalEnvironmentLink(), after);
    EXPECT_EQ(after->WPObjectList(), objects);
    EXPECT_EQ(after->GetScreenReference(), nullptr);
    {
        TWPRTFEnginePaint engine;
        engine.SetEnvironment(GlobalVerboraEnvironment());
        EXPECT_EQ(engine.GetRefCanvas(), nullptr);
    }
    VerboraDocumentShutdown();
    EXPECT_EQ(WPGlobalEnvironmentLink(), nullptr);
}

// The counterpart of the test above without the document unit. Only with that unit running does a
// basic environment remain after the shutdown, so here both global pointers end up null.
TEST(EditorEnvironment, WithoutTheDocumentUnitShutdownLeavesNoEnvironment) {
    UnitsDown down;
    ASSERT_FALSE(VerboraDocumentStarted());
    VerboraEditingEngineStartup();
    ASSERT_NE(GlobalEditorEnvironment(), nullptr);
    EXPECT_EQ(WPGlobalEnvironmentLink(), GlobalEditorEnvironment());
    VerboraEditingEngineShutdown();
    EXPECT_EQ(GlobalVerboraEnvironment(), nullptr);
    EXPECT_EQ(WPGlobalEnvironmentLink(), nullptr);
}

TEST(EditorEnvironment, LockedEnvironmentMakesNoNewScreenReference) {
    {
        TVerboraEnviroment env;
        // Nothing made yet, and the resolution it will be made at answered.
        EXPECT_EQ(env.ScreenCanvasPX, 0);
        // The field stays 0 until a device exists, while the getter already answers the coming
        // resolution. Code that needs a usable number before the first measuring has to ask the
        // getter.
        EXPECT_EQ(env.GetScreenCanvasPX(), env.ScreenResolution());
        // The lock only counts when a device has to be made. The first request therefore throws,
        // the one with the lock off makes the device, and after locking again the same pointer
        // comes back.
        env.LockedDC = true;
        try {
            env.GetScreenReference();
            ADD_FAILURE() << "no exception";
        } catch (const kesto::platform::EWPException& e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(kMsgEnvironmentLocked));
        }
        env.LockedDC = false;
        MeasureDevice* ref = env.GetScreenReference();
        ASSERT_NE(ref, nullptr);
        env.LockedDC = true; // an existing reference is still answered
        EXPECT_EQ(env.GetScreenReference(), ref);
        EXPECT_EQ(env.ScreenReference(), ref);
    }
}

// Restores the engine-wide values a test changes.
struct ScreenModeGuard {
    // The initializers save the values when the guard is constructed, so it has to be declared
    // before the test changes either of them.
    bool mode = WPUseNewScreenRes();
    bool noPrinter = WPNoPrinterInstalled();
    // Runs on an early return from a failed ASSERT as well, so a failing test does not pass its
    // mode or printer flag on to the next one.
    ~ScreenModeGuard() {
        WPUseNewScreenRes() = mode;
        SetWPNoPrinterInstalled(noPrinter);
    }
};

TEST(EditorEnvironment, ScreenReferenceResolutionFollowsModeAndSetting) {
    ScreenModeGuard guard;
    struct Case {
        const char* name;
        bool newMode;
        std::optional<int32_t> resolution; // set on the environment
        int32_t wantDpi;
    };
    const Case cases[] = {
        {"default mode", false, std::nullopt, 600},
        {"new mode: 96 dpi x 8", true, std::nullopt, 768},
        {"0 keeps the screen's dots", false, 0, 96},
        {"1440 measures in twips", false, 1440, 1440},
        {"any other value", true, 300, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WPUseNewScreenRes() = c.newMode;
        // Each row gets its own environment, so none of them meets a reference that was made for
        // another row.
        TVerboraEnviroment env;
        if (c.resolution) env.SetScreenResolution(*c.resolution);
        // Setting and device resolution differ only in the 0 row: ScreenResolution answers 0
        // there, while the device gets the screen's 96 dots. The last row shows that a set value
        // beats the new mode, giving 300 and not 768.
        EXPECT_EQ(env.ScreenResolution(), c.resolution ? *c.resolution : c.wantDpi);
        // Before the reference is made (format tables set up before the
        // first measuring ask then) the answer is the same as after.
        EXPECT_EQ(env.GetScreenCanvasPX(), c.wantDpi);
        EXPECT_EQ(env.GetScreenCanvasPY(), c.wantDpi);
        MeasureDevice* ref = env.GetScreenReference();
        ASSERT_NE(ref, nullptr);
        EXPECT_EQ(ref->dpiX(), c.wantDpi);
        EXPECT_EQ(ref->dpiY(), c.wantDpi);
        EXPECT_EQ(env.GetScreenCanvasPX(), c.wantDpi);
        EXPECT_EQ(env.GetScreenCanvasPY(), c.wantDpi);
        EXPECT_EQ(env.bWPUseNewScreenRes, c.newMode);
        // Made once.
        EXPECT_EQ(env.GetScreenReference(), ref);
    }
}

TEST(EditorEnvironment, SwitchingTheScreenModeMakesANewReference) {
    ScreenModeGuard guard;
    WPUseNewScreenRes() = false;
    TVerboraEnviroment env;
    MeasureDevice* first = env.GetScreenReference();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->dpiX(), 600);
    WPUseNewScreenRes() = true;
    MeasureDevice* second = env.GetScreenReference();
    ASSERT_NE(second, nullptr);
    // A pointer fetched before the switch is no longer the current one. Whoever keeps it goes on
    // measuring at 600 dpi while the environment answers 768, so the reference should be fetched
    // again after a change of mode.
    EXPECT_NE(second, first);
    EXPECT_EQ(second->dpiX(), 768);
    EXPECT_EQ(env.GetScreenCanvasPX(), 768);
    EXPECT_EQ(env.ScreenReference(), second);
    // The given-up device still answers whoever holds it.
    first->selectFont(Arial11);
    EXPECT_GT(first->advance(U'W').value_or(0), 0);
    // Switched while locked: no new reference can be made.
    WPUseNewScreenRes() = false;
    // An existing reference is answered under the lock only while it fits the mode. The
    // environment now holds the 768 dpi device but the mode asks for 600, and the first device,
    // made for that mode, is not taken back.
    env.LockedDC = true;
    EXPECT_THROW(env.GetScreenReference(), kesto::platform::EWPException);
}

// Printers as a test sets them up.
class FakePrinters : public TWPPrinterQuery {
public:
    struct Printer {
        QString name;
        int32_t dpi;
    };
    std::vector<Printer> printers;
    QString defaultName;
    mutable QStringList asked;
    QStringList PrinterNames() const override {
        QStringList names;
        for (const Printer& p : printers)
            names << p.name;
        return names;
    }
    QString DefaultPrinterName() const override { return defaultName; }
    // Looks the name up exactly, case included, and gives both axes the same value. For an unknown
    // name it returns false and leaves DpiX and DpiY as the caller set them.
    bool PrinterResolution(const QString& Name, int32_t& DpiX, int32_t& DpiY) const override {
        asked << Name;
        for (const Printer& p : printers)
            if (p.name == Name) {
                DpiX = DpiY = p.dpi;
                return true;
            }
        return false;
    }
};

// Walks through the choice of printer. The process-wide flag comes first and beats even a listed
// name; then "none" in any case or an empty list gives no context; a listed name is taken;
// anything else ends at the default, Office at 300 dpi. Without a context the reference, its 600
// dpi and the empty printer name show the fallback to the screen.
TEST(EditorEnvironment, PrinterReferenceTable) {
    ScreenModeGuard guard;
    WPUseNewScreenRes() = false;
    SetWPNoPrinterInstalled(false);
    FakePrinters twoPrinters;
    twoPrinters.printers = {{QStringLiteral("Laser"), 1200}, {QStringLiteral("Office"), 300}};
    twoPrinters.defaultName = QStringLiteral("Office");
    FakePrinters none;
    struct Case {
        const char* name;
        const FakePrinters* printers;
        bool systemHasNone; // the process-wide flag
        QString printerName;
        bool wantContext;
        int32_t wantDpi;
        QString wantPrinter;
    };
    const Case cases[] = {
        {"the current printer", &twoPrinters, false, QString(), true, 300, "Office"},
        {"a named printer", &twoPrinters, false, "Laser", true, 1200, "Laser"},
        {"an unknown name takes the current one", &twoPrinters, false, "Nowhere", true, 300,
         "Office"},
        {"\"none\" makes no context", &twoPrinters, false, "none", false, 600, QString()},
        {"\"NONE\" in any case", &twoPrinters, false, "NONE", false, 600, QString()},
        {"no printer listed", &none, false, QString(), false, 600, QString()},
        {"the system has none", &twoPrinters, true, "Laser", false, 600, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetWPNoPrinterInstalled(c.systemHasNone);
        TVerboraEnviroment env;
        env.SetPrinterQuery(c.printers);
        env.PreparePrinterReference(c.printerName);
        EXPECT_EQ(env.HasPrinterReference(), c.wantContext);
        EXPECT_EQ(env.WPPrinterName(), c.wantPrinter);
        // This flag tells whether a printer could be used at all, not whether one was chosen: in
        // the "none" rows it stays false although no context is made.
        EXPECT_EQ(env.FNoPrinterInstalled, c.printers->printers.empty() || c.systemHasNone);
        // Without a context the printer values stay the screen values.
        EXPECT_EQ(env.GetPrinterCanvasPX(), c.wantDpi);
        EXPECT_EQ(env.GetPrinterCanvasPY(), c.wantDpi);
        MeasureDevice* ref = env.GetPrinterReference();
        ASSERT_NE(ref, nullptr);
        if (c.wantContext) {
            EXPECT_NE(ref, env.GetScreenReference());
            EXPECT_EQ(ref->dpiX(), c.wantDpi);
        } else {
            EXPECT_EQ(ref, env.GetScreenReference());
        }
        EXPECT_EQ(env.PrinterReference(), ref);
    }
    // Preparing again releases the previous context first.
    SetWPNoPrinterInstalled(false);
    // The last row of the table ends with the process-wide flag on. Had it stayed on, Laser would
    // get no context here and the first assertion below would fail.
    TVerboraEnviroment env;
    env.SetPrinterQuery(&twoPrinters);
    env.PreparePrinterReference(QStringLiteral("Laser"));
    ASSERT_TRUE(env.HasPrinterReference());
    // Asking for no printer has to undo the earlier choice completely: the resolution falls from
    // Laser's 1200 back to the screen reference's 600.
    env.PreparePrinterReference(QStringLiteral("none"));
    EXPECT_FALSE(env.HasPrinterReference());
    EXPECT_EQ(env.GetPrinterReference(), env.GetScreenReference());
    EXPECT_EQ(env.GetPrinterCanvasPX(), 600);
}

// Format tables can ask for the printer's resolution before there is a device. The answer has to
// match the device made later, or text laid out for 1200 dpi would be measured at another scale.
TEST(EditorEnvironment, PrinterResolutionIsTheReferencesAlsoBeforeItIsMade) {
    ScreenModeGuard guard;
    WPUseNewScreenRes() = false;
    SetWPNoPrinterInstalled(false);
    FakePrinters laser;
    laser.printers = {{QStringLiteral("Laser"), 1200}};
    laser.defaultName = QStringLiteral("Laser");
    FakePrinters none;
    struct Case {
        const char* name;
        const FakePrinters* printers;
        bool locked;
        int32_t wantDpi;
    };
    const Case cases[] = {
        {"the current printer", &laser, false, 1200},
        {"no printer: the screen reference's", &none, false, 600},
        // Nothing can be made then: the screen reference's resolution.
        {"locked before anything was made", &laser, true, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TVerboraEnviroment env;
        env.SetPrinterQuery(c.printers);
        env.LockedDC = c.locked;
        // Format tables that lay out for the printer, set up first.
        TWPRTFProps props(&env);
        props.FFormatToPrinter = true;
        // Runs before the test itself asks the environment for a printer device, so the cached
        // value shows what format tables get when they come first.
        props.UpdatePixelsPerInch(false);
        EXPECT_EQ(props.FXPixelsPerInchCache, c.wantDpi);
        const int32_t x = env.GetPrinterCanvasPX(), y = env.GetPrinterCanvasPY();
        EXPECT_EQ(x, c.wantDpi);
        EXPECT_EQ(y, c.wantDpi);
        if (c.locked) {
            EXPECT_FALSE(env.HasPrinterReference());
            // A locked environment cannot make the device that the remaining checks ask for, so
            // this row ends here.
            continue;
        }
        // What format tables set up now take is what they measure on later.
        MeasureDevice* ref = env.GetPrinterReference();
        ASSERT_NE(ref, nullptr);
        EXPECT_EQ(ref->dpiX(), x);
        EXPECT_EQ(env.GetPrinterCanvasPX(), x);
    }
}

TEST(EditorEnvironment, MayOpenDialogAnswersWhatBeforeExecuteDialogLeaves) {
    TVerboraEnviroment env;
    QObject dialog, form;
    EXPECT_TRUE(env.MayOpenDialog(nullptr, &dialog, &form)); // no handler
    for (bool answer : {true, false}) {
        SCOPED_TRACE(answer);
        bool sawAllow = false;
        void* sawSender = nullptr;
        QObject *sawForm = nullptr, *sawDialog = nullptr;
        // The handler gets the form before the dialog, while MayOpenDialog takes the dialog first;
        // the checks on sawForm and sawDialog catch a swap. Allow is passed by reference, and what
        // the handler leaves in it becomes the result.
        env.BeforeExecuteDialog = [&](void* sender, TWPCustomRtfEdit*, bool& Allow, QObject* f,
                                      QObject* d) {
            sawAllow = Allow;
            sawSender = sender;
            sawForm = f;
            sawDialog = d;
            Allow = answer;
        };
        EXPECT_EQ(env.MayOpenDialog(nullptr, &dialog, &form), answer);
        EXPECT_TRUE(sawAllow); // initially true
        EXPECT_EQ(sawSender, &env);
        EXPECT_EQ(sawForm, &form);
        EXPECT_EQ(sawDialog, &dialog);
    }
    QObject* shownCtrl = nullptr;
    env.BeforeShowDialog = [&](void*, TWPCustomRtfEdit*, QObject*, QObject* ctrl) {
        shownCtrl = ctrl;
    };
    env.DoBeforeShow(nullptr, &dialog, &form);
    EXPECT_EQ(shownCtrl, &dialog);
}

} // namespace
} // namespace verbora
