// Where "Als PDF speichern" puts what a reader jumps to and fills in: the
// destination of a bookmark, the links of a table of contents and of a
// link field, a check box and a text field, each checked against the place
// the page shows the text they belong to.
#include "app/shell/kt_date.h"
#include "app/shell/main_window_export.h"
#include "engine/editor/links_find_types.h"
#include "engine/layout/edit_control_object.h"
#include "engine/merge/pdf_export.h"
#include "engine/model/text_obj.h"
#include "main_window_fixture.h"
#include "pdf_tools.h"

#include <QAction>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <optional>

namespace {

using namespace kesto;
using namespace kesto::test;
using verbora::PDFLaunchHook;
using verbora::TWPPDFLaunchProc;

class MainWindowPdfPositionsTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        FOldLaunch = PDFLaunchHook();
        PDFLaunchHook() = [](const QString&) {};
        FOldDialog = PdfSaveDialog();
        QDir().mkpath(QStringLiteral("/tmp/mw_png"));
    }
    void TearDown() override {
        PDFLaunchHook() = FOldLaunch;
        PdfSaveDialog() = FOldDialog;
        MainWindowFixture::TearDown();
    }
    // "Als PDF speichern" as the user chooses it, into `file`.
    void SavePdf(const QString& file) {
        PdfSaveDialog() = [file](QWidget*, const QString&, const QString&) { return file; };
        QFile::remove(file);
        Menus().mnuSavePDF->trigger();
        PumpEvents();
    }

private:
    TWPPDFLaunchProc FOldLaunch;
    TPdfSaveDialog FOldDialog;
};

std::vector<double> Numbers(const QJsonArray& a) {
    std::vector<double> out;
    for (const QJsonValue& v : a)
        if (v.isDouble()) out.push_back(v.toDouble());
    return out;
}

// The n-th word (0 the first) that is `text`, on any page.
std::optional<TPdfWord> Word(const std::vector<TPdfWord>& words, const QString& text, int n = 0) {
    for (const TPdfWord& w : words)
        if (w.Text == text && n-- == 0) return w;
    return std::nullopt;
}

// A rectangle of PDF points [x0 y0 x1 y1] against a word's box (top-left
// origin): on the word's line, between the words before and after it.
void ExpectOnLineBetween(const std::vector<double>& rect, const TPdfWord& before,
                         const TPdfWord& after) {
    ASSERT_EQ(rect.size(), 4u);
    const double h = before.PageHeight;
    EXPECT_GE(rect[0], before.XMax - 1);
    EXPECT_LE(rect[2], after.XMin + 1);
    EXPECT_GT(rect[2] - rect[0], 3);
    // PDF y upwards: the rectangle overlaps the line of the words.
    const double lineTop = h - std::min(before.YMin, after.YMin);
    const double lineBottom = h - std::max(before.YMax, after.YMax);
    EXPECT_GT(rect[3], lineBottom) << "rect top below the line";
    EXPECT_LT(rect[1], lineTop) << "rect bottom above the line";
    EXPECT_LT(rect[3] - rect[1], 3 * (lineTop - lineBottom));
}

TEST_F(MainWindowPdfPositionsTest, BookmarkLinksAndFormFieldsLandOnTheirText) {
    // Page 1: a link field to the bookmark, a check box, a text field;
    // page 2: the bookmarked line, below two others.
    Open({WriteRtf(
        QStringLiteral("ziele.rtf"),
        "\\pard Inhalt\\par "
        "\\pard {\\field{\\*\\fldinst HYPERLINK \\\\l \"Kapitel2\"}{\\fldrslt Verweis}}"
        "\\par "
        "\\pard Teilnahme: {\\field{\\*\\fldinst FORMCHECKBOX }{\\fldrslt }} ja\\par "
        "\\pard Name: Ende\\par "
        "\\page\\pard Erste Zeile\\par\\pard Zweite Zeile\\par "
        "\\pard {\\*\\bkmkstart Kapitel2}Zielabschnitt{\\*\\bkmkend Kapitel2} hier\\par ")});
    ASSERT_EQ(Editor()->PageCount(), 2);
    // The text field goes between "Name: " and "Ende".
    verbora::TParagraph* name = Par(3);
    ASSERT_NE(name, nullptr);
    Editor()->TextCursor()->active_paragraph = name;
    Editor()->TextCursor()->active_posinpar = 6;
    verbora::TWPTextObj* field = Editor()->InputInplaceEdit(
        QStringLiteral("Vorname"), QString(), 2000, 300, QString(), QString(), QString());
    ASSERT_NE(field, nullptr);
    auto* control = dynamic_cast<verbora::TWPOEditControl*>(field->ObjRef());
    ASSERT_NE(control, nullptr);
    control->Setobjname(QStringLiteral("Vorname"));
    control->SetText({QStringLiteral("Anna")});
    Editor()->InputString(QStringLiteral(" "));
    // A table of contents at the start, made from the bookmark.
    Editor()->SetCPPosition(0);
    EXPECT_EQ(Editor()->CreateTableOfContents(QString(), QString(),
                                              {verbora::wptocCreateHyperlinks}, nullptr,
                                              QStringLiteral("Inhaltsverzeichnis")),
              1);
    Editor()->ReformatAll(true, false);
    ASSERT_EQ(Editor()->PageCount(), 2);

    const QString file = Root() + QStringLiteral("/out/ziele.pdf");
    QDir().mkpath(Root() + QStringLiteral("/out"));
    SavePdf(file);
    ASSERT_TRUE(QFile::exists(file));
    QFile::remove(QStringLiteral("/tmp/mw_png/pdf_positions.pdf"));
    QFile::copy(file, QStringLiteral("/tmp/mw_png/pdf_positions.pdf"));
    QString report;
    ASSERT_TRUE(PdfChecks(file, &report)) << report.toStdString();
    const auto pages = PdfPages(file);
    ASSERT_EQ(pages.size(), 2u);

    const std::vector<TPdfWord> words = PdfWords(file);
    QStringList all;
    for (const TPdfWord& w : words)
        all << w.Text;
    // The bookmarked line: its text ends with "hier" and starts at the
    // left margin, where "Erste" starts the page.
    const auto target = Word(words, QStringLiteral("hier"));
    const auto margin = Word(words, QStringLiteral("Erste"));
    ASSERT_TRUE(target && margin) << all.join(' ').toStdString();
    EXPECT_EQ(target->Page, 1);
    EXPECT_EQ(margin->Page, 1);

    const QJsonObject objects = PdfObjects(file);
    std::vector<QString> pageRefs;
    QJsonArray dest;
    std::vector<std::vector<double>> goTo;
    std::vector<double> box, text;
    for (const QJsonObject& d : Dicts(objects)) {
        if (d.value(QStringLiteral("/Type")).toString() == QStringLiteral("/Pages"))
            for (const QJsonValue& kid : d.value(QStringLiteral("/Kids")).toArray())
                pageRefs.push_back(kid.toString());
        if (d.value(QStringLiteral("/Type")).toString() == QStringLiteral("/Catalog")) {
            const QJsonArray names = d.value(QStringLiteral("/Names"))
                                         .toObject()
                                         .value(QStringLiteral("/Dests"))
                                         .toObject()
                                         .value(QStringLiteral("/Names"))
                                         .toArray();
            for (qsizetype i = 0; i + 1 < names.size(); i += 2)
                if (names.at(i).toString() == QStringLiteral("u:Kapitel2"))
                    dest = names.at(i + 1).toArray();
        }
        const auto rect = Numbers(d.value(QStringLiteral("/Rect")).toArray());
        if (d.value(QStringLiteral("/Subtype")).toString() == QStringLiteral("/Link")) {
            EXPECT_EQ(d.value(QStringLiteral("/Dest")).toString(), QStringLiteral("u:Kapitel2"))
                << "a link to the bookmark jumps inside the document";
            goTo.push_back(rect);
        }
        if (d.value(QStringLiteral("/FT")).toString() == QStringLiteral("/Btn")) box = rect;
        if (d.value(QStringLiteral("/FT")).toString() == QStringLiteral("/Tx")) text = rect;
    }

    // The bookmark's destination: page 2, at the top left of its line.
    ASSERT_EQ(dest.size(), 5) << QJsonDocument(dest).toJson().toStdString();
    ASSERT_EQ(pageRefs.size(), 2u);
    EXPECT_EQ(dest.at(0).toString(), pageRefs[1]);
    EXPECT_EQ(dest.at(1).toString(), QStringLiteral("/XYZ"));
    const double left = dest.at(2).toDouble(), top = dest.at(3).toDouble();
    EXPECT_NEAR(left, margin->XMin, 3);
    EXPECT_NEAR(top, target->PageHeight - target->YMin, 4);

    // The link of the table of contents and the link field, each over its
    // own text on page 1.
    ASSERT_EQ(goTo.size(), 2u);
    // The entry's word runs into its dot leader.
    std::optional<TPdfWord> tocEntry;
    for (const TPdfWord& w : words)
        if (!tocEntry && w.Text.startsWith(QStringLiteral("Zielabschnitt"))) tocEntry = w;
    const auto linkText = Word(words, QStringLiteral("Verweis"));
    ASSERT_TRUE(tocEntry && linkText);
    for (const auto& entry :
         {std::pair{"contents entry", *tocEntry}, std::pair{"link field", *linkText}}) {
        SCOPED_TRACE(entry.first);
        const TPdfWord& word = entry.second;
        EXPECT_EQ(word.Page, 0);
        const auto over = std::find_if(goTo.begin(), goTo.end(), [&](const auto& r) {
            const double midX = (word.XMin + word.XMax) / 2;
            const double midY = word.PageHeight - (word.YMin + word.YMax) / 2;
            return r.size() == 4 && r[0] <= midX && midX <= r[2] && r[1] <= midY && midY <= r[3];
        });
        EXPECT_NE(over, goTo.end()) << "no link over the word";
    }

    // The check box between "Teilnahme:" and "ja", the text field between
    // "Name:" and "Ende", on page 1 inside the page.
    const auto teilnahme = Word(words, QStringLiteral("Teilnahme:"));
    const auto ja = Word(words, QStringLiteral("ja"));
    const auto nameWord = Word(words, QStringLiteral("Name:"));
    const auto ende = Word(words, QStringLiteral("Ende"));
    ASSERT_TRUE(teilnahme && ja && nameWord && ende) << all.join(' ').toStdString();
    {
        SCOPED_TRACE("check box");
        ExpectOnLineBetween(box, *teilnahme, *ja);
    }
    {
        SCOPED_TRACE("text field");
        ExpectOnLineBetween(text, *nameWord, *ende);
    }
    for (const auto& r : {box, text}) {
        ASSERT_EQ(r.size(), 4u);
        EXPECT_GE(r[0], 0);
        EXPECT_GE(r[1], 0);
        EXPECT_LE(r[2], pages[0].Width);
        EXPECT_LE(r[3], pages[0].Height);
    }
}

} // namespace
