#include "editor_fixture.h"

#include "engine/document/document_startup.h"
#include "engine/document/environment.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace verbora {
namespace {

TEST(EditorStartup, InstallsClassesLockAndTableAndUndoesThemInReverse) {
    VerboraEditingEngineUnitTrace();
    ASSERT_FALSE(VerboraEditingEngineStarted());
    EXPECT_FALSE(bool(GlobalRTFDataBlockClass()));
    EXPECT_FALSE(bool(GlobalRTFDataCollectionClass()));
    EXPECT_EQ(WPRTFEngineLock(), nullptr);
    EXPECT_TRUE(WPFillerRandomTable().empty());

    VerboraEditingEngineStartup();
    VerboraEditingEngineStartup(); // counted: the second call does nothing
    EXPECT_TRUE(bool(GlobalRTFDataBlockClass()));
    EXPECT_TRUE(bool(GlobalRTFDataCollectionClass()));
    EXPECT_NE(WPRTFEngineLock(), nullptr);
    EXPECT_NE(WPPrintLock(), nullptr);
    EXPECT_NE(WPPrintLock(), WPRTFEngineLock());
    EXPECT_EQ(int(WPFillerRandomTable().size()), WPFillerRandomTableSize);
    const std::vector<int32_t> table = WPFillerRandomTable();

    VerboraEditingEngineShutdown();
    EXPECT_TRUE(VerboraEditingEngineStarted());
    EXPECT_EQ(WPFillerRandomTable(), table); // filled once per start-up
    VerboraEditingEngineShutdown();
    EXPECT_FALSE(VerboraEditingEngineStarted());
    EXPECT_FALSE(bool(GlobalRTFDataBlockClass()));
    EXPECT_FALSE(bool(GlobalRTFDataCollectionClass()));
    EXPECT_EQ(WPRTFEngineLock(), nullptr);
    EXPECT_EQ(WPPrintLock(), nullptr);
    EXPECT_TRUE(WPFillerRandomTable().empty());
    EXPECT_EQ(VerboraEditingEngineUnitTrace(),
              (std::vector<QString>{"+filler table", "+run-time classes", "+engine lock",
                                    "+print lock", "+no-printer flag", "+environment",
                                    "-environment", "-no-printer flag", "-print lock",
                                    "-engine lock", "-run-time classes", "-filler table"}));
}

TEST(EditorStartup, SetEnvironmentMakesRuntimeDocumentsOnlyAfterStartup) {
    VerboraDocumentStartup();
    {
        TWPRTFEngineBasis engine;
        engine.SetEnvironment(GlobalVerboraEnvironment());
        EXPECT_FALSE(engine.HasData()); // no run-time classes yet
    }
    {
        testing::EditingEngineUnit unit;
        TWPRTFEngineBasis engine;
        engine.SetEnvironment(GlobalVerboraEnvironment());
        ASSERT_TRUE(engine.HasData());
        EXPECT_EQ(typeid(*engine.RTFData()), typeid(TWPRTFDataCollection));
        TWPRTFDataBlock* body = engine.Body();
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(typeid(*body), typeid(TWPRTFDataBlockEd));
        // A plain engine's own document takes the run-time block class too.
        TWPRTFEngineBasis plain;
        EXPECT_EQ(typeid(*plain.Body()), typeid(TWPRTFDataBlockEd));
    }
    VerboraDocumentShutdown();
}

} // namespace
} // namespace verbora
