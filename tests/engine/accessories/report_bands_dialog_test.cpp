// The report band editor on a real editor whose document is a small report
// template: the form filled from the band at the cursor (headers inside
// and outside groups, groups, data bands), every setting written at once,
// field and page-number insertion, the component's life with its engine
// (rebinding, engines and documents going), the dialog collection's slot,
// the merge component's entry, and the form in German.
#include "dialog_test_fixture.h"
#include "german_texts.h"

#include "../../recording_message_presenter.h"
#include "engine/accessories/report_bands_dialog.h"
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/editor/rtf_data_collection.h"
#include "engine/merge/merge_startup.h"
#include "engine/merge/report_band.h"
#include "engine/merge/report_bands_dialog.h"
#include "engine/merge/super_merge.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace verbora {
namespace {

using testing::DialogEditorFixture;

// Reads the entries by index, so order and duplicates are kept and an empty box gives an empty
// list. Tests compare the result with a whole QStringList, which checks the number of entries,
// their order and their text in one step.
QStringList Items(const QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// The visible tab headers of a page control.
QStringList VisibleTabs(const QTabWidget* tabs) {
    // count() includes hidden pages, so each one is asked for its own visibility. The form keeps
    // pages it does not show in the tab widget, and a plain list of the tab texts would name those
    // as well.
    QStringList out;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->isTabVisible(i)) out << tabs->tabText(i);
    return out;
}

// The opening merge fields of a paragraph: name and the text they hold.
struct Field {
    // The defaulted comparison lets EXPECT_EQ compare single fields and whole vectors of them. Two
    // fields are equal only if both the name and the held text match.
    QString name, text;
    bool operator==(const Field&) const = default;
};
// Walks the paragraph position by position, because an object such as a field mark takes one
// character place. For a field Name holding "Vorname" at the start of a paragraph, the opening
// mark is at 0, the text at 1 to 7 and the closing mark at 8, so end becomes 8 and GetSubText(1,
// 7) is read.
std::vector<Field> MergeFields(TParagraph* par) {
    std::vector<Field> out;
    for (int32_t i = 0; i < par->CharCount; ++i) {
        TWPTextObj* obj = par->GetObjectRef(i);
        // Positions with ordinary text have no object, so the null test comes before the type is
        // read. Closing marks are skipped too, otherwise each field would be listed twice.
        if (!obj || obj->ObjType() != wpobjMergeField || !obj->IsOpening()) continue;
        int32_t end = i + 1;
        // Stops at the next merge field mark of either kind, or at the end of the paragraph if
        // none follows. An empty field leaves end at i + 1, which gives a length of 0. The outer
        // loop goes on at i + 1 and not at end, so no opening mark is passed over.
        while (end < par->CharCount &&
               !(par->GetObjectRef(end) && par->GetObjectRef(end)->ObjType() == wpobjMergeField))
            ++end;
        out.push_back({obj->Name(), par->GetSubText(i + 1, end - i - 1, true)});
    }
    return out;
}

// Text objects stand for one position and have no closing mark to look for, unlike merge fields,
// so one pass that collects the names is enough. The names come in paragraph order, which is the
// order of insertion when the cursor moves on after each one.
QStringList TextFieldNames(TParagraph* par) {
    QStringList out;
    for (int32_t i = 0; i < par->CharCount; ++i)
        if (TWPTextObj* obj = par->GetObjectRef(i); obj && obj->ObjType() == wpobjTextObject)
            out << obj->Name();
    return out;
}

// A report template in the editor's document:
//   Kopf           top-level header band (odd pages)
//   Gruppe         group "Schueler"
//     GKopf        header band (outside data, prepare code)
//     Daten        data band
//     GFuss        footer band
//   Ende           plain text
class ReportBandsDialogTest : public ::testing::Test, public DialogEditorFixture {
protected:
    // Builds the template paragraph by paragraph. Each paragraph gets its type before
    // GetParagraphBand is asked for its settings, and the engine and the dialog are connected only
    // when the document is complete. The dialog gets its editor and database names here but no
    // engine; each test binds that itself, mostly through OpenOn.
    ReportBandsDialogTest() {
        // The startup is done once for the whole process, while this constructor runs for every
        // test, so the state is asked first.
        if (!VerboraMergeStarted()) VerboraMergeStartup();
        kesto::platform::SetMessagePresenter(&messages);
        TWPRTFDataBlock* body = edit->Memo()->Body();
        // The body already has a first paragraph, which becomes the header band; only the later
        // ones are appended. The children of the group are made with AppendChild, and this nesting
        // is what makes the form treat GKopf differently from Kopf.
        header = body->FirstPar();
        header->SetText(QStringLiteral("Kopf"));
        header->SetParagraphType(wpIsReportHeaderBand);
        group = body->AppendNewPar(true);
        group->SetParagraphType(wpIsReportGroup);
        groupHeader = group->AppendChild();
        groupHeader->SetText(QStringLiteral("GKopf"));
        groupHeader->SetParagraphType(wpIsReportHeaderBand);
        data = group->AppendChild();
        data->SetText(QStringLiteral("Daten"));
        data->SetParagraphType(wpIsReportDataBand);
        groupFooter = group->AppendChild();
        groupFooter->SetText(QStringLiteral("GFuss"));
        groupFooter->SetParagraphType(wpIsReportFooterBand);
        plain = body->AppendNewPar(true);
        plain->SetText(QStringLiteral("Ende"));

        // The settings are written straight into the bands, past the form, so the tests can tell
        // what the form reads from what it writes. FCond and FOptions are bit sets built with
        // MergeBit, while FShowOnPage holds a single value.
        GetParagraphBand(header)->FShowOnPage = wpmShowOdd;
        GetParagraphBand(group)->FAlias = QStringLiteral("Schueler");
        TWPBand* gh = GetParagraphBand(groupHeader);
        gh->FCond = MergeBit(wpmOutsideData);
        gh->FPrepareCode = QStringLiteral("x := 1");
        gh->FStartCode = QStringLiteral("y := 2");
        GetParagraphBand(data)->FOptions = MergeBit(wppNewPageAfter);

        // The paragraphs were changed directly and not through the editor, so the layout is marked
        // as outdated and rebuilt before a test moves the cursor through it.
        Doc()->NeedReformat(true);
        edit->ReformatAll(true, false);
        // Source and destination are the same document: the engine works on the template that the
        // editor shows, so bands made or deleted through the form appear in the editor's own
        // paragraphs.
        merge.SetSourceDest(Doc(), Doc());
        dlg.SetEditBox(edit.get());
        dlg.SetDataBases(
            {QStringLiteral("Klasse"), QStringLiteral("Schueler"), QStringLiteral("Zeugnis")});
    }
    // Takes the connections down from the outside in: first the form, then the engine's hold on
    // the document, and last the message presenter. The presenter is a member of this object, so
    // the global pointer to it has to be reset before the member is gone.
    ~ReportBandsDialogTest() override {
        dlg.Close();
        merge.SetSourceDest(nullptr, nullptr);
        kesto::platform::SetMessagePresenter(nullptr);
    }

    TWPRTFDataCollectionBase* Doc() { return edit->GetRTData(); }
    // The cursor to the start of a paragraph, as a click does.
    void Enter(TParagraph* par) { Doc()->Cursor()->MoveTo(par, 0); }
    // Null until a form has been made, and null again after Close. Tests use it to see whether a
    // cursor move alone has opened the form.
    TWPReportBandsDialogForm* Form() { return dlg.Form(); }
    // The dialog bound to the engine, its form open on a paragraph.
    TWPReportBandsDialogForm* OpenOn(TParagraph* par) {
        // The engine is bound before the cursor moves, so entering a band can open the form by
        // itself. On a paragraph without a band nothing opens, and Execute makes the form instead.
        // If a form is already there, the same one is returned.
        dlg.SetSuperMerge(&merge);
        Enter(par);
        if (!dlg.Form()) dlg.Execute();
        return dlg.Form();
    }

    // Handling one event can post another, so the queue is worked off three times. Tests need this
    // after leaving a band, since the form learns of that only through the event loop.
    static void Pump() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // dialog goes before the engine it is bound to, and the engine before the presenter.
    kesto::test::TRecordingMessagePresenter messages;
    TWPSuperMerge merge;
    TWPReportBandsDialog dlg;
    // These point into the editor's document and are not freed here. They are valid only as long
    // as that text exists; after the editor is cleared a test must not use them again.
    TParagraph *header = nullptr, *group = nullptr, *groupHeader = nullptr, *data = nullptr,
               *groupFooter = nullptr, *plain = nullptr;
};

TEST_F(ReportBandsDialogTest, AHeaderBandInsideAGroupShowsItsConditions) {
    TWPReportBandsDialogForm* f = OpenOn(groupHeader);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->CheckOutsideData->isEnabled());
    EXPECT_TRUE(f->CheckBetweenData->isEnabled());
    // The box for stretched data is enabled like the other two conditions but stays hidden, as
    // checked further down. Being enabled and being visible are therefore set independently.
    EXPECT_TRUE(f->CheckStretchedData->isEnabled());
    EXPECT_TRUE(f->CheckOutsideData->isChecked());
    EXPECT_FALSE(f->CheckBetweenData->isChecked());
    // The prepare code is shown, but only groups and data bands run it.
    EXPECT_FALSE(f->PrepareCode->isEnabled());
    EXPECT_EQ(f->PrepareCode->text(), "x := 1");
    EXPECT_TRUE(f->StartCode->isEnabled());
    EXPECT_EQ(f->StartCode->text(), "y := 2");
    // Visibility inside a group is only "always hidden".
    EXPECT_FALSE(f->OnOffCheck->isHidden());
    EXPECT_TRUE(f->VisibleCombo->isHidden());
    EXPECT_EQ(f->BandTypeCombo->currentText(), "Header");
    EXPECT_FALSE(f->DatabaseCombo->isEnabled());
    EXPECT_FALSE(f->CheckForceNewPage->isEnabled());
    EXPECT_FALSE(f->CheckStretchable->isEnabled());
    EXPECT_TRUE(f->CheckStretchedData->isHidden());
    EXPECT_FALSE(f->ApplyFormulas->isEnabled());

    // The boxes write at once.
    f->CheckBetweenData->setChecked(true);
    // The set goes from outside, to outside and between, to between alone. The exact comparison
    // shows that each box changes only its own bit and leaves that of the other one in place.
    f->CheckOutsideData->setChecked(false);
    EXPECT_EQ(GetParagraphBand(groupHeader)->FCond, MergeBit(wpmBetweenData));
    // The single box stands for two values of the same field that the page list edits elsewhere:
    // checked writes wpmHide, unchecked writes wpmShowAll. Any other page setting is lost once the
    // box has been switched.
    f->OnOffCheck->setChecked(true);
    EXPECT_EQ(GetParagraphBand(groupHeader)->FShowOnPage, wpmHide);
    f->OnOffCheck->setChecked(false);
    EXPECT_EQ(GetParagraphBand(groupHeader)->FShowOnPage, wpmShowAll);
}

TEST_F(ReportBandsDialogTest, ATopLevelHeaderChoosesItsPages) {
    TWPReportBandsDialogForm* f = OpenOn(header);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->VisibleCombo->isHidden());
    EXPECT_TRUE(f->OnOffCheck->isHidden());
    EXPECT_TRUE(f->VisibleCombo->isEnabled());
    // The page list is in the order of the enumeration, so the entry index is the stored value.
    // The fixture gave this band wpmShowOdd, and that number must be the selected index.
    EXPECT_EQ(f->VisibleCombo->currentIndex(), int(wpmShowOdd));
    // Outside a group there are no conditions; the prepare code is open.
    EXPECT_FALSE(f->CheckOutsideData->isEnabled());
    EXPECT_FALSE(f->CheckOutsideData->isChecked());
    EXPECT_TRUE(f->PrepareCode->isEnabled());
    // The entry is looked up by its text and not by a fixed index, so this checks that the caption
    // and the value written belong together.
    f->VisibleCombo->setCurrentIndex(f->VisibleCombo->findText("on odd, not first page"));
    EXPECT_EQ(GetParagraphBand(header)->FShowOnPage, wpmShowOddNotFirst);
}

TEST_F(ReportBandsDialogTest, AGroupSelectsItsAliasAmongTheDatabases) {
    struct Case {
        const char* alias;
        int index;
    };
    // The index is the alias's place in the list: "Schueler" is the second of three names, hence
    // 1. An unknown alias and an empty one both give -1, meaning that nothing is selected.
    for (const Case& c :
         {Case{"Schueler", 1}, Case{"Zeugnis", 2}, Case{"Unbekannt", -1}, Case{"", -1}}) {
        GetParagraphBand(group)->FAlias = QString::fromLatin1(c.alias);
        TWPReportBandsDialogForm* f = OpenOn(group);
        ASSERT_NE(f, nullptr);
        // The alias was changed directly in the band, and from the second round on the cursor is
        // already in the group, so no band change can be relied on to refresh the form. It is
        // therefore told to read the band again.
        f->UpdateFrom(&merge);
        EXPECT_EQ(Items(f->DatabaseCombo), (QStringList{"Klasse", "Schueler", "Zeugnis"}));
        EXPECT_TRUE(f->DatabaseCombo->isEnabled()) << c.alias;
        EXPECT_EQ(f->DatabaseCombo->currentIndex(), c.index) << c.alias;
        EXPECT_FALSE(f->BandTypeCombo->isEnabled());
        EXPECT_EQ(f->BandTypeCombo->currentIndex(), -1);
        EXPECT_FALSE(f->OnOffCheck->isHidden());
        // The alias stays as it was: filling the list is no choice.
        EXPECT_EQ(GetParagraphBand(group)->FAlias, QString::fromLatin1(c.alias));
    }
    TWPReportBandsDialogForm* f = Form();
    // Now the selection changes by choice and not by filling, so it is written. Index 0 stores
    // "Klasse" and -1 stores an empty alias, whereas the -1 that came from an unknown alias above
    // left the band untouched.
    f->DatabaseCombo->setCurrentIndex(0);
    EXPECT_EQ(GetParagraphBand(group)->FAlias, "Klasse");
    f->DatabaseCombo->setCurrentIndex(-1);
    EXPECT_EQ(GetParagraphBand(group)->FAlias, "");
    // "New Page after Text" applies to groups too.
    f->CheckForceNewPage->setChecked(true);
    EXPECT_EQ(GetParagraphBand(group)->FOptions, MergeBit(wppNewPageAfter));
    EXPECT_FALSE(f->CheckStretchable->isChecked());
    EXPECT_FALSE(f->CheckStretchable->isEnabled());
}

TEST_F(ReportBandsDialogTest, ADataBandBecomesAFooterAtOnce) {
    TWPReportBandsDialogForm* f = OpenOn(data);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->BandTypeCombo->currentText(), "Text");
    EXPECT_TRUE(f->CheckForceNewPage->isChecked());
    EXPECT_TRUE(f->CheckForceNewPage->isEnabled());
    // "Stretch Text" is shown checked for data bands and never enabled.
    EXPECT_TRUE(f->CheckStretchable->isChecked());
    EXPECT_FALSE(f->CheckStretchable->isEnabled());
    EXPECT_FALSE(f->CheckOutsideData->isEnabled());
    // The number of bands is kept for the end of the test: changing the type must convert the
    // paragraph in place, neither adding a band nor dropping one.
    const int32_t bands = merge.Bands.Count();

    f->BandTypeCombo->setCurrentIndex(f->BandTypeCombo->findText("Footer"));
    // Type and style are two separate values, one on the paragraph and one on its band. Both must
    // change together, and the engine must still regard the same paragraph as the current one.
    EXPECT_EQ(data->ParagraphType(), wpIsReportFooterBand);
    // Fixes the number behind the type as well, since the tree lists in later tests are written
    // with these numbers.
    EXPECT_EQ(int(data->ParagraphType()), 14);
    EXPECT_EQ(GetParagraphBand(data)->FStyle, wpmFooter);
    EXPECT_EQ(merge.Bands.CurrentBandPar(), data);
    // The form shows the footer of a group at once: conditions, no page
    // option.
    EXPECT_EQ(f->BandTypeCombo->currentText(), "Footer");
    // No events are processed between the choice and these checks, so the form must refresh itself
    // within the same call. A footer inside a group has conditions, which the data band had not.
    EXPECT_TRUE(f->CheckOutsideData->isEnabled());
    EXPECT_FALSE(f->CheckForceNewPage->isEnabled());
    EXPECT_FALSE(f->PrepareCode->isEnabled());
    EXPECT_EQ(merge.Bands.Count(), bands);
}

TEST_F(ReportBandsDialogTest, FormulasAndOptionLinesAreAppliedByTheirButtons) {
    TWPReportBandsDialogForm* f = OpenOn(data);
    ASSERT_NE(f, nullptr);
    TWPBand* band = GetParagraphBand(data);
    EXPECT_FALSE(f->ApplyFormulas->isEnabled());
    // Setting the text from code is enough to enable both buttons, so they follow the text itself
    // and not the keyboard. The options memo further down behaves differently.
    f->StartCode->setText(QStringLiteral("a := 1"));
    EXPECT_TRUE(f->ApplyFormulas->isEnabled());
    EXPECT_TRUE(f->IgnoreChange->isEnabled());
    // Typing alone writes nothing.
    EXPECT_EQ(band->FStartCode, "");
    f->ApplyFormulas->click();
    EXPECT_EQ(band->FStartCode, "a := 1");
    EXPECT_FALSE(f->ApplyFormulas->isEnabled());

    // "Reset" reloads the band's texts.
    f->FinishCode->setText(QStringLiteral("b := 2"));
    // Reset has to drop "b := 2" without storing it: the box takes the band's empty finish code
    // again, and the band is checked as well. Afterwards there is nothing left to undo and the
    // button is disabled.
    f->IgnoreChange->click();
    EXPECT_EQ(f->FinishCode->text(), "");
    EXPECT_EQ(band->FFinishCode, "");
    EXPECT_FALSE(f->IgnoreChange->isEnabled());

    // Opening the page-number menu applies the edits as well.
    f->PrepareCode->setText(QStringLiteral("c := 3"));
    // The signal is sent by hand, so the connected handler runs without a menu opening on the
    // screen.
    Q_EMIT f->PageNumMenu->aboutToShow();
    EXPECT_EQ(band->FPrepareCode, "c := 3");

    // The memo: a key enables "Apply", which writes the lines.
    EXPECT_FALSE(f->ApplyOptions->isEnabled());
    f->OptionsStrings->setPlainText(QStringLiteral("?Name=Max\nfrei\n"));
    // Setting the memo's text does not count as a key press, so the handler for it is called
    // directly. Without this call "Apply" would stay disabled and the click would do nothing.
    f->OptionsKeyPressed();
    EXPECT_TRUE(f->ApplyOptions->isEnabled());
    f->ApplyOptions->click();
    // The memo's three line breaks' worth of input gives two entries: the final newline adds no
    // empty third line. Read back into the memo, the text therefore ends after "frei".
    EXPECT_EQ(band->FBandOptions, (QStringList{"?Name=Max", "frei"}));
    EXPECT_FALSE(f->ApplyOptions->isEnabled());
    f->UpdateFrom(&merge);
    EXPECT_EQ(f->OptionsStrings->toPlainText(), "?Name=Max\nfrei");
}

TEST_F(ReportBandsDialogTest, WithoutABandEverySettingIsDisabledAndWritesNothing) {
    TWPReportBandsDialogForm* f = OpenOn(data);
    ASSERT_NE(f, nullptr);
    // The cursor tells of the band it leaves before it moves; once it has
    // moved the form shows that there is no band.
    Enter(plain);
    EXPECT_TRUE(f->BandTypeCombo->isEnabled());
    Pump();
    EXPECT_EQ(f->WPSuperMerge, &merge);
    // The widgets are of different classes, so the element type of the list is named; it could not
    // be deduced from the mixed pointers. The object name in the message tells which control
    // failed.
    for (QWidget* w : std::initializer_list<QWidget*>{
             f->VisibleCombo, f->DatabaseCombo, f->BandTypeCombo, f->StartCode, f->PrepareCode,
             f->FinishCode, f->CheckOutsideData, f->CheckBetweenData, f->CheckForceNewPage,
             f->CheckStretchable, f->ApplyFormulas, f->IgnoreChange, f->ApplyOptions})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_EQ(f->OptionsStrings->toPlainText(), "");
    EXPECT_EQ(f->StartCode->text(), "");
    // Disabled boxes take the button face, enabled ones the window colour.
    const QPalette app = QApplication::palette();
    // An edit field is painted with the Base role and a combo box with the Button role, so the
    // colour is checked under a different role for each. On the data band the database list stays
    // disabled while the start code is open again.
    EXPECT_EQ(f->StartCode->palette().color(QPalette::Base), app.color(QPalette::Button));
    Enter(data);
    EXPECT_EQ(f->StartCode->palette().color(QPalette::Base), app.color(QPalette::Base));
    EXPECT_EQ(f->DatabaseCombo->palette().color(QPalette::Button), app.color(QPalette::Button));

    // Handlers without a band change nothing.
    Enter(plain);
    Pump();
    // The whole band is compared as one string, so a change to any setting it contains would be
    // noticed, not just to those the handlers below are meant for. They are called directly
    // because disabled controls cannot be clicked.
    const QString before = GetParagraphBand(data)->GetAsString();
    f->StartCode->setText(QStringLiteral("z"));
    f->ApplyFormulasClick();
    f->VisibleComboClick();
    f->OnOffCheckClick();
    f->DatabaseComboClick();
    f->BandTypeComboClick();
    EXPECT_EQ(GetParagraphBand(data)->GetAsString(), before);
}

TEST_F(ReportBandsDialogTest, FillingTheFormWritesNothing) {
    // A data band whose settings the controls cannot show as they are: an
    // alias (the list is disabled for bands), stretching (the box is always
    // shown unchecked elsewhere), a hidden page setting.
    for (TParagraph* par : {data, groupHeader, header, group}) {
        // All four bands get the same values, whether or not they suit the kind of band.
        // wpmUseIfSelected is a condition without a box in the form, so it would be lost if
        // filling the form rebuilt the set from the boxes.
        TWPBand* band = GetParagraphBand(par);
        band->FAlias = QStringLiteral("Irgendwas");
        band->FOptions = MergeBit(wppStretchable) | MergeBit(wppNewPageAfter);
        band->FCond = MergeBit(wpmStretchedData) | MergeBit(wpmUseIfSelected);
        band->FShowOnPage = wpmShowEven;
    }
    TWPReportBandsDialogForm* f = OpenOn(data);
    ASSERT_NE(f, nullptr);
    // The plain paragraph is included for the case without a band. For each position the four
    // bands are recorded first, then the form is filled, emptied and filled again, and all four
    // are compared, not only the one shown.
    for (TParagraph* par : {data, groupHeader, header, group, plain}) {
        std::vector<QString> before;
        for (TParagraph* p : {data, groupHeader, header, group})
            before.push_back(GetParagraphBand(p)->GetAsString());
        Enter(par);
        f->UpdateFrom(&merge);
        f->UpdateFrom(nullptr);
        f->UpdateFrom(&merge);
        size_t i = 0;
        for (TParagraph* p : {data, groupHeader, header, group})
            EXPECT_EQ(GetParagraphBand(p)->GetAsString(), before[i++])
                << par->GetText(false, false, false).toStdString();
        // The flag has to be down again after each fill. If it stayed set, the form would still
        // count as being updated when the user makes the next change.
        EXPECT_FALSE(f->FWhileUpdate);
    }
    EXPECT_TRUE(messages.Errors.isEmpty());
}

TEST_F(ReportBandsDialogTest, ConditionBoxesBeyondTheThreeAreARangeError) {
    TWPReportBandsDialogForm* f = OpenOn(groupHeader);
    ASSERT_NE(f, nullptr);
    QCheckBox stray;
    // The handler finds its condition through the "tag" property. The three boxes of the form use
    // up the valid tags, so 3 is the first one out of range. The set must be unchanged afterwards,
    // which means that the tag is checked before anything is written.
    stray.setProperty("tag", 3);
    EXPECT_THROW(f->CheckConditionClick(&stray), std::out_of_range);
    EXPECT_EQ(GetParagraphBand(groupHeader)->FCond, MergeBit(wpmOutsideData));
}

TEST_F(ReportBandsDialogTest, FieldTextsBecomeMergeFields) {
    TWPReportBandsDialogForm* f = OpenOn(data);
    ASSERT_NE(f, nullptr);
    struct Case {
        const char* text;
        Field want;
    };
    // The text is split at the first equals sign only: "schueler.PLZ=Postleitzahl=neu" gives the
    // name "schueler.PLZ" and keeps the second sign in the text. Without a sign the whole string
    // serves as both name and text.
    const Case cases[] = {
        {"Name=Vorname", {"Name", "Vorname"}},
        {"Ort", {"Ort", "Ort"}},
        {"schueler.PLZ=Postleitzahl=neu", {"schueler.PLZ", "Postleitzahl=neu"}},
    };
    for (const Case& c : cases) {
        edit->SetCPPosition(0);
        Enter(plain);
        plain->SetText(QString());
        // The text under the cursor was just replaced, so the cursor is set again to the start of
        // the emptied paragraph. Each case then inserts into an empty line and must yield exactly
        // one field.
        Doc()->Cursor()->MoveTo(plain, 0);
        f->InsertFieldText(QString::fromLatin1(c.text), nullptr);
        EXPECT_EQ(MergeFields(plain), std::vector<Field>{c.want}) << c.text;
    }
    // Without an editor nothing is inserted.
    plain->SetText(QString());
    Doc()->Cursor()->MoveTo(plain, 0);
    dlg.SetEditBox(nullptr);
    f->InsertFieldText(QStringLiteral("Name"), nullptr);
    EXPECT_TRUE(MergeFields(plain).empty());
}

TEST_F(ReportBandsDialogTest, AnAbortedFieldIsNotInsertedButTheEditorGetsTheFocus) {
    TWPReportBandsDialogForm* f = OpenOn(data);
    ASSERT_NE(f, nullptr);
    plain->SetText(QString());
    Doc()->Cursor()->MoveTo(plain, 0);
    QString seen;
    TWPCustomRtfEdit* seenEditor = nullptr;
    QAction item(QStringLiteral("Vorname"));
    QAction* seenItem = nullptr;
    // The handler is asked before the insertion and answers through the abort reference, which
    // arrives as false. It gets the text still unsplit, together with the editor and the menu item
    // that caused the call, so it could also do the insertion itself.
    dlg.BeforeInsertField = [&](TWPReportBandsDialog* sender, TWPCustomRtfEdit* editor,
                                QString text, QAction* menuItem, bool& abort) {
        EXPECT_EQ(sender, &dlg);
        EXPECT_FALSE(abort);
        seen = text;
        seenEditor = editor;
        seenItem = menuItem;
        abort = true;
    };
    // The focus is first put on a field of the form. Only then does the check at the end show that
    // the editor received it from the insertion, although nothing was inserted.
    f->activateWindow();
    f->StartCode->setFocus();
    f->InsertFieldText(QStringLiteral("Name=Vorname"), &item);
    EXPECT_EQ(seen, "Name=Vorname");
    EXPECT_EQ(seenEditor, edit.get());
    EXPECT_EQ(seenItem, &item);
    EXPECT_TRUE(MergeFields(plain).empty());
    EXPECT_EQ(QApplication::focusWidget(), edit.get());
}

TEST_F(ReportBandsDialogTest, PageNumberItemsInsertTextFields) {
    TWPReportBandsDialogForm* f = OpenOn(data);
    ASSERT_NE(f, nullptr);
    // The menu: the page-number item with seven entries and their icons.
    ASSERT_EQ(f->PageNumMenu->actions().size(), 7);
    EXPECT_EQ(f->PageNum->menu(), f->PageNumMenu);
    // The first four items have an icon but no caption, the last three have both. Comparing the
    // emptiness of the text with i < 4 checks both halves in one line.
    for (int i = 0; i < 7; ++i) {
        EXPECT_FALSE(f->P[i]->icon().isNull()) << i;
        EXPECT_EQ(f->P[i]->text().isEmpty(), i < 4) << i;
    }
    ASSERT_EQ(InsNumberIcons().size(), 7u);
    for (const QImage& icon : InsNumberIcons())
        EXPECT_EQ(icon.size(), QSize(16, 16));

    plain->SetText(QString());
    Doc()->Cursor()->MoveTo(plain, 0);
    // Each item inserts at the cursor, which then stands behind the new field. Triggered in the
    // order of the menu, the names must therefore appear in the paragraph in the order of P.
    for (int i = 0; i < 7; ++i)
        f->P[i]->trigger();
    EXPECT_EQ(TextFieldNames(plain), (QStringList{"PAGE", "NEXTPAGE", "PRIORPAGE", "NUMPAGES",
                                                  "DATE", "TIME", "SECTIONPAGES"}));
    // No editor: nothing.
    dlg.SetEditBox(nullptr);
    // The seven fields from before are still in the paragraph, so the size staying at 7 shows that
    // this trigger added none.
    f->P[0]->trigger();
    EXPECT_EQ(TextFieldNames(plain).size(), 7);
}

TEST_F(ReportBandsDialogTest, TheFieldMenuKeepsOnlyThePageNumbersAndAsksTheHandler) {
    dlg.SetShowInsertField(true);
    TWPReportBandsDialogForm* f = OpenOn(data);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->FieldPanel->isHidden());
    ASSERT_EQ(f->FieldPopup->actions().size(), 2);
    EXPECT_EQ(f->FieldPopup->actions()[1]->text(), "Fields....");
    int asked = 0;
    // The handler adds one item of its own on each call. That makes leftovers visible: if the menu
    // were not cut back beforehand, it would grow by one item with every round.
    dlg.OnPrepareInsertFieldMenu = [&](TWPReportBandsDialog* sender, QMenu* menu) {
        EXPECT_EQ(sender, &dlg);
        EXPECT_EQ(menu, f->FieldPopup);
        ++asked;
        menu->addAction(QStringLiteral("Eigenes Feld"));
    };
    for (int round = 0; round < 3; ++round) {
        // Two actions are expected each time: the page-number item, which must be the very same
        // object, and the one from the handler. The placeholder "Fields...." seen before the first
        // call has to be gone.
        f->PrepareFieldPopup();
        EXPECT_EQ(asked, round + 1);
        ASSERT_EQ(f->FieldPopup->actions().size(), 2);
        EXPECT_EQ(f->FieldPopup->actions()[0], f->PageNum);
        EXPECT_EQ(f->FieldPopup->actions()[1]->text(), "Eigenes Feld");
    }
}

// The paragraph types of the body in document order, children indented.
QStringList Tree(TParagraph* first, int depth = 0) {
    // Walks the siblings and goes down only into groups, so the content of other paragraphs that
    // have children is not listed. A space is added per level. The fixture's template gives "12",
    // "11", " 12", " 13", " 14", "0": header, group, its header, data and footer bands, and plain
    // text.
    QStringList out;
    for (TParagraph* p = first; p; p = p->NextPar()) {
        out << QString(depth, QLatin1Char(' ')) + QString::number(int(p->ParagraphType()));
        if (p->ChildPar() && p->ParagraphType() == wpIsReportGroup)
            out << Tree(p->ChildPar(), depth + 1);
    }
    return out;
}

TEST_F(ReportBandsDialogTest, NewBandAndDeleteChangeTheTemplate) {
    dlg.SetShowAddDeleteButton(true);
    TWPReportBandsDialogForm* f = OpenOn(plain);
    ASSERT_NE(f, nullptr);
    TParagraph* first = edit->Memo()->Body()->FirstPar();
    const QStringList before = Tree(first);
    EXPECT_EQ(before, (QStringList{"12", "11", " 12", " 13", " 14", "0"}));
    // The item tags are the kinds of band.
    struct Case {
        // A pointer to a member lets the table name an action before it is tied to a particular
        // form; it is applied to f with ->* in the loop.
        QAction* TWPReportBandsDialogForm::*item;
        TWPParagraphType type;
        const char* shown;
    };
    for (const Case& c :
         {Case{&TWPReportBandsDialogForm::DataBand1, wpIsReportDataBand, "Text"},
          Case{&TWPReportBandsDialogForm::HeaderBand1, wpIsReportHeaderBand, "Header"},
          Case{&TWPReportBandsDialogForm::FooterBand1, wpIsReportFooterBand, "Footer"}}) {
        // Every round starts from the plain paragraph, and the events are processed so that the
        // form has noticed it. The band count is taken after that, just before the new band is
        // made.
        Enter(plain);
        Pump();
        const int32_t bands = merge.Bands.Count();
        // The click returns while the menu is still open, so the test can trigger the item itself
        // and hide the menu afterwards. An item triggered from code does not close the menu.
        f->NewBand->click();
        EXPECT_TRUE(f->AddBandPoupup->isVisible());
        (f->*c.item)->trigger();
        f->AddBandPoupup->hide();
        Pump();
        EXPECT_EQ(merge.Bands.Count(), bands + 1);
        TParagraph* made = merge.Bands.CurrentBandPar();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->ParagraphType(), c.type);
        // The cursor went into the new band: the form shows it.
        EXPECT_EQ(f->BandTypeCombo->currentText(), c.shown);

        // The cursor stands in the new band, so this is the one deleted. The tree must match the
        // first one again, which also gives the next round the same starting point. The first
        // paragraph is fetched anew because the template has changed.
        f->DeleteBand->click();
        Pump();
        EXPECT_EQ(merge.Bands.Count(), bands);
        EXPECT_EQ(Tree(edit->Memo()->Body()->FirstPar()), before);
    }
    EXPECT_TRUE(messages.Errors.isEmpty());
}

TEST_F(ReportBandsDialogTest, NewGroupOffersWhatTheEngineAllows) {
    TWPReportBandsDialogForm* f = OpenOn(data);
    ASSERT_NE(f, nullptr);
    // One digit per action in the order of the list: at the position, outside, at the start, at
    // the end, convert a table. "11110" thus means that everything but the conversion is offered.
    auto enabled = [f] {
        QString out;
        for (QAction* a : {f->GrCreate_Pos, f->GrCreate_Outside, f->GrCreate_AtStart,
                           f->GrCreate_AtEnd, f->ConvertTable1})
            out += a->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return out;
    };
    struct Case {
        TParagraph* par;
        const char* want;
    };
    // Inside a data band of the group all four places are open. On the group itself a new one
    // cannot be made at the position, and in plain text that is the only choice, as there is no
    // group to relate to. None of the three has a table at the cursor, so the last digit is 0.
    for (const Case& c : {Case{data, "11110"}, Case{group, "01110"}, Case{plain, "10000"}}) {
        Enter(c.par);
        f->NewGroupClick();
        EXPECT_TRUE(f->GroupPopup->isVisible());
        f->GroupPopup->hide();
        EXPECT_EQ(enabled(), QString::fromLatin1(c.want));
    }
    // A group around the enclosing group: the old group is its child.
    Enter(data);
    f->NewGroupClick();
    f->GroupPopup->hide();
    f->GrCreate_Outside->trigger();
    Pump();
    // The old group moves one level down and takes its three bands along, so these now have two
    // spaces. The header before it and the text after it stay where they were.
    EXPECT_EQ(Tree(edit->Memo()->Body()->FirstPar()),
              (QStringList{"12", "11", " 11", "  12", "  13", "  14", "0"}));
    // The cursor went to the new group.
    EXPECT_TRUE(f->DatabaseCombo->isEnabled());
    EXPECT_FALSE(f->BandTypeCombo->isEnabled());

    // Without an engine nothing is offered.
    merge.SetSourceDest(nullptr, nullptr);
    // The engine has no document any more and the form no engine, so every question about what is
    // possible must be answered with no. The menu is still opened, and all its items are disabled.
    f->UpdateFrom(nullptr);
    f->NewGroupClick();
    f->GroupPopup->hide();
    EXPECT_EQ(enabled(), "00000");
}

TEST_F(ReportBandsDialogTest, ATableBecomesAGroup) {
    TWPReportBandsDialogForm* f = OpenOn(data);
    ASSERT_NE(f, nullptr);
    Enter(plain);
    // The table is inserted at the cursor in the plain paragraph, and Table() confirms that the
    // cursor is inside it. The conversion is offered only in that situation.
    ASSERT_NE(edit->TableAdd(2, 2, {}), nullptr);
    ASSERT_NE(edit->Table(), nullptr);
    f->NewGroupClick();
    f->GroupPopup->hide();
    EXPECT_TRUE(f->ConvertTable1->isEnabled());
    f->ConvertTable1->trigger();
    Pump();
    const QStringList tree = Tree(edit->Memo()->Body()->FirstPar());
    // Only the part made from the table is compared, not the whole tree. The leading space of each
    // entry shows that the header, data and footer bands are children of a group, each followed by
    // a paragraph of type 6.
    EXPECT_TRUE(tree.join(QLatin1Char('|')).contains(" 12| 6| 13| 6| 14| 6"))
        << tree.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages.Errors.isEmpty());
}

TEST_F(ReportBandsDialogTest, TheFieldMenuOffersTheEnginesFields) {
    dlg.SetShowInsertField(true);
    // The first argument becomes the prefix of the field names, the second the title of the
    // submenu. The entries use the same form as InsertFieldText: a name, optionally followed by an
    // equals sign and a caption.
    merge.Fields().AddFields(QStringLiteral("schueler"), QStringLiteral("Schüler"),
                             {QStringLiteral("Name=Vorname"), QStringLiteral("Ort")});
    TWPReportBandsDialogForm* f = OpenOn(data);
    ASSERT_NE(f, nullptr);
    // The menu is opened twice, since it is filled on each opening. The same two items the second
    // time show that the earlier submenu was replaced and not added to.
    for (int round = 0; round < 2; ++round) {
        f->InsertFieldClick();
        EXPECT_TRUE(f->FieldPopup->isVisible());
        f->FieldPopup->hide();
        const QList<QAction*> items = f->FieldPopup->actions();
        ASSERT_EQ(items.size(), 2);
        EXPECT_EQ(items[0], f->PageNum);
        QMenu* sub = items[1]->menu();
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->title(), "Schüler");
        QStringList captions;
        for (QAction* a : sub->actions())
            captions << a->text();
        // "Name=Vorname" shows its caption, while "Ort" has none and shows its name with the
        // prefix. The prefix always goes into the inserted name, as the checks on the paragraph
        // below show.
        EXPECT_EQ(captions, (QStringList{"Vorname", "schueler.Ort"}));
    }
    plain->SetText(QString());
    Doc()->Cursor()->MoveTo(plain, 0);
    // The submenu is fetched again, because the one from the loop is out of scope and belongs to a
    // menu that is rebuilt on every opening.
    QMenu* sub = f->FieldPopup->actions()[1]->menu();
    sub->actions()[0]->trigger();
    EXPECT_EQ(MergeFields(plain), (std::vector<Field>{{"schueler.Name", "Vorname"}}));
    sub->actions()[1]->trigger();
    EXPECT_EQ(MergeFields(plain).size(), 2u);
    EXPECT_EQ(MergeFields(plain)[1], (Field{"schueler.Ort", "schueler.Ort"}));
}

TEST_F(ReportBandsDialogTest, ExecuteMakesTheFormOnceAndAnswersFalse) {
    dlg.SetSuperMerge(&merge);
    // Without AutoActivate a band entered or left opens nothing.
    dlg.SetAutoActivate(false);
    Enter(plain);
    Enter(data);
    EXPECT_EQ(Form(), nullptr);
    Enter(plain);
    dlg.SetAutoActivate(true);
    // Entering a band opens the form; leaving to text does not close it.
    Enter(data);
    ASSERT_NE(Form(), nullptr);
    // Kept to prove identity: the later checks compare pointers, so a form that was quietly made
    // anew would fail even if it looked the same.
    TWPReportBandsDialogForm* first = Form();
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->BandTypeCombo->currentText(), "Text");
    Enter(plain);
    EXPECT_EQ(Form(), first);
    // Execute shows the same form and always answers false.
    first->hide();
    EXPECT_FALSE(dlg.Execute());
    EXPECT_EQ(Form(), first);
    EXPECT_TRUE(first->isVisible());
    // Closing the window hides the form; it stays.
    first->close();
    EXPECT_EQ(Form(), first);
    EXPECT_FALSE(first->isVisible());

    // Made and freed without showing.
    dlg._CreateFormAndFree();
    EXPECT_EQ(Form(), nullptr);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_EQ(dynamic_cast<TWPReportBandsDialogForm*>(w), nullptr);
    // Needs no editor, no engine.
    TWPReportBandsDialog bare;
    // A dialog without any connection still makes its form. All settings are disabled there, and
    // the database list shows the two default names "MASTER" and "CLIENT", as none were set.
    EXPECT_FALSE(bare.Execute());
    ASSERT_NE(bare.Form(), nullptr);
    EXPECT_FALSE(bare.Form()->VisibleCombo->isEnabled());
    EXPECT_EQ(Items(bare.Form()->DatabaseCombo), (QStringList{"MASTER", "CLIENT"}));
    bare.Close();
    EXPECT_EQ(bare.Form(), nullptr);
}

TEST_F(ReportBandsDialogTest, TheFlagsShowTabsAndPanels) {
    TWPReportBandsDialogForm* f = OpenOn(data);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(VisibleTabs(f->PageControl1), QStringList{"Properties"});
    EXPECT_TRUE(f->InsertPanel->isHidden());
    EXPECT_TRUE(f->FieldPanel->isHidden());
    dlg.SetShowFormulas(true);
    EXPECT_EQ(VisibleTabs(f->PageControl1), (QStringList{"Properties", "Formulas"}));
    // The second page is selected so that showing a further one can be checked not to change the
    // selection. Hiding that selected page afterwards is what forces the return to the first.
    f->PageControl1->setCurrentWidget(f->TabSheet2);
    dlg.SetShowOptions(true);
    EXPECT_EQ(VisibleTabs(f->PageControl1), (QStringList{"Properties", "Formulas", "Options"}));
    EXPECT_EQ(f->PageControl1->currentWidget(), f->TabSheet2);
    // Hiding a page goes back to the first one.
    dlg.SetShowFormulas(false);
    EXPECT_EQ(f->PageControl1->currentWidget(), f->TabSheet1);
    EXPECT_EQ(VisibleTabs(f->PageControl1), (QStringList{"Properties", "Options"}));
    dlg.SetShowAddDeleteButton(true);
    dlg.SetShowInsertField(true);
    EXPECT_FALSE(f->InsertPanel->isHidden());
    EXPECT_FALSE(f->FieldPanel->isHidden());
    // The stay-on-top style comes with a new form.
    EXPECT_FALSE(f->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The window style is read when a form is made, so changing the property has no effect on an
    // open one. Close and Execute produce a new form; the tab settings live in the dialog and
    // therefore carry over.
    dlg.Close();
    dlg.SetStayOnTop(true);
    dlg.Execute();
    ASSERT_NE(Form(), nullptr);
    EXPECT_TRUE(Form()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(Form()->windowFlags().testFlag(Qt::Tool));
    EXPECT_EQ(VisibleTabs(Form()->PageControl1), (QStringList{"Properties", "Options"}));
    // New database names reach the open list and select the alias again.
    Enter(group);
    // The list is replaced while the form shows the group. "Schueler" keeps index 1 in the new
    // list, and the alias must survive the moment in which the list is emptied and filled again.
    dlg.SetDataBases({QStringLiteral("A"), QStringLiteral("Schueler")});
    EXPECT_EQ(Items(Form()->DatabaseCombo), (QStringList{"A", "Schueler"}));
    EXPECT_EQ(Form()->DatabaseCombo->currentIndex(), 1);
    EXPECT_EQ(GetParagraphBand(group)->FAlias, "Schueler");
}

TEST_F(ReportBandsDialogTest, AnEngineThatGoesEmptiesTheForm) {
    auto other = std::make_unique<TWPSuperMerge>();
    // The fixture's engine lets go of the document first, so the cursor moves below reach the form
    // only through the second engine.
    merge.SetSourceDest(nullptr, nullptr);
    other->SetSourceDest(Doc(), Doc());
    dlg.SetSuperMerge(other.get());
    Enter(data);
    TWPReportBandsDialogForm* f = Form();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->WPSuperMerge, other.get());
    EXPECT_TRUE(f->BandTypeCombo->isEnabled());
    // The engine is destroyed while the dialog and its open form still point to it. Both pointers
    // must be cleared by that, and the form must show the state without a band, with no further
    // call from the test.
    other.reset();
    EXPECT_EQ(dlg.SuperMerge(), nullptr);
    EXPECT_EQ(f->WPSuperMerge, nullptr);
    EXPECT_FALSE(f->BandTypeCombo->isEnabled());
    EXPECT_FALSE(f->StartCode->isEnabled());
    // The handlers change nothing, the template commands do nothing.
    f->ApplyFormulasClick();
    f->NewBandClick();
    f->DeleteBandClick();
    EXPECT_FALSE(f->AddBandPoupup->isVisible());
    Enter(plain);
    Enter(data);
    EXPECT_EQ(f->WPSuperMerge, nullptr);
}

TEST_F(ReportBandsDialogTest, AReboundDialogLeavesNoHookBehind) {
    // Bound to the window's engine, then to a second one: both engines'
    // band changes reach the form, as rebinding leaves the first hook.
    dlg.SetSuperMerge(&merge);
    // A second, empty document, so the other engine has something to be attached to without
    // sharing the editor's text. Its cursor is never moved here, and all band changes come from
    // the first engine.
    TWPRTFDataCollectionBase second;
    second.MakeRTFProps();
    TWPSuperMerge other;
    other.SetSourceDest(&second, &second);
    dlg.SetSuperMerge(&other);
    EXPECT_EQ(dlg.SuperMerge(), &other);
    Enter(data);
    ASSERT_NE(Form(), nullptr);
    // The form shows the engine that reported the band, which need not be the one the dialog is
    // bound to. The dialog answers with the second engine here, while its form holds the first.
    EXPECT_EQ(Form()->WPSuperMerge, &merge);
    EXPECT_EQ(Form()->BandTypeCombo->currentText(), "Text");

    // Going, the dialog clears the hooks of both engines, but not one that
    // another component set since.
    {
        TWPReportBandsDialog third;
        third.SetSuperMerge(&other);
        // Each engine has one hook, and the last dialog to bind itself takes it over. This dialog
        // takes both, then the handler below replaces the one on the second engine. When the
        // dialog goes, the first hook is empty and the second still calls the foreign handler.
        auto* d = new TWPReportBandsDialog;
        d->SetSuperMerge(&merge);
        d->SetSuperMerge(&other);
        int foreign = 0;
        other._InternOnBandChange = [&](TWPSuperMerge*) { ++foreign; };
        delete d;
        EXPECT_FALSE(merge._InternOnBandChange);
        ASSERT_TRUE(other._InternOnBandChange);
        other._InternOnBandChange(&other);
        EXPECT_EQ(foreign, 1);
    }
    // The first engine's next band change calls no freed dialog.
    Enter(plain);
    Enter(header);
    // The handler counts in a variable of the block above, which has ended, so it is removed
    // before this engine is used again.
    other._InternOnBandChange = nullptr;
    // The deleted dialog cleared the hook on this engine, so the fixture's dialog has to be bound
    // again before band changes can reach its form.
    dlg.SetSuperMerge(&merge);
    Enter(data);
    EXPECT_EQ(Form()->BandTypeCombo->currentText(), "Text");
    other.SetSourceDest(nullptr, nullptr);
}

TEST_F(ReportBandsDialogTest, ADialogThatGoesBeforeItsEngineIsForgotten) {
    auto d = std::make_unique<TWPReportBandsDialog>();
    d->SetSuperMerge(&merge);
    Enter(data);
    ASSERT_NE(d->Form(), nullptr);
    d.reset();
    EXPECT_FALSE(merge._InternOnBandChange);
    // The engine goes later without telling a freed dialog.
    auto engine = std::make_unique<TWPSuperMerge>();
    {
        TWPReportBandsDialog shortLived;
        shortLived.SetSuperMerge(engine.get());
    }
    engine.reset();
    Enter(plain);
    Enter(header);
}

TEST_F(ReportBandsDialogTest, TheDocumentGoingLeavesTheFormHarmless) {
    // The editor's text replaced while the form shows one of its bands.
    {
        TWPReportBandsDialogForm* f = OpenOn(data);
        ASSERT_NE(f, nullptr);
        edit->Clear();
        // Index 2 is the footer entry. The change, the box and the button all act on a band whose
        // paragraph has just gone, and before any events are processed, so the form itself has not
        // yet been refreshed.
        f->BandTypeCombo->setCurrentIndex(2);
        f->OnOffCheck->setChecked(true);
        f->ApplyFormulasClick();
        EXPECT_EQ(merge.Bands.CurrentBand(), nullptr);
        Pump();
        f->UpdateFrom(&merge);
        EXPECT_FALSE(f->BandTypeCombo->isEnabled());
        dlg.Close();
    }
    // The fixture's paragraphs went with the cleared text, so this part uses a document of its
    // own. It is held by a pointer in order to be destroyed at a chosen point while the engine and
    // the form remain.
    auto doc = std::make_unique<TWPRTFDataCollection>();
    doc->MakeRTFProps();
    TParagraph* text = doc->Get(wpIsBody, wpraOnAllPages, QString())->FirstPar();
    TParagraph* p = text->AppendNewPar(true);
    p->SetParagraphType(wpIsReportDataBand);
    TWPSuperMerge engine;
    engine.SetSourceDest(doc.get(), doc.get());
    dlg.SetSuperMerge(&engine);
    // The cursor goes to the text first and then into the band, which makes the second move a real
    // change of band. That is what opens the form again after the Close above.
    doc->Cursor()->MoveTo(text, 0);
    doc->Cursor()->MoveTo(p, 0);
    TWPReportBandsDialogForm* f = Form();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->BandTypeCombo->isEnabled());
    // The engine must notice that its document has gone and answer null as its source. Everything
    // after this line runs through the form's handlers with an engine but no document, including
    // the commands for new groups and bands.
    doc.reset();
    EXPECT_EQ(engine.Source(), nullptr);
    f->BandTypeCombo->setCurrentIndex(0);
    f->ApplyFormulasClick();
    f->UpdateFrom(&engine);
    EXPECT_FALSE(f->BandTypeCombo->isEnabled());
    f->GroupItemClick(f->GrCreate_Pos);
    f->AddBandItemClick(f->DataBand1);
}

TEST_F(ReportBandsDialogTest, TheCollectionSlotAndOpenDialogReachTheDialog) {
    TWPDialogCollection dialogs;
    dialogs.SetReportBandsDialog(&dlg);
    EXPECT_EQ(dialogs.ReportBandsDialog(), &dlg);
    EXPECT_TRUE(dlg.Implements(wpdkReportBandsDialog));
    edit->SetWPDialogCollection(&dialogs);
    // The editor is taken away from the dialog so that the later check proves that OpenDialog
    // supplied it. With automatic opening switched off, moving the cursor cannot make the form
    // either, which leaves OpenDialog as the only way.
    dlg.SetEditBox(nullptr);
    dlg.SetSuperMerge(&merge);
    dlg.SetAutoActivate(false);
    Enter(groupHeader);
    EXPECT_EQ(Form(), nullptr);
    edit->OpenDialog(wpdiaReportBands);
    ASSERT_NE(Form(), nullptr);
    EXPECT_TRUE(Form()->isVisible());
    EXPECT_EQ(dlg.EditBox(), edit.get());
    EXPECT_EQ(Form()->BandTypeCombo->currentText(), "Header");
    // The collection is a local object and goes before the editor, so the editor has to forget it
    // first.
    edit->SetWPDialogCollection(nullptr);
}

TEST_F(ReportBandsDialogTest, TheMergeEntryOpensTheEditorsDialog) {
    // The entry works only between this startup and the matching shutdown. The last check of the
    // test calls it once more after the shutdown and must get false.
    WPReportBandsDialogStartup();
    TWPDialogCollection dialogs;
    edit->SetWPDialogCollection(&dialogs);
    TWPReportBandsDialogOptions options;
    options.DataBases = {QStringLiteral("Klasse"), QStringLiteral("Schueler"),
                         QStringLiteral("Zeugnis")};
    options.AutoActivate = true;
    options.StayOnTop = true;
    options.AllowFormulas = false;
    options.AllowFieldInsertion = false;
    options.SuperMerge = &merge;
    Enter(group);
    EXPECT_TRUE(ExecuteReportBandsDialog(edit.get(), options));
    // The collection hands out its slot under a more general type, so the cast both gives access
    // to the form and checks which kind of dialog was made.
    auto* made = dynamic_cast<TWPReportBandsDialog*>(dialogs.ReportBandsDialog());
    ASSERT_NE(made, nullptr);
    ASSERT_NE(made->Form(), nullptr);
    EXPECT_EQ(made->SuperMerge(), &merge);
    EXPECT_EQ(made->EditBox(), edit.get());
    EXPECT_TRUE(made->StayOnTop());
    EXPECT_TRUE(made->Form()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(Items(made->Form()->DatabaseCombo), options.DataBases);
    EXPECT_EQ(made->Form()->DatabaseCombo->currentText(), "Schueler");
    // This panel shows although no option set here mentions it, whereas a dialog made directly
    // starts with it hidden. The two ways of making the dialog have different defaults.
    EXPECT_FALSE(made->Form()->InsertPanel->isHidden());
    EXPECT_TRUE(made->Form()->FieldPanel->isHidden());
    EXPECT_EQ(VisibleTabs(made->Form()->PageControl1), QStringList{"Properties"});
    // A second call finds the same dialog.
    EXPECT_TRUE(ExecuteReportBandsDialog(edit.get(), options));
    EXPECT_EQ(dialogs.ReportBandsDialog(), made);
    EXPECT_FALSE(ExecuteReportBandsDialog(nullptr, options));
    edit->SetWPDialogCollection(nullptr);
    // The test frees the dialog that the entry has made, after the editor has let go of the
    // collection. The hook on the engine must be cleared by this, since the engine lives on in the
    // fixture.
    delete made;
    EXPECT_FALSE(merge._InternOnBandChange);
    WPReportBandsDialogShutdown();
    EXPECT_FALSE(ExecuteReportBandsDialog(edit.get(), options));
}

TEST_F(ReportBandsDialogTest, TheFormInGerman) {
    // Stands before the form is made, because the captions are taken from the texts in force at
    // that time.
    testing::GermanTexts german;
    dlg.SetShowAddDeleteButton(true);
    dlg.SetShowFormulas(true);
    TWPReportBandsDialogForm* f = OpenOn(groupHeader);
    ASSERT_NE(f, nullptr);
    f->show();
    EXPECT_EQ(f->windowTitle(), "Berichtsbereiche");
    EXPECT_EQ(f->OnOffCheck->text(), "immer ausgeblendet");
    EXPECT_EQ(f->labDatabase->text(), "Datenbank:");
    EXPECT_EQ(f->BandOptionsGroup->title(), "Bereichsoptionen");
    EXPECT_EQ(f->NewBand->text(), "Neuer Bereich");
    EXPECT_EQ(f->PageControl1->tabText(0), "Eigenschaften");
    EXPECT_EQ(Items(f->BandTypeCombo), (QStringList{"Kopfbereich", "Text", "Fußbereich"}));
    EXPECT_EQ(Items(f->VisibleCombo).size(), 7);
    EXPECT_EQ(f->VisibleCombo->itemText(5), "auf ungeraden, nicht auf der ersten Seite");
    EXPECT_EQ(f->GrCreate_Pos->text(), "an der aktuellen Position");
    EXPECT_EQ(f->P[4]->text(), "Datum");
    EXPECT_EQ(f->ApplyFormulas->toolTip(),
              "Name und Formel der aktuellen Zelle oder den markierten Zellen zuweisen");
    // A general check besides the single captions above: a text missing in German would leave a
    // label or a box empty. The search covers all levels below the form, hidden pages included.
    for (QWidget* w : f->findChildren<QWidget*>()) {
        if (auto* label = qobject_cast<QLabel*>(w)) {
            EXPECT_FALSE(label->text().isEmpty());
        }
        if (auto* box = qobject_cast<QCheckBox*>(w)) {
            EXPECT_FALSE(box->text().isEmpty());
        }
    }
    Pump();
    // The events are processed before each picture, so that the form has been laid out and painted
    // for the band at the cursor. The three pictures show the three variants: a header in a group,
    // the group, and a top-level header.
    testing::GrabToPng(f, QStringLiteral("report_bands_header"));
    Enter(group);
    Pump();
    testing::GrabToPng(f, QStringLiteral("report_bands_group"));
    Enter(header);
    Pump();
    testing::GrabToPng(f, QStringLiteral("report_bands_top_header"));
    EXPECT_EQ(f->VisibleCombo->currentText(), "auf ungeraden Seiten");
}

} // namespace
} // namespace verbora
