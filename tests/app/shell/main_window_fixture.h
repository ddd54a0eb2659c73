#pragma once
// The main window tests: the engine started, the program's units started
// on a program in a temporary folder, a window made with a command line
// and driven off screen as a user would.
#include "shell_test_support.h"

#include "app/shell/app_units.h"
#include "app/shell/kt_vuv.h"
#include "app/shell/main_program.h"
#include "app/shell/main_window.h"
#include "engine/accessories/rulers.h"
#include "engine/accessories/tool_bar.h"
#include "engine/document/text_block.h"
#include "engine/editor/rich_text.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/model/paragraph.h"

#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>

#include <memory>

namespace kesto::test {

inline void PumpEvents(int rounds = 10) {
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Counts the layouts of the body text and hands every layout on to the
// formatter the engine installed; the engine's own formatter is back when
// it goes.
class CountingFormatter : public verbora::TWPAbstractRTFDataBlockFormatter {
public:
    CountingFormatter() : FNext(verbora::GlobalRTFDataBlockFormatter()) {
        verbora::SetGlobalRTFDataBlockFormatter(this);
    }
    ~CountingFormatter() override { verbora::SetGlobalRTFDataBlockFormatter(FNext); }
    void Format(verbora::TWPRTFDataBlock* block, int32_t FromPage, int32_t ToPage,
                void* rowparams) override {
        if (block && block->Kind() == verbora::wpIsBody && !rowparams) ++BodyLayouts;
        if (FNext) FNext->Format(block, FromPage, ToPage, rowparams);
    }
    int32_t CalcMinimumWidth(verbora::TParagraph* par, int32_t& maximum) override {
        return FNext ? FNext->CalcMinimumWidth(par, maximum) : 0;
    }
    int BodyLayouts = 0;

private:
    verbora::TWPAbstractRTFDataBlockFormatter* FNext;
};

class MainWindowFixture : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        KtEngineStartup();
        SetTodayProvider([] { return QDate(2025, 3, 5); });
        SetSaveAs({});
    }
    void TearDown() override {
        Window.reset();
        Data.reset();
        KtUnitsShutdown();
        KtUnitTrace();
        SetTodayProvider({});
        KtEngineShutdown();
        SaveAsDialog() = FOldSaveAs;
        ShellFixture::TearDown();
    }
    // The units started on the test program; false when the start ended.
    bool StartUnits() { return KtUnitsStartup(std::make_unique<TKtProg>(ProgramFile())); }
    // The units, the data module and the window with the command line.
    void Open(const QStringList& arguments = {}) {
        if (!KtUnitsStarted()) {
            ASSERT_TRUE(StartUnits());
        }
        if (!Data) Data = std::make_unique<TdmData>();
        Window = std::make_unique<TfrmText>(arguments);
        Window->show();
        PumpEvents();
    }
    // Closing as the user does it; true when the window went.
    bool CloseWindow() {
        Window->close();
        PumpEvents();
        return !Window->isVisible();
    }
    // The Save As dialog answers with `file` (empty: cancelled).
    void SetSaveAs(const QString& file) {
        SaveAsDialog() = [this, file](QWidget*, const QString&) {
            ++SaveAsShown;
            return file;
        };
    }
    verbora::ROZUrarEziz* Editor() const { return Window->Editor(); }
    const TfrmTextMenus& Menus() const { return Window->Menus(); }
    // A window whose document holds the paragraphs, unmodified, the caret
    // at the start.
    void OpenText(const QStringList& paragraphs) {
        if (!Window) Open();
        Editor()->Clear();
        Editor()->SetAsString(QString());
        for (qsizetype i = 0; i < paragraphs.size(); ++i) {
            if (i > 0) Editor()->InputString(QStringLiteral("\r"));
            Editor()->InputString(paragraphs[i]);
        }
        Editor()->ReformatAll(true, true);
        Editor()->SetCPPosition(0);
        Editor()->SetModified(false);
    }
    // The body's paragraph number n (0 the first), null past the end.
    verbora::TParagraph* Par(int n) {
        verbora::TParagraph* p = Editor()->Memo()->Body()->FirstPar();
        while (p && n-- > 0)
            p = p->NextPar();
        return p;
    }
    // A click of the left button at `at` in the editor's view, as the user
    // gives it (the mouse moved there first).
    void ClickAt(const QPoint& at) {
        QWidget* viewport = Editor()->viewport();
        const QPointF global(viewport->mapToGlobal(at));
        QMouseEvent move(QEvent::MouseMove, QPointF(at), global, Qt::NoButton, Qt::NoButton, {});
        QCoreApplication::sendEvent(viewport, &move);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton,
                          Qt::LeftButton, {});
        QCoreApplication::sendEvent(viewport, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton,
                            Qt::NoButton, {});
        QCoreApplication::sendEvent(viewport, &release);
        PumpEvents();
    }
    // Writes what the window shows to a PNG for a look.
    void Grab(const QString& name) {
        Window->grab().toImage().save(QStringLiteral("/tmp/mw_png/") + name + ".png");
    }
    QString WriteRtf(const QString& name, const QByteArray& body) {
        const QString path = Root() + "/docs/" + name;
        WriteFile(path, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 " + body + "}");
        return path;
    }

    std::unique_ptr<TfrmText> Window;
    int SaveAsShown = 0;

private:
    std::function<QString(QWidget*, const QString&)> FOldSaveAs = SaveAsDialog();
};

} // namespace kesto::test
