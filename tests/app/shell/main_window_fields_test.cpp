// The main window's text-module and field commands, driven through their
// menu entries with a recording text-module store and recording forms:
// text modules by code and from the table, new modules from the selection,
// the text-block choice field, text fields, the field dialogs, deleting
// fields, bookmarks, document variables, the in-place check box and the
// cloze text.
#include "main_window_fixture.h"

#include "app/shell/school_forms.h"
#include "app/shell/school_interface.h"
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/document_variables.h"
#include "engine/document/special_text_attr.h"
#include "engine/document/text_block.h"
#include "engine/document/text_finder.h"
#include "engine/editor/rtf_engine_edit.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/layout/edit_control_object.h"
#include "engine/layout/inplace_editors.h"
#include "engine/model/inplace_editor_base.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"

#include <QElapsedTimer>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QWidget>

#include <map>
#include <stdexcept>

using namespace kesto;
using namespace kesto::test;
using namespace verbora;

namespace {

// A text-module store holding a few codes; it records every call and
// answers the dialogs with what a test sets.
struct RecordingStore {
    // Lookup answers a code that is not in this map with an empty string, which is how the tests
    // make an unknown module. Tests may add codes after Install, because the map is read at call
    // time.
    std::map<QString, QString> Codes{{"ABC", "Mit freundlichen Grüßen"}, {"ELT", "Liebe Eltern,"}};
    QString NumberDialogAnswer; // GetTB: the codes "entered"
    QString TableAnswer;        // GetTBTextFromTable
    // When set, the table call is still recorded before it throws, so Calls and TableMulti count
    // failed requests too.
    bool TableThrows = false;
    QStringList Calls;
    // One entry per table request, holding the multiple-choice flag that was passed. Its size
    // therefore doubles as the number of times the table was asked.
    std::vector<bool> TableMulti;
    QWidget* TableOwner = nullptr;
    // What DLGTBNewFromText was handed. Code, collection and group arrive there as references the
    // dialog could fill in; they are copied as received and left unchanged.
    struct NewModule {
        QString Text, Code, Collection, Group;
    };
    std::vector<NewModule> Made;
    // Not owned. The tests point it at a local widget and set it back to null before that widget
    // goes out of scope.
    QWidget* SelectWindow = nullptr;

    // Puts the recording hooks into the shared text-module interface. Each lambda captures `this`,
    // so the store must stay alive and in place until the hooks are removed, which
    // MainWindowFieldsTest::TearDown does.
    void Install() {
        TKtTextModuleInterface& m = KtTextModules();
        m.GetTB = [this] {
            Calls << "GetTB";
            // "ELT+ABC" splits into ELT and ABC, and their texts are joined with nothing between
            // them: "Liebe Eltern,Mit freundlichen Grüßen". An empty answer gives no parts and so
            // an empty result, the same as a cancelled dialog.
            QStringList texts;
            for (const QString& code : NumberDialogAnswer.split('+', Qt::SkipEmptyParts))
                texts << Lookup(code);
            return texts.join(QString());
        };
        m.GetTBFromCode = [this](const QString& code) {
            // The code is written into the entry, so a command that expands a code by itself shows
            // up in Calls next to, or instead of, the plain "GetTB".
            Calls << "GetTBFromCode:" + code;
            return Lookup(code);
        };
        m.GetTBTextFromTable = [this](bool multi) {
            Calls << "GetTBTextFromTable";
            TableMulti.push_back(multi);
            // Thrown after both records are made and before any answer is returned, so the caller
            // gets the exception and no text.
            if (TableThrows) throw std::runtime_error("Tabelle kaputt");
            return TableAnswer;
        };
        m.ShowTBTable = [this](QWidget* owner) {
            Calls << "ShowTBTable";
            TableOwner = owner;
            return QString();
        };
        m.DLGTBNewFromText = [this](QWidget*, const QString& text, QString& code,
                                    QString& collection, QString& group) {
            Calls << "DLGTBNewFromText";
            Made.push_back({text, code, collection, group});
            // Reports the dialog as confirmed. Cancelling the new-module dialog is not played
            // through by this store.
            return true;
        };
        // SelectWindow is read on each call, so a test can change it at any time after Install.
        m.TBSelect = [this] { return SelectWindow; };
    }
    QString Lookup(const QString& code) const {
        const auto it = Codes.find(code);
        return it == Codes.end() ? QString() : it->second;
    }
};

// Both a real widget and the field-dialog interface. The tests get it back as a QWidget pointer
// and reach the recorded values with a dynamic_cast.
class FieldDialog : public QWidget, public TKtFieldDialog {
public:
    // Qt::Tool makes it a window of its own even though it has a parent, while the parent still
    // owns it.
    explicit FieldDialog(QWidget* parent) : QWidget(parent, Qt::Tool) {}
    void SetEditor(TWPCustomRtfEdit* e) override { Editor = e; }
    void SetFieldNames(const QStringList& names) override { Names = names; }
    TWPCustomRtfEdit* Editor = nullptr;
    // Starts with a marker instead of an empty list, so a dialog that was never given names can be
    // told from one that was given none.
    QStringList Names{"none given"};
};

// Plays the cloze dialog without showing anything: the word appears in edSuchwort only when
// execute() runs. It is filled in even when the answer is Cancel, so a caller that ignored the
// return value would be noticed.
class ClozeForm : public TKtLueckentextForm {
public:
    ClozeForm(QString word, bool ok) : FWord(std::move(word)), FOk(ok) {}
    void SetCaption(const QString&) override {}
    bool execute() override {
        edSuchwort = FWord;
        return FOk;
    }

private:
    QString FWord;
    bool FOk;
};

class MainWindowFieldsTest : public MainWindowFixture {
protected:
    void SetUp() override {
        // The base set-up runs first and the recording hooks go in on top of it; TearDown undoes
        // the two in the opposite order.
        MainWindowFixture::SetUp();
        Store.Install();
    }
    void TearDown() override {
        // Both registries are reached by reference and outlive the test. Assigning fresh ones
        // drops the hooks that point into Store and the form factories that capture a test's local
        // variables, before either could be called again.
        KtTextModules() = TKtTextModuleInterface();
        KtForms() = TKtFormFactories();
        MainWindowFixture::TearDown();
    }
    // The body's paragraphs joined by "|"; a text field shows as <NAME>,
    // a pair as { and }, another object as #.
    QString Shapes() {
        QStringList out;
        for (TParagraph* p = Par(0); p; p = p->NextPar()) {
            QString s;
            // Each object takes up one character position, so text and objects are read in a
            // single pass by index. GetObjectRef is asked only where IsCharObject holds; a
            // position without an object adds its character as it is.
            for (int32_t i = 0; i < p->CharCount; ++i) {
                TWPTextObj* o = p->IsCharObject(i) ? p->GetObjectRef(i) : nullptr;
                if (!o)
                    s += QChar(p->CharItem[size_t(i)]);
                else if (o->ObjType() == wpobjTextObject)
                    s += "<" + o->Name() + ">";
                else
                    s += QLatin1Char(o->IsOpening() ? '{' : o->IsClosing() ? '}' : '#');
            }
            out << s;
        }
        // One empty paragraph gives an empty string, two give "|". Several tests compare with \"\"
        // for a document in which nothing was inserted.
        return out.join('|');
    }
    // Every object of the body of one kind, in text order.
    std::vector<TWPTextObj*> Objects(TWPTextObjType kind) {
        // Both tags of a pair are objects of the same kind, so one bookmark yields two entries,
        // the opening tag first.
        std::vector<TWPTextObj*> found;
        for (TParagraph* p = Par(0); p; p = p->NextPar())
            for (int32_t i = 0; i < p->CharCount; ++i)
                if (TWPTextObj* o = p->IsCharObject(i) ? p->GetObjectRef(i) : nullptr;
                    o && o->ObjType() == kind)
                    found.push_back(o);
        return found;
    }
    // Selects `len` characters from the absolute position `from`.
    void Select(int32_t from, int32_t len) { Editor()->SetSelPosLen(from, len, true); }
    TCharacterAttr* InsertionMarks() {
        return Editor()->GetRTData()->SpecialTextAttr(wpInsertpoints);
    }
    QAction* TextfeldEntry(const QString& caption) {
        // The caption has to match exactly. Callers check for null or rely on the entry being
        // there.
        for (QAction* a : Menus().mnuTextfeld->menu()->actions())
            if (a->text() == caption) return a;
        return nullptr;
    }

    RecordingStore Store;
};

// --- text modules ---------------------------------------------------------------

TEST_F(MainWindowFieldsTest, F12ReplacesTheSelectionByTheModulesOfTheCodesEntered) {
    Open();
    EXPECT_EQ(Menus().mnuTextbausteinEinfuegen->shortcut(), QKeySequence(Qt::Key_F12));
    EXPECT_EQ(Menus().mnuTextbausteineTabelle->shortcut(), QKeySequence(Qt::Key_F11));
    // One document state per row: the codes typed into the dialog, the selection as start and
    // length, and the text and modified flag expected afterwards.
    struct Row {
        const char* what;
        QString codes;
        int32_t from, len;
        QString shape;
        bool modified;
    };
    // In "Hallo Welt!" position 6 is the "W", so 6 and 4 select "Welt" and leave the "!" behind
    // the inserted text. With length 0 there is only a caret and "Welt!" stays. XYZ is not in the
    // store, so it yields an empty text just as the cancelled dialog does.
    const Row rows[] = {
        {"selection replaced", "ABC", 6, 4, "Hallo Mit freundlichen Grüßen!", true},
        {"two codes joined at the caret", "ELT+ABC", 6, 0,
         "Hallo Liebe Eltern,Mit freundlichen GrüßenWelt!", true},
        {"empty text inserts nothing", "XYZ", 6, 4, "Hallo Welt!", false},
        {"cancelled number dialog", "", 6, 4, "Hallo Welt!", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Reopened for every row, so that text, selection and modified flag start afresh and no
        // row depends on the one before.
        OpenText({"Hallo Welt!"});
        Select(r.from, r.len);
        Store.NumberDialogAnswer = r.codes;
        Store.Calls.clear();
        Menus().mnuTextbausteinEinfuegen->trigger();
        // Exactly one call: the dialog already returns the finished text, and no GetTBFromCode may
        // follow.
        EXPECT_EQ(Store.Calls, QStringList{"GetTB"});
        EXPECT_EQ(Shapes(), r.shape);
        // An empty result has to leave the document unmodified. Deleting the selection first and
        // inserting nothing afterwards would fail both this check and the one on the text.
        EXPECT_EQ(Editor()->Modified(), r.modified);
    }
}

TEST_F(MainWindowFieldsTest, TextModulesCloseTheSelectionWindowFirst) {
    Open();
    QWidget select;
    select.show();
    Store.SelectWindow = &select;
    Store.NumberDialogAnswer = "ABC";
    Menus().mnuTextbausteinEinfuegen->trigger();
    EXPECT_FALSE(select.isVisible());
    // The first command has hidden the window, so it is shown again to give the second command
    // something to close.
    select.show();
    Menus().mnuTextbausteinsammlung->trigger();
    EXPECT_FALSE(select.isVisible());
    EXPECT_EQ(Store.Calls, (QStringList{"GetTB", "ShowTBTable"}));
    // The table window has to get the main window as its owner.
    EXPECT_EQ(Store.TableOwner, Window.get());
    Store.SelectWindow = nullptr;
}

TEST_F(MainWindowFieldsTest, F11AsksTheTableWithMultipleChoice) {
    OpenText({"Hallo Welt!"});
    Select(6, 4);
    Store.TableAnswer = "Liebe Eltern,";
    Menus().mnuTextbausteineTabelle->trigger();
    // F11 allows several modules at once. The text-block choice field asks the same table with
    // false.
    EXPECT_EQ(Store.TableMulti, std::vector<bool>{true});
    EXPECT_EQ(Shapes(), "Hallo Liebe Eltern,!");
    EXPECT_TRUE(Editor()->Modified());
    // Cancelled: the selected text stays.
    OpenText({"Hallo Welt!"});
    Select(6, 4);
    Store.TableAnswer.clear();
    Menus().mnuTextbausteineTabelle->trigger();
    EXPECT_EQ(Shapes(), "Hallo Welt!");
    // The selection itself must survive the cancelled table, not only the text under it.
    EXPECT_EQ(Editor()->SelText(), "Welt");
    EXPECT_FALSE(Editor()->Modified());
}

TEST_F(MainWindowFieldsTest, WithoutAStoreTheTextModuleCommandsChangeNothing) {
    // Replaces the hooks from SetUp with a default interface that has none set, as in a program
    // without a text-module store.
    KtTextModules() = TKtTextModuleInterface();
    OpenText({"Hallo Welt!"});
    // With "Welt" selected, pmnuTBNurText has no reason to ask the user to mark some text first.
    // That is why the list of shown messages can be expected to be empty at the end.
    Select(6, 4);
    Menus().mnuTextbausteinEinfuegen->trigger();
    Menus().mnuTextbausteineTabelle->trigger();
    Menus().mnuTextbausteinsammlung->trigger();
    Menus().pmnuTBNurText->trigger();
    EXPECT_EQ(Shapes(), "Hallo Welt!");
    EXPECT_FALSE(Editor()->Modified());
    EXPECT_TRUE(Ui.AllShown().isEmpty());
}

TEST_F(MainWindowFieldsTest, HostileModules) {
    // A module of one megabyte goes in whole; one holding only "#" is
    // text, not a code to expand.
    QString big;
    // Adds numbered sentences until the text has at least 1024 * 1024 characters; the last one is
    // kept whole, so the final length is somewhat above that.
    for (int i = 0; big.size() < 1024 * 1024; ++i)
        big += QStringLiteral("Zeile %1 eines sehr langen Textbausteins. ").arg(i);
    Store.Codes["GROSS"] = big;
    Store.Codes["RAUTE"] = "#";
    OpenText({"[]"});
    // The caret goes between the brackets, which then mark both ends of the inserted text in the
    // result.
    Editor()->SetCPPosition(1);
    Store.NumberDialogAnswer = "RAUTE";
    Menus().mnuTextbausteinEinfuegen->trigger();
    EXPECT_EQ(Shapes(), "[#]");
    EXPECT_EQ(Store.Calls, QStringList{"GetTB"}); // no code lookup for "#"
    OpenText({"[]"});
    Editor()->SetCPPosition(1);
    Store.NumberDialogAnswer = "GROSS";
    QElapsedTimer clock;
    clock.start();
    Menus().mnuTextbausteinEinfuegen->trigger();
    const QString shape = Shapes();
    // The two extra characters are the brackets. Shapes would add a "|" for each further
    // paragraph, so equal lengths also show that the module was not split up.
    EXPECT_EQ(shape.size(), big.size() + 2);
    EXPECT_TRUE(shape.startsWith("[Zeile 0 eines"));
    EXPECT_TRUE(shape.endsWith(big.right(20) + "]"));
    // The clock also covers the walk through the text in Shapes. The limit is wide, meant to catch
    // run times that explode with the length and not to measure speed.
    EXPECT_LT(clock.elapsed(), 60000);
}

TEST_F(MainWindowFieldsTest, SelectionSavedAsANewModule) {
    Open();
    // Nothing selected: the message, no dialog.
    OpenText({"  Viele Grüße  "});
    // Both entries run with nothing selected, hence the same message twice in the check that
    // follows.
    for (QAction* entry : {Menus().pmnuTBNurText, Menus().pmnuTBFormatiert})
        entry->trigger();
    EXPECT_EQ(Ui.Plain,
              QStringList(2, "Bitte zunächst den gewünschten Text mit der Maus markieren"));
    EXPECT_TRUE(Store.Made.empty());

    // Two blanks, the eleven characters of "Viele Grüße" and two more blanks: 15 characters, the
    // whole paragraph.
    Select(0, 15);
    Menus().pmnuTBNurText->trigger();
    ASSERT_EQ(Store.Made.size(), 1u);
    // The text-only entry hands over the selection without its outer blanks, unlike the formatted
    // entry below.
    EXPECT_EQ(Store.Made[0].Text, "Viele Grüße");
    Menus().pmnuTBFormatiert->trigger();
    ASSERT_EQ(Store.Made.size(), 2u);
    const QString native = Store.Made[1].Text;
    EXPECT_TRUE(native.startsWith("<!Verbora_Format V=800/>")) << native.toStdString();
    // Read back, the native text gives the selection with its blanks.
    TWPCustomRtfEdit back;
    // A separate editor reads the module, so the result depends on the saved string alone and not
    // on the state of the main window's editor.
    back.LoadFromString(native, "AUTO", true);
    EXPECT_EQ(back.text().trimmed(), "Viele Grüße");
    EXPECT_TRUE(back.text().startsWith("  Viele"));
    // Neither entry suggests a code, collection or group; all three reach the dialog empty.
    for (const auto& m : Store.Made) {
        EXPECT_TRUE(m.Code.isEmpty());
        EXPECT_TRUE(m.Collection.isEmpty());
        EXPECT_TRUE(m.Group.isEmpty());
    }
    // Still the two messages from the start: saving a selection shows none of its own.
    EXPECT_EQ(Ui.Plain.size(), 2);
    // Saving a module only reads the selection, so the document must not count as changed.
    EXPECT_FALSE(Editor()->Modified());
}

// --- the text-block choice field -------------------------------------------------------

TEST_F(MainWindowFieldsTest, TextblockChoiceFieldAsksAndIsReplacedByTheModule) {
    OpenText({"Vorher  nachher"});
    // "Vorher" fills positions 0 to 5 and two blanks follow, so position 7 lies between the blanks
    // and the field gets one on each side.
    Editor()->SetCPPosition(7);
    Menus().mnuTextblockauswahlfeld->trigger();
    const std::vector<TWPTextObj*> fields = Objects(wpobjTextObject);
    ASSERT_EQ(fields.size(), 1u);
    // The pointer is used through all the steps below. That works because choosing a module clears
    // the field's name and does not remove the object from the text.
    TWPTextObj* field = fields[0];
    EXPECT_EQ(field->Name(), "TEXTBLOCKAUSWAHLFELD");
    EXPECT_TRUE(field->Source().isEmpty());
    EXPECT_TRUE(field->Params().isEmpty());
    QString shown;
    // The displayed text is worked out from the field's name; the field itself stores neither
    // source nor parameters, as checked just above.
    ASSERT_TRUE(TextObjGetText(Editor(), nullptr, field, shown));
    EXPECT_EQ(shown, "[TEXTBLOCK auswählen]");
    // What the window shows once the text-object text event is bound.
    Editor()->Memo()->FOnTextObjGetText =
        [this](kesto::platform::MeasureDevice*, TWPTextObj* obj, QString& text, int32_t&, int32_t&,
               TWPTextObj*&, int32_t, int32_t) { TextObjGetText(Editor(), nullptr, obj, text); };
    Editor()->ReformatAll(true, true);
    PumpEvents();
    Grab("fields_textblock_choice");
    // The hook captures this test object, so it is taken off again once the picture has been made.
    Editor()->Memo()->FOnTextObjGetText = nullptr;
    ASSERT_TRUE(Editor()->OnTextObjectClick);

    // Cancelled: the field stays a choice field.
    bool ignore = false;
    // TableAnswer has not been set yet, so the table returns an empty text, which counts as
    // cancelled.
    Editor()->OnTextObjectClick(Editor(), field, nullptr, ignore);
    EXPECT_EQ(Store.TableMulti, std::vector<bool>{false});
    EXPECT_EQ(field->Name(), "TEXTBLOCKAUSWAHLFELD");
    EXPECT_EQ(Shapes(), "Vorher <TEXTBLOCKAUSWAHLFELD> nachher");

    // Chosen: the name is cleared and the text follows the field.
    Editor()->SetCPPosition(0);
    Store.TableAnswer = "Liebe Eltern,";
    Editor()->OnTextObjectClick(Editor(), field, nullptr, ignore);
    EXPECT_EQ(Store.TableMulti, (std::vector<bool>{false, false}));
    // "<>" is the same field with an empty name, and the module's text comes directly after it.
    EXPECT_EQ(Shapes(), "Vorher <>Liebe Eltern, nachher");
    EXPECT_TRUE(Editor()->Modified());
    // It no longer asks.
    Editor()->OnTextObjectClick(Editor(), field, nullptr, ignore);
    // The handler recognises a choice field by its name. With the name cleared, a click no longer
    // reaches the table and the count stays at two.
    EXPECT_EQ(Store.TableMulti.size(), 2u);
    // Other text objects are left to the editor.
    Editor()->SetCPPosition(0);
    TWPTextObj* page = Editor()->InputTextFieldName("PAGE");
    Editor()->OnTextObjectClick(Editor(), page, nullptr, ignore);
    EXPECT_EQ(Store.TableMulti.size(), 2u);
    // The flag started as false and is still false after four clicks, so the handler has not
    // claimed any of them.
    EXPECT_FALSE(ignore);
}

TEST_F(MainWindowFieldsTest, ClickOnTheChoiceFieldInTheWindowAsksTheTable) {
    OpenText({"Vorher  nachher"});
    Editor()->SetCPPosition(7);
    Menus().mnuTextblockauswahlfeld->trigger();
    // The field shows its text (the window's text-object text event).
    Editor()->Memo()->FOnTextObjGetText =
        [this](kesto::platform::MeasureDevice*, TWPTextObj* obj, QString& text, int32_t&, int32_t&,
               TWPTextObj*&, int32_t, int32_t) { TextObjGetText(Editor(), nullptr, obj, text); };
    Editor()->ReformatAll(true, true);
    PumpEvents();
    int32_t k = -1, x = 0, y = 0;
    // Position 7 is the field. The call gives its x and the y of the text baseline in window
    // coordinates with scrolling taken into account.
    ASSERT_TRUE(Editor()->Memo()->GetXYPositionAtRTF(nullptr, Par(0), 7, k, x, y,
                                                     {wpUseBaseline, wpCalcScrolling}));
    // One pixel to the right of the field's left edge and three above the baseline, which puts the
    // point inside the drawn text instead of on its border.
    const QPoint at(x + 1, y - 3);
    Store.TableAnswer = "Liebe Eltern,";
    QWidget* viewport = Editor()->viewport();
    const QPointF global(viewport->mapToGlobal(at));
    // Move, press and release are sent in the order a real mouse gives them. The buttons argument
    // holds the state after the event, so it is the left button for the press and empty for the
    // release.
    QMouseEvent move(QEvent::MouseMove, QPointF(at), global, Qt::NoButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(viewport, &move);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton,
                      {});
    QCoreApplication::sendEvent(viewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton,
                        Qt::NoButton, {});
    QCoreApplication::sendEvent(viewport, &release);
    PumpEvents();
    // One entry: press and release together make a single request to the table.
    EXPECT_EQ(Store.TableMulti, std::vector<bool>{false});
    EXPECT_EQ(Shapes().toStdString(), "Vorher <>Liebe Eltern, nachher");
    Editor()->Memo()->FOnTextObjGetText = nullptr;
}

TEST_F(MainWindowFieldsTest, ChoiceFieldTextGoesBehindTheFieldOrNowhere) {
    OpenText({"Vorher  nachher"});
    Editor()->SetCPPosition(7);
    Menus().mnuTextblockauswahlfeld->trigger();
    TWPTextObj* field = Objects(wpobjTextObject).at(0);
    Store.TableAnswer = "Liebe Eltern,";
    bool ignore = false;
    // A field outside the document (gone from the text): the module goes
    // nowhere else and the field keeps its name.
    TWPTextObj detached;
    // Has the type and name of a choice field but was never inserted into the text, so there is no
    // position behind it.
    detached.SetObjType(wpobjTextObject);
    detached.SetName("TEXTBLOCKAUSWAHLFELD");
    // Inserting the field above has already changed the document. The flag is reset so that the
    // check below sees only the effect of the click.
    Editor()->SetModified(false);
    Window->TextObjectClick(&detached, ignore);
    // The table is still asked for a field outside the text; only the insertion and the clearing
    // of the name do not happen.
    EXPECT_EQ(Store.TableMulti, std::vector<bool>{false});
    EXPECT_EQ(detached.Name(), "TEXTBLOCKAUSWAHLFELD");
    EXPECT_EQ(Shapes(), "Vorher <TEXTBLOCKAUSWAHLFELD> nachher");
    EXPECT_FALSE(Editor()->Modified());
    // In form view the module goes in behind the field as in text view,
    // wherever the caret was.
    Window->SetView(vmFormular);
    Editor()->SetCPPosition(0);
    // TableAnswer is still set from above, so this click on the real field inserts the module
    // although the caret is at 0.
    Window->TextObjectClick(field, ignore);
    EXPECT_EQ(Shapes(), "Vorher <>Liebe Eltern, nachher");
    Window->SetView(vmNormal);
}

TEST_F(MainWindowFieldsTest, TextblockChoiceErrorTravelsAfterTheReformat) {
    OpenText({"x"});
    Menus().mnuTextblockauswahlfeld->trigger();
    TWPTextObj* field = Objects(wpobjTextObject).at(0);
    Store.TableThrows = true;
    bool ignore = false;
    // The store's exception has to come through the click handler to its caller and must not be
    // swallowed there.
    EXPECT_THROW(Window->TextObjectClick(field, ignore), std::runtime_error);
    // The name may be cleared only once a module has arrived. After the failure the field is
    // unchanged and can be clicked again.
    EXPECT_EQ(field->Name(), "TEXTBLOCKAUSWAHLFELD");
    EXPECT_EQ(Shapes(), "<TEXTBLOCKAUSWAHLFELD>x");
}

// --- text fields --------------------------------------------------------------------------

TEST_F(MainWindowFieldsTest, TextfeldEntriesInsertTheirFields) {
    Open();
    // Caption, expected result and visibility of each entry. Only the two random-number entries
    // override the default and are expected to be hidden.
    struct Row {
        QString caption;
        QString shape;
        bool visible = true;
    };
    const Row rows[] = {
        {"Seite n von z", "Seite <PAGE> von <NUMPAGES>"},
        {"Seitenzahl (z)", "<NUMPAGES>"},
        {"Seitennummer (n)", "<PAGE>"},
        {"Nächste Seite (n+1)", "<NEXTPAGE>"},
        {"Wortzahl", "<WORTZAHL>"},
        {"Dateiname", "<DATEINAME>"},
        {"Uhrzeit", "<ZEIT>"},
        {"Datum kurz", "<DATUM>"},
        {"Datum lang", "<DATUM_LANG>"},
        {"Jahr", "<JAHR>"},
        {"Monat", "<MONAT>"},
        {"Wochentag", "<WOCHENTAG>"},
        {"Schuljahr", "<SCHULJAHR>"},
        {"Halbjahr", "<HALBJAHR>"},
        {"Halbjahr12", "<HALBJAHR12>"},
        {"Zufallszahl 1-10", "<RANDOM10>", false},
        {"Zufallszahl 1-100", "<RANDOM100>", false},
    };
    int visible = 0;
    for (QAction* a : Menus().mnuTextfeld->menu()->actions())
        visible += a->isVisible() ? 1 : 0;
    // The table has 17 rows, two of them hidden, which leaves 15; the "Feld..." entry, tested
    // separately below, makes 16.
    EXPECT_EQ(visible, 16); // 15 fields and "Feld..."
    EXPECT_EQ(Menus().mnuTextfeld->text(), "&Textfeld");
    for (const Row& r : rows) {
        SCOPED_TRACE(r.caption.toStdString());
        OpenText({""});
        QAction* entry = TextfeldEntry(r.caption);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->isVisible(), r.visible);
        // The hidden entries are triggered as well: out of sight in the menu, they still have to
        // insert their fields.
        entry->trigger();
        EXPECT_EQ(Shapes(), r.shape);
    }
    // "Feld..." asks for the name; cancelled or empty inserts nothing.
    for (const auto& [answers, shape] :
         {std::pair{std::deque<QString>{"MEINFELD"}, QString("<MEINFELD>")},
          std::pair{std::deque<QString>{""}, QString()},
          std::pair{std::deque<QString>{}, QString()}}) {
        OpenText({""});
        // The prompts are recorded as "title|label" and pile up, so the list is emptied before
        // each round. An answer list without entries plays a cancelled box, while one empty string
        // is a box confirmed without input.
        Ui.Inputs.clear();
        Ui.Answers = answers;
        TextfeldEntry("Feld...")->trigger();
        EXPECT_EQ(Ui.Inputs, QStringList{"Textfeld einfügen|Feldname"});
        EXPECT_EQ(Shapes(), shape);
    }
}

// --- the field dialogs and deleting fields ------------------------------------------------

TEST_F(MainWindowFieldsTest, FieldDialogsAreShownForTheEditor) {
    Open();
    int made = 0;
    // Counts the dialogs it makes. It refers to the local `made`, so it must not be called once
    // the test body has ended; TearDown clears it from the registry.
    const auto factory = [&made](QWidget* owner) -> QWidget* {
        ++made;
        return new FieldDialog(owner);
    };
    KtForms().Datenfeld = factory;
    KtForms().Formularfeld = factory;
    KtForms().Ankreuzfeld = factory;
    QWidget select;
    Store.SelectWindow = &select;
    struct Row {
        QAction* entry;
        // A function and not a pointer to the dialog, because the dialog does not exist until the
        // menu entry has run.
        QWidget* (*dialog)();
        bool showsMarks;
    };
    const Row rows[] = {{Menus().mnuDatenfeld, &DatenfeldDialog, true},
                        {Menus().mnuFormularfeld, &FormularfeldDialog, true},
                        {Menus().mnuAnkreuzfelder, &AnkreuzfeldDialog, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.entry->text().toStdString());
        select.show();
        // The marks are hidden before every entry, so a visible mark afterwards was switched on by
        // that command and is not left over from the previous row.
        InsertionMarks()->SetHidden(true);
        r.entry->trigger();
        EXPECT_FALSE(select.isVisible());
        auto* d = dynamic_cast<FieldDialog*>(r.dialog());
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->Editor, Editor());
        // The data-field and form-field commands turn the insertion-point marks on; the check-box
        // command leaves them as they were, here hidden.
        EXPECT_EQ(InsertionMarks()->Hidden(), !r.showsMarks);
    }
    // The form-field dialog gets no list of names.
    EXPECT_EQ(dynamic_cast<FieldDialog*>(FormularfeldDialog())->Names, QStringList{"none given"});
    // One dialog for each of the three entries, all made by the same factory.
    EXPECT_EQ(made, 3);
    Store.SelectWindow = nullptr;
    // Deleting a child widget ahead of its parent is allowed in Qt: it removes itself from the
    // parent, which will not delete it a second time.
    delete DatenfeldDialog();
    delete FormularfeldDialog();
    delete AnkreuzfeldDialog();
}

TEST_F(MainWindowFieldsTest, FeldLoeschenDeletesTheFieldAtTheCaret) {
    OpenText({"Name: "});
    Editor()->SetCPPosition(6);
    Editor()->InputMergeField("Name", "Muster");
    // Position 3 is inside the word "Name", outside the merge field, so the command has to refuse
    // with its message and leave the text alone.
    Editor()->SetCPPosition(3);
    Menus().mnuFeldLoeschen->trigger();
    EXPECT_EQ(Ui.Plain,
              QStringList{"An dieser Textposition konnte kein Datenfeld gelöscht werden."});
    EXPECT_EQ(Shapes(), "Name: {Muster}");
    // The opening tag is at position 6 and "Muster" starts at 7, so 9 puts the caret between "u"
    // and "s".
    Editor()->SetCPPosition(9);
    Menus().mnuFeldLoeschen->trigger();
    EXPECT_EQ(Ui.Plain.size(), 1);
    // The tags and the text between them are gone, while the label in front stays.
    EXPECT_EQ(Shapes(), "Name: ");
}

TEST_F(MainWindowFieldsTest, DeleteCurrentDataFieldEmptiesTheEditField) {
    OpenText({"Klasse: "});
    Editor()->SetCPPosition(8);
    Editor()->InputEditField("Klasse", "5b");
    // Inserting the field counts as a change, so the flag is cleared to make the checks after each
    // click meaningful.
    Editor()->SetModified(false);
    // Outside an edit field nothing changes.
    Editor()->SetCPPosition(2);
    Menus().btnDeleteField->click();
    EXPECT_EQ(Shapes(), "Klasse: {5b}");
    EXPECT_FALSE(Editor()->Modified());
    // In form view, inside the field: its text goes, the field stays.
    Window->SetView(vmFormular);
    // The opening tag is at 8 and "5b" at 9 and 10, so the caret stands between the two
    // characters. The assertion that follows makes sure it really is inside the field before the
    // button is clicked.
    Editor()->SetCPPosition(10);
    ASSERT_EQ(Editor()->CurrentEditField(), "Klasse");
    Menus().btnDeleteField->click();
    EXPECT_EQ(Shapes(), "Klasse: {}");
    EXPECT_TRUE(Editor()->Modified());
    // The caret has to stay inside the emptied field, so that the user can type a new value
    // straight away.
    EXPECT_EQ(Editor()->CurrentEditField(), "Klasse");
    Window->SetView(vmNormal);
}

TEST_F(MainWindowFieldsTest, FieldMarksButtonTogglesTheInsertionPointMarks) {
    Open();
    // The starting state is read and not assumed; the test only demands that one click inverts it
    // and a second one restores it.
    const bool before = InsertionMarks()->Hidden();
    Menus().btnFieldMarks->click();
    EXPECT_EQ(InsertionMarks()->Hidden(), !before);
    Menus().btnFieldMarks->click();
    EXPECT_EQ(InsertionMarks()->Hidden(), before);
}

TEST_F(MainWindowFieldsTest, SelectionTextFieldThroughItsDialog) {
    OpenText({""});
    // The factory is empty here, and the command has to treat that like a cancelled dialog.
    Menus().mnuAuswahltext->trigger(); // no form registered: as Cancel
    EXPECT_EQ(Shapes(), "");
    struct Form : TKtHyperlinkForm {
        void SetCaption(const QString&) override {}
        bool execute() override {
            LinkText = "gut";
            LinkURL = "gut,befriedigend";
            return true;
        }
    };
    KtForms().Hyperlink = [](QWidget*) { return std::make_unique<Form>(); };
    Menus().mnuAuswahltext->trigger();
    // The link text stands between an opening and a closing tag, while the list of choices is kept
    // in the Source of the opening tag and does not appear in the text.
    EXPECT_EQ(Shapes(), "{gut}");
    const std::vector<TWPTextObj*> links = Objects(wpobjHyperlink);
    ASSERT_FALSE(links.empty());
    EXPECT_EQ(links[0]->Source(), "gut,befriedigend");
}

// --- bookmarks and variables ----------------------------------------------------------------

TEST_F(MainWindowFieldsTest, BookmarkWithTheNameAsked) {
    Open();
    struct Row {
        std::deque<QString> answers;
        QString name; // empty: nothing inserted
    };
    // A given name is used as it is, a box confirmed empty falls back to "Feld", and a cancelled
    // box inserts nothing.
    const Row rows[] = {{{"Ziel"}, "Ziel"}, {{""}, "Feld"}, {{}, ""}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name.toStdString());
        OpenText({"ab"});
        Editor()->SetCPPosition(1);
        Ui.Inputs.clear();
        Ui.Answers = r.answers;
        Menus().mnuTextmarke->trigger();
        EXPECT_EQ(Ui.Inputs, QStringList{"Textmarke einfügen|Name:"});
        const std::vector<TWPTextObj*> marks = Objects(wpobjBookmark);
        if (r.name.isEmpty()) {
            EXPECT_TRUE(marks.empty());
            EXPECT_EQ(Shapes(), "ab");
            continue;
        }
        EXPECT_EQ(Shapes(), "a{}b");
        // Opening and closing tag are separate objects of the same kind; the first in text order
        // is checked for the name.
        ASSERT_EQ(marks.size(), 2u);
        EXPECT_EQ(marks[0]->Name(), r.name);
        // The caret between the tags: typing goes inside.
        Editor()->InputString("x");
        EXPECT_EQ(Shapes(), "a{x}b");
    }
}

TEST_F(MainWindowFieldsTest, DocumentVariables) {
    Open();
    struct Row {
        std::deque<QString> answers;
        bool added;
        QString value;
    };
    const Row rows[] = {{{"Schule", "Muster-Schule"}, true, "Muster-Schule"},
                        {{"Leer"}, true, ""}, // value box closed: its empty default
                        {{}, false, ""}};     // name cancelled
    for (const Row& r : rows) {
        OpenText({""});
        TWPRTFExtraDataCollection* vars = Editor()->RTFVariables();
        ASSERT_NE(vars, nullptr);
        // Only the difference is tested, so variables the document may already hold do not matter.
        const int before = vars->Count();
        Ui.Inputs.clear();
        // A copy, so r.answers still has its name for the Find below after the prompts have used
        // up theirs. In the second row the single answer goes to the name box and none is left for
        // the value box.
        Ui.Answers = r.answers;
        Menus().mnuRFTVariable->trigger();
        EXPECT_EQ(Ui.Inputs.value(0), "Variable|Name");
        // The value is asked for only after a name was given; cancelling the name box ends the
        // command after one prompt.
        EXPECT_EQ(Ui.Inputs.size(), r.added ? 2 : 1);
        if (r.added) {
            EXPECT_EQ(Ui.Inputs.value(1), "Wert|Text");
        }
        EXPECT_EQ(vars->Count(), before + (r.added ? 1 : 0));
        if (r.added) {
            TWPRTFExtraDataItem* item = vars->Find(r.answers.front(), wpxText);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->text(), r.value);
        }
        // An added variable changes the document even though the visible text is the same.
        EXPECT_EQ(Editor()->Modified(), r.added);
    }
    // "Dokumentvariable..." through the program's dialog.
    struct Form : TKtRTFVariableSetForm {
        void SetCaption(const QString&) override {}
        bool execute() override {
            edName = "MOD";
            edWert = "FM";
            return true;
        }
    };
    KtForms().RTFVariableSet = [](QWidget*) { return std::make_unique<Form>(); };
    Menus().mnuDokumentvariable->trigger();
    EXPECT_EQ(ReadRTFVariable(Editor(), "MOD"), "FM");
}

// --- the in-place check box ---------------------------------------------------------------

TEST_F(MainWindowFieldsTest, CheckBoxInsertsAnInPlaceCheckBox) {
    OpenText({"Ja "});
    Editor()->SetCPPosition(3);
    Menus().mnuCheckBox->trigger();
    TParagraph* p = Par(0);
    // "Ja " takes positions 0 to 2, so the check box is the single object at position 3 and the
    // paragraph has four positions.
    ASSERT_EQ(p->CharCount, 4);
    TWPTextObj* obj = p->GetObjectRef(3);
    ASSERT_NE(obj, nullptr);
    // The check box is reached through three steps: the text object refers to an edit control, the
    // control has a paragraph of its own, and that paragraph carries the in-place editor. Each
    // step is asserted because the next one dereferences it.
    auto* control = dynamic_cast<TWPOEditControl*>(obj->ObjRef());
    ASSERT_NE(control, nullptr);
    ASSERT_NE(control->LocalParagraph(), nullptr);
    auto* box = dynamic_cast<TVerboraInplaceCheckBox*>(control->LocalParagraph()->InplaceEditor());
    ASSERT_NE(box, nullptr);
    struct Row {
        const char* what;
        long long got, expected;
    };
    // 99 is passed as the second argument to each property query and equals none of the expected
    // values, so getting it back would show up as a mismatch.
    const Row rows[] = {
        {"width", obj->Width(), 283},
        {"group", box->group, 1},
        {"number", box->number, 1},
        {"property 301", box->GetGUIProp(WPINPL_BOXPOS, 99), 2},
        {"property 102", box->GetGUIProp(WPINPL_MARGIN_V, 99), 8},
        {"property 103", box->GetGUIProp(WPINPL_MARGIN_H, 99), 8},
        {"property 3", box->GetGUIProp(WPINPL_CHECKED, 99), 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.got, r.expected) << r.what;
    EXPECT_EQ(obj->Name(), "CB_");
    EXPECT_EQ(obj->ObjClass(), "inkmoor.check");
    EXPECT_TRUE(obj->Params().isEmpty());
    EXPECT_TRUE(obj->Source().isEmpty());
    EXPECT_EQ(box->Caption(), QString());
    EXPECT_FALSE(box->Checked());
    EXPECT_TRUE(Editor()->Modified());
}

// --- the cloze text ----------------------------------------------------------------------------

TEST_F(MainWindowFieldsTest, ClozeTextReplacesEveryOccurrenceFromTheStart) {
    Open();
    struct Row {
        const char* what;
        QString word;
        bool ok;
        QString text, shape;
    };
    // "|" separates paragraphs here, both when the text is split for OpenText and in what Shapes
    // returns.
    const QString doc = "Das Haus|Hausmeister im Haus";
    // A gap is one blank followed by "_ " for each character of the word, so "Haus" becomes " _ _
    // _ _ ". The blank that stood before the word remains, which gives the two blanks after "Das".
    // Likewise "Wer? Wie" becomes "Wer _  Wie".
    const Row rows[] = {
        {"every occurrence, inside words too", "Haus", true, doc,
         "Das  _ _ _ _ | _ _ _ _ meister im  _ _ _ _ "},
        {"cancelled", "Haus", false, doc, doc},
        {"empty word changes nothing", "", true, doc, doc},
        {"question mark is a plain character", "?", true, "Wer? Wie|Was?", "Wer _  Wie|Was _ "},
        {"word longer than the document", "Haushaltsplanung 2025", true, "Haus", "Haus"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        OpenText(r.text.split('|'));
        // The finder stands after an earlier match and the caret at the end.
        Editor()->Finder()->ToStart();
        // Searching for the last two characters leaves the finder somewhere behind the start. The
        // command has to rewind it, or occurrences before that point would be missed.
        Editor()->Finder()->Next(r.text.right(2));
        // The "|" in the text counts one character, just as the paragraph end takes one position,
        // so the length is the position at the very end: 28 for the document with two paragraphs.
        Editor()->SetCPPosition(r.text.size());
        const QString word = r.word;
        const bool ok = r.ok;
        KtForms().Lueckentext = [word, ok](QWidget*) {
            return std::make_unique<ClozeForm>(word, ok);
        };
        Menus().mnuLueckentext->trigger();
        EXPECT_EQ(Shapes(), r.shape);
        // The flag has to follow the text exactly: a search that finds nothing, as with the word
        // longer than the document, leaves it unmodified although the caret still moves to 0.
        EXPECT_EQ(Editor()->Modified(), r.shape != r.text);
        // The caret goes to the start after a search, else it stays.
        EXPECT_EQ(Editor()->CPPosition(), r.ok && !r.word.isEmpty() ? 0 : r.text.size());
    }
    // Without a registered dialog: as Cancel.
    KtForms().Lueckentext = {};
    OpenText(doc.split('|'));
    Menus().mnuLueckentext->trigger();
    EXPECT_EQ(Shapes(), doc);
}

TEST_F(MainWindowFieldsTest, ClozeTextWithTheWildcardEnds) {
    OpenText({"Haus und Hof", "Garten"});
    KtForms().Lueckentext = [](QWidget*) { return std::make_unique<ClozeForm>("H*s", true); };
    // The finder's "*" stands for a run of characters within a paragraph:
    // "H*s" takes "Haus" (the only "s" after an "H"), not "Hof".
    QElapsedTimer clock;
    clock.start();
    Menus().mnuLueckentext->trigger();
    EXPECT_LT(clock.elapsed(), 10000);
    // The gap is as long as the search word, not the match: "H*s" has three characters and gives
    // three strokes, although "Haus" has four.
    EXPECT_EQ(Shapes(), " _ _ _  und Hof|Garten");
    KtForms().Lueckentext = [](QWidget*) { return std::make_unique<ClozeForm>("*", true); };
    clock.restart();
    // This runs on the text the first search has already changed. A lone "*" also fits the gaps it
    // inserts, so the search must go on behind each replacement to come to an end.
    Menus().mnuLueckentext->trigger();
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(Editor()->CPPosition(), 0);
    // A lone "*" runs to the end of each paragraph: one gap a paragraph.
    EXPECT_EQ(Shapes(), " _ | _ ");
}

} // namespace
