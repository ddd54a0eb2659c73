#include "engine/editor/editor_environment.h"

#include "editor_fixture.h"
#include "engine/document/document_startup.h"
#include "engine/document/environment.h"
#include "engine/model/environment_link.h"
#include "platform/graphics/fixed_metric_measure_device.h"
#include "platform/graphics/font_file_measure_device.h"
#include "platform/wp_exception.h"

#include <gtest/gtest.h>

namespace verbora {
namespace {

using kesto::platform::MeasureDevice;
using kesto::platform::MeasureFont;

// Arial at 11 pt for 600 dpi.
const MeasureFont Arial11{QStringLiteral("Arial"), 0, -92, false, false};

// Shuts down what a failed check left started, so later tests start clean.
struct UnitsDown {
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
    const std::vector<const TWPObjectClass*> objects = basic->WPObjectList();
    ASSERT_FALSE(objects.empty());

    VerboraEditingEngineStartup();
    TVerboraEnviroment* env = GlobalEditorEnvironment();
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(WPGlobalEnvironmentLink(), env);
    EXPECT_EQ(env->WPObjectList(), objects); // taken over from the basic one
    {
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
        for (char32_t ch : {U'W', U'i', U'\u00DF', U'\u20AC'}) {
            SCOPED_TRACE(int(ch));
            const std::optional<int> want = direct.advance(ch);
            ASSERT_TRUE(want.has_value());
            EXPECT_GT(*want, 0);
            EXPECT_EQ(ref->advance(ch), want);
        }
        EXPECT_NE(ref->advance(U'W'), ref->advance(U'i'));

        // A special device set on the format tables still wins.
        kesto::platform::FixedMetricMeasureDevice special;
        engine.RTFData()->RTFProps()->_SpecialRefCanvas = &special;
        EXPECT_EQ(engine.GetRefCanvas(), &special);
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
        EXPECT_EQ(env.GetScreenCanvasPX(), 0); // nothing made yet
        env.LockedDC = true;
        try {
            env.GetScreenReference();
            ADD_FAILURE() << "no exception";
        } catch (const kesto::platform::EWPException& e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(WPMsgEnvironmentLocked));
        }
        env.LockedDC = false;
        MeasureDevice* ref = env.GetScreenReference();
        ASSERT_NE(ref, nullptr);
        env.LockedDC = true; // an existing reference is still answered
        EXPECT_EQ(env.GetScreenReference(), ref);
        EXPECT_EQ(env.ScreenReference(), ref);
    }
}

} // namespace
} // namespace verbora
