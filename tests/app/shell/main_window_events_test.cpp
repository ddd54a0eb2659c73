// The main window's answers to its editor's events: check boxes and the
// choice menu of selection-text fields, keys, the status context, zoom,
// clearing, the image and text pop-ups and the handlers nothing binds.
#include "main_window_fixture.h"

#include "app/shell/choice_list.h"
#include "app/shell/school_interface.h"
#include "engine/document/cursor_attr_interfaces.h"
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/object_manager.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_object.h"
#include "platform/graphics/recording_canvas.h"

#include <QApplication>
#include <QBuffer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

using namespace kesto;
using namespace kesto::test;
using namespace verbora;

namespace {

// One call of the pop-up hook as the tests see it. The entry texts are copied while the menu is
// being shown, so a later rebuild of the same menu does not alter what was recorded; separators
// are left out of the list.
struct Shown {
    QMenu* Menu = nullptr;
    QPoint At;
    QStringList Entries;
};

// Replaces the pop-up hook so that menus are recorded instead of opened, which would stop a test
// in a menu's own event loop. The tests then call the editor's event members or the window's
// handlers and look at the result. All hooks and flags a test may overwrite are saved in SetUp and
// put back in TearDown, because the lambdas put there capture the fixture or locals of one test.
class MainWindowEvents : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        FOldPopup = PopupMenuExec();
        FOldOpen = OpenPictureDialog();
        FOldSave = SavePictureDialog();
        FOldModules = KtTextModules();
        // Stands in for the modal menu and works synchronously: when this call returns, the entry
        // named by Choose has already been triggered and its effects can be checked.
        PopupMenuExec() = [this](QMenu* menu, QPoint at) {
            Shown s{menu, at, {}};
            for (QAction* a : menu->actions())
                if (!a->isSeparator()) s.Entries << a->text();
            Popups.push_back(s);
            // An empty Choose plays the user who closes the menu without choosing.
            if (Choose.isEmpty()) return;
            // There is no break after a match, so every entry with this caption is triggered;
            // Choose should name a caption that occurs once.
            for (QAction* a : menu->actions())
                if (a->text() == Choose) a->trigger();
        };
        // Saved because the quote tests switch this flag on and off, and it is held outside the
        // fixture.
        FOldTPKAZ = KtViewFlags().TPKAZ;
    }
    // Undoes SetUp in reverse order: first the hooks and the flag, then the base fixture.
    void TearDown() override {
        PopupMenuExec() = FOldPopup;
        OpenPictureDialog() = FOldOpen;
        SavePictureDialog() = FOldSave;
        KtTextModules() = FOldModules;
        KtViewFlags().TPKAZ = FOldTPKAZ;
        MainWindowFixture::TearDown();
    }
    // Every call writes the same file name, and the DATEINAME field test expects exactly
    // "Text.rtf". The default content is a bare paragraph end, so tests that type start without
    // any text.
    void OpenText(const QByteArray& rtf = "\\par") {
        Open({WriteRtf("Text.rtf", rtf)});
        Editor()->SetFocus();
    }
    // sendEvent delivers both events before it returns and passes them through installed event
    // filters first. It does not go by the keyboard focus. Shortcut keys come with empty text;
    // characters to be written need the text argument, as Type supplies it.
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, key, mods, text);
        QCoreApplication::sendEvent(Editor(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, mods, text);
        QCoreApplication::sendEvent(Editor(), &release);
    }
    // The key code is the upper-case character, as Qt numbers its letter keys, while the event
    // text keeps the case: "a" is sent as key 0x41 with text "a". No Shift modifier is set for
    // capitals. The final flush moves characters still waiting in the input buffer into the
    // document.
    void Type(const QString& text) {
        for (QChar c : text)
            Key(c == u'"' ? int(Qt::Key_QuoteDbl) : int(c.toUpper().unicode()), Qt::NoModifier,
                QString(c));
        Editor()->FlushInputBuffer();
    }
    QString ParText() {
        // Without the flush, the paragraph could lack characters that were typed but are still
        // buffered.
        Editor()->FlushInputBuffer();
        return Editor()->CPPar();
    }
    // A client point inside the object's first character.
    QPoint PointOf(TWPTextObj* obj) {
        // Positions come from the layout, so a field that was just inserted has to be laid out
        // before its point can be asked for.
        Editor()->ReformatAll(false, true);
        // The object's mark takes one position of the paragraph itself. A mark at position 6
        // therefore has its first character at 7.
        const QPoint p = Editor()->GetPointFromParLin(obj->ParentPar(), obj->ParentPosInPar() + 1);
        // A few pixels right and down, away from the character's edge, where a hit test could pick
        // the neighbour.
        return p + QPoint(2, 4);
    }
    void MouseDown(QPoint p, TMouseButton button = mbLeft) {
        // An ASSERT in a helper leaves just the helper: the test is marked as failed but goes on
        // after the call.
        ASSERT_TRUE(Editor()->OnMouseDown);
        Editor()->OnMouseDown(Editor(), button, {}, p.x(), p.y());
    }
    // Calls the handler with coordinates 0, 0, so what it does must follow from the object and the
    // button alone. A test that cares about the mouse position sets the cursor itself.
    void TextObjectDown(TWPTextObj* obj, TMouseButton button = mbLeft) {
        ASSERT_TRUE(Editor()->OnTextObjectMouseDown);
        Editor()->OnTextObjectMouseDown(Editor(), obj, obj->ObjRef(), button, {}, 0, 0);
    }
    // Encodes a plain red picture of 30 x 20 pixels in the given format and returns its full path.
    // The two sides differ so that a turned picture can be told from an upright one by its size.
    QString WritePicture(const QString& name, const char* format) {
        QImage img(30, 20, QImage::Format_RGB32);
        img.fill(Qt::red);
        QByteArray bytes;
        // The buffer writes straight into bytes, which therefore holds the encoded picture once
        // save returns.
        QBuffer b(&bytes);
        b.open(QIODevice::WriteOnly);
        img.save(&b, format);
        const QString path = Root() + "/docs/" + name;
        WriteFile(path, bytes);
        return path;
    }
    TWPTextObj* InsertPicture() {
        // EXPECT and not ASSERT, since a function that returns a value cannot use ASSERT. The
        // callers assert on the returned object instead.
        EXPECT_TRUE(Editor()->InsertGraphic(WritePicture("bild.png", "PNG"), false, {}));
        TWPTextObj* obj = Editor()->InsertedObj();
        // The image menu's click handler receives nothing but a tag, so the image it is to change
        // must be the selected one.
        Editor()->SetSelectedObject(obj);
        return obj;
    }

    // Grows by one record for each menu shown and is not emptied between steps, so the tests
    // compare its size with what the steps before should have added.
    std::vector<Shown> Popups;
    QString Choose;

private:
    std::function<void(QMenu*, QPoint)> FOldPopup;
    std::function<QString(QWidget*, const QString&, const QString&)> FOldOpen, FOldSave;
    TKtTextModuleInterface FOldModules;
    bool FOldTPKAZ = true;
};

// Quotes group and are dropped, and blanks inside them stay: "a, b",c gives the two entries a, b
// and c. An empty source gives an empty list, not a list with one empty entry.
TEST(ChoiceList, SplitsAtCommasOutsideQuotes) {
    const struct {
        const char* source;
        QStringList entries;
    } rows[] = {
        {"Hallo,Tach,\"Moin Moin\"", {"Hallo", "Tach", "Moin Moin"}},
        {"\"a, b\",c", {"a, b", "c"}},
        {"eins", {"eins"}},
        {"", {}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(SplitChoiceList(QString::fromUtf8(r.source)), r.entries) << r.source;
    // Unbalanced quotes and long lists end.
    EXPECT_FALSE(SplitChoiceList(QStringLiteral("\"offen, ohne Ende")).isEmpty());
    // 100000 commas separate 100001 empty parts; the lower bound leaves open whether the part
    // after the last comma counts as an entry.
    EXPECT_GE(SplitChoiceList(QString(100000, u',')).size(), 100000);
}

// --- check boxes and images ----------------------------------------------------------

TEST_F(MainWindowEvents, ClickOnCheckBoxesInvertsThemWithoutTheEditorSeeingTheClick) {
    OpenText("Ja \\par");
    // The state is read through a function because the third kind is asked in another way than the
    // first two. An empty params string also switches off the checks on the parameter word further
    // down.
    struct Case {
        const char* name;
        const char* params;
        std::function<bool(TWPTextObj*)> state;
    } const cases[] = {
        {"ANKREUZFELD", "true", [](TWPTextObj* o) { return IsObjChecked(o); }},
        {"CHECKBOX", "false", [](TWPTextObj* o) { return IsObjChecked(o); }},
        {"FORMCHECKBOX", "", [](TWPTextObj* o) { return GetFormCheckboxState(o, true); }},
    };
    for (const Case& k : cases) {
        TWPTextObj* obj = Editor()->InputTextFieldName(QString::fromLatin1(k.name));
        ASSERT_TRUE(obj) << k.name;
        obj->SetParams(QString::fromLatin1(k.params));
        const bool before = k.state(obj);
        // Reset after the field was inserted, so that a modified document below can be blamed on
        // the click.
        Editor()->SetModified(false);
        TextObjectDown(obj);
        EXPECT_NE(k.state(obj), before) << k.name;
        if (*k.params) { // "true" becomes "false" and back, as words
            EXPECT_EQ(obj->Params(), before ? QStringLiteral("false") : QStringLiteral("true"))
                << k.name;
        }
        // The handler tells the editor to ignore the rest of this click, which would otherwise
        // move the caret or begin a selection.
        EXPECT_TRUE(Editor()->IgnoringMouse()) << k.name;
        EXPECT_EQ(Editor()->ActiveParagraph(), obj->ParentPar()) << k.name;
        EXPECT_TRUE(Editor()->Modified()) << k.name;
        // No mouse release is sent here, so the test clears the flag by hand before it plays the
        // next click.
        Editor()->SetIgnoreMouse(false);
        TextObjectDown(obj);
        EXPECT_EQ(k.state(obj), before) << k.name << ": and back";
        if (*k.params) {
            EXPECT_EQ(obj->Params(), QString::fromLatin1(k.params)) << k.name;
        }
        Editor()->SetIgnoreMouse(false);
    }
    // Another text field is only selected.
    TWPTextObj* other = Editor()->InputTextFieldName(QStringLiteral("DATUM"));
    // Has to be off beforehand, or the check after the click could not show that the handler left
    // it alone.
    Editor()->SetIgnoreMouse(false);
    TextObjectDown(other);
    EXPECT_FALSE(Editor()->IgnoringMouse());
    EXPECT_EQ(Editor()->SelectedObject(), other);
    EXPECT_TRUE(Popups.empty());
}

// A click that changes what a check box shows lays its line out anew: the
// text after it moves by the width the new mark needs, on screen at once as
// after a fresh layout. Before, the mark of the other state was drawn in
// the width of the first one ("X" over the blank, a cut circle).
TEST_F(MainWindowEvents, AClickedCheckBoxTakesTheWidthOfItsNewMark) {
    // Each source describes the marks of the box in its own way, so the loop covers several kinds
    // of drawing. The bytes c3 bc are the UTF-8 form of "ü"; the escape ends there because "l" is
    // no hex digit.
    for (const char* source : {"X# ", "_KestoAKFR", "[OK]#[  ]", "Erf\xc3\xbcllt#Nicht"}) {
        SCOPED_TRACE(source);
        OpenText("Ja Nein\\par");
        // Position 3 lies between "Ja " and "Nein", so there is text behind the box whose place
        // can be measured.
        Editor()->SetCPPosition(3);
        TWPTextObj* box = Editor()->InputTextFieldName(
            QStringLiteral("ANKREUZFELD"), QString::fromUtf8(source), QStringLiteral("false"));
        ASSERT_NE(box, nullptr);
        Editor()->ReformatAll(false, true);
        PumpEvents();
        TParagraph* par = box->ParentPar();
        const int32_t after = box->ParentPosInPar() + 1;
        // Gives the x position of the character right after the box, the "N" of "Nein". Each call
        // asks the current layout anew; the paragraph and position stay valid because the click
        // changes the box's parameter and not the text around it.
        const auto left = [&] {
            int32_t k = -1, x = 0, y = 0;
            EXPECT_TRUE(Editor()->Memo()->GetXYPositionAtRTF(nullptr, par, after, k, x, y,
                                                             {wpUseBaseline}));
            return x;
        };
        const int32_t unchecked = left();
        TextObjectDown(box);
        Editor()->SetIgnoreMouse(false);
        ASSERT_EQ(box->Params(), QStringLiteral("true"));
        // Just the pending events run here, with no reformat by the test. What left() returns next
        // is therefore the result of the click alone, and the forced full layout after it supplies
        // the value to compare with.
        PumpEvents();
        const int32_t shown = left();
        Editor()->ReformatAll(true, true);
        PumpEvents();
        const int32_t fresh = left();
        // Guards the next check: with two marks of equal width, shown and fresh would agree even
        // if the click had laid out nothing.
        EXPECT_NE(fresh, unchecked) << "the two marks are as wide";
        EXPECT_EQ(shown, fresh);
    }
}

TEST_F(MainWindowEvents, TextObjectsShowTheTextOfTheGlue) {
    OpenText("Brief\\par");
    // The window's own handler, as the window bound it.
    const auto handler = Editor()->Memo()->FOnTextObjGetText;
    ASSERT_TRUE(handler);
    // DATUM and JAHR expect a fixed day, so they hold only while the window's date does not follow
    // the running clock. The last row is a name the window does not know.
    const struct {
        const char* name;
        QString text;
    } rows[] = {
        {"DATUM", QStringLiteral("5.3.2025")},
        {"JAHR", QStringLiteral("2025")},
        {"DATEINAME", QStringLiteral("Text.rtf")},
        {"TEXTBLOCKAUSWAHLFELD", QStringLiteral("[TEXTBLOCK auswählen]")},
        {"UNBEKANNT", QStringLiteral("bleibt")},
    };
    for (const auto& r : rows) {
        TWPTextObj* obj = Editor()->InputTextFieldName(QString::fromLatin1(r.name));
        ASSERT_TRUE(obj) << r.name;
        // The preset text makes an untouched string visible: for the unknown name it must come
        // back as it went in, while the other rows must replace it.
        QString text = QStringLiteral("bleibt");
        int32_t w = 0, h = 0;
        TWPTextObj* replaced = nullptr;
        handler(nullptr, obj, text, w, h, replaced, 0, 0);
        EXPECT_EQ(text, r.text) << r.name;
    }
    // Laid out and painted, the field shows that text.
    Editor()->ReformatAll(true, true);
    kesto::platform::RecordingCanvas canvas(QSize(800, 1200), 96, 96,
                                            kesto::platform::CanvasOutput::Printer);
    Editor()->PaintPageOnCanvas(0, 0, 0, 0, 0, &canvas, TWPPaintModes{}, 96, 96);
    // The strings of all text records are joined before searching, because a field's text may
    // reach the canvas in several pieces.
    QString painted;
    for (const kesto::platform::CanvasRecord& r : canvas.records())
        if (r.op == kesto::platform::CanvasOp::Text) painted += r.string();
    EXPECT_TRUE(painted.contains(QStringLiteral("5.3.2025"))) << painted.toStdString();
    EXPECT_TRUE(painted.contains(QStringLiteral("[TEXTBLOCK auswählen]"))) << painted.toStdString();
}

TEST_F(MainWindowEvents, RightClickOnAnImageShowsTheImagePopupAtTheMouse) {
    OpenText();
    TWPTextObj* image = InsertPicture();
    ASSERT_TRUE(image);
    // Puts the mouse at a known place away from the 0, 0 that the helper passes. The check below
    // asks QCursor::pos() again instead of repeating the numbers, so it also holds where the
    // platform does not move the cursor.
    QCursor::setPos(QPoint(300, 200));
    TextObjectDown(image, mbRight);
    ASSERT_EQ(Popups.size(), 1u);
    EXPECT_EQ(Popups[0].Menu, Window->pmnuGraficOptions());
    EXPECT_EQ(Popups[0].At, QCursor::pos());
    // Separators are not counted; these are the commands that the next test runs by their tags 1
    // to 8.
    EXPECT_EQ(Popups[0].Entries.size(), 8);
    // A right click on a text field shows nothing.
    TWPTextObj* field = Editor()->InputTextFieldName(QStringLiteral("DATUM"));
    TextObjectDown(field, mbRight);
    EXPECT_EQ(Popups.size(), 1u);
}

TEST_F(MainWindowEvents, ImagePopupAsATableOverItsTags) {
    OpenText();
    TWPTextObj* image = InsertPicture();
    ASSERT_TRUE(image && image->ObjRef());
    const QString saved = Root() + "/docs/kopie.png";
    QString filter;
    SavePictureDialog() = [&](QWidget*, const QString& f, const QString&) {
        filter = f;
        return saved;
    };
    // The order matters: each row differs from the one before it in position or wrap, so a click
    // without effect is noticed. Tag 3 changes the wrap alone, tag 4 both values. Tag 1 comes last
    // and leaves the image as a character with wrap on both sides, which the menu check at the end
    // starts from.
    struct Case {
        int tag;
        TTextObjType position;
        TTextObjWrap wrap;
    } const cases[] = {
        {2, wpotPar, wpwrAutomatic}, {3, wpotPar, wpwrBoth},  {4, wpotPage, wpwrNone},
        {5, wpotPage, wpwrBoth},     {1, wpotChar, wpwrBoth},
    };
    for (const Case& k : cases) {
        Window->pmnuGraficOptionsClick(k.tag);
        EXPECT_EQ(image->PositionMode(), k.position) << k.tag;
        EXPECT_EQ(image->Wrap(), k.wrap) << k.tag;
    }
    // Tag 6 switches between two states, so it is compared with the state found here, and the
    // second click must restore it.
    const bool under = image->Mode().contains(wpobjObjectUnderText);
    Window->pmnuGraficOptionsClick(6);
    EXPECT_NE(image->Mode().contains(wpobjObjectUnderText), under);
    Window->pmnuGraficOptionsClick(6);
    EXPECT_EQ(image->Mode().contains(wpobjObjectUnderText), under);
    const int32_t rotation = image->ObjRef()->Rotation();
    Window->pmnuGraficOptionsClick(7);
    // The angle wraps at a full turn: 0 becomes 90, and 270 becomes 0 rather than 360.
    EXPECT_EQ(image->ObjRef()->Rotation(), (rotation + 90) % 360);
    // The extension decides the filter offered when saving, so it is set to a known value: "PNG"
    // gives "PNG Datei|*.PNG".
    image->ObjRef()->SetFileExtension(QStringLiteral("PNG"));
    Window->pmnuGraficOptionsClick(8);
    EXPECT_EQ(filter, QStringLiteral("PNG Datei|*.PNG"));
    QImage back;
    ASSERT_TRUE(back.load(saved));
    // Still 30 x 20 although the object was turned by 90 degrees above: the rotation belongs to
    // the object in the document, and the picture is saved unturned.
    EXPECT_EQ(back.size(), QSize(30, 20));
    // Through the menu's own entries, by tag.
    for (QAction* a : Window->pmnuGraficOptions()->actions())
        if (a->data().toInt() == 4) a->trigger();
    // Before the trigger the image was at wpotChar with wpwrBoth, so both values show that the
    // menu entry reached the same command as the direct call with tag 4.
    EXPECT_EQ(image->PositionMode(), wpotPage);
    EXPECT_EQ(image->Wrap(), wpwrNone);
}

TEST_F(MainWindowEvents, ImageCommands) {
    OpenText("Text\\par");
    // Without a selected image.
    Editor()->SetSelectedObject(nullptr);
    Window->mnuBildOptionsClick();
    EXPECT_TRUE(Ui.Plain.contains(QStringLiteral("Bitte zunächst Bild durch Anklicken auswählen")));
    EXPECT_TRUE(Popups.empty());
    // Free on the page.
    const QString file = WritePicture("frei.bmp", "BMP");
    QStringList asked;
    OpenPictureDialog() = [&](QWidget*, const QString& title, const QString& filter) {
        asked << title << filter;
        return file;
    };
    Window->mnuBildInsertOnPageClick();
    EXPECT_EQ(asked, (QStringList{"Grafikdatei auswählen",
                                  "Bilder (*.bmp;*.jpg;*.png;*.wmf)|*.bmp;*.jpg;*.png;*.wmf"}));
    TWPTextObj* placed = Editor()->InsertedObj();
    ASSERT_TRUE(placed && placed->IsImage());
    // The same position and wrap that tag 4 of the image menu sets.
    EXPECT_EQ(placed->PositionMode(), wpotPage);
    EXPECT_EQ(placed->Wrap(), wpwrNone);
    // With it selected, the options pop up.
    Editor()->SetSelectedObject(placed);
    Window->mnuBildOptionsClick();
    ASSERT_EQ(Popups.size(), 1u);
    EXPECT_EQ(Popups[0].Menu, Window->pmnuGraficOptions());
    // At the caret: the editor's picture dialog with the picture filter.
    QStringList filters;
    // Queued before the command, because the dialog blocks inside the call. The timer fires in the
    // dialog's own event loop, reads the filters and closes it, and the command returns. If no
    // file dialog is active at that moment, filters stays empty and the size check fails.
    QTimer::singleShot(0, [&] {
        if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            filters = d->nameFilters();
            d->reject();
        }
    });
    Window->mnuBildInsertClick();
    ASSERT_EQ(filters.size(), 1);
    EXPECT_TRUE(filters[0].startsWith(QStringLiteral("Bilder (*.bmp;*.jpg;*.png;*.wmf)")))
        << filters[0].toStdString();
}

// --- the choice menu of selection-text fields ---------------------------------------------

TEST_F(MainWindowEvents, SelectionTextFieldOffersItsChoicesBelowItsFirstCharacter) {
    OpenText("Gruß: \\par");
    Editor()->CPMoveDownPar();
    // The first argument is the text shown, the second the list of choices. The quoted choice
    // contains a blank and must reach the menu as one entry without its quotes.
    TWPTextObj* field = Editor()->InputHyperlink(QStringLiteral("Hallo"),
                                                 QStringLiteral("Hallo,Tach,\"Moin Moin\""));
    ASSERT_TRUE(field);
    const QPoint p = PointOf(field);
    // Makes sure the point really hits the field, so that a wrong point is not mistaken for a
    // handler that does nothing.
    ASSERT_EQ(Editor()->CodeInsideOf(p.x(), p.y(), wpobjHyperlink), field);
    MouseDown(p);
    EXPECT_TRUE(Window->Timer1()->isActive());
    EXPECT_EQ(Window->Timer1()->interval(), 100);
    EXPECT_TRUE(Window->Timer1()->isSingleShot());
    EXPECT_TRUE(Editor()->IgnoringMouse());
    EXPECT_TRUE(Popups.empty()) << "nothing before the timer";
    // Set before the timer handler runs, since the hook picks the entry while that handler is
    // still executing.
    Choose = QStringLiteral("Tach");
    // Called directly instead of waiting 100 ms. The handler has to stop the timer itself, as the
    // next check shows; otherwise the menu would come up a second time.
    Window->Timer1Timer();
    EXPECT_FALSE(Window->Timer1()->isActive());
    ASSERT_EQ(Popups.size(), 1u);
    EXPECT_EQ(Popups[0].Menu, Window->HyperPopup());
    EXPECT_EQ(Popups[0].Entries, (QStringList{"Hallo", "Tach", "Moin Moin"}));
    // Calculated again after the choice has changed the field's text. That is sound because the
    // text follows the start mark, so the first character keeps its place. The menu must share its
    // x and lie more than 5 pixels lower.
    const QPoint top = Editor()->viewport()->mapToGlobal(
        Editor()->GetPointFromParLin(field->ParentPar(), field->ParentPosInPar() + 1));
    EXPECT_EQ(Popups[0].At.x(), top.x());
    EXPECT_GT(Popups[0].At.y(), top.y() + 5) << "below the character";
    EXPECT_EQ(field->EmbeddedText(), QStringLiteral("Tach"));
    EXPECT_TRUE(Editor()->Modified());
}

TEST_F(MainWindowEvents, ChoiceMenuOnlyForAFieldThatIsStillThere) {
    OpenText("Gruß: \\par");
    TWPTextObj* field = Editor()->InputHyperlink(QStringLiteral("Hallo"), QStringLiteral("A,B"));
    ASSERT_TRUE(field);
    // A press outside any field starts no timer.
    MouseDown(QPoint(2, 2));
    EXPECT_FALSE(Window->Timer1()->isActive());
    // The field goes between the press and the timer.
    struct Case {
        const char* name;
        std::function<void()> between;
    } const cases[] = {
        {"document cleared", [this] { Editor()->Clear(); }},
        {"field deleted",
         [this] {
             Editor()->SelectAll();
             Editor()->ClearSelection();
         }},
    };
    // Each round presses on a new field, removes it while the timer is pending and then runs the
    // timer handler. The field pointer f may be dangling after between(), so nothing below uses
    // it.
    for (const Case& k : cases) {
        Editor()->Clear();
        TWPTextObj* f = Editor()->InputHyperlink(QStringLiteral("Hallo"), QStringLiteral("A,B"));
        ASSERT_TRUE(f);
        MouseDown(PointOf(f));
        ASSERT_TRUE(Window->Timer1()->isActive()) << k.name;
        k.between();
        // Lays the document out without the field, so that the timer handler meets a valid layout
        // and not positions of removed text.
        Editor()->ReformatAll(false, true);
        Window->Timer1Timer();
        EXPECT_TRUE(Popups.empty()) << k.name;
        Window->HyperPopupClick(QStringLiteral("A")); // a late choice changes nothing
    }
}

// --- keys ------------------------------------------------------------------------------

TEST_F(MainWindowEvents, CtrlBIUToggleTheWritingAttributesAndInsertNothing) {
    OpenText("Text\\par");
    const struct {
        int key;
        int32_t style;
    } rows[] = {{Qt::Key_B, WPSTY_BOLD}, {Qt::Key_I, WPSTY_ITALIC}, {Qt::Key_U, WPSTY_UNDERLINE}};
    const QString before = ParText();
    for (const auto& r : rows) {
        // Reads the attributes afresh on every call and tests a single style bit, so bold, italic
        // and underline are judged separately. If no character style is set at all, AGet returns
        // false and the style counts as off.
        const auto on = [&] {
            int32_t v = 0;
            TWPCurrentWritingmodeAttrInterface* attr = Editor()->TextCursor()->WritingTextAttr();
            attr->ReadAttributes(true);
            return attr->AGet(WPAT_CharStyleON, v) && (v & r.style);
        };
        const bool was = on();
        // The first press must flip the style and the second restore it, whichever state it
        // started in. Each row thus leaves the attributes as it found them for the next.
        Key(r.key, Qt::ControlModifier);
        EXPECT_NE(on(), was) << r.style;
        Key(r.key, Qt::ControlModifier);
        EXPECT_EQ(on(), was) << r.style;
    }
    EXPECT_EQ(ParText(), before);
}

TEST_F(MainWindowEvents, TabCollapsesTheSelectionAndReachesTheEditor) {
    OpenText("abc\\par");
    Editor()->SelectAll();
    ASSERT_TRUE(Editor()->IsSelected());
    // A typed character normally replaces the selection. The window has to drop the selection
    // before the editor handles the tab, or "abc" would be gone.
    Key(Qt::Key_Tab);
    EXPECT_FALSE(Editor()->IsSelected());
    EXPECT_TRUE(ParText().contains(QStringLiteral("abc")));
    EXPECT_TRUE(ParText().contains(QChar(9)));
}

TEST_F(MainWindowEvents, TabInFormViewGoesToTheNextEditField) {
    OpenText("\\par");
    Editor()->InputEditField(QStringLiteral("Vorname"), QStringLiteral("Max"));
    Editor()->InputString(QStringLiteral(" und "));
    Editor()->InputEditField(QStringLiteral("Nachname"), QStringLiteral("Muster"));
    Window->SetView(vmFormular);
    // The caret inside the first field, after "M".
    ASSERT_TRUE(Editor()->TextCursor()->MoveTo(Editor()->GetRTData()->FirstPar(), 2));
    ASSERT_EQ(Editor()->CurrentEditField(), QStringLiteral("Vorname"));
    const QString before = Editor()->text();
    Key(Qt::Key_Tab);
    EXPECT_EQ(Editor()->CurrentEditField(), QStringLiteral("Nachname"));
    EXPECT_EQ(Editor()->text(), before) << "no tab typed in form view";
    // In text view the same key types a tab.
    Window->SetView(vmNormal);
    // The caret is still in the second field, where the last Tab took it, and the view is the one
    // thing that has changed.
    Key(Qt::Key_Tab);
    EXPECT_TRUE(Editor()->text().contains(QChar(9)));
}

TEST_F(MainWindowEvents, F6TogglesSingleCellResizing) {
    OpenText();
    // Read and not assumed, so the test holds for either default; the second press has to lead
    // back to it.
    const bool was = Editor()->EditOptions().contains(wpTableOneCellResizing);
    Key(Qt::Key_F6);
    EXPECT_NE(Editor()->EditOptions().contains(wpTableOneCellResizing), was);
    Key(Qt::Key_F6);
    EXPECT_EQ(Editor()->EditOptions().contains(wpTableOneCellResizing), was);
}

TEST_F(MainWindowEvents, TypographicQuotes) {
    // With the flag on, a quote at the start or after a blank becomes the low opening mark U+201E,
    // and after a letter the closing mark U+201D. With the flag off, the plain character is kept.
    const struct {
        const char* typed;
        bool flag;
        const char16_t* text;
    } rows[] = {
        {"\"", true, u"\u201E"}, {"a \"", true, u"a \u201E"}, {"a\"", true, u"a\u201D"},
        {"a\"", false, u"a\""},  {"\"", false, u"\""},
    };
    OpenText();
    for (const auto& r : rows) {
        Editor()->Clear();
        KtViewFlags().TPKAZ = r.flag;
        Type(QString::fromUtf8(r.typed));
        EXPECT_EQ(ParText(), QString::fromUtf16(r.text)) << r.typed << " " << r.flag;
    }
    // After a tab, a no-break space and a line break.
    KtViewFlags().TPKAZ = true;
    for (char16_t before : {u'\t', char16_t(0x00A0)}) {
        Editor()->Clear();
        // Inserted as text and not typed, since a Tab key press would go through the window's own
        // key handling.
        Editor()->InputString(QString(QChar(before)));
        Type(QStringLiteral("\""));
        EXPECT_EQ(ParText(), QString(QChar(before)) + QChar(0x201E)) << int(before);
    }
    // After a line break (Shift+Enter) the quote opens as well.
    Editor()->Clear();
    Type(QStringLiteral("a"));
    Key(Qt::Key_Return, Qt::ShiftModifier);
    Type(QStringLiteral("\""));
    const QString text = ParText();
    // The three characters are "a", the line break and the quote. Had Enter begun a new paragraph,
    // they would not stand together in one.
    ASSERT_EQ(text.size(), 3) << text.toStdString();
    EXPECT_EQ(text.at(1).unicode(), 10) << "a line break, not a new paragraph";
    EXPECT_EQ(text.at(2).unicode(), 0x201E);
}

TEST_F(MainWindowEvents, HashExpandsATextModuleCode) {
    OpenText();
    QStringList asked;
    // Knows the code in capitals only. Typing "abc#" first asks for the word as written, gets an
    // empty string, asks again for "ABC" and replaces the word; the "#" is swallowed.
    KtTextModules().GetTBFromCode = [&](const QString& code) {
        asked << code;
        return code == QStringLiteral("ABC") ? QStringLiteral("Sehr geehrte Eltern") : QString();
    };
    Type(QStringLiteral("abc#"));
    EXPECT_EQ(ParText(), QStringLiteral("Sehr geehrte Eltern"));
    EXPECT_EQ(asked, (QStringList{"abc", "ABC"}));
    // An unknown word types the "#".
    Editor()->Clear();
    asked.clear();
    Type(QStringLiteral("xyz#"));
    EXPECT_EQ(ParText(), QStringLiteral("xyz#"));
    EXPECT_EQ(asked, (QStringList{"xyz", "XYZ"}));
}

TEST_F(MainWindowEvents, AKeyMarksModifiedAndAsksOneReformat) {
    OpenText("Text\\par");
    Editor()->SetModified(false);
    int reformats = 0;
    // Counts the updates that ask for a reformat. The lambda holds a reference to a local
    // variable, so it has to be taken off the editor before the test ends.
    Editor()->OnDelayedUpdate = [&](TWPCustomRtfEdit*, int32_t& code, int32_t) {
        if (code == WPUPD_Reformat) ++reformats;
    };
    // Lets updates left over from opening the document run first; the counter is set back
    // afterwards so that just the typed key is counted.
    PumpEvents();
    reformats = 0;
    Type(QStringLiteral("x"));
    PumpEvents();
    EXPECT_TRUE(Editor()->Modified());
    EXPECT_GE(reformats, 1);
    // Copying changes nothing.
    Editor()->SetModified(false);
    Editor()->SelectAll();
    Key(Qt::Key_C, Qt::ControlModifier);
    PumpEvents();
    EXPECT_FALSE(Editor()->Modified());
    Editor()->OnDelayedUpdate = nullptr;
}

TEST_F(MainWindowEvents, KeysWhileAModalDialogIsOpenDoNothing) {
    OpenText("Text\\par");
    const QString before = ParText();
    QDialog dialog(Window.get());
    // The events are sent straight to the editor, which Qt's blocking of input to windows behind a
    // modal dialog does not prevent. The refusal must therefore come from the key handling itself.
    // The "#" tries the text-module path and the "x" plain typing; reject() then ends exec().
    QTimer::singleShot(0, [&] {
        Key(Qt::Key_B, Qt::ControlModifier);
        Type(QStringLiteral("#x"));
        dialog.reject();
    });
    dialog.exec();
    EXPECT_EQ(ParText(), before);
}

// --- status, zoom, clear, open dialog -----------------------------------------------------

TEST_F(MainWindowEvents, StatusContextPanel) {
    OpenText("Text \\par");
    TWPTextObj* field =
        Editor()->InputMergeField(QStringLiteral("Schueler.Name"), QStringLiteral("Max"));
    ASSERT_TRUE(field);
    const QPoint p = PointOf(field);
    ASSERT_TRUE(Editor()->OnMouseMove);
    Editor()->OnMouseMove(Editor(), {}, p.x(), p.y());
    EXPECT_EQ(Window->StatusText(4), QStringLiteral("Maus über Datenfeld  Schueler.Name"));
    Editor()->OnMouseMove(Editor(), {}, 1, 1);
    EXPECT_EQ(Window->StatusText(4), QString());
    // The caret in a table.
    ASSERT_TRUE(Editor()->AddTable(2, 2, true));
    ASSERT_TRUE(Editor()->MoveToTable(QString()));
    TParagraph* table = Editor()->Table();
    ASSERT_TRUE(table);
    table->SetName(QStringLiteral("Noten"));
    // Giving the table a name raises no selection event, so the handler is called by hand to
    // refresh the panel.
    Editor()->OnChangeSelection(Editor());
    EXPECT_EQ(Window->StatusText(4), QStringLiteral("Tabelle Noten"));
    // The mouse is over no field here, yet the panel is not emptied as above: with the caret in a
    // table it falls back to the table's name.
    Editor()->OnMouseMove(Editor(), {}, 1, 1);
    EXPECT_EQ(Window->StatusText(4), QStringLiteral("Tabelle Noten"));
    // Edit fields.
    bool abort = false;
    Editor()->OnEditFieldFocus(Editor(), QStringLiteral("Vorname"), true, nullptr, abort);
    EXPECT_EQ(Window->StatusText(4), QStringLiteral("Cursor in Datenfeld  Vorname"));
    // Leaving the edit field empties the panel, even though a table name stood there before the
    // field was entered.
    Editor()->OnEditFieldFocus(Editor(), QStringLiteral("Vorname"), false, nullptr, abort);
    EXPECT_EQ(Window->StatusText(4), QString());
}

TEST_F(MainWindowEvents, ClickAndCompletedWordRunUpdateStatus) {
    OpenText("eins zwei\\par");
    const std::function<void()> events[] = {
        [this] {
            bool ignore = false;
            Editor()->OnClick(Editor(), 0, 1, 1, ignore);
        },
        [this] {
            char16_t last = u' ';
            Editor()->AfterCompleteWordEvent(Editor(), last);
        },
    };
    // Follows the word count of the document: 2 from "eins zwei", then 3 and 4 as each round adds
    // "mehr ". Checking that the new number is absent before the event and present after it shows
    // that this event brought the update.
    int words = 2;
    for (const auto& fire : events) {
        Editor()->InputString(QStringLiteral("mehr "));
        Editor()->ReformatAll(false, false);
        ++words;
        EXPECT_FALSE(Window->StatusText(3).contains(QStringLiteral("Wörter: %1").arg(words)));
        fire();
        EXPECT_TRUE(Window->StatusText(3).contains(QStringLiteral("Wörter: %1").arg(words)))
            << Window->StatusText(3).toStdString();
    }
}

TEST_F(MainWindowEvents, ZoomDecidesTheScrollBars) {
    OpenText();
    // Both automatic modes fit the page width, so a vertical bar is enough. At a fixed zoom the
    // page may be wider than the window and needs both bars; this row comes last, so the handler
    // has to change the setting for it.
    const struct {
        TWPAutoZoom zoom;
        TScrollStyle bars;
    } rows[] = {
        {wpAutoZoomFullPage, ssVertical}, {wpAutoZoomWidth, ssVertical}, {wpAutoZoomOff, ssBoth}};
    for (const auto& r : rows) {
        Editor()->SetAutoZoom(r.zoom);
        if (r.zoom == wpAutoZoomOff) Editor()->SetZooming(75);
        Editor()->OnChangeZooming(Editor());
        EXPECT_EQ(Editor()->ScrollBars(), r.bars) << int(r.zoom);
    }
}

TEST_F(MainWindowEvents, AClearedEditorWritesInArial11) {
    OpenText("Text\\par");
    Editor()->Clear();
    QString font;
    float size = 0;
    TWPCurrentWritingmodeAttrInterface* attr = Editor()->TextCursor()->WritingTextAttr();
    // Refreshes the attributes before they are read. The size can be compared exactly below
    // because 11 has an exact float value.
    attr->ReadAttributes(true);
    ASSERT_TRUE(attr->GetFontName(font));
    ASSERT_TRUE(attr->GetFontSize(size));
    EXPECT_EQ(font, QStringLiteral("Arial"));
    EXPECT_EQ(size, 11.0f);
}

// Notes which dialogs were asked for and reports success without opening any, so the test is not
// held up by a modal window.
class RecordingDialogs : public IWPDialogCollection {
public:
    std::vector<TWPCustomRtfEditDialog> Kinds;
    bool ExecuteFor(TWPCustomRtfEditDialog kind, TWPCustomRtfEdit*, const QString&) override {
        Kinds.push_back(kind);
        return true;
    }
};

TEST_F(MainWindowEvents, StyleDialogRequestsGoToTheDialogCollection) {
    OpenText();
    RecordingDialogs dialogs;
    Editor()->SetWPDialogCollection(&dialogs);
    for (TWPCustomRtfEditDialog kind :
         {wpdiaEditCurrentStyle, wpdiaCreateNewStyle, wpdiaEditStyleSheet, wpdiaPrint}) {
        bool handled = false;
        Editor()->OnOpenDialog(Editor(), kind, handled);
        // The three style dialogs are taken over and reported as handled. Print is left to the
        // editor and must not reach the collection, hence three recorded kinds for four requests.
        EXPECT_EQ(handled, kind != wpdiaPrint) << int(kind);
    }
    EXPECT_EQ(dialogs.Kinds.size(), 3u);
    // The collection is a local object, so the editor must let go of it before it is destroyed.
    Editor()->SetWPDialogCollection(nullptr);
}

// --- the text pop-up and the handlers nothing binds --------------------------------------

TEST_F(MainWindowEvents, TextPopupShowsTableEntriesOnlyInATable) {
    OpenText("Text\\par");
    QMenu* popup = Window->pmnuText();
    // The text-module entry lives in the text-module commands; its
    // enabling is decided here.
    QAction* saveAsTB =
        popup->addAction(QStringLiteral("Markierten Text als Textbaustein speichern"));
    // Finds an entry by its caption and returns null if there is none. The loop below asserts all
    // the captions used later, so they can be dereferenced there without further checks.
    const auto action = [&](const char* caption) -> QAction* {
        for (QAction* a : popup->actions())
            if (a->text() == QString::fromUtf8(caption)) return a;
        return nullptr;
    };
    for (const char* c : {"Rückgängig", "Ausschneiden", "Kopieren", "Einfügen", "Alles Markieren",
                          "Tabelleneigenschaften...", "Kopie der aktuellen Tabellenzeile einfügen"})
        ASSERT_TRUE(action(c)) << c;
    // The menu is never opened, so its signal is emitted by hand. Visibility and enabling are
    // worked out when it arrives; each change of selection or caret therefore needs a new emit
    // before the entries are checked.
    Q_EMIT popup->aboutToShow();
    EXPECT_FALSE(action("Tabelleneigenschaften...")->isVisible());
    EXPECT_FALSE(action("Kopie der aktuellen Tabellenzeile einfügen")->isVisible());
    EXPECT_FALSE(saveAsTB->isEnabled());
    Editor()->SelectAll();
    Q_EMIT popup->aboutToShow();
    EXPECT_TRUE(saveAsTB->isEnabled());
    // Select all, copy, cut and undo from the pop-up.
    Editor()->HideSelection();
    action("Alles Markieren")->trigger();
    EXPECT_TRUE(Editor()->IsSelected());
    action("Ausschneiden")->trigger();
    EXPECT_TRUE(Editor()->IsEmpty());
    action("Einfügen")->trigger();
    EXPECT_TRUE(ParText().contains(QStringLiteral("Text")));
    action("Rückgängig")->trigger();
    // In a table row.
    ASSERT_TRUE(Editor()->AddTable(2, 2, true));
    ASSERT_TRUE(Editor()->MoveToCell(0, 0, QString()));
    Q_EMIT popup->aboutToShow();
    EXPECT_TRUE(action("Tabelleneigenschaften...")->isVisible());
    EXPECT_TRUE(action("Kopie der aktuellen Tabellenzeile einfügen")->isVisible());
    const int rows = Editor()->TableRowCount();
    // Kept from before the copy, to show that the new row comes directly after the current one and
    // in the same table.
    TParagraph* row = Editor()->TableRow();
    action("Kopie der aktuellen Tabellenzeile einfügen")->trigger();
    EXPECT_EQ(Editor()->TableRowCount(), rows + 1);
    ASSERT_TRUE(row->NextPar());
    EXPECT_EQ(row->NextPar()->ParentTable(), row->ParentTable());
}

// The pop-up's copy of a row is one undo step: "Rückgängig" takes the copy
// out again and leaves what was typed before it where it was typed. Before,
// the copy recorded nothing: undo took back the typing instead and, the
// rows below the copy having moved down by one, wrote the old text into the
// copy.
TEST_F(MainWindowEvents, ThePopUpsRowCopyIsUndoneAsOneStep) {
    OpenText("\\trowd\\cellx2000\\cellx4000 a\\cell b\\cell\\row"
             "\\trowd\\cellx2000\\cellx4000 c\\cell d\\cell\\row\\pard Ende\\par");
    QMenu* popup = Window->pmnuText();
    QAction* copy = nullptr;
    QAction* undo = nullptr;
    for (QAction* a : popup->actions()) {
        if (a->text() == QStringLiteral("Kopie der aktuellen Tabellenzeile einfügen")) copy = a;
        if (a->text() == QStringLiteral("Rückgängig")) undo = a;
    }
    ASSERT_TRUE(copy && undo);
    // Joins the texts of the body's paragraphs in document order. Empty ones are skipped, which
    // drops the paragraphs that hold no text of their own, so the rows read simply as
    // a|b|c|d|Ende.
    const auto cells = [this] {
        QStringList all;
        for (TParagraph* p = Editor()->Memo()->Body()->FirstPar(); p; p = p->Next())
            if (!p->Text().isEmpty()) all << p->Text();
        return all.join(QLatin1Char('|'));
    };
    // The first argument is the column and the second the row: (0, 1) is the cell with "c". One
    // position further the "X" lands behind it and gives "cX".
    ASSERT_TRUE(Editor()->MoveToCell(0, 1, QString()));
    Editor()->SetCPPosition(Editor()->CPPosition() + 1);
    Type(QStringLiteral("X"));
    ASSERT_EQ(cells(), QStringLiteral("a|b|cX|d|Ende"));
    // The copied row must lie above the typed one. The copy then pushes "cX" from the second row
    // to the third, and the two undo steps have to cope with that shift: the first removes the
    // copy, the second takes the "X" out of the right cell.
    ASSERT_TRUE(Editor()->MoveToCell(0, 0, QString()));
    Q_EMIT popup->aboutToShow();
    copy->trigger();
    ASSERT_EQ(cells(), QStringLiteral("a|b|a|b|cX|d|Ende"));
    undo->trigger();
    EXPECT_EQ(cells(), QStringLiteral("a|b|cX|d|Ende"));
    undo->trigger();
    EXPECT_EQ(cells(), QStringLiteral("a|b|c|d|Ende"));
}

TEST_F(MainWindowEvents, TextPopupCopiesAndUndoes) {
    OpenText("Hallo\\par");
    QMenu* popup = Window->pmnuText();
    const auto action = [&](const char* caption) -> QAction* {
        for (QAction* a : popup->actions())
            if (a->text() == QString::fromUtf8(caption)) return a;
        return nullptr;
    };
    for (const char* c : {"Kopieren", "Einfügen", "Rückgängig", "Alles Markieren"})
        ASSERT_TRUE(action(c)) << c;
    Q_EMIT popup->aboutToShow();
    action("Alles Markieren")->trigger();
    action("Kopieren")->trigger();
    EXPECT_EQ(ParText(), QStringLiteral("Hallo")) << "copying keeps the text";
    // With the selection still in place, pasting would replace "Hallo" by itself. Position 5 is
    // the end of the word, so the pasted text is appended.
    Editor()->TextCursor()->HideSelection();
    Editor()->SetCPPosition(5);
    action("Einfügen")->trigger();
    EXPECT_EQ(ParText(), QStringLiteral("HalloHallo"));
    action("Rückgängig")->trigger();
    EXPECT_EQ(ParText(), QStringLiteral("Hallo"));
}

TEST_F(MainWindowEvents, HandlersNothingBindsWorkWhenCalled) {
    OpenText("Name: \\par");
    const auto bearbeiten = [&](const char* caption) -> QAction* {
        for (QAction* a : Menus().mnuBearbeiten->menu()->actions())
            if (a->text() == QString::fromUtf8(caption)) return a;
        return nullptr;
    };
    // All four combinations, so each entry is seen to follow its own argument: the selection
    // governs copying and cutting, the clipboard pasting.
    const struct {
        bool selected, clipboard;
    } rows[] = {{true, false}, {false, true}, {false, false}, {true, true}};
    for (const auto& r : rows) {
        Window->EditorEditStateChanged(r.selected, r.clipboard);
        EXPECT_EQ(bearbeiten("&Kopieren")->isEnabled(), r.selected);
        EXPECT_EQ(bearbeiten("&Ausschneiden")->isEnabled(), r.selected);
        EXPECT_EQ(bearbeiten("&Einfügen")->isEnabled(), r.clipboard);
    }
    Window->EditorChangeCursorLine();
    // The total number of pages is left out of the comparison; the leading blank is part of the
    // panel's text.
    EXPECT_TRUE(Window->StatusText(2).startsWith(QStringLiteral(" Seite 1 von")));
    // The caret goes into the first edit field.
    Editor()->CPMoveDownPar();
    Editor()->InputEditField(QStringLiteral("Vorname"), QStringLiteral("Max"));
    Editor()->InputString(QStringLiteral(" und "));
    Editor()->InputEditField(QStringLiteral("Nachname"), QStringLiteral("Muster"));
    // Called while the caret is behind the second field, so it has to travel back past that one to
    // reach "Vorname".
    Window->GotoFirstEditField();
    EXPECT_EQ(Editor()->CurrentEditField(), QStringLiteral("Vorname"));
}

} // namespace

// Undo and redo by their keys as the user presses them in the window, after
// words typed, paragraphs inserted at once (as a text module comes) and a
// table: after every key the caret stands in the text and the status bar
// counts its page; Ctrl+Y and Shift+Ctrl+Z bring back what Ctrl+Z took.
TEST_F(MainWindowEvents, UndoAndRedoKeysKeepTheCaretInTheText) {
    // Unlike the cell list of the row-copy test, this keeps empty paragraphs, so a paragraph that
    // was split or left over by an undo also shows as a difference.
    const auto text = [&] {
        Editor()->FlushInputBuffer();
        QStringList pars;
        for (TParagraph* p = Editor()->Memo()->Body()->FirstPar(); p; p = p->globalnext())
            pars << p->Text();
        return pars.join(u'|');
    };
    const struct {
        const char* name;
        std::function<void()> edit;
    } edits[] = {
        {"typed",
         [&] {
             Type(QStringLiteral("Liebe Eltern"));
             Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
             Type(QStringLiteral("am Freitag"));
         }},
        {"paragraphs at once", [&] { Editor()->InputString(QStringLiteral("eins\rzwei\rdrei")); }},
        {"a table",
         [&] {
             Type(QStringLiteral("ab"));
             Editor()->TableAdd(3, 2, {});
             Type(QStringLiteral("cd"));
         }},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.name);
        // Destroys the previous window first, so every kind of edit starts with a new editor and
        // an empty undo history.
        Window.reset();
        OpenText();
        QApplication::setActiveWindow(Window.get());
        e.edit();
        PumpEvents();
        // The text after each step: index 0 as edited, 1 and 2 after the two undos, 3 after Ctrl+Y
        // and 4 after Shift+Ctrl+Z.
        std::vector<QString> seen{text()};
        const int32_t typedAt = Editor()->CPPosition();
        const struct {
            const char* name;
            int key;
            Qt::KeyboardModifiers mods;
        } keys[] = {
            {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier},
            {"Ctrl+Z again", Qt::Key_Z, Qt::ControlModifier},
            {"Ctrl+Y", Qt::Key_Y, Qt::ControlModifier},
            {"Shift+Ctrl+Z", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier},
        };
        for (const auto& k : keys) {
            Key(k.key, k.mods);
            PumpEvents();
            seen.push_back(text());
            // Brings the panel up to date at once, so that it describes the caret as this key left
            // it.
            Window->UpdateStatus();
            EXPECT_NE(Editor()->TextCursor()->active_paragraph, nullptr) << k.name;
            EXPECT_EQ(Window->StatusText(2), QStringLiteral(" Seite 1 von 1")) << k.name;
        }
        // Each redo brings back the text as it was before the newest undo
        // that changed it, the last one the text as typed.
        EXPECT_NE(seen[1], seen[0]) << "the first undo takes something away";
        // How many steps an edit makes is left open. If the second undo changed the text, Ctrl+Y
        // must return to the state before it, seen[1]. If one undo had already taken everything,
        // seen[2] equals seen[1], and Ctrl+Y must bring back the whole text, seen[0].
        const QString beforeSecond = seen[2] != seen[1] ? seen[1] : seen[0];
        EXPECT_EQ(seen[3], beforeSecond) << "Ctrl+Y";
        EXPECT_EQ(seen[4], seen[0]) << "Shift+Ctrl+Z";
        EXPECT_EQ(Editor()->CPPosition(), typedAt) << "the caret is back where the typing ended";
        // Undone again and typed on: the keys write where the caret stands.
        Key(Qt::Key_Z, Qt::ControlModifier);
        Key(Qt::Key_Z, Qt::ControlModifier);
        Type(QStringLiteral("x"));
        // None of the edits above contains an "x", so finding one proves that this key was written
        // into the text after the undos.
        EXPECT_TRUE(text().contains(u'x')) << text().toStdString();
    }
}
