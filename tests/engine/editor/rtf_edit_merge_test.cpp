// The mail merge through the editor: every field of body, headers and
// footers filled from the merge event, the abort flag, enumeration, and
// the state restored after a handler throws; and a merged letter painted.
#include "links_fixture.h"

#include "engine/formats/formats_startup.h"
#include "engine/merge/merge_text.h"
#include "engine/merge/pdf_export.h"
#include "pdf_tools.h"
#include "platform/graphics/painter_canvas.h"
#include "platform/graphics/recording_canvas.h"

#include <QDir>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace verbora {
namespace {

using testing::LinksTest;

// Tests write their text in a shorthand through Build, merge it with a handler set on edit, and
// read the result back through Shape, Shapes or FieldText. header and footer are set by
// MakeLetter, so a test that builds its own editor leaves them null; seen collects the field names
// in the order the events arrive.
class MergeTest : public LinksTest {
protected:
    // Body "{A .a }A", header "{H .h }H", footer "{F .f }F".
    void MakeLetter() {
        Make({QString()});
        // In the shorthand a dot starts plain text, an underscore becomes a blank, and "{Name"
        // with "}Name" encloses a field; this line therefore reads "Dear {x} and {y}" in Shape.
        Build(Par(0), wpobjMergeField, ".Dear_ {Name .x }Name ._and_ {Other .y }Other");
        header = edit->HeaderText(wpraOnAllPages);
        Build(header->FirstPar(), wpobjMergeField, "{Kopf .h }Kopf");
        footer = edit->FooterText(wpraOnAllPages);
        Build(footer->FirstPar(), wpobjMergeField, "{Fuss .f }Fuss");
        // The cursor goes back to the body's start, so a test that needs another active text has
        // to move it itself.
        cur->MoveTo(Par(0), 0);
    }
    // Answers every field with its name in upper case.
    void AnswerUpper() {
        edit->OnMailMergeGetText = [this](TWPCustomRtfEdit*, const QString& name,
                                          TWPMMInsertTextContents* contents) {
            seen << name;
            contents->SetStringValue(name.toUpper());
        };
    }
    // Returns the content of the first opening object in the block, searching paragraph by
    // paragraph; a block without one gives a null string. That is enough here because header and
    // footer hold one field each.
    QString FieldText(TWPRTFDataBlock* block) {
        for (TParagraph* p = block->FirstPar(); p; p = p->Next())
            for (int32_t i = 0; i < p->CharCount; ++i)
                if (TWPTextObj* o = ObjAt(p, i); o && o->IsOpening()) return o->EmbeddedText();
        return QString();
    }
    TWPRTFDataBlock* header = nullptr;
    TWPRTFDataBlock* footer = nullptr;
    QStringList seen;
};

// The empty name merges each field, a given name picks its field without regard to case ("other"
// finds "Other"), and the flag decides whether headers and footers are walked too. Fields left out
// keep their "x", "h" and "f".
TEST_F(MergeTest, MergeFillsBodyHeadersAndFooters) {
    struct Case {
        const char* name;
        bool all;
        QStringList seen;
        const char* body;
        const char* head;
        const char* foot;
    };
    const Case cases[] = {
        {"", true, {"Name", "Other", "Kopf", "Fuss"}, "Dear {NAME} and {OTHER}", "KOPF", "FUSS"},
        {"", false, {"Name", "Other"}, "Dear {NAME} and {OTHER}", "h", "f"},
        {"other", true, {"Other"}, "Dear {x} and {OTHER}", "h", "f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.all ? " all" : ""));
        MakeLetter();
        seen.clear();
        AnswerUpper();
        EXPECT_TRUE(edit->MergeText(QString::fromUtf8(c.name), c.all));
        QStringList sorted = seen;
        // Two names are compared in order, or the single one of the third case. Whether the header
        // or the footer follows the body is left open, so the full lists are compared sorted.
        EXPECT_EQ(seen.mid(0, 2 < c.seen.size() ? 2 : c.seen.size()),
                  c.seen.mid(0, 2 < c.seen.size() ? 2 : c.seen.size()))
            << "the body comes first";
        sorted.sort();
        QStringList expected = c.seen;
        expected.sort();
        EXPECT_EQ(sorted, expected);
        EXPECT_EQ(Shape(Par(0)), QString::fromUtf8(c.body));
        EXPECT_EQ(FieldText(header), QString::fromUtf8(c.head));
        EXPECT_EQ(FieldText(footer), QString::fromUtf8(c.foot));
    }
}

TEST_F(MergeTest, AbortStopsTheRemainingBlocks) {
    MakeLetter();
    edit->OnMailMergeGetText = [this](TWPCustomRtfEdit* sender, const QString& name,
                                      TWPMMInsertTextContents* contents) {
        seen << name;
        contents->SetStringValue(QStringLiteral("v"));
        // Set from inside the event, after the value was handed over, so the test shows that the
        // flag wins over an answer already given.
        sender->GetRTData()->RTFEngineParams.AbortMerge = true;
    };
    // The walk ends after the events of the field that aborts, before its
    // value goes in.
    EXPECT_FALSE(edit->MergeText(QString(), true));
    EXPECT_EQ(seen, QStringList{"Name"});
    EXPECT_EQ(Shape(Par(0)), QStringLiteral("Dear {x} and {y}"));
    EXPECT_EQ(FieldText(header), QStringLiteral("h"));
    EXPECT_EQ(FieldText(footer), QStringLiteral("f"));
    // The next merge starts with the flag cleared.
    seen.clear();
    // This handler gives no value, so MergeText answers false again although nothing is aborted;
    // it is the count of four names that proves the flag was cleared.
    edit->OnMailMergeGetText = [this](TWPCustomRtfEdit*, const QString& name,
                                      TWPMMInsertTextContents*) { seen << name; };
    EXPECT_FALSE(edit->MergeText(QString(), true));
    EXPECT_EQ(seen.size(), 4);
}

TEST_F(MergeTest, EnumerationShowsEveryFieldAndChangesNothing) {
    MakeLetter();
    const QString before = testing::DumpBlock(Body(), testing::DumpLevel::Full) +
                           testing::DumpBlock(header, testing::DumpLevel::Full);
    // Keyed by field name, so a size of four means four different fields were reported, not one
    // field four times.
    std::map<QString, QString> old;
    edit->OnMailMergeGetText = [&](TWPCustomRtfEdit* sender, const QString& name,
                                   TWPMMInsertTextContents* contents) {
        EXPECT_TRUE(sender->MergeEnumOnly());
        old[name] = contents->OldText();
        // An answer given during enumeration must be ignored; if it went in, the dumps below would
        // differ.
        contents->SetStringValue(QStringLiteral("changed"));
    };
    edit->MergeEnumFields();
    EXPECT_FALSE(edit->MergeEnumOnly());
    EXPECT_EQ(old.size(), 4u);
    EXPECT_EQ(old[QStringLiteral("Name")], QStringLiteral("x"));
    EXPECT_EQ(old[QStringLiteral("Kopf")], QStringLiteral("h"));
    EXPECT_EQ(testing::DumpBlock(Body(), testing::DumpLevel::Full) +
                  testing::DumpBlock(header, testing::DumpLevel::Full),
              before);
}

TEST_F(MergeTest, StateIsRestoredAfterAHandlerThrows) {
    MakeLetter();
    edit->SetEditOptions({wpActivateUndo});
    // Selects the four characters of "Dear"; the merge has to bring this selection back even when
    // it ends by an exception.
    cur->SelectFromHere(Par(0), 0);
    cur->SelectToHere(Par(0), 4, false, false);
    // The lock count is compared with its value before the merge rather than with zero, so the
    // test holds whatever locks the editor already has.
    const int32_t undoLocks = edit->GetRTData()->UndoLockCount();
    edit->OnMailMergeGetText = [&](TWPCustomRtfEdit* sender, const QString&,
                                   TWPMMInsertTextContents*) {
        // The count is above zero while the handler runs, so the zero expected afterwards shows
        // that it was taken back on the way out.
        EXPECT_GT(sender->Memo()->NotingIsProtectedCount(), 0);
        throw std::runtime_error("handler failed");
    };
    EXPECT_THROW(edit->MergeText(QString(), true), std::runtime_error);
    EXPECT_EQ(edit->Memo()->NotingIsProtectedCount(), 0);
    EXPECT_EQ(edit->GetRTData()->UndoLockCount(), undoLocks);
    EXPECT_EQ(Selected(), QStringLiteral("Dear"));
}

TEST_F(MergeTest, ActiveTextMergeAndInternalHook) {
    MakeLetter();
    QStringList order;
    // The hook gives no value of its own, so the "1" in the header comes from the event; both run
    // for the same field, the hook first.
    edit->_InternalOnMailMergeGetText = [&](TWPCustomRtfEdit*, const QString& name,
                                            TWPMMInsertTextContents*) { order << "hook:" + name; };
    edit->OnMailMergeGetText = [&](TWPCustomRtfEdit*, const QString& name,
                                   TWPMMInsertTextContents* contents) {
        order << "event:" + name;
        contents->SetStringValue(QStringLiteral("1"));
    };
    // MergeActiveText takes the text the cursor is in, so this move is what selects the header and
    // leaves the body's fields alone.
    cur->MoveTo(header->FirstPar(), 0);
    edit->MergeActiveText(QString());
    EXPECT_EQ(order, (QStringList{"hook:Kopf", "event:Kopf"}));
    EXPECT_EQ(FieldText(header), QStringLiteral("1"));
    EXPECT_EQ(Shape(Par(0)), QStringLiteral("Dear {x} and {y}"));
}

TEST_F(MergeTest, MergedLetterIsPainted) {
    // An editor measuring with its own (real) fonts, so that the page can
    // be looked at.
    edit = testing::ShownEditor::Make();
    ASSERT_TRUE(edit->CheckHasBody());
    cur = edit->Memo()->Cursor();
    TParagraph* first = Body()->FirstPar();
    Build(first, wpobjMergeField, ".Sehr_geehrte_Frau_ {Name .[Name] }Name .,");
    Body()->AppendNewPar(true)->SetText(QStringLiteral("Mit freundlichen Gruessen"));
    edit->OnMailMergeGetText = [](TWPCustomRtfEdit*, const QString& name,
                                  TWPMMInsertTextContents* contents) {
        if (name == QLatin1String("Name")) contents->SetStringValue(QStringLiteral("Berger"));
    };
    ASSERT_TRUE(edit->MergeText(QString(), true));
    // The merge changed the text, so the layout is renewed before the pages are counted and
    // painted.
    edit->ReformatAll(true, false);
    testing::Pump();
    ASSERT_GE(edit->Memo()->PaintPageCount(), 1);
    kesto::platform::RecordingCanvas record(QSize(1000, 1300));
    ASSERT_TRUE(edit->PrintPageOnCanvas(&record, QRect(0, 0, 816, 1056), 0, {}, 100));
    // Text records are joined without separators, so a word painted in several runs is still
    // found.
    QString painted;
    for (const kesto::platform::CanvasRecord& r : record.records())
        if (r.op == kesto::platform::CanvasOp::Text) painted += r.placed().run.text;
    EXPECT_TRUE(painted.contains(QStringLiteral("Berger"))) << painted.toStdString();
    EXPECT_FALSE(painted.contains(QStringLiteral("[Name]")));
    // The page as an image, to look at.
    QImage image(816, 1056, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        kesto::platform::PainterCanvas canvas(image, 96, 96);
        ASSERT_TRUE(edit->PrintPageOnCanvas(&canvas, QRect(0, 0, 816, 1056), 0, {}, 100));
    }
    const QString out = QDir::temp().filePath(QStringLiteral("kesto_merged_letter.png"));
    EXPECT_TRUE(image.save(out));
}

TEST_F(MergeTest, FormattedAnswersAreReadIntoTheirField) {
    // Starts the formats for this test and shuts them down in the destructor, which also runs when
    // an assertion returns early.
    struct FormatsUnit {
        FormatsUnit() { VerboraFormatsStartup(); }
        ~FormatsUnit() { VerboraFormatsShutdown(); }
    } formats;
    struct Case {
        QString value;
        const char* body; // the body's shape after the walk
    };
    // Both body fields get the same value. Markup is recognised at the very first character and in
    // either case: "{\RTF1" is read as RTF, while a leading blank or the short "{\rt" leaves the
    // value as literal text, whose own braces then stand inside those of Shape.
    const Case cases[] = {
        {"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 fett}", "Dear {fett} and {fett}"},
        {"{\\RTF1\\ansi gross}", "Dear {gross} and {gross}"},
        {"<html><body>Web</body></html>", "Dear {Web} and {Web}"},
        // Not formatted: the text as it stands.
        {" {\\rtf1 x}", "Dear { {\\rtf1 x}} and { {\\rtf1 x}}"},
        {"{\\rt", "Dear {{\\rt} and {{\\rt}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        MakeLetter();
        edit->OnMailMergeGetText = [&c](TWPCustomRtfEdit*, const QString&,
                                        TWPMMInsertTextContents* contents) {
            contents->SetStringValue(c.value);
        };
        EXPECT_TRUE(edit->MergeText(QString(), false));
        // No paragraph comes with the value.
        EXPECT_EQ(Shapes(), QString::fromUtf8(c.body));
    }
    // A field's own content written as RTF comes back as it was.
    MakeLetter();
    edit->OnMailMergeGetText = [](TWPCustomRtfEdit*, const QString&,
                                  TWPMMInsertTextContents* contents) {
        // Latin-1 turns each byte of the old formatted text into one character, so the RTF goes
        // back in unaltered and must yield "x", "y" and "h" again.
        contents->SetStringValue(QString::fromLatin1(contents->OldFormattedText()));
    };
    EXPECT_TRUE(edit->MergeText(QString(), true));
    EXPECT_EQ(Shape(Par(0)), QStringLiteral("Dear {x} and {y}"));
    EXPECT_EQ(FieldText(header), QStringLiteral("h"));
}

TEST_F(MergeTest, MergedLetterWithFormattedValuesGoesToPdf) {
    struct FormatsUnit {
        FormatsUnit() { VerboraFormatsStartup(); }
        ~FormatsUnit() { VerboraFormatsShutdown(); }
    } formats;
    edit = testing::ShownEditor::Make();
    ASSERT_TRUE(edit->CheckHasBody());
    cur = edit->Memo()->Cursor();
    Build(Body()->FirstPar(), wpobjMergeField, ".Liebe_ {Name .[Name] }Name .,");
    Body()->AppendNewPar(true)->SetText(QStringLiteral("Note: "));
    Build(Par(1), wpobjMergeField, "{Note .[Note] }Note");
    edit->OnMailMergeGetText = [](TWPCustomRtfEdit*, const QString& name,
                                  TWPMMInsertTextContents* contents) {
        if (name == QLatin1String("Name"))
            contents->SetStringValue(
                QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\b Frau Berger}"));
        else
            contents->SetStringValue(QStringLiteral("<html><body><i>gut</i> (Zwei)</body></html>"));
    };
    ASSERT_TRUE(edit->MergeText(QString(), true));
    EXPECT_EQ(Shapes(), QStringLiteral("Liebe {Frau Berger},|Note: {gut (Zwei)}"));
    edit->ReformatAll(true, false);
    testing::Pump();
    QTemporaryDir dir;
    TWPPDFPrinter pdf;
    // The file name is set before BeginDoc, the page is opened before its canvas is used, and page
    // and document are closed before the file is read back.
    pdf.Filename = dir.filePath(QStringLiteral("brief.pdf"));
    pdf.BeginDoc();
    pdf.StartPage(816, 1056, 96, 96, 0);
    ASSERT_TRUE(edit->PrintPageOnCanvas(pdf.Canvas(), QRect(0, 0, 816, 1056), 0, {}, 100));
    pdf.EndPage();
    pdf.EndDoc();
    QString report;
    EXPECT_TRUE(kesto::test::PdfChecks(pdf.Filename, &report)) << report.toStdString();
    const QString text = kesto::test::PdfText(pdf.Filename);
    // The shown editor marks its fields with "«" and "»".
    EXPECT_TRUE(text.contains(QStringLiteral("Liebe \u00ABFrau Berger\u00BB,")))
        << text.toStdString();
    // Parentheses delimit strings in PDF, so "(Zwei)" also shows that they survive being written.
    EXPECT_TRUE(text.contains(QStringLiteral("Note: \u00ABgut (Zwei)\u00BB")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("[Name]")));
    QFile::copy(pdf.Filename, QDir::temp().filePath(QStringLiteral("kesto_merged_letter.pdf")));
}

TEST(MergeValue, FormattedValuesAreKnownByTheirStart) {
    // The start alone decides, in either case: "{\rtf", "<html" and "<!verbora_format" suffice
    // without any closing part. One missing character, as in "{\rt" or "<htm", or a blank in front
    // makes the value plain.
    const std::pair<const char*, bool> cases[] = {
        {"{\\rtf1 a}", true},
        {"{\\RTF", true},
        {"<html><p>a", true},
        {"<HTML>", true},
        {"<!Verbora_Format V=800/>", true},
        {"<!verbora_format", true},
        {"{\\rt", false},
        {" {\\rtf", false},
        {"<htm", false},
        {"", false},
        {"Datum", false},
    };
    for (const auto& [value, formatted] : cases)
        EXPECT_EQ(IsFormattedMergeValue(QString::fromLatin1(value)), formatted) << value;
}

} // namespace
} // namespace verbora
