/*
 * Checks what starting and stopping the editing engine installs and takes away: run-time document
 * classes, two locks, a table of random values, the caret blink time and the editor environment.
 * Start-up is counted, so only the first start does the work and only the last shutdown undoes it,
 * step by step in reverse. Several tests therefore start the unit, or the document unit, a second
 * time or in a set order. The state is global to the process, so each test has to leave the count
 * where it found it.
 */
#include "editor_fixture.h"

#include "engine/document/document_startup.h"
#include "engine/document/environment.h"
#include "engine/document/reader_writer_base.h"
#include "engine/editor/caret.h"
#include "engine/editor/editor_environment.h"
#include "engine/merge/merge_field_command.h"

#include <QGuiApplication>
#include <QStyleHints>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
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
    // A copy, because the table itself is emptied by the last shutdown and has to be compared
    // after the first one.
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
    // Each step appears once although the unit was started twice. The second half is the first
    // half backwards, so a new start-up step needs its undo at the mirrored place.
    EXPECT_EQ(VerboraEditingEngineUnitTrace(),
              (std::vector<QString>{
                  "+filler table", "+merge hook", "+run-time classes", "+engine lock",
                  "+print lock", "+caret blink time", "+no-printer flag", "+environment",
                  "-environment", "-no-printer flag", "-caret blink time", "-print lock",
                  "-engine lock", "-run-time classes", "-merge hook", "-filler table"}));
}

TEST(EditorStartup, FillerTableHoldsFiveHundredValuesBelowFiftyFourForTheWholeRun) {
    testing::EditingEngineUnit unit;
    const std::vector<int32_t> table = WPFillerRandomTable();
    ASSERT_EQ(int(table.size()), WPFillerRandomTableSize);
    // The bounds start at the wrong ends, so the first value pulls both to itself. If the table
    // held nothing but 7, low and high would both end at 7 and the check below would fail.
    int32_t low = 53, high = 0;
    for (int32_t v : table) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 53);
        low = std::min(low, v);
        high = std::max(high, v);
    }
    // Drawn, not one value 500 times.
    EXPECT_LT(low, high);
    {
        // Another editor's start-up inside the run draws nothing anew.
        testing::EditingEngineUnit again;
        EXPECT_EQ(WPFillerRandomTable(), table);
    }
    EXPECT_EQ(WPFillerRandomTable(), table);
}

TEST(EditorStartup, TheEditorsEnvironmentTakesOverWhatWasRegisteredBefore) {
    VerboraDocumentStartup();
    TVerboraBasicEnviroment* basic = GlobalVerboraEnvironment();
    ASSERT_NE(basic, nullptr);
    // Registration works by address, as the searches below show, so these objects are static and
    // outlive the environments that list them.
    static const TVerboraReaderWriterClass reader{QStringLiteral("TEarlyReader"), {}, {}, {}};
    static const TVerboraReaderWriterClass writer{QStringLiteral("TEarlyWriter"), {}, {}, {}};
    basic->RegisterReader({&reader});
    basic->RegisterWriter({&writer});
    {
        testing::EditingEngineUnit unit;
        TVerboraEnviroment* env = GlobalEditorEnvironment();
        ASSERT_NE(env, nullptr);
        // The editor environment is a separate object with the entries carried over, so a pointer
        // to the basic one taken before start-up is not the current environment.
        EXPECT_NE(static_cast<TVerboraBasicEnviroment*>(env), basic);
        const auto& readers = env->ReaderList();
        const auto& writers = env->WriterList();
        EXPECT_NE(std::find(readers.begin(), readers.end(), &reader), readers.end());
        EXPECT_NE(std::find(writers.begin(), writers.end(), &writer), writers.end());
        EXPECT_EQ(WPGlobalEnvironmentLink(), env);
    }
    // The document unit's environment keeps them after the editors go.
    TVerboraBasicEnviroment* after = GlobalVerboraEnvironment();
    ASSERT_NE(after, nullptr);
    const auto& readers = after->ReaderList();
    EXPECT_NE(std::find(readers.begin(), readers.end(), &reader), readers.end());
    // Takes the two made-up classes out again by the same addresses before the document unit goes
    // down.
    after->UnRegisterReader({&reader});
    after->UnRegisterWriter({&writer});
    VerboraDocumentShutdown();
}

TEST(EditorStartup, StartupClearsTheMergeFieldCommandHook) {
    int calls = 0;
    // The lambda refers to the local counter, so it must not stay installed after this test.
    // Start-up drops it without calling it, which is why the counter stays at 0.
    MergeFieldCommandHook() = [&](TWPRTFDataBlock*, bool, TWPMMInsertTextContents*,
                                  TWPRTFDataCursor*) {
        ++calls;
        return true;
    };
    testing::EditingEngineUnit unit;
    EXPECT_FALSE(bool(MergeFieldCommandHook()));
    EXPECT_EQ(calls, 0);
}

TEST(EditorStartup, ThePrintLockIsReentrantForItsHolderOnly) {
    testing::EditingEngineUnit unit;
    std::recursive_mutex* lock = WPPrintLock();
    ASSERT_NE(lock, nullptr);
    // Tries the lock from another thread, since a recursive mutex would let its holder in again
    // and tell nothing. The join comes before the result is read.
    auto heldElsewhere = [lock] {
        std::atomic<bool> got{false};
        std::thread t([&] {
            if (lock->try_lock()) {
                got = true;
                lock->unlock();
            }
        });
        t.join();
        return !got;
    };
    EXPECT_FALSE(heldElsewhere());
    // The hold count goes 1, 2, 1, 0 from here, and the other thread gets the lock only at 0: each
    // successful try_lock needs its own unlock.
    lock->lock();
    EXPECT_TRUE(lock->try_lock()); // the holder again: no deadlock
    EXPECT_TRUE(heldElsewhere());
    lock->unlock();
    EXPECT_TRUE(heldElsewhere()); // still held once
    lock->unlock();
    EXPECT_FALSE(heldElsewhere());
}

TEST(EditorStartup, BlinkTimeComesFromTheFlashTimeAndZeroMeansNoBlinking) {
    // The test program runs a GUI application: its style hints answer.
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    testing::EditingEngineUnit unit;
    if (flash > 0)
        EXPECT_EQ(WPSavedCaretBlinkTime(), flash);
    else
        EXPECT_EQ(WPSavedCaretBlinkTime(), kCaretNoBlinkTime);
    // The blink time is read at start-up, so a changed flash time only shows after a full restart.
    // This takes the count from 1 to 0, which works only if no other start is open.
    VerboraEditingEngineShutdown();
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    VerboraEditingEngineStartup();
    EXPECT_EQ(WPSavedCaretBlinkTime(), kCaretNoBlinkTime);
    VerboraEditingEngineShutdown();
    // Puts the application's own flash time back before the last start. That start also brings the
    // count back to 1 for the shutdown in unit's destructor.
    QGuiApplication::styleHints()->setCursorFlashTime(flash);
    VerboraEditingEngineStartup();
}

TEST(EditorStartup, SetEnvironmentMakesRuntimeDocumentsOnlyAfterStartup) {
    VerboraDocumentStartup();
    {
        // The document unit alone provides an environment but no run-time classes, so the engine
        // accepts the environment and still has no document.
        TWPRTFEngineBasis engine;
        engine.SetEnvironment(GlobalVerboraEnvironment());
        EXPECT_FALSE(engine.HasData()); // no run-time classes yet
    }
    {
        testing::EditingEngineUnit unit;
        TWPRTFEngineBasis engine;
        engine.SetEnvironment(GlobalVerboraEnvironment());
        ASSERT_TRUE(engine.HasData());
        // typeid on a reference to a polymorphic object gives its actual class, so a base class or
        // a further derived one would fail the comparison.
        const auto& data = *engine.RTFData();
        EXPECT_EQ(typeid(data), typeid(TWPRTFDataCollection));
        TWPRTFDataBlock* body = engine.Body();
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(typeid(*body), typeid(TWPRTFDataBlockEd));
        // A plain engine's own document takes the run-time block class too.
        TWPRTFEngineBasis plain;
        // No environment is set on this engine; asking for the body is enough to get a document
        // with the installed block class.
        const auto& plainBody = *plain.Body();
        EXPECT_EQ(typeid(plainBody), typeid(TWPRTFDataBlockEd));
    }
    VerboraDocumentShutdown();
}

} // namespace
} // namespace verbora
