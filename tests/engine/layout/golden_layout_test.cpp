// Layout with the real font files: a small fixture of German paragraphs in
// two families at 11 pt on A5 pages at 600 dpi, laid out by the standard
// formatter; the page, line and paragraph records are compared with the
// committed dump. KESTO_UPDATE_GOLDEN=1 rewrites the dump; review the
// difference.
#include "formatter_fixture.h"
#include "golden_file.h"
#include "layout_dump.h"

#include "engine/document/section_props.h"
#include "engine/model/attr_codes.h"
#include "engine/model/number_styles.h"
#include "engine/model/text_obj.h"
#include "platform/graphics/font_file_measure_device.h"
#include "platform/graphics/font_resolver.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <set>

using namespace verbora;
using namespace verbora::testing;

namespace {

// Three tests build a document in memory, have the formatter lay it out with measurements from
// font files, and hold the resulting records against a stored text. Text() makes paragraphs that
// come out the same on every run, and FileRecordingDevice, put in place of the fixture's device
// before formatting, notes which font files were read. Each test runs the same course: page size,
// paragraphs, Format(), dump, checks, comparison. The font lines can be written only after
// Format(), because selecting fonts is what fills the device's set.
class FileRecordingDevice : public kesto::platform::FontFileMeasureDevice {
public:
    void selectFont(const kesto::platform::MeasureFont& font) override {
        // The base class has to select first, so that selectedFiles() answers for the font just
        // chosen. The set drops repeats: a font selected many times still gives one line in the
        // dump.
        FontFileMeasureDevice::selectFont(font);
        for (const QString& f : selectedFiles())
            Files.insert(f);
    }
    std::set<QString> Files;
};

// Text() takes its indexes modulo 12, so the length of this table and that number must change
// together. Changing or reordering words changes the golden dumps.
const char* const Words[] = {"Schüler",     "Klassenfahrt", "Elternbrief", "Zeugnis",
                             "Lehrerin",    "Stundenplan",  "Ausflug",     "Prüfung",
                             "Hausaufgabe", "Schulhof",     "Mathematik",  "Größe"};

// A deterministic text of `count` words with punctuation and numbers.
QString Text(int seed, int count) {
    QString s;
    for (int i = 0; i < count; ++i) {
        // The step 5 shares no factor with 12, so a text runs through all twelve words before one
        // comes back. Seed 1 gives the indexes 7, 0, 5, 10: Prüfung, Schüler, Stundenplan,
        // Mathematik.
        s += QString::fromUtf8(Words[size_t((seed * 7 + i * 5) % 12)]);
        if (i % 9 == 8) s += QStringLiteral(", 12,50 €");
        if (i % 13 == 12) s += QStringLiteral(".");
        s += QLatin1Char(' ');
    }
    // Each word leaves a space behind it; trimming removes the last one, so that the closing full
    // stop touches the text.
    return s.trimmed() + QLatin1Char('.');
}

} // namespace

TEST(GoldenLayout, TwoFamiliesOnA5Pages) {
    FormatFixture f;
    FileRecordingDevice device;
    f.engine.Device = &device;
    TTextHeader* h = f.doc.Header();
    // In twips (1/1440 inch), 8391 x 11906 is 148 x 210 mm and 1134 is 20 mm. That leaves 8391 - 2
    // * 1134 = 6123 twips for a line, about 2551 pixels at 600 dpi.
    h->SetPageWidth(8391);
    h->SetPageHeight(11906);
    h->SetLeftMargin(1134);
    h->SetRightMargin(1134);
    h->SetTopMargin(1134);
    h->SetBottomMargin(1134);

    const char* const families[] = {"Arial", "Times New Roman"};
    for (int i = 0; i < 8; ++i) {
        // The lengths rise from 40 to 110 words, and odd indexes take Times New Roman. The extra
        // space (i = 3, 70 words) and the first-line indent (i = 5, 90 words) therefore both fall
        // on Times paragraphs.
        TParagraph* p = f.AddPar(Text(i, 40 + 10 * i), f.Attr(QLatin1String(families[i % 2])));
        if (i == 3) p->ASet(WPAT_SpaceBefore, 240);
        if (i == 5) p->ASet(WPAT_IndentFirst, 567);
    }
    f.AddPar(QString(), f.Attr(QStringLiteral("Arial")));
    f.Format();

    QStringList dump;
    // Only file name and version are written, not the folder, so a different font version shows up
    // here, ahead of any shifts in the layout below.
    for (const QString& file : device.Files)
        dump << QStringLiteral("font %1 %2")
                    .arg(QFileInfo(file).fileName(),
                         kesto::platform::FontResolver::fileVersion(file));
    dump << LayoutDump(f.body);
    // This must stay ahead of the comparison: a failed ASSERT leaves the test, so a run without
    // fonts cannot rewrite the golden file either.
    ASSERT_FALSE(device.Files.empty()) << "no font file could be read";
    ASSERT_GE(f.body->_PageListCount(), 2);
    CompareWithGolden(QStringLiteral("tests/engine/layout/golden/layout_two_families.txt"),
                      dump.join('\n') + '\n');
}

// Outline headings and a numbered list in two sections; the second section
// starts on a new page and restarts page and outline numbers. The dump
// adds every paragraph's number and the text it shows.
TEST(GoldenLayout, NumberedSectionsOnA5Pages) {
    FormatFixture f;
    FileRecordingDevice device;
    f.engine.Device = &device;
    TTextHeader* h = f.doc.Header();
    h->SetPageWidth(8391);
    h->SetPageHeight(11906);
    h->SetLeftMargin(1134);
    h->SetRightMargin(1134);
    h->SetTopMargin(1134);
    h->SetBottomMargin(1134);

    TWPRTFNumberStyleCollection* numbers = f.props()->NumberStyles();
    // Indexed by outline level, 1 or 2. Entry 0 stays null, so heading() must not be called with
    // level 0.
    TWPRTFNumberingStyle* level[3] = {};
    for (int32_t l = 1; l <= 2; ++l) {
        level[l] = numbers->AddOutlineStyle(1, l);
        level[l]->SetStyle(wp_1);
        level[l]->SetTextA(QStringLiteral("."));
    }
    const int32_t list = numbers->AddNumberStyle(wp_lg_a, QString(), QStringLiteral(")"), QString(),
                                                 0, 0, false, 0, 0);
    TWPRTFSectionProps* second = f.doc.AddSectionProps();
    second->SetSelect(TWPRTFSectionPropsSelect{wpsec_ResetPageNumber, wpsec_ResetOutlineNums});

    const TWPCharAttr arial = f.Attr(QStringLiteral("Arial"));
    const TWPCharAttr times = f.Attr(QStringLiteral("Times New Roman"));
    auto heading = [&](int32_t l, const QString& text) {
        TParagraph* p = f.AddPar(text, f.Attr(QStringLiteral("Arial"), 1400, 1));
        p->ASet(WPAT_NumberStyle, level[l]->id());
        p->ASet(WPAT_NumberLevel, l);
        p->ASet(WPAT_ParKeepN, 1);
        p->ASet(WPAT_SpaceBefore, 240);
        return p;
    };
    f.body->FirstPar()->SetText(QStringLiteral("Elternbrief zur Klassenfahrt"), arial);
    for (int part = 0; part < 2; ++part) {
        TParagraph* first =
            heading(1, part == 0 ? QStringLiteral("Planung") : QStringLiteral("Abrechnung"));
        // The section made above takes effect through its first paragraph, which carries both
        // break flags and the section's ID.
        if (part == 1) {
            first->prop.insert(paprNewPage);
            first->prop.insert(paprNewSection);
            first->SectionID = second->SectionID();
        }
        for (int sub = 0; sub < 3; ++sub) {
            heading(2, QString::fromUtf8(Words[size_t(part * 3 + sub)]));
            f.AddPar(Text(part * 3 + sub, 60), times);
            // Eight words are too few for a price or an inner full stop. Headings and plain text
            // stand between the pairs of items, so the dump also fixes how the list counts on
            // across them.
            for (int item = 0; item < 2; ++item)
                f.AddPar(Text(item + sub, 8), arial)->ASet(WPAT_NumberStyle, list);
        }
    }
    f.Format();

    QStringList dump;
    for (const QString& file : device.Files)
        dump << QStringLiteral("font %1 %2")
                    .arg(QFileInfo(file).fileName(),
                         kesto::platform::FontResolver::fileVersion(file));
    dump << LayoutDump(f.body);
    // Paragraphs without a number get a line too; the quotes make an empty number text visible.
    for (TParagraph* p = f.body->_FFirstPar(); p; p = p->NextPar())
        dump << QStringLiteral("number %1 %2 \"%3\"")
                    .arg(ParPath(f.body, p))
                    .arg(p->Number())
                    .arg(p->GetNumberText());
    ASSERT_FALSE(device.Files.empty()) << "no font file could be read";
    // The forced break alone accounts for two pages; a third shows that at least one part also
    // runs over a page end.
    ASSERT_GE(f.body->_PageListCount(), 3);
    CompareWithGolden(QStringLiteral("tests/engine/layout/golden/layout_numbered_sections.txt"),
                      dump.join('\n') + '\n');
}

// Images on an A5 page: a small one in the text stands on the base line, a
// tall one at its line's top, one centred on its middle, and one beside
// which the text flows (relative to its paragraph, wrapped on the right).
// The dump shows the page's image records with the lines.
TEST(GoldenLayout, ImagesOnAnA5Page) {
    FormatFixture f;
    FileRecordingDevice device;
    f.engine.Device = &device;
    TTextHeader* h = f.doc.Header();
    h->SetPageWidth(8391);
    h->SetPageHeight(11906);
    h->SetLeftMargin(1134);
    h->SetRightMargin(1134);
    h->SetTopMargin(1134);
    h->SetBottomMargin(1134);
    const TWPCharAttr arial = f.Attr(QStringLiteral("Arial"));
    auto image = [](TParagraph* p, int32_t at, int32_t wTw, int32_t hTw) {
        TWPTextObj* obj = p->InsertNewObject(at, wpobjImage, false, false, 0);
        obj->SetWidth(wTw);
        obj->SetHeight(hTw);
        return obj;
    };
    TParagraph* small = f.AddPar(Text(1, 30), arial);
    image(small, 40, 144, 72);
    TParagraph* tall = f.AddPar(Text(2, 30), arial);
    image(tall, 60, 1440, 1440);
    TParagraph* centred = f.AddPar(Text(3, 20), arial);
    TWPTextObj* c = image(centred, 20, 720, 720);
    // Mode() is copied into m, so the change counts only once SetMode() hands it back. Starting
    // from the current set keeps the modes the object already has.
    TWPTextObjModes m = c->Mode();
    m.insert(wpobjPositionAtCenter);
    c->SetMode(m);
    TParagraph* beside = f.AddPar(Text(4, 60), arial);
    TWPTextObj* b = image(beside, 0, 1440, 1440);
    // Read afresh from b, or the centring mode added for c would carry over to this image.
    m = b->Mode();
    m.insert(wpobjRelativeToParagraph);
    b->SetMode(m);
    b->SetPositionMode(wpotPar);
    b->SetWrap(wpwrRight);
    // With no offset from the paragraph, the 1440 twip wide image leaves at most 6123 - 1440 =
    // 4683 twips for the lines beside it.
    b->SetRelX(0);
    b->SetRelY(0);
    f.Format();

    QStringList dump;
    for (const QString& file : device.Files)
        dump << QStringLiteral("font %1 %2")
                    .arg(QFileInfo(file).fileName(),
                         kesto::platform::FontResolver::fileVersion(file));
    dump << LayoutDump(f.body);
    ASSERT_FALSE(device.Files.empty()) << "no font file could be read";
    // One record for each image() call above: longer texts that push an image to the second page
    // fail here, before the dumps are compared.
    ASSERT_EQ(f.body->GetAPage(0)->ImageRefCount(), 4);
    CompareWithGolden(QStringLiteral("tests/engine/layout/golden/layout_images.txt"),
                      dump.join('\n') + '\n');
}
