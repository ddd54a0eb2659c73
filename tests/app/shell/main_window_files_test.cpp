// The main window's document file commands: the format by extension, the
// dialogs' filters, open with its form-view switch, save and save as,
// new from a template and inserting or appending another document.
#include "main_window_fixture.h"

#include "killed_save.h"

#include "app/shell/template_window.h"
#include "engine/accessories/tool_bar.h"
#include "engine/document/block_contents.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/editor/rtf_edit.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/formats/native_format.h"
#include "engine/layout/page_formatter.h"
#include "engine/merge/pdf_export.h"
#include "engine/model/paragraph.h"
#include "engine/model/style_sheet.h"
#include "platform/app_folders.h"
#include "platform/save_file.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>

#include <csignal>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace kesto;
using namespace kesto::test;
using namespace verbora;

namespace {

QByteArray Native(const QByteArray& rest) {
    return "<!Verbora_Format V=800/>" + rest;
}

// The text a file gives when read with the format.
// Whether the entry is enabled; a hidden entry reads as disabled in Qt.
bool EnabledWhenShown(QAction* a) {
    const bool visible = a->isVisible();
    a->setVisible(true);
    const bool enabled = a->isEnabled();
    a->setVisible(visible);
    return enabled;
}

QString ReadBack(const QString& file, const QString& format) {
    TWPCustomRtfEdit e;
    if (!e.LoadFromFile(file, true, format)) return "<not loaded>";
    return e.text().trimmed();
}

// Where the file dialogs start before a file was used: the documents
// folder, or the home folder when the session has none (a missing folder
// would make the dialog open the process's working folder).
QString FirstDialogFolder() {
    const QString documents = KtProg()->ADir();
    return QFileInfo(documents).isDir() ? documents : QDir::homePath() + "/";
}

class MainWindowFilesTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        FOldOpen = OpenFileDialog();
        FOldTemplate = TemplateSelection();
        OpenFileDialog() = [this](QWidget*, const QString& title, const QString& folder,
                                  const QString& filter) {
            OpenShown << title + "|" + folder;
            OpenFilters << filter;
            return OpenAnswer;
        };
        SaveAsDialog() = [this](QWidget*, const QString& folder) {
            SaveFolders << folder;
            return SaveAnswer;
        };
    }
    void TearDown() override {
        OpenFileDialog() = FOldOpen;
        TemplateSelection() = FOldTemplate;
        KtInsertOwnLetterhead() = false;
        MainWindowFixture::TearDown();
    }
    QString Docs() const { return Root() + "/docs/"; }
    void SetText(const QByteArray& divs) {
        Editor()->LoadFromString(Native(divs), "VERBORA", true);
        Editor()->SetModified(true);
    }
    // The template window answers with the file and the letterhead box.
    void ChooseTemplate(const QString& file, bool letterhead, bool confirm = true) {
        TemplateSelection() = [=, this](TfrmFormularAuswahl& w) {
            ++TemplateShown;
            LetterheadOffered = w.cbFormularkopf()->isChecked();
            w.FileName = confirm ? file : QString();
            w.cbFormularkopf()->setChecked(letterhead);
            return confirm;
        };
    }
    QString FirstPageHeader() {
        TWPRTFDataBlock* h = Editor()->GetRTData()->Find(wpIsHeader, wpraOnFirstPage, QString());
        return h ? QString::fromLatin1(h->RtfText()->AsANSIString("ANSI")).trimmed() : "<none>";
    }
    void WriteLetterhead() {
        WriteFile(KtLetterheadFile(),
                  "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Schule am See\\par}");
    }

    // The body's last paragraph lies in a section of its own (a section
    // begins at a paragraph marked as new section; those after it follow).
    void ExpectTwoSections() {
        TWPRTFDataBlock* body = Editor()->Memo()->Body();
        ASSERT_NE(body, nullptr);
        ASSERT_NE(body->FirstPar(), body->LastPar());
        EXPECT_NE(body->FirstPar()->CurrentSectionID(), body->LastPar()->CurrentSectionID())
            << Editor()->AsANSIString("VERBORA").left(4000).toStdString();
    }

    // Inserts or appends the file into the document "Original": true when
    // it was joined; a refused file leaves the document exactly as it was.
    // Either way the document keeps its name and its beginning.
    bool JoinKeepingTheOriginal(const QString& file, bool append) {
        SetText("<div>Original</div>");
        Editor()->SetLastFileName("/x/original.kestodoc");
        Editor()->SetModified(false);
        const QByteArray before = Editor()->AsANSIString("VERBORA");
        OpenAnswer = file;
        ChooseTemplate(file, false);
        bool threw = false;
        try {
            if (append)
                Window->btAddFileClick();
            else
                Window->mnuInsertFileClick();
        } catch (const std::exception&) {
            threw = true;
        }
        EXPECT_EQ(Editor()->LastFileName(), "/x/original.kestodoc");
        EXPECT_TRUE(Editor()->text().startsWith("Original"));
        EXPECT_EQ(Editor()->LockScreenCount(), 0);
        if (threw || !Editor()->Modified()) {
            EXPECT_EQ(Editor()->AsANSIString("VERBORA"), before) << "refused: nothing changed";
            EXPECT_FALSE(Editor()->Modified());
            return false;
        }
        return true;
    }

    QStringList OpenShown, OpenFilters, SaveFolders;
    QString OpenAnswer, SaveAnswer;
    int TemplateShown = 0;
    bool LetterheadOffered = false;

private:
    TKtOpenDialog FOldOpen;
    std::function<bool(TfrmFormularAuswahl&)> FOldTemplate;
};

TEST(FileCommandsFormat, FormatByExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"/x/a.rtf", "RTF"},          {"/x/a.RTF", "RTF"},
        {"/x/a.htm", "HTML"},         {"/x/a.HTML", "HTML"},
        {"/x/a.html", "HTML"},        {"/x/a.txt", "ANSI"},
        {"/x/a.TXT", "ANSI"},         {"/x/a.stv", "VERBORA"},
        {"/x/a.kestodoc", "VERBORA"}, {"/x/a", "VERBORA"},
        {"/x/a.rtf.bak", "VERBORA"},  {"/x/a.stt", "VERBORA"},
        {"/x.rtf/a", "VERBORA"},      {"", "VERBORA"},
    };
    for (const auto& [file, format] : cases)
        EXPECT_EQ(FormatByExtension(file), format) << file;
}

TEST(FileCommandsFormat, DialogFilterRows) {
    struct Case {
        const char* name;
        QString filter;
        QStringList rows;
    };
    const Case cases[] = {
        {"open",
         OpenFilter(),
         {"Kesto Text-Dokument (*.kestodoc *.KESTODOC)", "Rich-Text-Format (*.rtf *.RTF)",
          "Nur Text (*.txt *.TXT)", "Webseite (*.htm *.HTM *.html *.HTML)",
          "Schultext-Dokument (*.stt) (*.stt *.STT)", "Schultext-Vorlage (*.stv) (*.stv *.STV)",
          "Alle Dateien (*.*) (*.*)"}},
        {"save as",
         SaveAsFilter(),
         {"Kesto Text-Dokument (*.kestodoc *.KESTODOC)", "Rich Text Format (*.rtf *.RTF)",
          "Nur Text (*.txt *.TXT)", "Webseite (*.html *.HTML)", "PDF-Datei (*.pdf *.PDF)",
          "Schultext-Dokument (*.stt) (*.stt *.STT)", "Schultext-Vorlage (*.stv) (*.stv *.STV)"}},
        {"insert",
         InsertFileFilter(),
         {"Kesto Text-Dokument (*.kestodoc) (*.kestodoc *.KESTODOC)",
          "Schultext-Dokument (*.stt) (*.stt *.STT)", "Schultext-Vorlage (*.stv) (*.stv *.STV)",
          "Rich-Text-Format (*.rtf) (*.rtf *.RTF)", "Nur Text (*.txt) (*.txt *.TXT)",
          "Webseite (*.htm, *.html) (*.htm *.HTM *.html *.HTML)", "Alle Dateien (*.*) (*.*)"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WPFilterToQt(c.filter), c.rows) << c.name;
}

TEST_F(MainWindowFilesTest, OpenSwitchesTheViewByTheDocumentVariables) {
    Open();
    struct Case {
        const char* name;
        QByteArray variables;
        TViewMode view;
        bool modeEntry;
        bool rating;
    };
    const Case cases[] = {
        {"form view", "<variable name=\"MOD\" data=\"ansi\" text=\"FM\"/>", vmFormular, true,
         false},
        {"locked form view", "<variable name=\"MOD\" data=\"ansi\" text=\"FMx\"/>", vmFormular,
         false, false},
        {"other mode", "<variable name=\"MOD\" data=\"ansi\" text=\"fm\"/>", vmNormal, true, false},
        {"rating group",
         "<variable name=\"MOD\" data=\"ansi\" text=\"FM\"/><variable name=\"FMGruppe\" "
         "data=\"ansi\" text=\"ILE\"/>",
         vmFormular, true, true},
        {"other group", "<variable name=\"FMGruppe\" data=\"ansi\" text=\"ile\"/>", vmNormal, true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = Docs() + c.name + ".kestodoc";
        WriteFile(file, Native("<variables>" + c.variables + "</variables><div>Text</div>"));
        Editor()->SetModified(false);
        OpenAnswer = file;
        Window->mnuFileOpenClick();
        EXPECT_EQ(Window->View(), c.view);
        EXPECT_EQ(EnabledWhenShown(Menus().mnuFormularModus), c.modeEntry);
        EXPECT_EQ(KtProg()->AFileName(), file);
        EXPECT_EQ(Editor()->text().trimmed(), "Text");
        const char* captions[] = {"++", "+", "O", "!", "!!"};
        for (int i = 1; i <= 5; ++i) {
            ASSERT_NE(Window->RatingButton(i), nullptr);
            EXPECT_EQ(Window->RatingButton(i)->isVisibleTo(Window->pnTools()), c.rating);
            if (c.rating) {
                EXPECT_EQ(Window->RatingButton(i)->text(), captions[i - 1]);
            }
        }
        // Left to right as the captions go.
        EXPECT_LT(Window->RatingButton(1)->x(), Window->RatingButton(5)->x());
        if (c.rating) {
            QDir().mkpath("/tmp/mw_png");
            Grab("files_rating_buttons");
        }
    }
    EXPECT_EQ(OpenShown.first(), "Öffnen|" + FirstDialogFolder());
    EXPECT_EQ(OpenFilters.first(), OpenFilter());
    EXPECT_EQ(OpenShown.last(), "Öffnen|" + QFileInfo(Docs()).absolutePath());
    EXPECT_TRUE(Ui.AllShown().isEmpty());
}

// Opening a file into the shown window lays the document out once: the
// open lays it out, and the reformat the load asks for when the events run
// finds the work done. Paragraphs and tables, in RTF and the native format.
TEST_F(MainWindowFilesTest, OpenIntoTheShownWindowLaysTheDocumentOutOnce) {
    Open();
    QByteArray rtf;
    for (int i = 0; i < 90; ++i) {
        rtf += "Die Aufgaben der Klassenarbeit wurden von allen gel\\'f6st.\\par ";
        if (i % 20 == 10)
            rtf += "\\trowd\\cellx3000\\cellx6000\\intbl Deutsch\\cell 2\\cell\\row\\pard ";
    }
    QByteArray divs;
    for (int i = 0; i < 90; ++i)
        divs += "<div>Die Aufgaben der Klassenarbeit wurden von allen gel&ouml;st.</div>";
    const QString native = Docs() + "Arbeit.kestodoc";
    WriteFile(native, Native(divs));
    struct Case {
        const char* what;
        QString file;
    } cases[] = {
        {"RTF with tables", WriteRtf("Zeugnis.rtf", rtf)},
        {"the native format", native},
        {"the same file again", native},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Editor()->SetModified(false);
        PumpEvents();
        CountingFormatter counting;
        OpenAnswer = c.file;
        Window->mnuFileOpenClick();
        PumpEvents();
        EXPECT_EQ(KtProg()->AFileName(), c.file);
        EXPECT_GT(Editor()->PageCount(), 1);
        EXPECT_EQ(counting.BodyLayouts, 1);
        // Nothing is left to lay out for the first paint.
        Editor()->Repaint();
        PumpEvents();
        EXPECT_EQ(counting.BodyLayouts, 1);
    }
}

// Files that open nothing: the editor is left empty in text view without a
// name, and one German message names the file and the reason. An empty
// file is an empty document of its name. The same through the command line
// and through "Text öffnen...".
TEST_F(MainWindowFilesTest, AFailedOpenLeavesAnEmptyEditorInTextViewAndSaysWhy) {
    Open();
    const QString good = Docs() + "gut.kestodoc";
    WriteFile(good, Native("<variables><variable name=\"MOD\" data=\"ansi\" "
                           "text=\"FMx\"/></variables><div>T</div>"));
    QDir().mkpath(Docs() + "ordner.kestodoc");
    ASSERT_EQ(::mkfifo(QFile::encodeName(Docs() + "fifo.rtf").constData(), 0600), 0);
    WriteFile(Docs() + "leer.rtf", "");
    // A PNG picture under a document's name: no reader takes it, no text.
    WriteFile(Docs() + "bild.rtf", QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000000"
                                                       "0100000001080600000001f15c4889"));
    WriteFile(Docs() + "nullen.txt", QByteArray(4096, '\0'));
    // The own format's head, then noise: the reader meets no document in
    // it, a failure of the reading.
    WriteFile(Docs() + "rauschen.kestodoc", QByteArray(kNativeHeader) + "\r\n" +
                                                QByteArray(64, '\x01') + "Text" +
                                                QByteArray(64, '\x02'));
    struct Case {
        const char* name;
        const char* reason; // empty: no message, the document keeps the name
    };
    const Case cases[] = {
        {"ordner.kestodoc", "Das ist ein Ordner und keine Datei."},
        {"fifo.rtf", "Das ist keine gewöhnliche Datei"},
        {"fehlt.rtf", "Die Datei ist nicht vorhanden."},
        {"bild.rtf", "Die Datei ist weder Text noch ein Dokument"},
        {"nullen.txt", "Die Datei ist weder Text noch ein Dokument"},
        {"rauschen.kestodoc", "Beim Lesen der Datei ist ein Fehler aufgetreten"},
        {"leer.rtf", ""},
    };
    for (const Case& c : cases) {
        for (bool throughMenu : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (throughMenu ? " menu" : " direct"));
            Window->OpenDocument(good);
            ASSERT_EQ(Window->View(), vmFormular);
            Ui = TRecordingUi();
            SetKtUi(&Ui);
            const QString file = Docs() + c.name;
            if (throughMenu) {
                Editor()->SetModified(false);
                OpenAnswer = file;
                Window->mnuFileOpenClick();
            } else {
                Window->OpenDocument(file);
            }
            EXPECT_TRUE(Editor()->IsEmpty());
            EXPECT_EQ(Window->View(), vmNormal);
            EXPECT_TRUE(EnabledWhenShown(Menus().mnuFormularModus));
            const bool fails = *c.reason != 0;
            EXPECT_EQ(KtProg()->AFileName(), fails ? QString() : file);
            EXPECT_EQ(Editor()->LastFileName(), fails ? QString() : file);
            EXPECT_EQ(Window->windowTitle(), fails ? QString("Kesto Text [neues Dokument]")
                                                   : "Kesto Text [" + QString(c.name) + "]");
            if (fails) {
                ASSERT_EQ(Ui.AllShown().size(), 1) << Ui.AllShown().join("|").toStdString();
                const QString shown = Ui.AllShown().first();
                EXPECT_TRUE(shown.startsWith("Die Datei „" + file +
                                             "“ kann nicht geöffnet "
                                             "werden."))
                    << shown.toStdString();
                EXPECT_TRUE(shown.contains(QString::fromUtf8(c.reason))) << shown.toStdString();
            } else {
                EXPECT_TRUE(Ui.AllShown().isEmpty()) << Ui.AllShown().join("|").toStdString();
            }
        }
    }
}

TEST_F(MainWindowFilesTest, SaveAsWritesTheFormatOfTheExtension) {
    Open();
    struct Case {
        const char* file;
        const char* readAs;
        const char* begins; // the file's first bytes
    };
    const Case cases[] = {
        {"brief.html", "HTML", nullptr},
        {"brief.TXT", "ANSI", "Erste Zeile"},
        {"brief.stv", "VERBORA", "<!Verbora_Format V=800/>"},
        {"brief.rtf", "RTF", "{\\rtf1"},
    };
    QDir().mkpath(Docs());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        SetText("<div>Erste Zeile</div><div>Zweite Zeile</div>");
        SaveAnswer = Docs() + c.file;
        Window->mnuFileSaveAsClick();
        ASSERT_TRUE(QFileInfo::exists(SaveAnswer));
        EXPECT_EQ(ReadBack(SaveAnswer, c.readAs), "Erste Zeile\r\nZweite Zeile");
        if (c.begins) {
            EXPECT_TRUE(ReadFile(SaveAnswer).startsWith(c.begins));
        }
        if (QString(c.readAs) == "HTML") {
            EXPECT_TRUE(ReadFile(SaveAnswer).toLower().contains("<html"));
        }
        EXPECT_EQ(Editor()->LastFileName(), SaveAnswer);
        EXPECT_FALSE(Editor()->Modified());
        EXPECT_EQ(Window->windowTitle(), QString("Kesto Text [") + c.file + "]");
    }
    // After Save As both dialogs start in the file's folder.
    EXPECT_EQ(SaveFolders.first(), FirstDialogFolder());
    Editor()->SetModified(false);
    Window->mnuFileOpenClick();
    SetText("<div>x</div>");
    Editor()->SetLastFileName(QString());
    SaveAnswer.clear();
    Window->mnuFileSaveAsClick();
    const QString folder = QFileInfo(Docs()).absolutePath();
    EXPECT_EQ(OpenShown.last(), "Öffnen|" + folder);
    EXPECT_EQ(SaveFolders.last(), folder);
    EXPECT_EQ(Editor()->InitialDir, folder);
    EXPECT_TRUE(Editor()->Modified()) << "a cancelled dialog saves nothing";
}

TEST_F(MainWindowFilesTest, SaveAsToAPdfNameExportsAndKeepsTheDocument) {
    Open();
    const QStringList kept = {QString(), Docs() + QStringLiteral("brief.kestodoc")};
    QDir().mkpath(Docs());
    QStringList launched;
    const auto oldLaunch = PDFLaunchHook();
    PDFLaunchHook() = [&](const QString& file) { launched << file; };
    for (const QString& lastName : kept) {
        SCOPED_TRACE(lastName.toStdString());
        SetText("<div>Erste Zeile</div><div>Zweite Zeile</div>");
        Editor()->SetLastFileName(lastName);
        Editor()->SetModified(true);
        SaveAnswer = Docs() + QStringLiteral("brief.PDF");
        QFile::remove(SaveAnswer);
        Window->mnuFileSaveAsClick();
        ASSERT_TRUE(QFileInfo::exists(SaveAnswer));
        EXPECT_TRUE(ReadFile(SaveAnswer).startsWith("%PDF-"));
        // The document stays in the editor with its name, and the edits
        // still count as unsaved: the PDF cannot be edited again.
        EXPECT_EQ(Editor()->LastFileName(), lastName);
        EXPECT_TRUE(Editor()->Modified());
        EXPECT_EQ(Editor()->InitialDir, QFileInfo(SaveAnswer).absolutePath());
    }
    PDFLaunchHook() = oldLaunch;
    EXPECT_EQ(launched.size(), 2);
}

TEST_F(MainWindowFilesTest, SaveAsOfAnEmptyDocumentWritesNothing) {
    Open();
    SaveAnswer = Docs() + "leer.kestodoc";
    Window->mnuFileSaveAsClick();
    EXPECT_EQ(Ui.Plain, QStringList{"Das Dokument enthält keinen Inhalt"});
    EXPECT_TRUE(SaveFolders.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(SaveAnswer));
}

TEST_F(MainWindowFilesTest, SaveRenamesTheUmlautStyleAndKeepsTheFormatOfItsFile) {
    Open();
    // No existing last file name: Save runs Save As.
    SetText("<div>Text</div>");
    Editor()->GetRTData()->RTFProps()->ParStyles()->Add("Fächer");
    SaveAnswer = Docs() + "neu.kestodoc";
    QDir().mkpath(Docs());
    Window->mnuFileSaveClick();
    EXPECT_EQ(SaveFolders.size(), 1);
    EXPECT_EQ(Ui.Beeps, 1);
    EXPECT_TRUE(QFileInfo::exists(SaveAnswer));
    EXPECT_TRUE(ReadFile(SaveAnswer).contains("Faecher"));
    TWPRTFStyleCollection* styles = Editor()->GetRTData()->RTFProps()->ParStyles();
    EXPECT_NE(styles->GetStyle("Faecher"), nullptr);
    EXPECT_EQ(styles->GetStyle("Fächer"), nullptr);

    // Opened from "x.rtf", Ctrl+S writes RTF into it.
    const QString rtf = WriteRtf("x.rtf", "Alt\\par");
    Editor()->SetModified(false);
    OpenAnswer = rtf;
    Window->mnuFileOpenClick();
    Editor()->SetSelectionAsString("Neu ");
    Editor()->SetModified(true);
    Window->Menus().mnuFileSave->trigger();
    EXPECT_EQ(SaveFolders.size(), 1) << "no dialog for an existing file";
    EXPECT_TRUE(ReadFile(rtf).startsWith("{\\rtf1"));
    EXPECT_TRUE(ReadBack(rtf, "RTF").contains("Neu")) << ReadBack(rtf, "RTF").toStdString();
    EXPECT_FALSE(Editor()->Modified());
    EXPECT_EQ(Ui.Beeps, 1);
}

// A Latin-1 text is held in one byte a character; a character beyond
// U+00FF typed or pasted into it turns its paragraph into two bytes a
// character, and Save writes what the window shows: the € into the text
// file as cp1252 has it, Greek letters into RTF.
TEST_F(MainWindowFilesTest, ACharacterBeyondLatin1TypedIntoAnOpenedTextIsSaved) {
    Open();
    QDir().mkpath(Docs());
    const QString txt = Docs() + "gruesse.txt";
    WriteFile(txt, "Gr\xfc\xdf"
                   "e aus K\xf6ln\r\nZweite Zeile\r\n");
    OpenAnswer = txt;
    Window->mnuFileOpenClick();
    ASSERT_NE(Par(1), nullptr);
    EXPECT_EQ(Par(0)->Text(), QStringLiteral("Grüße aus Köln"));
    EXPECT_FALSE(Par(0)->CharItem.IsWide());
    EXPECT_FALSE(Par(1)->CharItem.IsWide());

    // Typed with the keyboard after "Grüße ".
    Editor()->SetFocus();
    Editor()->Memo()->Cursor()->MoveTo(Par(0), 6, false);
    QKeyEvent euro(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("€"));
    QApplication::sendEvent(Editor(), &euro);
    PumpEvents();
    EXPECT_EQ(Par(0)->Text().toStdString(), "Grüße €aus Köln");
    EXPECT_TRUE(Par(0)->CharItem.IsWide());
    EXPECT_FALSE(Par(1)->CharItem.IsWide());
    EXPECT_EQ(Par(0)->CheckCharArrays(), QString());
    Window->Menus().mnuFileSave->trigger();
    EXPECT_EQ(ReadFile(txt), QByteArray("Gr\xfc\xdf"
                                        "e \x80"
                                        "aus K\xf6ln\r\nZweite Zeile\r\n"));

    // Pasted into the second line, saved as RTF and read back.
    Editor()->Memo()->Cursor()->MoveTo(Par(1), 7, false);
    QApplication::clipboard()->setText(QStringLiteral("αβ "));
    Editor()->PasteFromClipboard();
    PumpEvents();
    EXPECT_EQ(Par(1)->Text().toStdString(), "Zweite αβ Zeile");
    EXPECT_TRUE(Par(1)->CharItem.IsWide());
    Window->resize(900, 500);
    PumpEvents();
    QDir().mkpath("/tmp/mw_png");
    Grab("files_latin1_text_widened");
    SaveAnswer = Docs() + "gruesse.rtf";
    Window->mnuFileSaveAsClick();
    TWPCustomRtfEdit back;
    ASSERT_TRUE(back.LoadFromFile(SaveAnswer, true, "RTF"));
    QStringList lines;
    for (TParagraph* p = back.Memo()->Body()->FirstPar(); p; p = p->NextPar())
        lines << p->Text();
    EXPECT_EQ(lines.join('|').toStdString(), "Grüße €aus Köln|Zweite αβ Zeile|")
        << ReadFile(SaveAnswer).toStdString();
}

TEST_F(MainWindowFilesTest, SaveAsFailuresKeepTheOldFileAndTheEdits) {
    Open();
    QDir().mkpath(Docs());
    const QString old = Docs() + "alt.kestodoc";
    const QByteArray oldBytes = Native("<div>alt</div>");
    struct Case {
        const char* name;
        QString target;
        bool limitFileSize;
    };
    const Case cases[] = {
        // A folder nobody may create files in (the test runs as any user).
        {"read-only folder", "/proc/kesto-test.kestodoc", false},
        {"no such folder", Docs() + "fehlt/x.kestodoc", false},
        // A full file system: writing stops after a few bytes.
        {"full file system", old, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(old, oldBytes);
        SetText("<div>" + QByteArray(4000, 'n') + "</div>");
        SaveAnswer = c.target;
        bool threw = false;
        {
            rlimit before{};
            ::getrlimit(RLIMIT_FSIZE, &before);
            auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            if (c.limitFileSize) {
                rlimit small = before;
                small.rlim_cur = 512;
                ::setrlimit(RLIMIT_FSIZE, &small);
            }
            try {
                Window->mnuFileSaveAsClick();
            } catch (const std::exception&) {
                threw = true;
            }
            ::setrlimit(RLIMIT_FSIZE, &before);
            std::signal(SIGXFSZ, oldHandler);
        }
        EXPECT_TRUE(threw) << "the write error reaches the caller";
        EXPECT_TRUE(Editor()->Modified());
        EXPECT_NE(Editor()->LastFileName(), c.target);
        EXPECT_EQ(ReadFile(old), oldBytes);
        EXPECT_FALSE(QFileInfo::exists(c.target) && c.target != old);
        // No temporary file stays behind.
        EXPECT_EQ(QDir(Docs()).entryList(QDir::Files).size(), 1);
    }
}

// What the user reads when a save fails is German and names the file and
// the reason: a folder where nothing can be created, a disk that fills up
// while writing, and the style sheet file that cannot be written.
TEST_F(MainWindowFilesTest, SaveFailuresAreSaidInGerman) {
    Open();
    QDir().mkpath(Docs());
    struct Case {
        const char* name;
        QString target;
        bool limitFileSize;
        const char* said;
    };
    const Case cases[] = {
        {"no such folder", Docs() + "fehlt/x.kestodoc", false, "kann nicht angelegt werden"},
        {"full file system", Docs() + "voll.kestodoc", true, "kann nicht geschrieben werden"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ui = TRecordingUi();
        SetText("<div>" + QByteArray(4000, 'n') + "</div>");
        SaveAnswer = c.target;
        rlimit before{};
        ::getrlimit(RLIMIT_FSIZE, &before);
        auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (c.limitFileSize) {
            rlimit small = before;
            small.rlim_cur = 512;
            ::setrlimit(RLIMIT_FSIZE, &small);
        }
        Menus().mnuFileSaveAs->trigger();
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldHandler);
        ASSERT_EQ(Ui.Errors.size(), 1) << Ui.AllShown().join("|").toStdString();
        const QString said = Ui.Errors.first();
        EXPECT_TRUE(said.contains(c.target)) << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.said))) << said.toStdString();
        EXPECT_FALSE(said.contains("Cannot")) << said.toStdString();
        EXPECT_TRUE(Editor()->Modified());
    }
    // The style sheet file.
    const QString css = Docs() + "fehlt/stile.css";
    try {
        Editor()->SaveCSSFile(css);
        ADD_FAILURE() << "no folder, no style sheet";
    } catch (const platform::EWPException& e) {
        EXPECT_TRUE(e.Message().startsWith("Die Formatvorlagen-Datei " + css +
                                           " kann nicht geschrieben werden"))
            << e.Message().toStdString();
    }
}

TEST_F(MainWindowFilesTest, SaveAsOverAWriteProtectedFileWritesWholeOrNothing) {
    Open();
    const QString file = Docs() + "geschuetzt.kestodoc";
    WriteFile(file, Native("<div>alt</div>"));
    QFile::setPermissions(file, QFileDevice::ReadOwner);
    SetText("<div>neu</div>");
    SaveAnswer = file;
    bool threw = false;
    try {
        Window->mnuFileSaveAsClick();
    } catch (const std::exception&) {
        threw = true;
    }
    const QString back = ReadBack(file, "VERBORA");
    if (threw) {
        EXPECT_EQ(back, "alt");
        EXPECT_TRUE(Editor()->Modified());
    } else {
        EXPECT_EQ(back, "neu");
        EXPECT_FALSE(Editor()->Modified());
    }
}

TEST_F(MainWindowFilesTest, SaveAsDeclinedByTheEditorKeepsTheDocumentModified) {
    Open();
    const QString file = Docs() + "da.kestodoc";
    WriteFile(file, Native("<div>alt</div>"));
    Window->OpenDocument(file);
    const QString folder = Window->DialogDir;
    SetText("<div>neu</div>");
    Editor()->BeforeOverwriteFile = [](TWPCustomRtfEdit*, const QString&, const QString&,
                                       TWPCustomRtfEdit::TWPSaveToFileState,
                                       bool& abort) { abort = true; };
    SaveAnswer = Docs() + "anders/da.kestodoc";
    WriteFile(SaveAnswer, Native("<div>anders</div>"));
    Window->mnuFileSaveAsClick();
    EXPECT_TRUE(Editor()->Modified());
    EXPECT_EQ(Window->DialogDir, folder);
    EXPECT_EQ(ReadBack(SaveAnswer, "VERBORA"), "anders");
    Editor()->BeforeOverwriteFile = {};
}

// A file-name field keeps the name of the file it is saved in as its
// result, which the file carries for programs that show a field's result:
// Save As under a new name writes the new name, whatever the format. A save
// that writes nothing leaves the document with its old name and the field
// with its old result; a field locked in its file keeps the name it was
// locked with.
TEST_F(MainWindowFilesTest, SaveAsWritesTheNewNameIntoFileNameFields) {
    Open();
    QDir().mkpath(Docs());
    const QString old = Docs() + "alt.rtf";
    WriteFile(old, "{\\rtf1\\ansi Datei: {\\field{\\*\\fldinst DATEINAME}{\\fldrslt x}}, "
                   "Vorlage: {\\field{\\*\\fldinst DATEINAME}{\\fldrslt x}}\\par}");
    struct Case {
        const char* name;
        QString target;
        bool declined;     // the editor's overwrite check says no
        const char* shown; // the field's result afterwards
        const char* kept;  // how the file keeps it (none: nothing written)
    };
    const Case cases[] = {
        {"RTF", Docs() + "neu.rtf", false, "neu.rtf", "\\fldrslt{neu.rtf}"},
        {"web page", Docs() + "neu.html", false, "neu.html", ">neu.html</textobj>"},
        {"own format", Docs() + "neu.kestodoc", false, "neu.kestodoc", "Params:[[neu.kestodoc]]"},
        {"declined", Docs() + "alt-da.rtf", true, "alt.rtf", nullptr},
        {"no such folder", Docs() + "fehlt/neu.rtf", false, "alt.rtf", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window->OpenDocument(old);
        std::vector<TWPTextObj*> fields;
        for (TParagraph* p = Editor()->FirstPar(); p; p = p->Next())
            for (int32_t i = 0; i < p->CharCount; ++i)
                if (TWPTextObj* o = p->GetObjectRef(i); o && o->Name() == "DATEINAME")
                    fields.push_back(o);
        ASSERT_EQ(fields.size(), 2u);
        ASSERT_EQ(fields[0]->Params(), "alt.rtf");
        TWPTextObjModes modes = fields[1]->Mode();
        modes.insert(wpobjLockEmbeddedText);
        fields[1]->SetMode(modes);
        fields[1]->SetParams("Vorlage.rtf");
        if (c.declined) {
            WriteFile(c.target, "{\\rtf1 da\\par}");
            Editor()->BeforeOverwriteFile = [](TWPCustomRtfEdit*, const QString&, const QString&,
                                               TWPCustomRtfEdit::TWPSaveToFileState,
                                               bool& abort) { abort = true; };
        }
        SaveAnswer = c.target;
        try {
            Window->mnuFileSaveAsClick();
        } catch (const std::exception&) {
            EXPECT_FALSE(c.kept) << "only a failed save may throw";
        }
        Editor()->BeforeOverwriteFile = {};
        PumpEvents();
        EXPECT_EQ(fields[0]->Params(), c.shown);
        EXPECT_EQ(fields[1]->Params(), "Vorlage.rtf");
        if (c.kept) {
            const QByteArray bytes = ReadFile(c.target);
            EXPECT_TRUE(bytes.contains(c.kept)) << bytes.toStdString();
            EXPECT_TRUE(bytes.contains("Vorlage.rtf")) << bytes.toStdString();
            EXPECT_FALSE(bytes.contains("alt.rtf")) << bytes.toStdString();
        } else {
            EXPECT_EQ(Editor()->LastFileName(), old);
        }
    }
}

TEST_F(MainWindowFilesTest, DocumentDialogsNeverStartInAProgramFolder) {
    // The letterhead, the templates and the settings lie in the program's
    // data folder, below the hidden folders of the home folder: a letter
    // saved there is lost to the teacher. Whatever file was used last, the
    // next document dialog starts in the documents folder.
    Open();
    const QString data = KtProg()->DataDir();
    const QString hidden = platform::XdgDataHome() + "/Kestel Software/Andere/";
    QDir().mkpath(hidden);
    WriteLetterhead();
    WriteFile(hidden + "x.kestodoc", Native("<div>x</div>"));
    EXPECT_NE(Editor()->InitialDir, data);
    EXPECT_EQ(Editor()->InitialDir, FirstDialogFolder());
    struct Case {
        const char* name;
        QString opened;  // opened through "Text öffnen"
        QString savedAs; // saved through "Speichern unter"
    };
    const Case cases[] = {
        {"letterhead opened", KtLetterheadFile(), {}},
        {"saved into the data folder", {}, data + "Vorlagen/brief.kestodoc"},
        {"opened from a hidden folder", hidden + "x.kestodoc", {}},
        {"saved into a hidden folder", {}, hidden + "y.kestodoc"},
    };
    for (const Case& c : cases) {
        Window->DialogDir = Docs();
        if (!c.opened.isEmpty()) {
            Editor()->SetModified(false);
            OpenAnswer = c.opened;
            Window->mnuFileOpenClick();
        } else {
            SetText("<div>Brief</div>");
            SaveAnswer = c.savedAs;
            Window->mnuFileSaveAsClick();
            ASSERT_TRUE(QFileInfo::exists(c.savedAs)) << c.name;
        }
        SetText("<div>Brief</div>");
        Editor()->SetLastFileName(QString());
        SaveFolders.clear();
        OpenShown.clear();
        SaveAnswer.clear();
        Window->mnuFileSaveAsClick();
        OpenAnswer.clear();
        Editor()->SetModified(false);
        Window->mnuFileOpenClick();
        ASSERT_EQ(SaveFolders.size(), 1) << c.name;
        EXPECT_EQ(SaveFolders[0], FirstDialogFolder()) << c.name;
        ASSERT_EQ(OpenShown.size(), 1) << c.name;
        EXPECT_EQ(OpenShown[0], QString::fromUtf8("Öffnen|") + FirstDialogFolder()) << c.name;
    }
    // A folder of the user's own is kept from one dialog to the next.
    QDir().mkpath(Docs());
    Window->DialogDir = Docs();
    SaveFolders.clear();
    Window->mnuFileSaveAsClick();
    EXPECT_EQ(SaveFolders, QStringList{Docs()});
}

TEST_F(MainWindowFilesTest, NewFromTheBlankSheetWithTheLetterhead) {
    Open();
    WriteLetterhead();
    SetText("<div>alt</div>");
    Editor()->SetModified(false);
    ChooseTemplate(TfrmFormularAuswahl::kNew, true);
    Window->WPToolBar()->setVisible(false);
    Window->mnuFileNewClick();
    EXPECT_EQ(TemplateShown, 1);
    EXPECT_FALSE(LetterheadOffered) << "the flag starts false";
    EXPECT_TRUE(KtInsertOwnLetterhead());
    EXPECT_TRUE(Editor()->Memo()->Body()->Empty()) << Editor()->text().toStdString();
    EXPECT_EQ(FirstPageHeader(), "Schule am See");
    EXPECT_EQ(Editor()->LastFileName(), "");
    EXPECT_FALSE(Editor()->Modified());
    EXPECT_EQ(Editor()->LayoutMode(), wplayFullLayout);
    EXPECT_TRUE(Menus().mnuLayout->isChecked());
    EXPECT_TRUE(Window->WPToolBar()->isVisibleTo(Window.get()));
    EXPECT_EQ(Editor()->LockScreenCount(), 0);
    EXPECT_EQ(Window->windowTitle(), "Kesto Text [neues Dokument]");

    // The next New offers the box as it was left.
    ChooseTemplate(TfrmFormularAuswahl::kNew, false);
    Window->mnuFileNewClick();
    EXPECT_TRUE(LetterheadOffered);
    EXPECT_FALSE(KtInsertOwnLetterhead());
    EXPECT_EQ(Editor()->GetRTData()->Find(wpIsHeader, wpraOnFirstPage, QString()) == nullptr ||
                  FirstPageHeader().isEmpty(),
              true);
}

TEST_F(MainWindowFilesTest, NewFromATemplateFillsItsDataFields) {
    Open();
    const QString tpl = KtProg()->TemplateDir() + "Elternbrief.stv";
    WriteFile(tpl, Native("<div>Datum: <mergefield name=\"Datum\">x</mergefield> "
                          "<mergefield name=\"Klasse\">7b</mergefield></div>"));
    ChooseTemplate(tpl, false);
    Window->mnuFileNewClick();
    EXPECT_EQ(Editor()->FieldReadText("Datum"), "05.03.2025");
    EXPECT_EQ(Editor()->FieldReadText("Klasse"), "7b");
    EXPECT_EQ(Editor()->LastFileName(), "");
    EXPECT_FALSE(Editor()->Modified());
    EXPECT_EQ(KtProg()->AFileName(), tpl);
    // After New the first save asks for a name.
    SaveAnswer.clear();
    Window->mnuFileSaveClick();
    EXPECT_EQ(SaveFolders.size(), 1);
}

TEST_F(MainWindowFilesTest, CancelledNewChangesNothing) {
    Open();
    SetText("<div>bleibt</div>");
    Editor()->SetModified(false);
    Editor()->SetLastFileName("/x/bleibt.kestodoc");
    ChooseTemplate(QString(), true, false);
    Window->mnuFileNewClick();
    EXPECT_EQ(TemplateShown, 1);
    EXPECT_EQ(Editor()->text().trimmed(), "bleibt");
    EXPECT_EQ(Editor()->LastFileName(), "/x/bleibt.kestodoc");
    EXPECT_FALSE(KtInsertOwnLetterhead());
    // A modified document answered with Cancel never reaches the templates.
    Editor()->SetModified(true);
    Ui.YesNoCancelAnswer = TKtAnswer::Cancel;
    Window->mnuFileNewClick();
    EXPECT_EQ(TemplateShown, 1);
}

TEST_F(MainWindowFilesTest, NewUnlocksTheScreenWhenOpeningThrows) {
    Open();
    const QString tpl = KtProg()->TemplateDir() + "Feld.stv";
    WriteFile(tpl, Native("<div><mergefield name=\"Jahr\">x</mergefield></div>"));
    ChooseTemplate(tpl, false);
    Editor()->_InternalOnMailMergeGetText = [](TWPCustomRtfEdit*, const QString&,
                                               TWPMMInsertTextContents*) {
        throw std::runtime_error("walk");
    };
    Window->WPToolBar()->setVisible(false);
    EXPECT_THROW(Window->mnuFileNewClick(), std::runtime_error);
    Editor()->_InternalOnMailMergeGetText = {};
    EXPECT_TRUE(Window->WPToolBar()->isVisibleTo(Window.get()));
    EXPECT_EQ(Editor()->LockScreenCount(), 0);
}

TEST_F(MainWindowFilesTest, InsertFileBecomesTheLastSection) {
    Open();
    SetText("<div>Erster Teil</div>");
    Editor()->SetModified(false);
    Editor()->SetLastFileName("/x/haupt.kestodoc");
    OpenAnswer = WriteRtf("zwei.rtf", "Zweiter Teil\\par");
    Window->Menus().mnuDateiEinfuegen->trigger();
    EXPECT_EQ(OpenShown, QStringList{"Dokument einfügen|" + FirstDialogFolder()});
    EXPECT_EQ(OpenFilters.first(), InsertFileFilter());
    const QString text = Editor()->text();
    EXPECT_TRUE(text.startsWith("Erster Teil")) << text.toStdString();
    EXPECT_TRUE(text.trimmed().endsWith("Zweiter Teil")) << text.toStdString();
    ExpectTwoSections();
    EXPECT_EQ(Editor()->LastFileName(), "/x/haupt.kestodoc");
    EXPECT_TRUE(Editor()->Modified());
    EXPECT_EQ(Window->windowTitle(), "Kesto Text [haupt.kestodoc]");
}

// Whatever its format, the whole file becomes the new last section, down
// to an empty last line.
TEST_F(MainWindowFilesTest, InsertedFilesOfEveryFormatFormTheLastSection) {
    Open();
    QDir().mkpath(Docs());
    struct Case {
        const char* name;
        QByteArray bytes;
    } const cases[] = {
        {"teil.txt", "Zweiter Teil\r\nEnde"},
        {"zeilen.txt", "Zweiter Teil\r\nEnde\r\n"},
        {"leerzeile.txt", "Zweiter Teil\r\n\r\nEnde\r\n\r\n"},
        {"teil.rtf", "{\\rtf1\\ansi Zweiter Teil\\par Ende\\par}"},
        {"teil.htm", "<html><body><p>Zweiter Teil</p><p>Ende</p></body></html>"},
        {"teil.kestodoc", Native("<div>Zweiter Teil</div><div>Ende</div><div></div>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(Docs() + c.name, c.bytes);
        ASSERT_TRUE(JoinKeepingTheOriginal(Docs() + c.name, false));
        TWPRTFDataBlock* body = Editor()->Memo()->Body();
        const int first = body->FirstPar()->CurrentSectionID();
        int pars = 0, inFirst = 0;
        for (TParagraph* p = body->FirstPar(); p; p = p->NextPar()) {
            ++pars;
            if (p->CurrentSectionID() == first) ++inFirst;
        }
        EXPECT_EQ(inFirst, 1) << "only \"Original\" stays in the first section, of " << pars << "\n"
                              << Editor()->AsANSIString("VERBORA").toStdString();
        EXPECT_TRUE(Editor()->text().contains("Ende"));
    }
}

// Two documents of one program share the names of their styles, each with
// its own look: joined, the document keeps the look of its styles and the
// inserted file keeps its own under another name; a style alike in both
// stays one.
TEST_F(MainWindowFilesTest, InsertedFileAndDocumentKeepTheirStylesOfTheSameName) {
    Open();
    QDir().mkpath(Docs());
    const auto rtf = [](const char* normal, const char* heading) {
        return QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\stylesheet"
                          "{\\s0\\fs") +
               normal + "\\sa120 Normal;}{\\s1\\sbasedon0\\b\\fs" + heading +
               " Heading 1;}{\\s2\\i\\fs20 Quote;}}";
    };
    WriteFile(Docs() + "brief.rtf", rtf("24", "32") + "\\pard\\plain\\s1 Brieftitel\\par"
                                                      "\\pard\\plain\\s0 Brieftext\\par"
                                                      "\\pard\\plain\\s2 Briefzitat\\par}");
    WriteFile(Docs() + "anlage.rtf", rtf("18", "28") + "\\pard\\plain\\s1 Anlagentitel\\par"
                                                       "\\pard\\plain\\s0 Anlagentext\\par"
                                                       "\\pard\\plain\\s2 Anlagenzitat\\par}");
    Window.reset();
    Open({Docs() + "brief.rtf"});
    OpenAnswer = Docs() + "anlage.rtf";
    Window->Menus().mnuDateiEinfuegen->trigger();
    PumpEvents();
    struct Case {
        const char* text;
        int size;
        const char* style;
    } const cases[] = {{"Brieftitel", 1600, "Heading 1"}, {"Brieftext", 1200, "Normal"},
                       {"Briefzitat", 1000, "Quote"},     {"Anlagentitel", 1400, "Heading 1-2"},
                       {"Anlagentext", 900, "Normal-2"},  {"Anlagenzitat", 1000, "Quote"}};
    const auto check = [&](bool names) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            TParagraph* p = Editor()->Memo()->Body()->FirstPar();
            while (p && p->Text() != QLatin1String(c.text))
                p = p->Next();
            ASSERT_NE(p, nullptr) << Editor()->text().toStdString();
            TWPRTFStyleElement* style = p->ABaseStyleElement();
            ASSERT_NE(style, nullptr);
            if (names) EXPECT_EQ(style->Name(), QLatin1String(c.style));
            int size = 0;
            EXPECT_TRUE(style->TextStyle()->AGetInherited(WPAT_CharFontSize, size));
            EXPECT_EQ(size, c.size) << style->Name().toStdString();
        }
    };
    check(true);
    TWPRTFStyleCollection* styles = Editor()->GetRTData()->RTFProps()->ParStyles();
    int quotes = 0;
    for (TWPRTFStyleElement* e : styles->Elements())
        if (e->Name().startsWith(QLatin1String("Quote"))) ++quotes;
    EXPECT_EQ(quotes, 1) << "a style alike in both is not doubled";
    // Saved as a web page and opened again, each part keeps its look.
    SaveAnswer = Docs() + "brief-mit-anlage.html";
    Window->mnuFileSaveAsClick();
    Window.reset();
    Open({SaveAnswer});
    SCOPED_TRACE("web page");
    check(false);
}

TEST_F(MainWindowFilesTest, AppendFillsTheAppendedTemplateOnly) {
    Open();
    WriteLetterhead();
    KtInsertOwnLetterhead() = true;
    const QString tpl = KtProg()->TemplateDir() + "Anlage.stv";
    WriteFile(tpl, Native("<div>Anlage <mergefield name=\"Datum\">x</mergefield></div>"));
    SetText("<div>Brief <mergefield name=\"Jahr\">alt</mergefield></div>");
    Editor()->SetModified(false);
    Editor()->SetLastFileName("/x/brief.kestodoc");
    ChooseTemplate(tpl, false); // the box unticked: the flag stays as it is
    QPushButton* append = nullptr;
    for (QPushButton* b : Window->pnTools()->findChildren<QPushButton*>())
        if (b->text() == "Dokument anfügen") append = b;
    ASSERT_NE(append, nullptr);
    append->click();
    EXPECT_EQ(TemplateShown, 1);
    EXPECT_TRUE(LetterheadOffered);
    EXPECT_TRUE(KtInsertOwnLetterhead());
    EXPECT_EQ(Editor()->FieldReadText("Jahr"), "alt") << "the document's own fields stay";
    EXPECT_EQ(Editor()->FieldReadText("Datum"), "05.03.2025");
    const QByteArray native = Editor()->AsANSIString("VERBORA");
    ExpectTwoSections();
    EXPECT_TRUE(native.contains("Schule am See")) << "the appended part's letterhead";
    EXPECT_TRUE(Editor()->text().startsWith("Brief"));
    EXPECT_EQ(Editor()->LastFileName(), "/x/brief.kestodoc");
    EXPECT_TRUE(Editor()->Modified());
    EXPECT_EQ(Editor()->LockScreenCount(), 0);

    // Cancelled or the blank sheet: nothing happens.
    const QByteArray before = Editor()->AsANSIString("VERBORA");
    for (bool confirm : {false, true}) {
        ChooseTemplate(TfrmFormularAuswahl::kNew, true, confirm);
        Window->btAddFileClick();
        EXPECT_EQ(Editor()->AsANSIString("VERBORA"), before);
    }
    EXPECT_TRUE(KtInsertOwnLetterhead());
}

TEST_F(MainWindowFilesTest, HostileFilesForInsertAndAppendLoseNothing) {
    Open();
    QDir().mkpath(Docs() + "ordner.rtf");
    ASSERT_EQ(::mkfifo(QFile::encodeName(Docs() + "fifo.rtf").constData(), 0600), 0);
    WriteFile(Docs() + "leer.rtf", "");
    WriteFile(Docs() + "kaputt.rtf", "{\\rtf1\\ansi {\\*\\x{{{{{{\\bin999999999 \x01\x02");
    WriteFile(Docs() + "gesperrt.rtf", "{\\rtf1 text}");
    QFile::setPermissions(Docs() + "gesperrt.rtf", QFileDevice::Permissions());
    for (const char* name :
         {"ordner.rtf", "fifo.rtf", "leer.rtf", "kaputt.rtf", "gesperrt.rtf", "fehlt.rtf"}) {
        for (bool append : {false, true}) {
            SCOPED_TRACE(std::string(name) + (append ? " appended" : " inserted"));
            JoinKeepingTheOriginal(Docs() + name, append);
        }
    }
}

// A file of 100 MB goes in whole or not at all, and the command ends. Zero
// bytes (a sparse file, cheap to make) run everywhere; 100 MB of text take
// minutes and gigabytes under the address sanitizer, so that case runs only
// in builds without it (bench/main_window_insert_bench measures it).
constexpr qint64 kHugeFile = 100 * 1024 * 1024;

TEST_F(MainWindowFilesTest, HugeFileOfZeroBytesIsJoinedWholeOrNotAtAll) {
    Open();
    const QString zeros = Docs() + "nullen.txt";
    QDir().mkpath(Docs());
    {
        QFile f(zeros);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(kHugeFile));
    }
    for (bool append : {false, true}) {
        SCOPED_TRACE(append ? "appended" : "inserted");
        if (JoinKeepingTheOriginal(zeros, append)) {
            EXPECT_FALSE(Editor()->text().contains(QChar(0))) << "zero bytes are no text";
            ExpectTwoSections();
        }
    }
}

TEST_F(MainWindowFilesTest, HugeTextFileIsJoinedWhole) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "100 MB of text take minutes under the address sanitizer";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "100 MB of text take minutes under the address sanitizer";
#endif
#endif
    Open();
    const QString text = Docs() + "gross.txt";
    QDir().mkpath(Docs());
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray line = QByteArray("Die Klasse 7b uebt Brueche. ").repeated(16) + "\r\n";
        qint64 written = f.write("ANFANG\r\n");
        while (written < kHugeFile)
            written += f.write(line);
        f.write("ENDE\r\n");
    }
    ASSERT_TRUE(JoinKeepingTheOriginal(text, false)) << "100 MB of text go in";
    const QString all = Editor()->text();
    EXPECT_TRUE(all.contains("ANFANG"));
    EXPECT_TRUE(all.trimmed().endsWith("ENDE")) << "the whole file, up to its last line";
    EXPECT_GT(all.size(), kHugeFile * 9 / 10);
    ExpectTwoSections();
}

TEST_F(MainWindowFilesTest, AFailingSaveShowsTheErrorAndKeepsTheWindow) {
    Open();
    SetText("<div>Text</div>");
    // An existing file in a folder where nothing can be created.
    Editor()->SetLastFileName("/proc/version");
    Menus().mnuFileSave->trigger();
    EXPECT_EQ(Ui.Errors.size(), 1) << "the command's error reaches the user";
    EXPECT_TRUE(Editor()->Modified());
    Ui.YesNoCancelAnswer = TKtAnswer::Yes;
    EXPECT_FALSE(CloseWindow()) << "a failed save keeps the window and the edits";
    EXPECT_EQ(Ui.Errors.size(), 2);
    EXPECT_TRUE(Editor()->Modified());
    EXPECT_TRUE(Editor()->text().startsWith("Text"));
}

} // namespace

// --- files read in part ----------------------------------------------------------

namespace {

// A document of a heading and a table of 12 rows, in the format.
QByteArray TableDocument(const QString& format) {
    QByteArray rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Noten der Klasse 7b\\par ";
    for (int i = 1; i <= 12; ++i)
        rtf += "\\trowd\\cellx3000\\cellx6000\\intbl Sch\\'fcler " + QByteArray::number(i) +
               "\\cell Note " + QByteArray::number(i % 6 + 1) + "\\cell\\row ";
    rtf += "\\pard Ende der Liste\\par}";
    TWPCustomRtfEdit e;
    e.LoadFromString(rtf, "RTF", true);
    return e.AsANSIString(format);
}

// The file cut in the middle of the table: after the text "Note" of the
// row.
QByteArray CutInRow(const QByteArray& file, int row) {
    qsizetype at = -1;
    for (int i = 0; i < row; ++i)
        at = file.indexOf("Note", at + 1);
    return at < 0 ? QByteArray() : file.left(at + 4);
}

class LimitGuard {
public:
    LimitGuard(int32_t& limit, int32_t value) : FLimit(limit), FOld(limit) { limit = value; }
    ~LimitGuard() { FLimit = FOld; }
    LimitGuard(const LimitGuard&) = delete;
    LimitGuard& operator=(const LimitGuard&) = delete;

private:
    int32_t& FLimit;
    int32_t FOld;
};

} // namespace

// Hostile files through the window's open: a native or RTF file cut in
// the middle of its table, an RTF file whose picture is refused (a
// bitmap of 92 bytes stating 8000 x 8000 pixels), or one with a text frame
// whose text is not read, opens with what could be
// read, one German message naming the file, and counts as loaded
// incompletely: Save asks before it replaces the file (No by default), and
// writes only when told so. A file
// the formatter gives up on opens nothing and keeps no name; Save As onto
// it asks the same.
TEST_F(MainWindowFilesTest, FilesReadInPartAreSaidSoAndNotSavedOverWithoutAsking) {
    Open();
    const QByteArray native = TableDocument("VERBORA");
    const QByteArray rtf = TableDocument("RTF");
    ASSERT_GT(native.size(), 1400);
    ASSERT_GT(rtf.size(), 1400);
    QByteArray lines;
    for (int i = 0; i < 400; ++i)
        lines += "Zeile " + QByteArray::number(i) + "\r\n";
    // A 92-byte bitmap in an RTF picture that states 8000 x 8000 pixels:
    // decoded, it would be a 64 MB picture made from nothing.
    const QByteArray bomb = ReadFile(qEnvironmentVariable("KESTO_SOURCE_DIR") +
                                     "/tests/app/shell/pictures/bmp-tiny-header-8000x8000.rtf");
    struct Case {
        const char* name;
        QByteArray bytes;
        bool laidOut;        // false: the layout gives up, nothing opens
        const char* message; // what the message says beside the file's name
        const char* kept;    // text that is read (laid out files)
        const char* lost;    // text after the damage, not read
    };
    const Case cases[] = {
        {"gekuerzt.kestodoc", CutInRow(native, 6), true, "nicht vollständig geladen",
         "Noten der Klasse 7b", "Ende der Liste"},
        {"gekuerzt.rtf", CutInRow(rtf, 6), true, "nicht vollständig geladen", "Noten der Klasse 7b",
         "Ende der Liste"},
        {"bildbombe.rtf", bomb, true, "Ein Bild ist beschädigt", "Ende", nullptr},
        // A text frame beside the text, as word processors write it: its
        // text has no place in the document.
        {"rahmen.rtf",
         "{\\rtf1\\ansi Vor dem Rahmen {\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright3000"
         "\\shpbottom1300\\shpwr2{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt \\pard Termine im "
         "Rahmen\\par}}}danach\\par}",
         true, "nicht vollständig geladen", "Vor dem Rahmen danach", "Termine"},
        // A report group's start before a table nested in the same cell,
        // in a file cut after the table's first character: the group takes
        // the table in, and what was read opens.
        {"gruppe.rtf",
         "{{\\intbl\\itap2{\\wpmergepar 0}\\wpmergestart  }Gruppe\\nestcell\\trowd Zelle", true,
         "nicht vollständig geladen", "Zelle", nullptr},
        {"endlos.txt", lines, false, "nicht in Seiten aufteilen", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.isEmpty());
        // The formatter stops early only for the file that must fail.
        LimitGuard steps(WPReformatStepLimit(), c.laidOut ? WPReformatStepLimit() : 150);
        LimitGuard perPar(WPReformatStepsPerParagraph(),
                          c.laidOut ? WPReformatStepsPerParagraph() : 0);
        const QString file = Docs() + c.name;
        WriteFile(file, c.bytes);
        Ui = TRecordingUi();
        OpenAnswer = file;
        Editor()->SetModified(false);
        Window->mnuFileOpenClick();
        ASSERT_EQ(Ui.AllShown().size(), 1) << Ui.AllShown().join("|").toStdString();
        const QString shown = Ui.AllShown().first();
        EXPECT_TRUE(shown.startsWith("Die Datei „" + file + "“")) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QString::fromUtf8(c.message))) << shown.toStdString();
        EXPECT_TRUE(Window->LoadedIncompletely(file));
        EXPECT_EQ(Editor()->IsEmpty(), !c.laidOut);
        EXPECT_EQ(Editor()->LastFileName(), c.laidOut ? file : QString());
        if (c.laidOut) {
            EXPECT_TRUE(Editor()->text().contains(QString::fromUtf8(c.kept)));
            if (c.lost) {
                EXPECT_FALSE(Editor()->text().contains(QString::fromUtf8(c.lost)));
            }
        } else {
            EXPECT_EQ(Window->windowTitle(), "Kesto Text [neues Dokument]");
            // Something typed, then saved under the same name.
            Editor()->InputString("Neu");
            SaveAnswer = file;
        }
        QAction* save = c.laidOut ? Menus().mnuFileSave : Menus().mnuFileSaveAs;
        // Not told to replace (the default answer): the file stays.
        Ui.TaskAnswer = kTaskOk;
        save->trigger();
        ASSERT_EQ(Ui.Tasks.size(), 1u);
        EXPECT_EQ(Ui.Tasks[0].Instruction,
                  "„" + file +
                      "“ wurde nicht vollständig geladen. Trotzdem speichern und die "
                      "Datei ersetzen?");
        EXPECT_EQ(Ui.Tasks[0].DefaultButton, kTaskFirstCommandLink + 1) << "No by default";
        EXPECT_EQ(ReadFile(file), c.bytes);
        Ui.TaskAnswer = kTaskFirstCommandLink + 1;
        save->trigger();
        EXPECT_EQ(ReadFile(file), c.bytes);
        // Told to: the file is replaced, and the next save asks no more.
        Ui.TaskAnswer = kTaskFirstCommandLink;
        save->trigger();
        EXPECT_NE(ReadFile(file), c.bytes);
        EXPECT_FALSE(Window->LoadedIncompletely(file));
        EXPECT_EQ(Ui.Tasks.size(), 3u);
        Editor()->SetModified(true);
        save->trigger();
        EXPECT_EQ(Ui.Tasks.size(), 3u);
    }
}

// A small own-format file cut at every position after its first byte: a
// cut that loses anything of the document is told. Every cut goes through
// the window's load (the readers and the layout as the window runs them);
// every seventh also through the window's Open and Save, where the
// message names the file and Save asks before it replaces the file. Only a
// cut that loses nothing (the line end after the last element) opens
// without a word.
TEST_F(MainWindowFilesTest, EveryCutOfANativeFileIsToldAndNotSavedOverWithoutAsking) {
    Open();
    TWPCustomRtfEdit source;
    source.LoadFromString(QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Noten "
                                     "\\b 7b\\b0\\par\\trowd\\cellx3000\\intbl M\\'fcller"
                                     "\\cell\\row\\pard Ende\\par}"),
                          "RTF", true);
    QByteArray whole = source.AsANSIString("VERBORA");
    // Of the numbering styles every document carries, one is enough here.
    const qsizetype second = whole.indexOf("<nstyle id=2 ");
    ASSERT_GT(second, 0);
    whole.remove(second, whole.indexOf("</numberstyles>") - second);
    ASSERT_LT(whole.size(), 1000);
    const QString file = Docs() + "schnitt.kestodoc";
    const auto document = [&](const QByteArray& bytes, QStringList& messages) {
        WriteFile(file, bytes);
        TWPCustomRtfEdit e;
        LoadDocument(&e, file, messages);
        return e.AsANSIString("VERBORA");
    };
    QStringList messages;
    const QByteArray read = document(whole, messages);
    ASSERT_EQ(messages, QStringList());
    ASSERT_TRUE(read.contains("Ende")) << read.toStdString();
    // A cut right before a paragraph of the body leaves a shorter file of
    // the format that nothing tells from a whole one.
    const auto between = [&](qsizetype cut) {
        const QByteArray rest = whole.mid(cut).trimmed();
        return whole.left(cut).contains("</div>") &&
               (rest.isEmpty() || rest.startsWith("<div") || rest.startsWith("<table"));
    };
    QStringList silent, unasked;
    for (qsizetype cut = 1; cut < whole.size(); ++cut) {
        const QByteArray bytes = whole.left(cut);
        if (document(bytes, messages) != read && messages.isEmpty() && !between(cut))
            silent << QString::number(cut) + " [" +
                          QString::fromLatin1(bytes.right(12))
                              .replace(QRegularExpression("\\s"), "~") +
                          "]";
        if (cut % 7 != 0) continue;
        WriteFile(file, bytes);
        Ui = TRecordingUi();
        Editor()->SetModified(false);
        OpenAnswer = file;
        Window->mnuFileOpenClick();
        const QStringList shown = Ui.AllShown();
        if (shown.isEmpty()) continue; // a silent cut is counted above
        if (shown.size() != 1 || !shown[0].startsWith("Die Datei „" + file + "“") ||
            !Window->LoadedIncompletely(file)) {
            unasked << QString::number(cut) + ": " + shown.join('|');
            continue;
        }
        // Save (or, when nothing could be shown, Save As onto it of what
        // the user typed then) asks, and "Nein" keeps the file.
        Ui.TaskAnswer = kTaskFirstCommandLink + 1;
        SaveAnswer = file;
        const bool named = Editor()->LastFileName() == file;
        if (!named) Editor()->InputString("Neu");
        Editor()->SetModified(true);
        (named ? Menus().mnuFileSave : Menus().mnuFileSaveAs)->trigger();
        if (Ui.Tasks.size() != 1 || ReadFile(file) != bytes) unasked << QString::number(cut);
    }
    EXPECT_TRUE(silent.isEmpty()) << silent.size() << " of " << whole.size() - 1
                                  << " cuts silent: " << silent.join(", ").toStdString();
    EXPECT_TRUE(unasked.isEmpty()) << unasked.join(", ").toStdString();
}

// The readers' notes on a damaged file reach the user in German inside the
// load message; none of the readers' own texts shows.
TEST_F(MainWindowFilesTest, ReaderNotesAreShownInGerman) {
    Open();
    const QByteArray native = TableDocument("VERBORA");
    const struct {
        const char* name;
        QByteArray bytes;
        const char* note;
    } cases[] = {
        {"abgeschnitten.kestodoc", CutInRow(native, 6), "Die Datei endet mitten im Element <"},
        {"abgeschnitten.rtf", CutInRow(TableDocument("RTF"), 6), "Die Datei endet vorzeitig ("},
        {"tabelle.htm", "<html><body><table><td>x</td></table><p>Ende</p></body></html>",
         "Tabellen waren falsch geschlossen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = Docs() + c.name;
        WriteFile(file, c.bytes);
        Ui = TRecordingUi();
        OpenAnswer = file;
        Editor()->SetModified(false);
        Window->mnuFileOpenClick();
        ASSERT_EQ(Ui.AllShown().size(), 1) << Ui.AllShown().join("|").toStdString();
        const QString shown = Ui.AllShown().first();
        EXPECT_TRUE(shown.contains("Hinweise beim Lesen:\n– " + QString::fromUtf8(c.note)))
            << shown.toStdString();
        for (const char* english : {"READER", "missing", "Forgotten", "Wrong", "input ends"})
            EXPECT_FALSE(shown.contains(QString::fromLatin1(english))) << shown.toStdString();
    }
}

// A text file of many short lines is laid out and saved back whole: the
// formatter's step limit grows with the paragraphs of the document (the
// fixed limit is lowered here to stand for the million steps a document of
// a million lines takes). KESTO_MANY_LINES runs it with that many lines and
// the program's own limit (1000001 is the file of a million lines).
TEST_F(MainWindowFilesTest, ATextFileOfManyLinesOpensAndSavesBackWhole) {
    const int count = qEnvironmentVariableIntValue("KESTO_MANY_LINES");
    LimitGuard steps(WPReformatStepLimit(), count > 0 ? WPReformatStepLimit() : 1000);
    Open();
    QByteArray lines;
    for (int i = 0; i < (count > 0 ? count : 3001); ++i)
        lines += "a\r\n";
    const QString file = Docs() + "zeilen.txt";
    WriteFile(file, lines);
    OpenAnswer = file;
    Window->mnuFileOpenClick();
    EXPECT_TRUE(Ui.AllShown().isEmpty()) << Ui.AllShown().join("|").toStdString();
    EXPECT_EQ(Editor()->LastFileName(), file);
    EXPECT_GT(Editor()->PageCount(), 10);
    Menus().mnuFileSave->trigger();
    EXPECT_TRUE(Ui.Tasks.empty());
    EXPECT_EQ(ReadFile(file), lines);
}

// A save killed between writing its new file beside the target and
// renaming it over the target leaves the old file under the name and the
// complete new one under the temporary name "<name>.XXXXXX.kesto-save". The
// next save of the document removes it at once (no save holds it any
// more), so killed saves one after another never leave more than one; for
// every writer the user can choose: the window's Save for the formats of
// the file names, the text writers of the editor for UTF-8 and UTF-16.
TEST_F(MainWindowFilesTest, AKilledSaveLeavesNoTemporaryFileAfterTheNextSave) {
    if (!kCanKillAtRename) GTEST_SKIP() << "no system-call watch on this machine";
    Open();
    QByteArray oldDivs, newDivs;
    for (int i = 0; i < 200; ++i) {
        oldDivs += "<div>alt " + QByteArray::number(i) + "</div>";
        newDivs += "<div>neuer Absatz Nummer " + QByteArray::number(i) + " mit &auml;</div>";
    }
    struct Case {
        const char* name;
        const char* format; // empty: the window's Save
    };
    const Case cases[] = {{"brief.kestodoc", ""},    {"brief.rtf", ""},
                          {"brief.html", ""},        {"brief.txt", ""},
                          {"utf8.txt", "ANSI-utf8"}, {"utf16.txt", "UNICODE"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = Docs() + "gespeichert/" + c.name;
        QDir().mkpath(Docs() + "gespeichert");
        const QString format = *c.format ? QString::fromLatin1(c.format) : FormatByExtension(file);
        const auto save = [&] {
            if (*c.format) {
                Editor()->SaveToFile(file, false, format);
            } else {
                Editor()->SetLastFileName(file);
                Editor()->SetModified(true);
                Menus().mnuFileSave->trigger();
            }
        };
        const QRegularExpression leftoverName(QRegularExpression::anchoredPattern(
            QRegularExpression::escape(QString(c.name)) + "\\.[A-Za-z0-9]{6}\\.kesto-save"));
        SetText(oldDivs);
        const QByteArray oldBytes = Editor()->AsANSIString(format);
        SetText(newDivs);
        const QByteArray newBytes = Editor()->AsANSIString(format);
        ASSERT_NE(oldBytes, newBytes);
        WriteFile(file, oldBytes);
        QStringList before;
        for (int kill = 0; kill < 3; ++kill) {
            ASSERT_TRUE(KillSaveAtRename(save));
            EXPECT_EQ(ReadFile(file), oldBytes) << "killed before the rename";
            const QStringList left = FilesBeside(file);
            ASSERT_EQ(left.size(), 1) << "kill " << kill << ": " << left.join(' ').toStdString();
            EXPECT_TRUE(leftoverName.match(left[0]).hasMatch()) << left[0].toStdString();
            EXPECT_FALSE(before.contains(left[0])) << "the earlier leftover went";
            EXPECT_EQ(ReadFile(Docs() + "gespeichert/" + left[0]), newBytes)
                << "the new file is complete beside the target";
            before = left;
        }
        // The next save removes it, and only it: the user's own files
        // beside the document stay, however old and whatever their names
        // look like.
        const QStringList users = {QString(c.name) + ".Xy12ab", QString(c.name) + ".backup"};
        for (const QString& user : users) {
            WriteFile(Docs() + "gespeichert/" + user, "eigene Datei");
            ASSERT_TRUE(AgeFile(Docs() + "gespeichert/" + user, 3600));
        }
        SetText(newDivs);
        save();
        EXPECT_EQ(ReadFile(file), newBytes);
        EXPECT_EQ(FilesBeside(file), users);
        for (const QString& user : users) {
            EXPECT_EQ(ReadFile(Docs() + "gespeichert/" + user), "eigene Datei");
            QFile::remove(Docs() + "gespeichert/" + user);
        }
        QFile::remove(file);
    }
    EXPECT_TRUE(Ui.AllShown().isEmpty()) << Ui.AllShown().join("|").toStdString();
}

// Opening a document whose last save was killed: a leftover newer than the
// file with other bytes is offered in a German question. "Nein" (or a
// leftover that holds nothing new) removes it and opens the file; "Ja"
// opens the newer text under the file's name, modified, and keeps the
// leftover until Save replaces the file with it.
TEST_F(MainWindowFilesTest, OpeningAfterAKilledSaveOffersTheNewerText) {
    if (!kCanKillAtRename) GTEST_SKIP() << "no system-call watch on this machine";
    Open();
    QByteArray oldDivs, newDivs;
    for (int i = 0; i < 50; ++i) {
        oldDivs += "<div>alt " + QByteArray::number(i) + "</div>";
        newDivs += "<div>neu " + QByteArray::number(i) + "</div>";
    }
    enum class Answer { Yes, No, SameBytes };
    for (const char* name : {"brief.kestodoc", "brief.rtf", "brief.html", "brief.txt"}) {
        for (const Answer answer : {Answer::No, Answer::Yes, Answer::SameBytes}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(int(answer)));
            const QString file = Docs() + "offen/" + name;
            QDir().mkpath(Docs() + "offen");
            SetText(oldDivs);
            const QByteArray oldBytes = Editor()->AsANSIString(FormatByExtension(file));
            WriteFile(file, oldBytes);
            SetText(answer == Answer::SameBytes ? oldDivs : newDivs);
            Editor()->SetLastFileName(file);
            ASSERT_TRUE(KillSaveAtRename([&] { Menus().mnuFileSave->trigger(); }));
            ASSERT_EQ(FilesBeside(file).size(), 1);
            const QString leftover = Docs() + "offen/" + FilesBeside(file)[0];
            Ui = TRecordingUi();
            Ui.TaskAnswer =
                answer == Answer::Yes ? kTaskFirstCommandLink : kTaskFirstCommandLink + 1;
            Editor()->SetModified(false);
            OpenAnswer = file;
            Window->mnuFileOpenClick();
            EXPECT_EQ(Editor()->LastFileName(), file);
            if (answer == Answer::SameBytes) {
                EXPECT_TRUE(Ui.Tasks.empty());
            } else {
                ASSERT_EQ(Ui.Tasks.size(), 1u);
                EXPECT_TRUE(Ui.Tasks[0].Instruction.startsWith("Für „" + file +
                                                               "“ liegt eine neuere Fassung vom "))
                    << Ui.Tasks[0].Instruction.toStdString();
                EXPECT_TRUE(Ui.Tasks[0].Instruction.endsWith(
                    "deren Speichern nicht abgeschlossen wurde. Diese Fassung öffnen?"));
                EXPECT_EQ(Ui.Tasks[0].CommandLinks,
                          QStringList({"Ja, die neuere Fassung öffnen",
                                       "Nein, die gespeicherte Datei öffnen"}));
            }
            if (answer == Answer::Yes) {
                EXPECT_TRUE(Editor()->text().contains("neu 49")) << Editor()->text().toStdString();
                EXPECT_TRUE(Editor()->Modified());
                EXPECT_EQ(FilesBeside(file), QStringList{QFileInfo(leftover).fileName()});
                EXPECT_EQ(ReadFile(file), oldBytes);
                Menus().mnuFileSave->trigger();
                EXPECT_NE(ReadFile(file), oldBytes);
                EXPECT_TRUE(ReadBack(file, "AUTO").contains("neu 49"));
            } else {
                EXPECT_TRUE(Editor()->text().contains("alt 49")) << Editor()->text().toStdString();
                EXPECT_FALSE(Editor()->Modified());
                EXPECT_EQ(ReadFile(file), oldBytes);
            }
            EXPECT_EQ(FilesBeside(file), QStringList());
            EXPECT_EQ(Ui.Plain + Ui.Errors, QStringList());
            QFile::remove(file);
        }
    }
}

// Saves of every writer killed at random moments and at the rename, many
// times over: beside each file there is never more than one leftover, and
// the next save leaves none. KESTO_KILLED_SAVES sets the rounds per writer
// (the count of leftovers is printed either way).
TEST_F(MainWindowFilesTest, ManyKilledSavesLeaveAtMostOneFileBesideEach) {
    if (!kCanKillAtRename) GTEST_SKIP() << "no system-call watch on this machine";
    Open();
    const int rounds = std::max(8, qEnvironmentVariableIntValue("KESTO_KILLED_SAVES"));
    QByteArray divs;
    for (int i = 0; i < 300; ++i)
        divs += "<div>Absatz Nummer " + QByteArray::number(i) + " mit &auml;</div>";
    const QString settings = KtProg()->RegistryFile();
    ASSERT_FALSE(settings.isEmpty());
    QDir().mkpath(Docs() + "runden");
    struct Writer {
        QString file;
        std::function<void()> save;
    };
    std::vector<Writer> writers;
    for (const char* name : {"brief.kestodoc", "brief.rtf", "brief.html", "brief.txt"}) {
        const QString file = Docs() + "runden/" + name;
        WriteFile(file, "alt");
        writers.push_back({file, [this, file] {
                               Editor()->SetLastFileName(file);
                               Editor()->SetModified(true);
                               Menus().mnuFileSave->trigger();
                           }});
    }
    writers.push_back({settings, [this] { Window->SaveViewSettings(); }});
    SetText(divs);
    for (Writer& w : writers) {
        SCOPED_TRACE(w.file.toStdString());
        w.save();
        ASSERT_TRUE(QFileInfo::exists(w.file));
        QElapsedTimer clock;
        clock.start();
        w.save();
        // Kills spread over the whole save, fork and start included.
        const qint64 span = std::max<qint64>(2000, clock.nsecsElapsed() / 1000 * 3);
        QRandomGenerator random{uint32_t(rounds)};
        int most = 0, killed = 0;
        for (int round = 0; round < rounds; ++round) {
            if (round % 2 == 0)
                killed += KillSaveAtRename(w.save);
            else
                killed += KillSaveAfter(w.save, long(random.bounded(span)));
            most = std::max(most, int(kesto::platform::SaveLeftovers(w.file).size()));
        }
        const qsizetype left = kesto::platform::SaveLeftovers(w.file).size();
        w.save();
        const qsizetype afterSave = kesto::platform::SaveLeftovers(w.file).size();
        std::printf("killed saves of %s: %d rounds, %d killed, at most %d left at once, %d left "
                    "after the rounds, %d after the next save\n",
                    qPrintable(QFileInfo(w.file).fileName()), rounds, killed, most, int(left),
                    int(afterSave));
        EXPECT_LE(most, 1);
        EXPECT_EQ(afterSave, 0);
    }
}

// The same as the user meets it, with the program's own dialogs: the
// message box names the file and what the reader said, and the question
// before Save has "Nein" as its default button, so Enter keeps the file.
TEST_F(MainWindowFilesTest, TheDialogsOfACutFileAsTheUserSeesThem) {
    Open();
    const QString file = Docs() + "Noten 7b.rtf";
    const QByteArray cut = CutInRow(TableDocument("RTF"), 6);
    WriteFile(file, cut);
    SetKtUi(nullptr);
    QDir().mkpath("/tmp/mw_png");
    QString shownText;
    QTimer::singleShot(0, qApp, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr) << "no message box was shown";
        shownText = box->text();
        box->grab().save("/tmp/mw_png/open_cut_file_message.png");
        box->accept();
    });
    OpenAnswer = file;
    Window->mnuFileOpenClick();
    EXPECT_TRUE(shownText.contains("„" + file + "“")) << shownText.toStdString();
    EXPECT_TRUE(shownText.contains("Die Datei endet vorzeitig (")) << shownText.toStdString();
    EXPECT_FALSE(shownText.contains("READER")) << shownText.toStdString();
    Grab("open_cut_file_window");
    QString defaultButton;
    QTimer::singleShot(0, qApp, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr) << "no question was asked";
        dialog->grab().save("/tmp/mw_png/save_cut_file_question.png");
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->isDefault()) defaultButton = b->text();
        // Enter takes the default button.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(dialog, &enter);
        if (dialog->isVisible()) static_cast<QDialog*>(dialog)->reject();
    });
    Menus().mnuFileSave->trigger();
    SetKtUi(&Ui);
    EXPECT_EQ(defaultButton, "Nein");
    EXPECT_EQ(ReadFile(file), cut);
}

// Plain text keeps the Windows code page while it holds the document's
// text (the no-break hyphen is drawn as a hyphen there); a letter or sign
// the code page lacks makes it UTF-8, which holds them all. Other formats
// stay as they are.
TEST_F(MainWindowFilesTest, PlainTextIsUtf8OnlyWhereTheCodePageLacksACharacter) {
    Open();
    struct Case {
        const char* format;
        QByteArray divs;
        const char* expected;
    } cases[] = {
        {"ANSI", "<div>Gr&#252;&#223;e, 185,00 &#8364; &#8211; &#8222;ja&#8220;</div>", "ANSI"},
        {"ANSI", "<div>Lindenhof&#8209;Grundschule</div>", "ANSI"},
        {"ANSI", "<div>Herr Y&#305;lmaz</div>", "ANSI-utf8,"},
        {"ANSI", "<div>a</div><div>&#9746; ja &#9744; nein</div>", "ANSI-utf8,"},
        {"ANSI", "<div>7/8 &#8722; 1/3</div>", "ANSI-utf8,"},
        {"ANSI", "<div>&#128512;</div>", "ANSI-utf8,"},
        {"RTF", "<div>Herr Y&#305;lmaz</div>", "RTF"},
        {"VERBORA", "<div>Herr Y&#305;lmaz</div>", "VERBORA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.divs.constData());
        SetText(c.divs);
        EXPECT_EQ(PlainTextSaveFormat(Editor(), QString::fromLatin1(c.format)).toStdString(),
                  c.expected);
    }
}
