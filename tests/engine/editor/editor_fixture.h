#pragma once
// Helpers of the editing-engine tests: the unit started for a test, a
// run-time document with a body, and a painting engine that records what
// it does in answer to the document.
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rtf_data_collection.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "qt_printers.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>
#include <thread>

namespace verbora::testing {

// A painting engine that counts its lock calls.
class LockProbe : public TWPRTFEnginePaint {
public:
    void _Lock() override {
        ++Locks;
        TWPRTFEnginePaint::_Lock();
    }
    void _Unlock() override {
        ++Unlocks;
        TWPRTFEnginePaint::_Unlock();
    }
    int Locks = 0, Unlocks = 0;
};

// Whether the engine lock is held, asked from another thread (the lock is
// recursive, so this thread would always get it).
inline bool EngineLockHeldElsewhere() {
    std::recursive_mutex* lock = WPRTFEngineLock();
    if (!lock) return false;
    std::atomic<bool> got{false};
    std::thread t([&] {
        if (lock->try_lock()) {
            got = true;
            lock->unlock();
        }
    });
    t.join();
    return !got;
}

// Starts the editing-engine unit for the life of the object.
class EditingEngineUnit {
public:
    EditingEngineUnit() { VerboraEditingEngineStartup(); }
    ~EditingEngineUnit() { VerboraEditingEngineShutdown(); }
    EditingEngineUnit(const EditingEngineUnit&) = delete;
    EditingEngineUnit& operator=(const EditingEngineUnit&) = delete;
};

// A run-time document with its own format tables and a body.
class EditorDocFixture {
public:
    EditorDocFixture() {
        doc.MakeRTFProps();
        body = doc.Get(wpIsBody, wpraOnAllPages, QString());
        cur = doc.Cursor();
    }
    TParagraph* AddPar(const QString& text) {
        TParagraph* p = body->_FFirstPar() ? body->AppendNewPar(true) : body->FirstPar();
        p->SetText(text);
        return p;
    }
    QStringList Texts() const {
        QStringList out;
        for (TParagraph* p = body->_FFirstPar(); p; p = p->Next())
            out << p->Text();
        return out;
    }

    TWPRTFDataCollection doc;
    TWPRTFDataBlock* body = nullptr;
    TWPRTFDataCursor* cur = nullptr;
};

// Records the engine's own reactions instead of running them.
class ProbeEngine : public TWPRTFEnginePaint {
public:
    void ReformatAll(bool InitializeAll, bool SpellcheckAll,
                     TWPAbstractRTFDataBlockFormatter* ReformatProcedure = nullptr) override {
        (void)ReformatProcedure;
        Log << QStringLiteral("ReformatAll(%1,%2)").arg(int(InitializeAll)).arg(int(SpellcheckAll));
    }
    int32_t InitializePaintPages() override {
        Log << QStringLiteral("InitializePaintPages");
        return 0;
    }
    int32_t ReorderPaintPages() override {
        Log << QStringLiteral("ReorderPaintPages");
        return 0;
    }
    void PaintDesktop(kesto::platform::Canvas* DestCanvas, int32_t ScreenWidth,
                      int32_t ScreenHeight, TWPPaintDesktopModes PaintDesktopModes) override {
        Log << QStringLiteral("PaintDesktop(%1x%2,%3)")
                   .arg(ScreenWidth)
                   .arg(ScreenHeight)
                   .arg(PaintDesktopModes.bits(), 0, 16);
        TWPRTFEnginePaint::PaintDesktop(DestCanvas, ScreenWidth, ScreenHeight, PaintDesktopModes);
    }
    QStringList Log;
};

} // namespace verbora::testing
