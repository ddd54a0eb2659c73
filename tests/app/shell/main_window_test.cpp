// The main window: its start with the command-line document, its two view
// modes, caption and status bar, closing with the save question, and the
// view settings kept between runs.
#include "main_window_fixture.h"

#include "app/shell/kt_file.h"
#include "engine/accessories/rulers.h"
#include "engine/accessories/tool_bar.h"
#include "engine/document/document_collection.h"
#include "engine/document/special_text_attr.h"

#include <QStatusBar>

using namespace kesto;
using namespace kesto::test;
using namespace verbora;

namespace {

class MainWindowTest : public MainWindowFixture {};

TEST_F(MainWindowTest, OpensTheCommandLineDocumentJoinedByBlanks) {
    const QString file = WriteRtf("Brief neu.rtf", "Sehr geehrte Eltern,\\par bitte.\\par");
    Open({Root() + "/docs/Brief", "neu.rtf"});
    EXPECT_EQ(Window->FileName(), file);
    EXPECT_EQ(Window->windowTitle(), "Kesto Text [Brief neu.rtf]");
    EXPECT_FALSE(Editor()->IsEmpty());
    EXPECT_FALSE(Editor()->Modified());
    EXPECT_EQ(KtProg()->AFileName(), file);
    EXPECT_EQ(Window->View(), vmNormal);
    EXPECT_TRUE(Ui.AllShown().isEmpty()) << Ui.AllShown().join("|").toStdString();
    Grab("main_window_document");
}

TEST_F(MainWindowTest, MissingCommandLineFileLeavesAnEmptyDocumentWithoutMessage) {
    Open({Root() + "/docs/fehlt.rtf"});
    EXPECT_TRUE(Window->FileName().isEmpty());
    EXPECT_TRUE(Editor()->IsEmpty());
    EXPECT_EQ(Window->windowTitle(), "Kesto Text [neues Dokument]");
    EXPECT_TRUE(Ui.AllShown().isEmpty());
}

} // namespace
