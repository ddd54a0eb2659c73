// The RTF reader's fields, footnotes, pictures, engine objects, shapes,
// sections and page words, with the hostile inputs of those destinations.
#include "format_fixture.h"

#include "document_dump.h"
#include "engine/document/document_variables.h"
#include "engine/document/note_numbering.h"
#include "engine/document/object_manager.h"
#include "engine/document/print_parameter.h"
#include "engine/document/section_props.h"
#include "engine/document/wp_object_factory.h"
#include "engine/formats/format_objects.h"
#include "engine/formats/rtf_reader.h"
#include "engine/formats/rtf_writer.h"
#include "engine/layout/image_object.h"
#include "engine/layout/object_measure.h"
#include "engine/model/attr_codes.h"
#include "engine/model/note_census.h"
#include "engine/model/paragraph.h"
#include "engine/model/stored_char_attr_interface.h"
#include "engine/model/text_obj.h"
#include "engine/model/wrap_distance.h"
#include "test_strings.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace verbora {
namespace {

using testing::Document;
using testing::S;

// A 2 x 1 PNG.
QByteArray Png() {
    return QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAIAAAB7QOjdAAAADUlEQVR4nGP4zwAE/"
        "wEHAAH/4iOeWQAAAABJRU5ErkJggg==");
}
QByteArray PngHex() {
    return Png().toHex();
}
QByteArray PngPict(const QByteArray& words = QByteArray()) {
    return "{\\pict\\pngblip" + words + " " + PngHex() + "}";
}

// The loaded text of a block with its objects, as document_dump.h shows it.
QString Dump(TWPRTFDataBlock* block) {
    return testing::DumpBlock(block, testing::DumpLevel::Objects);
}

// The objects of a block in their order.
std::vector<TWPTextObj*> Objects(TWPRTFDataBlock* block) {
    std::vector<TWPTextObj*> out;
    for (TParagraph* p = block ? block->_FFirstPar() : nullptr; p; p = p->globalnext())
        for (int32_t i = 0; i < p->CharCount; ++i)
            if (p->IsCharObject(i))
                if (TWPTextObj* o = p->GetObjectRef(i)) out.push_back(o);
    return out;
}

// What a picture held when its object was made.
struct PictureSeen {
    TWPRTFPictType type;
    int32_t mMetafile, goalWidth, floatX;
};

class ProbeReader : public TWPRTFReader {
public:
    using TWPRTFReader::TWPRTFReader;
    std::unique_ptr<TWPObject> InsertPicture() override {
        seen.push_back(
            {Picture().pType, Picture().mMetafile, Picture().pGoalWidth, Picture().wpFloatX});
        return TWPRTFReader::InsertPicture();
    }
    std::vector<PictureSeen> seen;
};

class RTFReaderObjects : public ::testing::Test {
protected:
    void SetUp() override { VerboraImageObjectStartup(); }
    void TearDown() override {
        reader.reset();
        doc.reset();
        VerboraImageObjectShutdown();
    }

    // Reads into a fresh document whose defaults are the current section,
    // as the document's load does.
    TWPRTFDataBlock* Read(const QByteArray& rtf, const QString& options = QStringLiteral("RTF"),
                          const QString& loadPath = QString(), uint32_t loadOptions = 0) {
        reader.reset();
        doc = std::make_unique<Document>();
        reader = std::make_unique<ProbeReader>(&doc->doc);
        reader->SetOptions(options);
        if (loadOptions) reader->SetLoadOptions(loadOptions);
        reader->FLoadPath = loadPath;
        reader->FCurrentSectionProps = doc->doc.Header();
        QByteArray copy = rtf;
        QBuffer buf(&copy);
        buf.open(QIODevice::ReadOnly);
        TWPRTFDataBlock* block = reader->Parse(&buf);
        if (block) block->SetKind(wpIsBody);
        return block;
    }
    QString ReadDump(const QByteArray& rtf, const QString& options = QStringLiteral("RTF")) {
        return Dump(Read(rtf, options));
    }
    std::vector<TWPTextObj*> ReadObjects(const QByteArray& rtf,
                                         const QString& options = QStringLiteral("RTF")) {
        return Objects(Read(rtf, options));
    }

    testing::FormatUnits units;
    std::unique_ptr<Document> doc;
    std::unique_ptr<ProbeReader> reader;
};

// ---- fields ------------------------------------------------------------------------

TEST_F(RTFReaderObjects, FieldsBecomeTextObjects) {
    struct Case {
        const char* rtf;
        const char* options;
        const char* dump;
    };
    const Case cases[] = {
        {"{\\rtf1{\\field{\\*\\fldinst MERGEFIELD Name}{\\fldrslt \\'abName\\'bb}}}", "",
         "{+Name @0 field}\u00ABName\u00BB{-Name @0 field}"},
        {"{\\rtf1{\\field{\\*\\fldinst MERGEFIELD Name}{\\*\\wpfldparam x}{\\fldrslt "
         "\\'abName\\'bb}}}",
         "", "{+Name @0 field par=x}\u00ABName\u00BB{-Name @0 field}"},
        {"{\\rtf1{\\field{\\*\\fldinst MERGEFIELD Name}{\\fldrslt \\'abName\\'bb}}}",
         "-nomergefields", "\u00ABName\u00BB"},
        // A quoted name with blanks and a switch after it.
        {"{\\rtf1{\\field{\\*\\fldinst{MERGEFIELD \"Vor name\" \\\\* MERGEFORMAT}}{\\fldrslt x}}}",
         "", "{+Vor name @0 field src=\\* MERGEFORMAT}x{-Vor name @0 field src=\\* MERGEFORMAT}"},
        {"{\\rtf1{\\field{\\*\\fldinst HYPERLINK \\\\l \"Anker\"}{\\fldrslt here}}}", "",
         "{+ @0 link src=Anker n=1108}here{- @0 link src=Anker n=1108}"},
        {"{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"http://example.org\"}{\\fldrslt Seite}}}", "",
         "{+ @0 link src=http://example.org}Seite{- @0 link src=http://example.org}"},
        {"{\\rtf1{\\field{\\*\\fldinst PAGE}{\\fldrslt 3}}}", "", "{PAGE text par=3}"},
        {"{\\rtf1{\\field{\\*\\fldinst NUMPAGES \\\\* ARABIC}{\\fldrslt 12}}}", "",
         "{NUMPAGES text src=\\* ARABIC par=12}"},
        {"{\\rtf1{\\field{\\*\\fldinst FORMTEXT{\\*\\formfield{\\*\\ffname Vorname}{\\*\\ffdeftext "
         "Max}}}{\\fldrslt Max}}}",
         "", "{+Vorname @0 field par=Max edit}Max{- @0 field edit}"},
        {"{\\rtf1{\\field{\\*\\fldinst FORMCHECKBOX}}}", "", "{FORMCHECKBOX text src=\u00E0}"},
        // As this engine writes a check box: the source in the instruction.
        {"{\\rtf1{\\field{\\*\\fldinst{FORMCHECKBOX \\'e0}}{\\*\\fldrslt{}}}}", "",
         "{FORMCHECKBOX text src=\u00E0}"},
        {"{\\rtf1{\\field{\\*\\fldinst TOC \\\\o \"1-3\" \\\\h}{\\fldrslt Inhalt}}}", "",
         "{+__TOC__ @0 field src=\\o \"1-3\"}Inhalt{-__TOC__ @0 field src=\\o \"1-3\"}"},
        {"{\\rtf1 S. {\\field{\\*\\fldinst PAGEREF Kap1 \\\\h}{\\fldrslt 5}}}", "",
         "S. {Kap1 ref src=5}"},
        {"{\\rtf1{\\field{\\*\\fldinst PAGEREF \"Kap 2\"}{\\fldrslt 7}}}", "", "{Kap 2 ref src=7}"},
        {"{\\rtf1{\\field{\\*\\fldinst DATE \\\\@ \"dd.MM.yyyy\"}{\\fldrslt 01.02.2026}}}", "",
         "{DATE text src=\\@ \"dd.MM.yyyy\" par=01.02.2026}"},
        // Any other word: an object named by it, the result as parameters.
        {"{\\rtf1{\\field{\\*\\fldinst AUTHOR}{\\fldrslt Meier}}}", "", "{AUTHOR text par=Meier}"},
        // Old insert points: a merge field without result, its brackets
        // around the name.
        {"{\\rtf1{\\field{\\*\\fldinst MERGEFIELD Name}\\'abName\\'bb}}", "",
         "{+Name @0 field par=\u00AB}Name{-Name @0 field}"},
        {"{\\rtf1{\\field{\\*\\fldinst MERGEFIELD Ort}<Ort>}}", "",
         "{+Ort @0 field par=<}Ort{-Ort @0 field}"},
        {"{\\rtf1{\\field{\\*\\fldinst MERGEFIELD Ort}[Ort]}}", "",
         "{+Ort @0 field par=[}Ort{-Ort @0 field}"},
        // Brackets that do not match stay.
        {"{\\rtf1{\\field{\\*\\fldinst MERGEFIELD Ort}[Ort>}}", "",
         "{+Ort @0 field par=[}Ort>{-Ort @0 field}"},
        {"{\\rtf1{\\field{\\*\\fldinst NAME x}{\\fldrslt text}}}", "-hieditfields",
         "{+NAME x @0 field src=x}text{- @0 field}"},
        // A generator seen: the usual rules again.
        {"{\\rtf1{\\*\\generator G;}{\\field{\\*\\fldinst MERGEFIELD x}{\\fldrslt t}}}",
         "-hieditfields", "{+x @0 field}t{-x @0 field}"},
        {"{\\rtf1{\\field{\\*\\fldinst NAME}}}", "-readvrb4fields",
         "{+NAME @0 field src=NAME}NAME{- @0 field}{NAME text}"},
        // A field inside a field result.
        {"{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"u\"}{\\fldrslt S. {\\field{\\*\\fldinst "
         "PAGE}{\\fldrslt 2}}}}}",
         "", "{+ @0 link src=u}S. {PAGE text par=2}{- @0 link src=u}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S(ReadDump(c.rtf, QStringLiteral("RTF-") + QLatin1String(c.options))),
                  S(QString::fromUtf8(c.dump)))
            << c.rtf << " " << c.options;
}

// What the writer makes of the fields reads back as the same objects.
TEST_F(RTFReaderObjects, WrittenFieldsReadBackAlike) {
    const char* const inputs[] = {
        "{\\rtf1 a{\\field{\\*\\fldinst MERGEFIELD Name}{\\*\\wpfldparam x}{\\fldrslt "
        "\\'abName\\'bb}}b}",
        "{\\rtf1 a{\\field{\\*\\fldinst HYPERLINK \\\\l \"Anker\"}{\\fldrslt here}}b}",
        "{\\rtf1 a{\\field{\\*\\fldinst HYPERLINK \"http://example.org\"}{\\fldrslt "
        "Seite}}b}",
        "{\\rtf1 S. {\\field{\\*\\fldinst PAGE}{\\fldrslt 3}} von {\\field{\\*\\fldinst "
        "NUMPAGES}{\\fldrslt 9}}}",
        "{\\rtf1{\\field{\\*\\fldinst TOC \\\\o \"1-3\" \\\\h}{\\fldrslt Inhalt}}}",
        "{\\rtf1{\\field{\\*\\fldinst FORMCHECKBOX}} ja}",
        "{\\rtf1 Wort{\\super 1}{\\footnote Fu\\'dfnote}.}",
    };
    for (const char* rtf : inputs) {
        const QString first = ReadDump(rtf);
        const QByteArray written = testing::WriteAs(doc->doc, QStringLiteral("RTF"));
        EXPECT_EQ(S(ReadDump(written)), S(first)) << rtf << "\n" << written.constData();
    }
}

// Form check boxes as word processors write them: the state ("ffres",
// 25 for "the default"), the default ("ffdefres") and the name are kept
// and written back, and read the same again.
TEST_F(RTFReaderObjects, CheckBoxesKeepStateAndName) {
    struct Case {
        const char* words;
        const char* state; // the parameters: "true", "false" or none
        const char* name;
        const char* defaultState;
    };
    const Case cases[] = {
        {"\\fftype1\\ffres1{\\*\\ffname Anmeldung}\\ffdefres0", "true", "Anmeldung", "0"},
        {"\\fftype1\\ffres0{\\*\\ffname Bezahlt}\\ffdefres1", "false", "Bezahlt", "1"},
        {"\\fftype1\\ffres25\\ffdefres1", "true", "", "1"},
        {"\\fftype1\\ffdefres0", "false", "", "0"},
        {"\\fftype1{\\*\\ffname Leer}", "", "Leer", ""},
    };
    for (const Case& c : cases) {
        const QByteArray rtf = "{\\rtf1 {\\field{\\*\\fldinst{ FORMCHECKBOX }{\\*\\formfield{" +
                               QByteArray(c.words) + "}}}{\\fldrslt }} ja}";
        for (int round = 0; round < 2; ++round) {
            const std::vector<TWPTextObj*> objs =
                ReadObjects(round == 0 ? rtf : testing::WriteAs(doc->doc, QStringLiteral("RTF")));
            ASSERT_EQ(objs.size(), 1u) << c.words << " " << round;
            const TWPTextObj* box = objs[0];
            EXPECT_TRUE(box->IsFORMCHECKBOX()) << c.words;
            EXPECT_EQ(S(box->Params()), c.state) << c.words << " " << round;
            EXPECT_EQ(S(box->GetExtraProp(QLatin1String(WPCheckBoxNameProp))), c.name)
                << c.words << " " << round;
            EXPECT_EQ(S(box->GetExtraProp(QLatin1String(WPCheckBoxDefaultProp))), c.defaultState)
                << c.words << " " << round;
        }
    }
    // Ticked in the program, the box is written checked, with its name.
    std::vector<TWPTextObj*> objs =
        ReadObjects("{\\rtf1 {\\field{\\*\\fldinst{ FORMCHECKBOX }{\\*\\formfield{\\fftype1\\ffres0"
                    "{\\*\\ffname Bezahlt}}}}{\\fldrslt }}}");
    ASSERT_EQ(objs.size(), 1u);
    SetFormCheckboxState(objs[0], true);
    const QByteArray written = testing::WriteAs(doc->doc, QStringLiteral("RTF"));
    EXPECT_TRUE(written.contains("{\\*\\formfield{\\fftype1\\ffres1{\\*\\ffname{Bezahlt}}}}"))
        << written.constData();
}

TEST_F(RTFReaderObjects, EngineObjectsPairByTheirNumbers) {
    TWPTextObj proto;
    proto.SetObjType(wpobjCode);
    proto.SetName(QStringLiteral("Stempel"));
    const QByteArray form = proto.AGetWPSS(false);
    auto open = [&](int n) {
        return "{\\field{\\wpfopen" + QByteArray::number(n) + "\\*\\wpfldinst{VERBORAOBJ " + form +
               "}}}";
    };
    auto close = [](int n) {
        return "{\\field{\\wpfclose" + QByteArray::number(n) + "\\*\\wpfldinst{VERBORAOBJ}}}";
    };
    // The same number twice: the latest opening pairs with the first close.
    const std::vector<TWPTextObj*> objs =
        ReadObjects("{\\rtf1 " + open(7) + "a" + open(7) + "b" + close(7) + "c" + close(7) + "}");
    ASSERT_EQ(objs.size(), 4u);
    for (TWPTextObj* o : objs) {
        EXPECT_EQ(o->ObjType(), wpobjCode);
        EXPECT_EQ(S(o->Name()), "Stempel");
    }
    EXPECT_TRUE(objs[0]->IsOpening());
    EXPECT_TRUE(objs[1]->IsOpening());
    EXPECT_TRUE(objs[2]->IsClosing());
    EXPECT_TRUE(objs[3]->IsClosing());
    EXPECT_EQ(objs[1]->Tag(), objs[2]->Tag());
    EXPECT_EQ(objs[0]->Tag(), objs[3]->Tag());
    EXPECT_NE(objs[0]->Tag(), objs[1]->Tag());
    // The model finds the partners.
    EXPECT_EQ(objs[1]->EndTag(), objs[2]);
    EXPECT_EQ(objs[0]->EndTag(), objs[3]);
    // A close without opening makes nothing; an opening without close stays
    // single.
    const std::vector<TWPTextObj*> lone = ReadObjects("{\\rtf1 " + close(3) + "x" + open(4) + "}");
    ASSERT_EQ(lone.size(), 1u);
    EXPECT_FALSE(lone[0]->Mode().contains(wpobjUsedPairwise));
}

TEST_F(RTFReaderObjects, FootnoteTakesItsMark) {
    struct Case {
        const char* rtf;
        const char* dump;
    };
    const Case cases[] = {
        // The mark as this engine writes it: superscript before the group;
        // it moves into the object.
        {"{\\rtf1 Wort{\\super 1}{\\footnote Fu\\'dfnote}}", "Wort{ note src=Fu\u00DFnote par=1}"},
        {"{\\rtf1 Wort{\\super *}{\\footnote n}. Mehr}", "Wort{ note src=n par=*}. Mehr"},
        // A plain last character is the text's own: it stays.
        {"{\\rtf1 Wort{\\footnote note}}", "Wort{ note src=note par=t}"},
        // A footnote of two paragraphs keeps them in its text.
        {"{\\rtf1 Wort{\\super 2}{\\footnote\\pard a\\par b} Ende}",
         "Wort{ note src=a\nb par=2} Ende"},
        // After a blank no mark.
        {"{\\rtf1 Wort {\\footnote note}}", "Wort { note src=note par=#}"},
        // The automatic number, as other programs write it: the mark in the
        // text shows the note's number ("#"); in the note's text it is left
        // out, and the blank or tab after it stays the text's own (the note
        // shows it after its number, as the file's program does).
        {"{\\rtf1 Wort{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} Fu\\'dfnote}}",
         "Wort{ note src= Fu\u00DFnote par=#}"},
        {"{\\rtf1 Wort{\\super\\chftn}{\\*\\footnote\\chftn\\pard{\\super\\chftn}\\tab n}.}",
         "Wort{ note src=\tn par=#}."},
        {"{\\rtf1 Wort{\\super\\chftn}{\\*\\footnote\\chftn\\pard\\plain{\\loch n}}.}",
         "Wort{ note src=n par=#}."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S(ReadDump(c.rtf)), S(QString::fromUtf8(c.dump))) << c.rtf;
    // Reading what the writer makes of an editor footnote keeps one mark.
    Read("{\\rtf1 Wort{\\super 1}{\\footnote n}}");
    const QByteArray again = testing::WriteAs(doc->doc, QStringLiteral("RTF"));
    EXPECT_EQ(S(ReadDump(again)), "Wort{ note src=n par=1}") << again.constData();
    // A numbered note's text, with and without a blank after the number,
    // reads back as it was: the writer adds none of its own.
    for (const char* rtf : {"{\\rtf1 W{\\super\\chftn}{\\footnote{\\super\\chftn} n}}",
                            "{\\rtf1 W{\\super\\chftn}{\\footnote{\\super\\chftn}n}}"}) {
        const std::string first = S(ReadDump(rtf));
        Read(rtf);
        const QByteArray written = testing::WriteAs(doc->doc, QStringLiteral("RTF"));
        EXPECT_EQ(S(ReadDump(written)), first) << written.constData();
    }
}

// A note's mark stands in the text in the size of the text around it, not
// in that of the note's own text: as LibreOffice writes a note (its group
// inside the raised mark's, the note's text in a smaller style) and as word
// processors write it (the group after the mark's). The mark carried the
// note's size into the text, and written again before the paragraph's end,
// where LibreOffice took it for the size of the paragraph's number.
TEST_F(RTFReaderObjects, ANotesMarkHasTheSizeOfTheTextAroundIt) {
    const char* const files[] = {
        "{\\rtf1\\fs24 Wort{\\super\\chftn{\\*\\footnote\\chftn\\pard\\plain\\fs20 Tipp}}.\\par}",
        "{\\rtf1\\fs24 Wort{\\super\\chftn}{\\footnote\\pard\\plain\\fs20{\\super\\chftn} "
        "Tipp}.\\par}",
        "{\\rtf1\\fs24 Wort{\\super\\chftn}{\\footnote\\pard\\plain\\fs20{\\super\\chftn} "
        "Tipp}\\par}",
    };
    for (const char* rtf : files) {
        for (const bool again : {false, true}) {
            SCOPED_TRACE(std::string(rtf) + (again ? " written and read again" : ""));
            QByteArray data = rtf;
            if (again) {
                Read(data);
                data = testing::WriteAs(doc->doc, QStringLiteral("RTF"));
            }
            TWPRTFDataBlock* block = Read(data);
            ASSERT_NE(block, nullptr);
            TParagraph* p = block->FirstPar();
            ASSERT_NE(p, nullptr);
            auto sizeAt = [&](int i) {
                TWPStoredCharAttrInterface a(doc->props());
                a.SetCharAttr(p->CharAttr[size_t(i)] & 0x00FFFFFFu);
                int32_t size = 0;
                return a.GetIntValue(WPAT_CharFontSize, size) ? size : 0;
            };
            int mark = -1;
            for (int i = 0; i < p->CharCount; ++i)
                if (TWPTextObj* o = p->GetObjectRef(i); o && o->ObjType() == wpobjFootnote)
                    mark = i;
            ASSERT_GE(mark, 0) << data.constData();
            EXPECT_EQ(sizeAt(mark), sizeAt(0)) << data.constData();
            // Written, the mark states no size of the note's text.
            if (again)
                EXPECT_FALSE(data.contains("\\fs20{\\super\\chftn{\\*\\footnote"))
                    << data.constData();
        }
    }
}

// The number before a note's text is raised or level as it stands in the
// note: raised by "super" after "plain", or in the group of a raised mark
// before "plain" (as LibreOffice writes it); level after "plain". Written
// and read again, it stays so.
TEST_F(RTFReaderObjects, ANotesNumberIsRaisedAsItStandsInTheNote) {
    const struct {
        const char* rtf;
        bool raised;
    } cases[] = {
        {"{\\rtf1 W{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} n}}", true},
        {"{\\rtf1 W{\\super\\chftn{\\*\\footnote\\chftn\\pard\\plain n}}}", true},
        {"{\\rtf1 W{\\super\\chftn}{\\footnote\\pard\\plain\\chftn n}}", false},
        {"{\\rtf1 W{\\super\\chftn}{\\footnote\\pard\\plain{\\chftn}n}}", false},
        // No number in the note's text: the note shows it raised.
        {"{\\rtf1 W{\\super\\chftn}{\\footnote n}}", true},
    };
    for (const auto& c : cases) {
        for (const bool again : {false, true}) {
            SCOPED_TRACE(std::string(c.rtf) + (again ? " written and read again" : ""));
            QByteArray rtf = c.rtf;
            if (again) {
                Read(rtf);
                rtf = testing::WriteAs(doc->doc, QStringLiteral("RTF"));
            }
            const std::vector<TWPTextObj*> notes = ReadObjects(rtf);
            ASSERT_EQ(notes.size(), 1u) << rtf.constData();
            EXPECT_EQ(WPNoteNumberRaised(notes[0]), c.raised) << rtf.constData();
            EXPECT_EQ(notes[0]->Source().trimmed(), QStringLiteral("n"));
        }
    }
}

// The size of a note's text and the space around its paragraphs. Another
// program's note is in the size its group states, else in the size the
// style of its text gives it (a "footnote text" at 10 pt was drawn at 12),
// else in RTF's plain size (12 pt), as "plain" sets it and as those
// programs draw it: a converter's note ("plain" and no "fs", beside
// 14-point text) was drawn at five sixths of the text around its mark. Only this engine's own file
// (its generator named) has notes without a size of their own, which the layout sizes by the text
// around the mark. The space after the note's paragraphs ("sa180") was lost, and the note stood
// lower on its page than the file puts it. Written and read again, each keeps what it had.
TEST_F(RTFReaderObjects, ANotesTextHasTheSizeAndSpacingItsRtfGivesIt) {
    const QByteArray own = QByteArray("{\\*\\generator ") + kRTFGenerator + ";}";
    const QByteArray styles = "{\\stylesheet{\\s15\\fs20 footnote text;}"
                              "{\\*\\cs16\\super footnote reference;}{\\*\\cs17\\fs22 Note;}}";
    const struct {
        const char* what;
        QByteArray head;  // before the text
        const char* note; // the note's words before its text
        int32_t size;     // hundredths of a point, 0: none of its own
        int32_t before, after;
    } cases[] = {
        {"plain, no size", "", "\\chftn\\~\\plain\\pard {\\pard\\sa180 ", 1200, 0, 180},
        {"nothing stated", "", "\\chftn\\~ {\\pard ", 1200, 0, 0},
        {"fs18", "", "\\chftn\\~\\plain\\pard {\\pard\\sb60\\fs18 ", 900, 60, 0},
        {"paragraph style's size", styles, "\\pard\\plain \\s15 {\\cs16\\super \\chftn} {", 1000, 0,
         0},
        {"paragraph style and fs16", styles, "\\pard\\plain \\s15 {\\cs16\\super \\chftn} {\\fs16 ",
         800, 0, 0},
        {"character style's size", styles, "\\pard\\plain {\\cs16\\super \\chftn} {\\cs17 ", 1100,
         0, 0},
        {"own file, plain, no size", own, "\\pard\\plain\\widctlpar{\\super\\chftn} {\\pard ", 0, 0,
         0},
        {"own file, fs18", own, "\\pard\\plain\\widctlpar\\sa120\\fs18{\\super\\chftn} {", 900, 0,
         120},
    };
    auto valueOf = [](const TWPTextObj* o, int32_t code) {
        int32_t v = 0;
        if (TWPTextStyle* style = o->Style()) style->AGet(code, v);
        return v;
    };
    for (const auto& c : cases) {
        for (const bool again : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (again ? " written and read again" : ""));
            QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Helvetica;}}" + c.head +
                             "{\\pard\\f0\\fs28 Wort{\\super\\chftn}{\\*\\footnote" + c.note +
                             "Notiz\\par}}\\par}}";
            if (again) {
                Read(rtf);
                rtf = testing::WriteAs(doc->doc, QStringLiteral("RTF"));
            }
            const std::vector<TWPTextObj*> notes = ReadObjects(rtf);
            ASSERT_EQ(notes.size(), 1u) << rtf.constData();
            EXPECT_EQ(valueOf(notes[0], WPAT_CharFontSize), c.size) << rtf.constData();
            EXPECT_EQ(valueOf(notes[0], WPAT_SpaceBefore), c.before) << rtf.constData();
            EXPECT_EQ(valueOf(notes[0], WPAT_SpaceAfter), c.after) << rtf.constData();
            EXPECT_EQ(notes[0]->Source().trimmed(), QStringLiteral("Notiz"));
        }
    }
}

// Notes that show their number are written with the automatic number, so
// that other programs number them too; an endnote says so ("ftnalt").
TEST_F(RTFReaderObjects, NumberedNotesAndEndnotesAreWrittenSo) {
    TWPRTFDataBlock* b =
        Read("{\\rtf1 Fuss{\\super\\chftn{\\*\\footnote\\chftn\\pard{\\super\\chftn}\\tab f}}"
             " End{\\super\\chftn{\\*\\footnote\\chftn\\pard{\\super\\chftn}\\tab e}}.}");
    ASSERT_NE(b, nullptr);
    std::vector<TWPTextObj*> notes;
    for (TParagraph* p = b->FirstPar(); p; p = p->NextPar())
        for (int32_t i = 0; i < p->CharCount; ++i)
            if (p->IsCharObject(i))
                if (TWPTextObj* o = p->GetObjectRef(i); o && o->ObjType() == wpobjFootnote)
                    notes.push_back(o);
    ASSERT_EQ(notes.size(), 2u);
    notes[1]->SetIParam(WPNoteIsEndnote);
    const QByteArray again = testing::WriteAs(doc->doc, QStringLiteral("RTF"));
    EXPECT_EQ(testing::CountOf(again, "\\ftnalt"), 1) << again.constData();
    EXPECT_EQ(testing::CountOf(again, "{\\super\\chftn{\\*\\footnote"), 2) << again.constData();
    EXPECT_FALSE(again.contains("{\\super #")) << again.constData();
}

// A tab in a note's text is written as the word for it, as in the text:
// LibreOffice takes "\\tab" after the number as the way to a hanging
// indent, but a tab written as a character code ("\\'09") as one tab more,
// to the next tab stop beyond the indent. It reads back as the tab.
TEST_F(RTFReaderObjects, ATabInANotesTextIsWrittenAsTheWordForIt) {
    const char* const files[] = {
        "{\\rtf1 W{\\super\\chftn{\\*\\footnote\\chftn\\pard\\li283\\fi-283{\\super\\chftn}\\tab "
        "Tipp}}.}",
        "{\\rtf1 W{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} a\\tab b\\tab\\tab c}.}",
    };
    for (const char* rtf : files) {
        SCOPED_TRACE(rtf);
        const std::vector<TWPTextObj*> first = ReadObjects(rtf);
        ASSERT_EQ(first.size(), 1u);
        const QString source = first[0]->Source();
        ASSERT_TRUE(source.contains(QLatin1Char('\t')));
        const QByteArray written = testing::WriteAs(doc->doc, QStringLiteral("RTF"));
        EXPECT_FALSE(written.contains("\\'09")) << written.constData();
        EXPECT_EQ(testing::CountOf(written, "\\tab"), int(source.count(QLatin1Char('\t'))))
            << written.constData();
        const std::vector<TWPTextObj*> again = ReadObjects(written);
        ASSERT_EQ(again.size(), 1u);
        EXPECT_EQ(again[0]->Source().toStdString(), source.toStdString());
    }
}

// Which notes are endnotes: those marked "ftnalt", every note of a
// document that holds endnotes only ("fet1", as other programs write it
// beside the footnote words of older readers), and the footnotes of a
// document that sets its footnotes at its end ("enddoc"); "ftnbj" and
// "ftntj" keep them on their pages.
TEST_F(RTFReaderObjects, NotesTheDocumentSetsAtItsEndAreEndnotes) {
    const struct {
        const char* what;
        const char* document; // document words before the text
        const char* note;     // words of the note
        bool endnote;
    } cases[] = {
        {"footnote", "", "", false},
        {"ftnalt", "", "\\ftnalt", true},
        {"fet2 with ftnalt", "\\fet2\\ftnbj\\aenddoc", "\\ftnalt", true},
        {"fet2 without ftnalt", "\\fet2\\ftnbj\\aenddoc", "", false},
        {"fet1: endnotes only", "\\fet1\\enddoc\\aenddoc", "", true},
        {"fet1 with the section's words", "\\fet1\\endnotes\\aendnotes", "", true},
        {"enddoc: footnotes at the end", "\\fet0\\enddoc", "", true},
        {"ftnbj after enddoc", "\\enddoc\\ftnbj", "", false},
        {"ftntj after enddoc", "\\enddoc\\ftntj", "", false},
        {"fet0 alone", "\\fet0\\ftnbj", "", false},
    };
    for (const auto& c : cases) {
        TWPRTFDataBlock* b =
            Read(QByteArray("{\\rtf1") + c.document + " Text{\\super\\chftn{\\*\\footnote" +
                 c.note + "\\pard{\\super\\chftn} Note}} mehr.}");
        ASSERT_NE(b, nullptr) << c.what;
        const TWPTextObj* note = nullptr;
        for (TParagraph* p = b->FirstPar(); p; p = p->NextPar())
            for (int32_t i = 0; i < p->CharCount; ++i)
                if (p->IsCharObject(i))
                    if (TWPTextObj* o = p->GetObjectRef(i); o && o->ObjType() == wpobjFootnote)
                        note = o;
        ASSERT_NE(note, nullptr) << c.what;
        EXPECT_EQ(note->IParam() == WPNoteIsEndnote, c.endnote) << c.what;
    }
}

// How a document numbers its notes ("ftnnar" ... for footnotes, "aftnnar"
// ... for endnotes): the marks of its second footnote and second endnote,
// in the text and before the notes' texts. A document that says nothing
// keeps the program's numbers (1, 2 and i, ii); an insertion does not change
// the numbering of the document it goes into.
TEST_F(RTFReaderObjects, NotesAreNumberedAsTheDocumentSays) {
    const struct {
        const char* words;
        const char* footnote;
        const char* endnote;
    } cases[] = {
        {"", "2", "ii"},
        {"\\ftnnar\\aftnnar", "2", "2"},
        {"\\ftnnar\\aftnnrlc", "2", "ii"},
        {"\\aftnnruc", "2", "II"},
        {"\\aftnnalc", "2", "b"},
        {"\\aftnnauc", "2", "B"},
        {"\\ftnnrlc", "ii", "ii"},
        {"\\ftnnruc\\aftnnar", "II", "2"},
        {"\\ftnnalc", "b", "ii"},
        {"\\ftnnauc\\aftnnalc", "B", "b"},
        // The later word wins, as it does in other programs.
        {"\\aftnnalc\\aftnnar", "2", "2"},
    };
    auto marks = [](TWPRTFDataBlock* b) {
        // The mark of the last footnote and the last endnote, "-" when none.
        QString foot = QStringLiteral("-"), end = QStringLiteral("-");
        for (TParagraph* p = b ? b->FirstPar() : nullptr; p; p = p->NextPar())
            for (int32_t i = 0; i < p->CharCount; ++i)
                if (p->IsCharObject(i))
                    if (TWPTextObj* o = p->GetObjectRef(i); o && o->ObjType() == wpobjFootnote)
                        (WPNoteIsEndnoteObj(o) ? end : foot) =
                            WPNoteNumberText(o, WPFootnoteNumber(p, i));
        return std::pair{foot, end};
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        const QByteArray rtf = QByteArray("{\\rtf1") + c.words +
                               " A{\\super\\chftn{\\*\\footnote\\chftn F1}}"
                               " B{\\super\\chftn{\\*\\footnote\\ftnalt\\chftn E1}}\\par"
                               " C{\\super\\chftn{\\*\\footnote\\chftn F2}}"
                               " D{\\super\\chftn{\\*\\footnote\\ftnalt\\chftn E2}}.}";
        EXPECT_EQ(marks(Read(rtf)),
                  (std::pair{QString::fromLatin1(c.footnote), QString::fromLatin1(c.endnote)}));
    }
    // Pasted text leaves the document's numbering as it is.
    Read("{\\rtf1\\aftnnalc Text}");
    TTextHeader* defaults = doc->doc.Header();
    ASSERT_EQ(defaults->EndnoteNumbering(), wpNoteNumberLetterLowerCase);
    TWPRTFReader paste(&doc->doc);
    paste.SetOptions(QStringLiteral("RTF-clipboardoperation"));
    QByteArray pasted("{\\rtf1\\aftnnar\\ftnnruc mehr}");
    QBuffer buf(&pasted);
    buf.open(QIODevice::ReadOnly);
    paste.Parse(&buf);
    EXPECT_EQ(defaults->EndnoteNumbering(), wpNoteNumberLetterLowerCase);
    EXPECT_EQ(defaults->FootnoteNumbering(), wpNoteNumberDefault);
}

// What LibreOffice and other word processors write into a note's text stays
// the note's: a field (a reference to a bookmark's page or text, a link)
// gives the note its result; a bookmark, as the target of a cross
// reference, leaves the text to the note; dashes and bullets written as
// their words are characters of the note, and so is the text around a page
// or date character, which a note cannot hold. The paragraph of the mark
// holds the note and nothing else of it.
TEST_F(RTFReaderObjects, WhatANotesTextHoldsStaysInTheNote) {
    const struct {
        const char* text;
        const char* source;
    } cases[] = {
        {"{Siehe }{{\\field{\\*\\fldinst PAGEREF Tabelle \\\\h }{\\fldrslt 2}}}{.}", "Siehe 2."},
        {"{Siehe }{{\\field{\\*\\fldinst REF Tabelle \\\\h }{\\fldrslt Kosten der Fahrt}}}{.}",
         "Siehe Kosten der Fahrt."},
        {"{Siehe }{{\\field{\\*\\fldinst HYPERLINK \"https://schule.example/\" }"
         "{\\fldrslt schule.example}}}{.}",
         "Siehe schule.example."},
        {"{Siehe }{{\\field{\\*\\fldinst PAGE }{\\fldrslt 1}}}{.}", "Siehe 1."},
        {"Siehe {\\*\\bkmkstart Ziel}das Ziel{\\*\\bkmkend Ziel} und mehr.",
         "Siehe das Ziel und mehr."},
        {"{\\*\\bkmkstart Ziel}{\\*\\bkmkend Ziel}Siehe das Ziel und mehr.",
         "Siehe das Ziel und mehr."},
        {"Siehe das Ziel und mehr.{\\*\\bkmkstart Ziel}", "Siehe das Ziel und mehr."},
        {"S. 12\\endash 14 im Buch.", "S. 12–14 im Buch."},
        {"Ja\\emdash nein.", "Ja—nein."},
        {"\\bullet  Punkt.", "• Punkt."},
        {"Seite \\chpgn  im Buch.", "Seite  im Buch."},
        {"Stand \\chdate  im Buch.", "Stand  im Buch."},
    };
    for (const char* mark : {"", "{\\super\\chftn} "}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(mark) + c.text);
            const QByteArray rtf =
                QByteArray(
                    "{\\rtf1 Eine Anmerkung{\\super\\chftn{\\*\\footnote\\chftn\\pard\\plain ") +
                mark + c.text + "}} danach.\\par}";
            TWPRTFDataBlock* b = Read(rtf);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->FirstPar()->Text().toStdString(), "Eine Anmerkung danach.");
            const std::vector<TWPTextObj*> objects = Objects(b);
            ASSERT_EQ(objects.size(), 1u);
            EXPECT_EQ(objects[0]->ObjType(), wpobjFootnote);
            EXPECT_EQ(objects[0]->Source().trimmed().toStdString(), c.source);
        }
    }
}

// An endnote written by this program is marked by a number before its mark;
// the field after the note in the same paragraph does not take it up when
// the file is read back. Taken as a field's smallest width it held the field
// to the width of the value it was saved with: a file name that changed
// since was drawn squeezed into that room, over the text beside it.
TEST_F(RTFReaderObjects, AnEndnotesWordsStayWithTheNote) {
    const char* const fields[] = {"DATEINAME", "PAGE", "NUMPAGES"};
    for (const char* field : fields) {
        SCOPED_TRACE(field);
        const QByteArray rtf =
            QByteArray("{\\rtf1 Geld{\\super\\chftn{\\*\\footnote\\ftnalt\\pard{\\super\\chftn}"
                       "Höchstens 20 Euro.}} ({\\field{\\*\\fldinst{") +
            field + "}}{\\*\\fldrslt{alt.rtf}}})}";
        ASSERT_NE(Read(rtf), nullptr);
        const QByteArray written = testing::WriteAs(doc->doc, QStringLiteral("RTF"));
        const std::vector<TWPTextObj*> again = ReadObjects(written);
        ASSERT_EQ(again.size(), 2u) << written.constData();
        EXPECT_EQ(again[0]->ObjType(), wpobjFootnote);
        EXPECT_TRUE(WPNoteIsEndnoteObj(again[0]));
        EXPECT_EQ(again[1]->Name().toStdString(), field);
        EXPECT_EQ(again[1]->IParam(), 0) << written.constData();
    }
}

// ---- pictures and objects -------------------------------------------------------------

TEST_F(RTFReaderObjects, PicturesBecomeImageObjects) {
    {
        const std::vector<TWPTextObj*> objs = ReadObjects("{\\rtf1 a" + PngPict() + "b}");
        ASSERT_EQ(objs.size(), 1u);
        EXPECT_EQ(objs[0]->ObjType(), wpobjImage);
        ASSERT_NE(objs[0]->ObjRef(), nullptr);
        int32_t w = 0, h = 0;
        objs[0]->ObjRef()->GetContentsWHPix(w, h);
        EXPECT_EQ(w, 2);
        EXPECT_EQ(h, 1);
        EXPECT_GT(objs[0]->Width(), 0);
        EXPECT_EQ(S(Dump(doc->body())).substr(0, 1), "a");
        EXPECT_EQ(reader->ProcessedImageCount(), 1);
    }
    // Binary data: exactly N raw bytes, braces and backslashes among them.
    {
        const QByteArray png = Png();
        const QByteArray rtf =
            "{\\rtf1 a{\\pict\\pngblip\\bin" + QByteArray::number(png.size()) + " " + png + "}b}";
        const std::vector<TWPTextObj*> objs = ReadObjects(rtf);
        ASSERT_EQ(objs.size(), 1u);
        EXPECT_NE(objs[0]->ObjRef(), nullptr);
        QString text = Dump(doc->body());
        EXPECT_EQ(S(text.left(1)), "a");
        EXPECT_EQ(S(text.right(1)), "b");
    }
    {
        const QByteArray raw = "}}{\\x";
        const QByteArray rtf = "{\\rtf1 a{\\pict\\pngblip\\bin5 " + raw + "}b}";
        EXPECT_EQ(S(ReadDump(rtf)), "a{ image}b");
    }
    struct Case {
        QByteArray rtf;
        const char* options;
        size_t objects;
    };
    const std::vector<Case> cases = {
        // Inside a shape result the picture is not read.
        {"{\\rtf1{\\shprslt " + PngPict() + "}x}", "", 0},
        {"{\\rtf1{\\shp{\\*\\shpinst}{\\shprslt{\\*\\shppict" + PngPict() + "}}}x}", "", 0},
        {"{\\rtf1 " + PngPict() + "x}", "-noimages", 0},
        // A kind no class reads: its alternative is read instead.
        {"{\\rtf1{\\*\\shppict{\\pict\\macpict 0011}}{\\nonshppict" + PngPict() + "}x}", "", 1},
        // A picture that was read: the alternative is skipped.
        {"{\\rtf1{\\*\\shppict" + PngPict() + "}{\\nonshppict" + PngPict() + "}x}", "", 1},
        // A picture of no kind leaves nothing.
        {"{\\rtf1{\\pict 89504e47}x}", "", 0},
        // A shape's picture is its "pib" property; the same picture as the
        // frame's fill (as LibreOffice writes a picture) is not read again.
        {"{\\rtf1{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright400\\shpbottom200"
         "{\\sp{\\sn pib}{\\sv " +
             PngPict() + "}}{\\sp{\\sn fillBlip}{\\sv " + PngPict() + "}}}}x}",
         "", 1},
        {"{\\rtf1{\\shp{\\*\\shpinst{\\sp{\\sn fillBlip}{\\sv " + PngPict() + "}}}}x}", "", 0},
        // A shape or picture in a group the reader passes over is no
        // picture of the text: LibreOffice's table of page styles repeats
        // the first page's header, logo and all, before the header itself.
        {"{\\rtf1{\\*\\pgdsctbl{\\pgdsc1\\titlepg{\\headerf\\pard{\\field{\\*\\fldinst SHAPE }"
         "{\\fldrslt{\\shp{\\*\\shpinst\\shpleft8447\\shptop0\\shpright9353\\shpbottom906"
         "{\\sp{\\sn pib}{\\sv " +
             PngPict() + "}}}}}}Name\\par}\\pgdscnxt0 First Page;}}x}",
         "", 0},
        {"{\\rtf1{\\*\\unknown{\\*\\shppict" + PngPict() + "}}x}", "", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadObjects(c.rtf, QStringLiteral("RTF-") + QLatin1String(c.options)).size(),
                  c.objects)
            << c.rtf.left(70).constData();
    // A shape's picture fills the shape: one that gives no size to be shown
    // at, one whose size differs, and one with AbiWord's scale over its
    // pixels besides the size to be shown at (2.83 times that size).
    for (const auto& [words, w, h] :
         {std::tuple<const char*, int32_t, int32_t>{"\\picw40\\pich20", 2833, 1416},
          {"\\picw40\\pich20\\picwgoal600\\pichgoal300", 2833, 1416},
          {"\\picw40\\pich20\\picwgoal2833\\picscalex283\\pichgoal1416\\picscaley283", 2833,
           1416}}) {
        const std::vector<TWPTextObj*> framed =
            ReadObjects("{\\rtf1{\\shp{\\*"
                        "\\shpinst\\shpleft0\\shptop0\\shpright2833\\shpbottom1416{\\sp{\\sn pib}"
                        "{\\sv " +
                        PngPict(words) + "}}}}x}");
        ASSERT_EQ(framed.size(), 1u) << words;
        EXPECT_EQ(framed[0]->Width(), w) << words;
        EXPECT_EQ(framed[0]->Height(), h) << words;
    }
    // "shppict" places the picture at the character.
    const std::vector<TWPTextObj*> atChar = ReadObjects("{\\rtf1{\\*\\shppict" + PngPict() + "}}");
    ASSERT_EQ(atChar.size(), 1u);
    EXPECT_EQ(atChar[0]->PositionMode(), wpotChar);
    // The picture's own placement words.
    const std::vector<TWPTextObj*> placed =
        ReadObjects("{\\rtf1 " + PngPict("\\ppag\\wprelx300\\rely400\\picwrap1") + "}");
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0]->PositionMode(), wpotPage);
    EXPECT_EQ(placed[0]->RelX(), 300);
    EXPECT_EQ(placed[0]->RelY(), 400);
    EXPECT_EQ(placed[0]->Wrap(), wpwrLeft);
    // And so does what the writer makes of it.
    QTemporaryDir images;
    ASSERT_TRUE(images.isValid());
    const QByteArray written =
        testing::WriteAs(doc->doc, QStringLiteral("RTF-imgpath:\"%1/\"").arg(images.path()));
    const std::vector<TWPTextObj*> back = ReadObjects(written);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0]->PositionMode(), wpotPage) << written.constData();
    EXPECT_EQ(back[0]->RelX(), 300);
    EXPECT_EQ(back[0]->RelY(), 400);
    EXPECT_EQ(back[0]->Wrap(), wpwrLeft);
}

// What a picture shows and what it is called, as word processors keep
// them among its shape properties ("wzDescription", "wzName"), in its own
// "picprop" group or in its shape's, before or after the picture: the
// description becomes the picture's text, the name its object's name, and
// the writer writes both back where other programs look for them.
TEST_F(RTFReaderObjects, PicturesKeepTheirDescriptionAndName) {
    auto props = [](const QByteArray& description, const QByteArray& name) {
        return "{\\sp{\\sn wzDescription}{\\sv " + description + "}}{\\sp{\\sn wzName}{\\sv " +
               name + "}}";
    };
    const QByteArray described = props("Die Klasse 5b vor dem Schulhaus", "Klassenfoto");
    struct Case {
        const char* what;
        QByteArray rtf;
        const char* description; // the picture's text
        const char* name;        // its object's name
    };
    const Case cases[] = {
        {"in the picture's own group",
         "{\\rtf1 a{\\*\\shppict{\\pict{\\*\\picprop" + described + "}\\pngblip " + PngHex() +
             "}}b}",
         "Die Klasse 5b vor dem Schulhaus", "Klassenfoto"},
        {"before the shape's picture",
         "{\\rtf1 a{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright400\\shpbottom200" + described +
             "{\\sp{\\sn pib}{\\sv " + PngPict() + "}}}}b}",
         "Die Klasse 5b vor dem Schulhaus", "Klassenfoto"},
        {"after the shape's picture",
         "{\\rtf1 a{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright400\\shpbottom200"
         "{\\sp{\\sn pib}{\\sv " +
             PngPict() + "}}" + described + "}}b}",
         "Die Klasse 5b vor dem Schulhaus", "Klassenfoto"},
        // The shape result's copy of the picture says nothing new.
        {"and in the shape's result",
         "{\\rtf1 a{\\shp{\\*\\shpinst{\\sp{\\sn pib}{\\sv " + PngPict() + "}}" + described +
             "}{\\shprslt{\\*\\shppict{\\pict{\\*\\picprop" + props("Anders", "Anders") +
             "}\\pngblip " + PngHex() + "}}}}b}",
         "Die Klasse 5b vor dem Schulhaus", "Klassenfoto"},
        {"escaped characters",
         "{\\rtf1\\ansi a{\\pict{\\*\\picprop" + props("Sch\\'fcler \\{1\\}", "\\u8364?") +
             "}\\pngblip " + PngHex() + "}b}",
         "Schüler {1}", "€"},
        // LibreOffice writes both, empty, for every picture.
        {"empty values",
         "{\\rtf1 a{\\pict{\\*\\picprop" + props("", "") + "}\\pngblip " + PngHex() + "}b}", "",
         ""},
        {"a picture's name from its engine words stays",
         "{\\rtf1 a{\\*\\wppicname Eigener Name}{\\pict{\\*\\picprop" + props("", "Bild 1") +
             "}\\pngblip " + PngHex() + "}b}",
         "Eigener Name", "Bild 1"},
        // What described a picture that was not read describes no other.
        {"a picture not read",
         "{\\rtf1 a{\\pict{\\*\\picprop" + described + "}\\macpict 0011}" + PngPict() + "b}", "",
         ""},
        // Properties of other shapes or of none.
        {"another shape's property",
         "{\\rtf1 a{\\pict{\\*\\picprop{\\sp{\\sn shapeType}{\\sv 75}}}"
         "\\pngblip " +
             PngHex() + "}b}",
         "", ""},
        {"a picture property outside a picture",
         "{\\rtf1 a{\\*\\picprop" + described + "}" + PngPict() + "b}", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<TWPTextObj*> objs = ReadObjects(c.rtf);
        ASSERT_EQ(objs.size(), 1u);
        ASSERT_NE(objs[0]->ObjRef(), nullptr);
        EXPECT_EQ(S(objs[0]->Name()), c.description);
        EXPECT_EQ(S(objs[0]->ObjRef()->objname()), c.name);
        EXPECT_EQ(S(Dump(doc->body())).front(), 'a');
        EXPECT_EQ(S(Dump(doc->body())).back(), 'b');
    }

    // Written and read again: by this reader through the engine's own
    // object data, and, without it, through the standard picture, inline
    // and in a shape.
    for (const char* placement : {"inline", "in a shape"}) {
        SCOPED_TRACE(placement);
        ASSERT_EQ(ReadObjects(cases[0].rtf).size(), 1u);
        TWPTextObj* picture = Objects(doc->body())[0];
        if (QByteArray(placement) == "in a shape") {
            picture->SetMode({wpobjRelativeToParagraph});
            picture->SetRelX(100);
        }
        Document& source = *doc;
        const QByteArray own = testing::WriteAs(source.doc, QStringLiteral("RTF"));
        const QByteArray standard =
            testing::WriteAs(source.doc, QStringLiteral("RTF-noverboraprops"));
        EXPECT_TRUE(standard.contains("{\\sp{\\sn wzDescription}{\\sv Die Klasse 5b vor dem "
                                      "Schulhaus}}{\\sp{\\sn wzName}{\\sv Klassenfoto}}"))
            << standard.constData();
        for (const QByteArray& rtf : {own, standard}) {
            const std::vector<TWPTextObj*> back = ReadObjects(rtf);
            ASSERT_EQ(back.size(), 1u) << rtf.constData();
            ASSERT_NE(back[0]->ObjRef(), nullptr);
            EXPECT_EQ(S(back[0]->Name()), "Die Klasse 5b vor dem Schulhaus");
            EXPECT_EQ(S(back[0]->ObjRef()->objname()), "Klassenfoto");
        }
    }
}

// The room a shape keeps free of text on each side ("dxWrapDistLeft",
// "dxWrapDistRight", "dyWrapDistTop", "dyWrapDistBottom", in EMU), before
// or after its picture, goes with its picture; what is no distance is not
// taken. A shape with text beside it that gives nothing on its left or
// right keeps an eighth of an inch there (114300), as word processors draw
// it; one the text does not flow beside keeps nothing. Written as RTF,
// the shape says it again: read back through the standard picture and
// through the engine's own object data, whose standard copy the reader
// skips (the shape still describes the picture).
TEST_F(RTFReaderObjects, AShapesPictureKeepsTheRoomTheShapeGivesIt) {
    auto prop = [](const char* name, const char* value) {
        return QByteArray("{\\sp{\\sn ") + name + "}{\\sv " + value + "}}";
    };
    auto shape = [&](const QByteArray& before, const QByteArray& after,
                     const QByteArray& wrap = "\\shpwr2\\shpwrk0") {
        return "{\\rtf1 a{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright2835\\shpbottom1417"
               "\\shpbypara" +
               wrap + before + "{\\sp{\\sn pib}{\\sv " + PngPict() + "}}" + after + "}}b}";
    };
    const QByteArray four = prop("dxWrapDistLeft", "0") + prop("dxWrapDistRight", "360000") +
                            prop("dyWrapDistTop", "91440") + prop("dyWrapDistBottom", "180000");
    struct Case {
        const char* what;
        QByteArray rtf;
        int64_t left, right, top, bottom; // EMU, -1: none
        TTextObjWrap wrap = wpwrBoth;
    };
    const Case cases[] = {
        {"before the picture", shape(four, ""), 0, 360000, 91440, 180000},
        {"after the picture", shape("", four), 0, 360000, 91440, 180000},
        {"a side named twice",
         shape(prop("DXWRAPDISTRIGHT", "1") + prop("dxWrapDistRight", "2"), ""), 114300, 2, -1, -1},
        {"no distances",
         shape(prop("dxWrapDistLeft", "-5") + prop("dxWrapDistRight", "zwei") +
                   prop("dyWrapDistTop", "99999999999"),
               prop("dyWrapDistBottom", "")),
         114300, 114300, -1, -1},
        {"text not beside it", shape("", "", "\\shpwr3"), -1, -1, -1, -1, wpwrNone},
        {"text above and below it", shape("", prop("dyWrapDistBottom", "5"), "\\shpwr1"), -1, -1,
         -1, 5, wpwrUseWholeLine},
    };
    auto expect = [](const TWPTextObj* txt, const Case& c) {
        EXPECT_EQ(WPWrapDistanceEmu(txt, TWPWrapSide::Left), c.left);
        EXPECT_EQ(WPWrapDistanceEmu(txt, TWPWrapSide::Right), c.right);
        EXPECT_EQ(WPWrapDistanceEmu(txt, TWPWrapSide::Top), c.top);
        EXPECT_EQ(WPWrapDistanceEmu(txt, TWPWrapSide::Bottom), c.bottom);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<TWPTextObj*> objs = ReadObjects(c.rtf);
        ASSERT_EQ(objs.size(), 1u);
        expect(objs[0], c);
        EXPECT_EQ(objs[0]->Wrap(), c.wrap);
        if (c.wrap != wpwrBoth) continue;
        Document& source = *doc;
        const QByteArray standard =
            testing::WriteAs(source.doc, QStringLiteral("RTF-noverboraprops"));
        const QByteArray own = testing::WriteAs(source.doc, QStringLiteral("RTF"));
        EXPECT_TRUE(standard.contains("{\\sp{\\sn dxWrapDistRight}{\\sv " +
                                      QByteArray::number(qlonglong(c.right)) + "}}"))
            << standard.constData();
        for (const QByteArray& rtf : {standard, own}) {
            const std::vector<TWPTextObj*> back = ReadObjects(rtf);
            ASSERT_EQ(back.size(), 1u) << rtf.constData();
            expect(back[0], c);
        }
    }
}

// A picture whose data the decoder refuses (cut, or far too short for the
// pixels it states, like a 92-byte bitmap that states 8000 x 8000) stays in
// its place as a missing picture, and the reader says so once per picture,
// so that whoever opened the file learns it was not read whole.
TEST_F(RTFReaderObjects, RefusedPicturesAreReported) {
    // Bitmap file header and an info header whose size field is 0, stating
    // 8000 x 8000 pixels, and no pixel data.
    const QByteArray bomb =
        "424d30424d7689504e470d00000000000000401fc0e0010004000000000000000000000000000000000000"
        "00000000000000000000000006000000000000000000000000000000000000000000000000000000000000"
        "000000000000";
    struct Case {
        const char* what;
        QByteArray rtf;
        int reported;
    };
    const Case cases[] = {
        {"a whole picture", "{\\rtf1 a" + PngPict() + "b}", 0},
        {"a bitmap stating 8000 x 8000", "{\\rtf1 a{\\pict\\jpegblip " + bomb + "}b}", 1},
        {"a cut picture", "{\\rtf1 a{\\pict\\pngblip " + PngHex().left(60) + "}b}", 1},
        {"two of them", "{\\rtf1 a{\\pict\\jpegblip " + bomb + "}{\\pict\\jpegblip " + bomb + "}b}",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<TWPTextObj*> objs = ReadObjects(c.rtf);
        int reported = 0;
        for (int i = 0; i < reader->Problems().Count(); ++i)
            reported += reader->Problems().Strings(i) == QLatin1String(WPMsgPictureRefused);
        EXPECT_EQ(reported, c.reported);
        EXPECT_EQ(S(Dump(doc->body())).front(), 'a');
        EXPECT_EQ(S(Dump(doc->body())).back(), 'b');
        // The picture keeps its place, shown as missing; its bytes stay.
        EXPECT_EQ(objs.size(), size_t(std::max(c.reported, 1)));
        for (TWPTextObj* o : objs)
            EXPECT_EQ(o->ObjRef() && o->ObjRef()->ContentsRefused(), c.reported > 0);
    }
}

TEST_F(RTFReaderObjects, EngineObjectsTravelAsTheirOwnStream) {
    // A document with a blob object: written and read again, it comes back
    // with its class, bytes, size, name and source.
    Document src;
    TWPRTFDataBlock* body = src.body();
    TParagraph* p = body->AppendNewPar(false);
    p->Insert(0, QStringLiteral("ab"), TWPCharAttr{});
    auto blob = std::make_unique<testing::BlobObject>(&src.doc);
    blob->Bytes = "\x01\x02}{\\x";
    blob->SetWidthTW(1200);
    blob->SetHeightTW(600);
    auto* txt = new TWPTextObj();
    txt->SetObjType(wpobjImage);
    txt->SetName(QStringLiteral("Logo"));
    txt->SetSource(QStringLiteral("logo.blb"));
    p->Insert(1, txt, TWPCharAttr{});
    txt->SetObjRef(blob.release());
    txt->SetWidth(1200);
    txt->SetHeight(600);
    for (const char* format : {"RTF", "RTF-nobinary"}) {
        const QByteArray rtf = testing::WriteAs(src.doc, QLatin1String(format));
        const std::vector<TWPTextObj*> objs = ReadObjects(rtf);
        ASSERT_EQ(objs.size(), 1u) << rtf.constData();
        EXPECT_EQ(S(objs[0]->Name()), "Logo");
        EXPECT_EQ(S(objs[0]->StoredSource()), "logo.blb");
        EXPECT_EQ(objs[0]->Width(), 1200);
        EXPECT_EQ(objs[0]->Height(), 600);
        auto* back = dynamic_cast<testing::BlobObject*>(objs[0]->ObjRef());
        ASSERT_NE(back, nullptr) << format;
        EXPECT_EQ(back->Bytes, QByteArray("\x01\x02}{\\x"));
    }
    // An image object writes its own picture beside its stream: one object.
    Read("{\\rtf1 a" + PngPict() + "b}");
    // The writer keeps a copy of the picture in its image folder.
    QTemporaryDir images;
    ASSERT_TRUE(images.isValid());
    const QByteArray written =
        testing::WriteAs(doc->doc, QStringLiteral("RTF-imgpath:\"%1/\"").arg(images.path()));
    const std::vector<TWPTextObj*> again = ReadObjects(written);
    ASSERT_EQ(again.size(), 1u) << written.constData();
    EXPECT_NE(again[0]->ObjRef(), nullptr);
    // An engine object that writes its own picture, then the alternative
    // for other readers: one object.
    {
        std::unique_ptr<TWPObject> image =
            CreateObjectForExtension(&src.doc, QStringLiteral("PNG"));
        ASSERT_NE(image, nullptr);
        QByteArray png = Png();
        QBuffer in(&png);
        in.open(QIODevice::ReadOnly);
        ASSERT_TRUE(image->LoadFromStream(&in));
        bool allowBinary = true;
        ASSERT_TRUE(image->CanSaveAsRTF(nullptr, allowBinary));
        const QByteArray stream = WPObjectStream(image.get());
        const QByteArray rtf = "{\\rtf1{\\*\\verbora{\\bin" + QByteArray::number(stream.size()) +
                               " " + stream + "}}{\\*\\nonshppict" + PngPict() + "}x}";
        const std::vector<TWPTextObj*> one = ReadObjects(rtf);
        ASSERT_EQ(one.size(), 1u);
        EXPECT_NE(one[0]->ObjRef(), nullptr);
        // The plain picture right after it is skipped as well.
        const QByteArray plainAfter = "{\\rtf1{\\*\\verbora{\\bin" +
                                      QByteArray::number(stream.size()) + " " + stream + "}}" +
                                      PngPict() + "x" + PngPict() + "}";
        EXPECT_EQ(ReadObjects(plainAfter).size(), 2u);
    }
    // Without engine objects only the plain picture is read.
    const std::vector<TWPTextObj*> plain = Objects(
        Read(written, QStringLiteral("RTF"), QString(), WPLoadOptionBit(loIgnoreVerboraObjects)));
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_NE(plain[0]->ObjRef(), nullptr);
}

TEST_F(RTFReaderObjects, LinkedPicturesLoadThroughTheDocument) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath(QStringLiteral("bilder"));
    QFile f(dir.filePath(QStringLiteral("bilder/a.png")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Png());
    f.close();
    // Doubled backslashes in the instruction are single ones in the name;
    // the width switch sets the width.
    const QByteArray rtf = "{\\rtf1{\\field{\\*\\fldinst INCLUDEPICTURE \"bilder\\\\\\\\a.png\" "
                           "\\\\w1000 \\\\* MERGEFORMAT}{\\fldrslt}}}";
    std::vector<TWPTextObj*> objs = Objects(Read(rtf, QStringLiteral("RTF"), dir.path()));
    ASSERT_EQ(objs.size(), 1u);
    EXPECT_EQ(objs[0]->ObjType(), wpobjImage);
    EXPECT_EQ(S(objs[0]->StoredSource()), "bilder\\a.png");
    EXPECT_EQ(objs[0]->Width(), 1000);
    ASSERT_NE(objs[0]->ObjRef(), nullptr);
    EXPECT_GT(objs[0]->Height(), 0);
    // Without a result group the field end makes it.
    objs = Objects(Read("{\\rtf1{\\field{\\*\\fldinst INCLUDEPICTURE bilder/a.png \\\\h500}}}",
                        QStringLiteral("RTF"), dir.path()));
    ASSERT_EQ(objs.size(), 1u);
    EXPECT_EQ(objs[0]->Height(), 500);
    EXPECT_NE(objs[0]->ObjRef(), nullptr);
    // A drive-letter path is not found: the object stays without picture.
    objs =
        ReadObjects("{\\rtf1{\\field{\\*\\fldinst INCLUDEPICTURE \"C:\\\\\\\\x\\\\\\\\a.png\"}}}");
    ASSERT_EQ(objs.size(), 1u);
    EXPECT_EQ(objs[0]->ObjRef(), nullptr);
    EXPECT_EQ(S(objs[0]->StoredSource()), "C:\\x\\a.png");
}

// A linked picture's field whose result holds the picture (as this program
// writes it, and word processors do): the result's picture is the field's
// picture, once, with the link as its source, whether the file is beside
// the text or not; placed by the result's shape with the room it keeps. A
// result without a picture leaves the field to load the file. (The result's
// picture came on top of the linked one: twice where the file was found,
// beside an empty one where not.)
TEST_F(RTFReaderObjects, ALinkedPicturesResultIsItsPicture) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile f(dir.filePath(QStringLiteral("a.png")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Png());
    f.close();
    const QByteArray pict = PngPict("\\picwgoal1800\\pichgoal600");
    const QByteArray shape =
        "{\\shp{\\*\\shpinst\\shpleft100\\shptop200\\shpright1900\\shpbottom800\\shpbypara"
        "\\shpbxcolumn\\shpwr2\\shpwrk3{\\sp{\\sn dxWrapDistRight}{\\sv 360000}}{\\sp{\\sn "
        "pib}{\\sv " +
        pict + "}}}}";
    struct Case {
        const char* what;
        QByteArray result;
        int32_t width; // the picture's: the result's 1800, the file's own, the switch's 900
        bool placed;
    };
    const Case cases[] = {
        {"picture", "{\\fldrslt{" + pict + "}}", 1800, false},
        {"both forms", "{\\fldrslt{{\\*\\shppict" + pict + "}{\\nonshppict" + pict + "}}}", 1800,
         false},
        {"shape", "{\\fldrslt{" + shape + "}}", 1800, true},
        {"text only", "{\\fldrslt Bild}", 900, false},
    };
    for (const Case& c : cases)
        for (const char* file : {"a.png", "fehlt.png"}) {
            SCOPED_TRACE(std::string(c.what) + " " + file);
            const QByteArray rtf = "{\\rtf1 x{\\field{\\*\\fldinst INCLUDEPICTURE \"" +
                                   QByteArray(file) + "\" \\\\w900 \\\\h600}" + c.result + "}y}";
            const std::vector<TWPTextObj*> objs =
                Objects(Read(rtf, QStringLiteral("RTF"), dir.path() + QLatin1Char('/')));
            ASSERT_EQ(objs.size(), 1u);
            EXPECT_EQ(objs[0]->ObjType(), wpobjImage);
            EXPECT_EQ(S(objs[0]->StoredSource()), file);
            const bool found = QLatin1String(file) == QLatin1String("a.png");
            EXPECT_EQ(objs[0]->ObjRef() != nullptr, c.width != 900 || found);
            EXPECT_EQ(objs[0]->Width(), c.width);
            EXPECT_EQ(objs[0]->PositionMode() == wpotPar, c.placed);
            EXPECT_EQ(WPWrapDistanceEmu(objs[0], TWPWrapSide::Right), c.placed ? 360000 : -1);
            // In its place between the texts around the field.
            ASSERT_NE(objs[0]->ParentPar(), nullptr);
            EXPECT_EQ(objs[0]->ParentPar()->CharCount, 3);
            EXPECT_EQ(objs[0]->ParentPosInPar(), 1);
        }
    // As this program writes a linked picture, with its own object data
    // before the field and without: read beside the file and elsewhere.
    const QString beside = dir.path() + QLatin1Char('/');
    Read("{\\rtf1 x{\\field{\\*\\fldinst INCLUDEPICTURE \"a.png\"}}y}", QStringLiteral("RTF"),
         beside);
    for (const char* format : {"RTF", "RTF-noverboraprops"}) {
        const QByteArray rtf = testing::WriteAs(doc->doc, QLatin1String(format));
        EXPECT_TRUE(rtf.contains("{\\fldrslt{")) << format;
        for (const QString& path : {beside, QString()}) {
            SCOPED_TRACE(std::string(format) + " " + S(path));
            const std::vector<TWPTextObj*> objs = Objects(Read(rtf, QStringLiteral("RTF"), path));
            ASSERT_EQ(objs.size(), 1u);
            EXPECT_EQ(S(objs[0]->StoredSource()), "a.png");
            EXPECT_NE(objs[0]->ObjRef(), nullptr);
        }
    }
}

TEST_F(RTFReaderObjects, ShapesArePlacedByTheirWords) {
    struct Case {
        const char* words;
        TTextObjType position;
        int32_t x, y;
        TTextObjWrap wrap;
        bool under;
    };
    // Rectangle 100, 200 to 1100, 700; left margin 1800, top margin 1440.
    // Measured from the margin, a shape on the page stands the margin
    // further in; one anchored to its paragraph is placed from the start
    // of its lines, which stand at the margin already.
    const Case cases[] = {
        {"", wpotPar, 100, 200, wpwrNone, false},
        {"\\shpbxpage\\shpbypage", wpotPage, 100, 200, wpwrNone, false},
        {"\\shpbxmargin\\shpbymargin", wpotPage, 1900, 1640, wpwrNone, false},
        {"\\shpbxcolumn\\shpbypara", wpotPar, 100, 200, wpwrNone, false},
        {"\\shpbxmargin\\shpbypara\\shpwr2", wpotPar, 100, 200, wpwrBoth, false},
        {"\\shpbxpage\\shpfblwtxt1", wpotPar, 100, 200, wpwrNone, true},
        {"\\shpwr1", wpotPar, 100, 200, wpwrUseWholeLine, false},
        {"\\shpwr2\\shpwrk0", wpotPar, 100, 200, wpwrBoth, false},
        {"\\shpwr2\\shpwrk1", wpotPar, 100, 200, wpwrLeft, false},
        {"\\shpwr4\\shpwrk2", wpotPar, 100, 200, wpwrRight, false},
        {"\\shpwr5\\shpwrk3", wpotPar, 100, 200, wpwrAutomatic, false},
        {"\\shpwr3", wpotPar, 100, 200, wpwrNone, false},
    };
    for (const Case& c : cases) {
        const QByteArray rtf = "{\\rtf1 x{\\shp{\\*\\shpinst\\shpleft100\\shptop200\\shpright1100"
                               "\\shpbottom700" +
                               QByteArray(c.words) + "{\\sp{\\sn pib}{\\sv " + PngPict() +
                               "}}}{\\shprslt{\\*\\shppict" + PngPict() + "}}}}";
        const std::vector<TWPTextObj*> objs = ReadObjects(rtf);
        ASSERT_EQ(objs.size(), 1u) << c.words;
        TWPTextObj* o = objs[0];
        EXPECT_EQ(o->PositionMode(), c.position) << c.words;
        EXPECT_EQ(o->RelX(), c.x) << c.words;
        EXPECT_EQ(o->RelY(), c.y) << c.words;
        EXPECT_EQ(o->Wrap(), c.wrap) << c.words;
        EXPECT_EQ(o->Mode().contains(wpobjObjectUnderText), c.under) << c.words;
    }
}

// The text of a text box is not the body's: its paragraph ends, read
// where the box stands in a paragraph, leave the body's paragraphs whole.
TEST_F(RTFReaderObjects, ATextBoxsParagraphsLeaveTheBodyWhole) {
    const char* box = "{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright3000\\shpbottom1300"
                      "\\shpwr2{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt \\pard\\sa57 Termine\\par"
                      "\\pard Druck\\par}}}";
    struct Case {
        QByteArray rtf;
        const char* dump;
    };
    const Case cases[] = {
        // As LibreOffice writes a frame anchored to a paragraph.
        {"{\\rtf1 " + QByteArray(box) + "Absatz 1\\par Absatz 2\\par}", "Absatz 1|Absatz 2"},
        {"{\\rtf1 Wort" + QByteArray(box) + " Ende\\par Mehr}", "Wort Ende|Mehr"},
        // A shape text's page break starts no page either.
        {"{\\rtf1 a{\\shp{\\*\\shpinst{\\shptxt x\\page y}}}b}", "ab"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S(ReadDump(c.rtf)), c.dump) << c.rtf.constData();
}

// A text box's text is not read: the load says the file was read in part
// (the window then tells the user and asks before Save replaces the file).
// A box without text, or with blanks only, leaves nothing out.
TEST_F(RTFReaderObjects, ATextBoxsTextLeftOutIsTold) {
    struct Case {
        const char* rtf;
        bool told;
    };
    const Case cases[] = {
        {"{\\rtf1 a{\\shp{\\*\\shpinst{\\shptxt \\pard Termine\\par}}}b\\par}", true},
        {"{\\rtf1 a{\\shp{\\*\\shpinst{\\shptxt \\u8364?\\par}}}b\\par}", true},
        {"{\\rtf1 a{\\shp{\\*\\shpinst{\\shptxt \\pard  \\par}}}b\\par}", false},
        {"{\\rtf1 a{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 202}}}}b\\par}", false},
        {"{\\rtf1 Text ohne Rahmen\\par}", false},
    };
    for (const Case& c : cases) {
        Document d;
        QStringList problems;
        testing::ReadAs(d.doc, QByteArray(c.rtf), QStringLiteral("RTF"), &problems);
        EXPECT_EQ(problems.count(QLatin1String(kMsgRTFFrameTextLeftOut)), c.told ? 1 : 0)
            << c.rtf << " " << S(problems.join(u'|'));
    }
}

// ---- picture, object and shape words -------------------------------------------------

TEST_F(RTFReaderObjects, PictureWordsFillThePicture) {
    struct Case {
        const char* rtf;
        const char* options;
        TWPRTFPictType type;
        int32_t mMetafile, goalWidth, floatX;
    };
    const Case cases[] = {
        // Outside a picture the words change nothing.
        {"{\\rtf1\\picwgoal500\\wmetafile3{\\pict\\pngblip 00}}", "", wpreadPictPNG, 0, 0, 0},
        {"{\\rtf1{\\pict\\picwgoal500\\pngblip 00}}", "", wpreadPictPNG, 0, 500, 0},
        {"{\\rtf1{\\pict\\wmetafile8 00}}", "", wpreadPictWMetafile, 8, 0, 0},
        {"{\\rtf1{\\pict\\wmetafile 00}}", "", wpreadPictWMetafile, 1, 0, 0},
        // "relx" counts from the page only in files of versions below 5.
        {"{\\rtf1{\\pict\\pngblip\\relx100 00}}", "", wpreadPictPNG, 0, 0, 1900},
        {"{\\rtf1\\margl1000{\\pict\\pngblip\\relx100 00}}", "", wpreadPictPNG, 0, 0, 1100},
        {"{\\rtf1{\\pict\\pngblip\\relx100 00}}", "-verbora5", wpreadPictPNG, 0, 0, 0},
        {"{\\rtf1{\\pict\\pngblip\\wprelx100 00}}", "", wpreadPictPNG, 0, 0, 100},
        {"{\\rtf1{\\pict\\pngblip\\wprelx100 00}}", "-verbora5", wpreadPictPNG, 0, 0, 100},
        {"{\\rtf1{\\pict\\jpegblip 00}}", "", wpreadPictJPEG, 0, 0, 0},
        {"{\\rtf1{\\pict\\dibitmap0 00}}", "", wpreadPictDBitmap, 0, 0, 0},
        {"{\\rtf1{\\pict\\dibitmap5\\emfblip 00}}", "", wpreadPictEMF, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Read(c.rtf, QStringLiteral("RTF-") + QLatin1String(c.options));
        ASSERT_EQ(reader->seen.size(), 1u) << c.rtf;
        const PictureSeen& s = reader->seen[0];
        EXPECT_EQ(s.type, c.type) << c.rtf;
        EXPECT_EQ(s.mMetafile, c.mMetafile) << c.rtf;
        EXPECT_EQ(s.goalWidth, c.goalWidth) << c.rtf;
        EXPECT_EQ(s.floatX, c.floatX) << c.rtf << c.options;
    }
    // "shpbxpara" is left alone in files of versions 5 to 5.2.
    Read("{\\rtf1{\\*\\shpinst\\shpbxpara}}");
    EXPECT_EQ(reader->Shape().shpbxmode, 1);
    Read("{\\rtf1{\\*\\generator Verbora_5.1;}{\\*\\shpinst\\shpbxpara}}");
    EXPECT_EQ(reader->Shape().shpbxmode, 2);
    Read("{\\rtf1{\\*\\generator Verbora_5.3;}{\\*\\shpinst\\shpbxpara}}");
    EXPECT_EQ(reader->Shape().shpbxmode, 1);
}

TEST_F(RTFReaderObjects, FieldWordsGoToTheNextObject) {
    const std::vector<TWPTextObj*> objs =
        ReadObjects("{\\rtf1{\\field\\wpiparam42\\wpframeparam2\\wpmodeparam1{\\*\\fldinst "
                    "AUTHOR}{\\fldrslt M}}{\\field{\\*\\fldinst AUTHOR}{\\fldrslt N}}}");
    ASSERT_EQ(objs.size(), 2u);
    EXPECT_EQ(objs[0]->IParam(), 42);
    EXPECT_TRUE(objs[0]->Frame().contains(wpframe1pt));
    EXPECT_TRUE(objs[0]->Mode().contains(wpobjObjectUnderText));
    // Used once.
    EXPECT_EQ(objs[1]->IParam(), 0);
    EXPECT_FALSE(objs[1]->Frame().contains(wpframe1pt));
    EXPECT_FALSE(objs[1]->Mode().contains(wpobjObjectUnderText));
}

// "ffmaxlen" goes to the opening half of the form field it belongs to, as
// other programs write it (inside the FORMTEXT instruction) and as this
// engine writes it (after "formfield"); it reaches no other field, and it
// travels through both formats.
TEST_F(RTFReaderObjects, FormFieldsKeepTheirMaximumLength) {
    struct Case {
        const char* what;
        const char* rtf;
        const char* lengths; // MaxLength of each object, "-" for none
    };
    const Case cases[] = {
        {"FORMTEXT with its form-field group",
         "{\\rtf1{\\field{\\*\\fldinst{FORMTEXT{\\*\\formfield{\\fftype0\\ffmaxlen12{\\*\\ffname "
         "Name}}}}}{\\fldrslt abc}}}",
         "12,-"},
        {"as this engine writes a form field",
         "{\\rtf1{\\formfield\\ffmaxlen20{\\*\\fldinst{MERGEFIELD Ort}}{\\fldrslt{x}}}}", "20,-"},
        {"a form field without a result",
         "{\\rtf1{\\formfield\\ffmaxlen7{\\*\\fldinst{FORMTEXT Ort}}}}", "7,-"},
        {"the next field does not inherit it",
         "{\\rtf1{\\formfield\\ffmaxlen20{\\*\\fldinst{MERGEFIELD A}}{\\fldrslt{x}}}"
         "{\\formfield{\\*\\fldinst{MERGEFIELD B}}{\\fldrslt{y}}}}",
         "20,-,-,-"},
        {"a merge field that is no form field takes none",
         "{\\rtf1{\\field\\ffmaxlen20{\\*\\fldinst{MERGEFIELD A}}{\\fldrslt{x}}}}", "-,-"},
        {"zero and negative lengths are none",
         "{\\rtf1{\\formfield\\ffmaxlen-5{\\*\\fldinst{MERGEFIELD A}}{\\fldrslt{x}}}}", "-,-"},
    };
    auto lengths = [](const std::vector<TWPTextObj*>& objs) {
        QStringList out;
        for (TWPTextObj* o : objs) {
            const QString v = o->GetExtraProp(QLatin1String(WPFormFieldMaxLength));
            out << (v.isEmpty() ? QStringLiteral("-") : v);
        }
        return out.join(QLatin1Char(','));
    };
    for (const Case& c : cases) {
        EXPECT_EQ(S(lengths(ReadObjects(c.rtf))), c.lengths) << c.what;
        for (const char* format : {"RTF", "VERBORA"}) {
            const QByteArray written = testing::WriteAs(doc->doc, QLatin1String(format));
            Document again;
            EXPECT_EQ(
                S(lengths(Objects(testing::ReadAs(again.doc, written, QLatin1String(format))))),
                c.lengths)
                << c.what << " through " << format << "\n"
                << written.constData();
        }
    }
}

// ---- sections and page ---------------------------------------------------------------

TEST_F(RTFReaderObjects, PageWordsSetLayoutsAndSections) {
    Read("{\\rtf1\\paperw16838\\paperh11906 x}");
    const TWPLayout& section = doc->doc.Header()->_Layout;
    EXPECT_EQ(section.paperw, 11906);
    EXPECT_EQ(section.paperh, 16838);
    EXPECT_TRUE(section.landscape);
    EXPECT_EQ(reader->Layout().paperw, 16838);
    EXPECT_EQ(reader->Layout().paperh, 11906);
    EXPECT_EQ(reader->DefLayout.paperw, 16838);

    // A section word changes the new section, not the defaults; the next
    // section starts from the defaults again.
    Read("{\\rtf1\\paperh15000 a\\par\\sect\\pghsxn20000 b\\par\\sect c}");
    EXPECT_EQ(reader->DefLayout.paperh, 15000);
    ASSERT_GE(doc->doc.LastSectionID(), 2);
    EXPECT_EQ(doc->doc.GetSectionProps(1)->_Layout.paperh, 20000);
    EXPECT_EQ(doc->doc.GetSectionProps(2)->_Layout.paperh, 15000);
    EXPECT_TRUE(doc->doc.GetSectionProps(1)->Select().contains(wpsec_PageSize));

    // Page words inside a header change nothing.
    Read("{\\rtf1{\\header\\paperw5000\\margl10\\landscape H}x}");
    EXPECT_EQ(reader->Layout().paperw, 12240);
    EXPECT_EQ(reader->Layout().margl, 1800);
    EXPECT_EQ(reader->DefLayout.paperw, 12240);
    EXPECT_FALSE(doc->doc.Header()->_Layout.landscape);

    Read("{\\rtf1\\pgbrdrt\\brdrs\\pgbrdrl\\brdrs x}");
    EXPECT_EQ(doc->doc.Header()->PageFrame().bits(), 41u);
    Read("{\\rtf1\\pgbrdrt\\brdrs x}", QStringLiteral("RTF"));
    EXPECT_EQ(doc->doc.Header()->PageFrame().bits(), 9u);

    Read("{\\rtf1\\ansicpg70000 \\'c0}");
    EXPECT_EQ(reader->CurrentCodePage(), 1252);
    EXPECT_EQ(S(Dump(doc->body())), "\u00C0");
    Read("{\\rtf1\\ansicpg1251 \\'c0}");
    EXPECT_EQ(S(Dump(doc->body())), "\u0410");

    // The print setting of headers and footers only when asked for.
    Read("{\\rtf1\\wpprheadfoot2 x}");
    ASSERT_NE(doc->doc.PrintParameter(), nullptr);
    const TWPPrintHeaderFooter before = doc->doc.PrintParameter()->PrintHeaderFooter();
    EXPECT_NE(before, wprNotOnFirstPage);
    Read("{\\rtf1\\wpprheadfoot2 x}", QStringLiteral("RTF"), QString(),
         WPLoadOptionBit(loPrintHeaderFooterParameter));
    EXPECT_EQ(doc->doc.PrintParameter()->PrintHeaderFooter(), wprNotOnFirstPage);

    // The number of the first page is the document's, unless the page
    // settings are not read; it is written again.
    Read("{\\rtf1\\pgnstart5 x}");
    EXPECT_EQ(doc->doc.PageStartNumber(), 5);
    {
        Document again;
        testing::ReadAs(again.doc, testing::WriteAs(doc->doc, QStringLiteral("RTF")),
                        QStringLiteral("RTF"));
        EXPECT_EQ(again.doc.PageStartNumber(), 5);
    }
    Read("{\\rtf1\\pgnstart5 x}", QStringLiteral("RTF-nopageinfo,"));
    EXPECT_EQ(doc->doc.PageStartNumber(), 1);
    Read("{\\rtf1 x}");
    EXPECT_EQ(doc->doc.PageStartNumber(), 1);
    EXPECT_FALSE(testing::WriteAs(doc->doc, QStringLiteral("RTF")).contains("pgnstart"));

    // Title page and facing pages: the section and, for facing pages, the
    // defaults.
    Read("{\\rtf1\\titlepg\\facingp x}");
    EXPECT_TRUE(doc->doc.Header()->_Layout.hasTitlePg);
    EXPECT_TRUE(doc->doc.Header()->_Layout.hasFacingP);
    EXPECT_FALSE(reader->DefLayout.hasTitlePg);
    EXPECT_TRUE(reader->DefLayout.hasFacingP);
}

TEST_F(RTFReaderObjects, SectionBreaksMarkTheirFirstParagraph) {
    struct Case {
        const char* rtf;
        const char* text;
        bool newPage;
        bool restart;
    };
    const Case cases[] = {
        {"{\\rtf1 a\\par\\sect\\sbkpage b}", "a|b", true, false},
        {"{\\rtf1 a\\par\\sect\\sbknone b}", "a|b", false, false},
        // The default break of the group adds the paragraph of what follows
        // when the group ends.
        {"{\\rtf1 a\\par\\sect b}", "a|b|", true, false},
        {"{\\rtf1 a\\par\\sect\\sbknone\\pgnrestart b}", "a|b", false, true},
        // A break that ends a paragraph without a \\par (as AbiWord ends the
        // last paragraph of a section) ends it whatever the break's kind.
        {"{\\rtf1\\pard a\\sect\\sectd\\sbknone\\cols2\\pard b}", "a|b", false, false},
        {"{\\rtf1\\pard a\\sect\\sectd\\sbkcol\\pard b}", "a|b", false, false},
        {"{\\rtf1\\pard a\\sect\\sectd\\sbkpage\\pard b}", "a|b", true, false},
        // A paragraph that begins with a bookmark or a note starts the
        // section as well, not the paragraph after it.
        {"{\\rtf1 a\\par\\sect\\sectd\\pard{\\*\\bkmkstart q}b{\\*\\bkmkend q}\\par c\\par}",
         "a|{+q @0 mark}b{-q @0 mark}|c", true, false},
        {"{\\rtf1\\pard a\\sect\\sectd\\sbknone\\pgnrestart\\pard{\\*\\bkmkstart q}"
         "{\\*\\bkmkend q}b\\par c\\par}",
         "a|{+q @0 mark}{-q @0 mark}b|c", false, true},
        {"{\\rtf1 a\\par\\sect\\sectd\\pard{\\footnote n} b\\par c\\par}",
         "a|{ note src=n par=#} b|c", true, false},
    };
    for (const Case& c : cases) {
        TWPRTFDataBlock* body = Read(c.rtf);
        TParagraph* a = body->_FFirstPar();
        ASSERT_NE(a, nullptr);
        TParagraph* b = a->NextPar();
        ASSERT_NE(b, nullptr) << c.rtf;
        EXPECT_EQ(S(Dump(body)), c.text) << c.rtf;
        EXPECT_FALSE(a->prop.contains(paprNewSection)) << c.rtf;
        EXPECT_TRUE(b->prop.contains(paprNewSection)) << c.rtf;
        EXPECT_EQ(b->SectionID, 1) << c.rtf;
        EXPECT_EQ(b->IsNewPage(), c.newPage) << c.rtf;
        const bool restart = b->prop.contains(paprPagenrRestart) ||
                             doc->doc.GetSectionProps(1)->Select().contains(wpsec_ResetPageNumber);
        EXPECT_EQ(restart, c.restart) << c.rtf;
    }
    // Sections are ignored on request.
    Read("{\\rtf1 a\\par\\sect b}", QStringLiteral("RTF-ignoresections"));
    EXPECT_EQ(doc->doc.LastSectionID(), 0);
}

// A section break ends the paragraph it stands in, as a paragraph end does
// (AbiWord writes none before it): the text after it is a paragraph of its
// own and the first of the new section. In a table cell it ends the
// paragraph and starts no section. The document reads the same after Kesto
// wrote it.
TEST_F(RTFReaderObjects, ASectionBreakEndsTheParagraphItStandsIn) {
    struct Case {
        const char* rtf;
        const char* paragraphs;
        int32_t sections;
    };
    const Case cases[] = {
        {"{\\rtf1\\pard x\\sect y\\par z\\par}", "x|[flags=newpage,newsection]y|z", 1},
        {"{\\rtf1\\pard x\\sect\\sectd\\sbkpage y\\par z\\par}", "x|[flags=newpage,newsection]y|z",
         1},
        {"{\\rtf1\\pard x\\sect\\sectd\\sbknone y\\par z\\par}", "x|[flags=newsection]y|z", 1},
        // After a paragraph end there is nothing to end.
        {"{\\rtf1\\pard x\\par\\sect y\\par z\\par}", "x|[flags=newpage,newsection]y|z", 1},
        {"{\\rtf1\\pard x{b\\sect y}\\par z\\par}", "xb|[flags=newpage,newsection]y|z", 1},
        {"{\\rtf1\\pard x\\sect\\sect y\\par}", "x|[flags=newpage,newsection]y", 2},
        // At the end of the text.
        {"{\\rtf1\\pard x\\par y\\sect}", "x|y", 1},
        {"{\\rtf1\\trowd\\cellx3000\\pard\\intbl x\\sect y\\cell\\row\\pard z\\par}",
         "table:[BoxWidth:3000;]| tr:|  td:x|   y|z", 0},
    };
    // The paragraphs with their text, where a section and where a page
    // starts: Kesto's file gives the text other words, and a section that
    // holds nothing is not written.
    auto sections = [&] {
        QStringList out;
        for (TParagraph* p = doc->body()->_FFirstPar(); p; p = p->globalnext()) {
            QString entry = testing::DumpParagraph(p);
            if (p->prop.contains(paprNewSection)) entry += QStringLiteral(" sect");
            if (p->IsNewPage()) entry += QStringLiteral(" page");
            out << entry;
        }
        return out.join(u'|');
    };
    for (const Case& c : cases) {
        Read(c.rtf);
        EXPECT_EQ(S(testing::DumpBlock(doc->body(), testing::DumpLevel::Attributes)), c.paragraphs)
            << c.rtf;
        EXPECT_EQ(doc->doc.LastSectionID(), c.sections) << c.rtf;
        const QString read = sections();
        const QByteArray written = testing::WriteAs(doc->doc, QStringLiteral("RTF"));
        Read(written);
        EXPECT_EQ(S(sections()), S(read)) << c.rtf << "\n" << written.constData();
    }
}

// A header or footer a file gives after a section break is that section's:
// its pages show it, the first section's pages the one before the break,
// also after Kesto wrote the document as RTF and read it again.
TEST_F(RTFReaderObjects, ASectionsOwnFooterIsKeptForItsPages) {
    const QByteArray rtf = "{\\rtf1\\sectd{\\footer\\pard Seite hoch\\par}\\pard a\\par"
                           "\\sect\\sectd\\lndscpsxn\\pgwsxn16838\\pghsxn11906"
                           "{\\footer\\pard Anlage quer\\par}\\pard b\\par}";
    auto footerText = [&](int32_t section) {
        TWPRTFDataBlock* b = doc->doc.Find(wpIsFooter, wpraOnAllPages, QString(), section);
        return b && b->UsedForSectionID() == section && b->_FFirstPar() ? b->_FFirstPar()->Text()
                                                                        : QString();
    };
    Read(rtf);
    EXPECT_EQ(S(footerText(0)), "Seite hoch");
    EXPECT_EQ(S(footerText(1)), "Anlage quer");
    // Not all of its own: a header it does not give goes on from before.
    ASSERT_NE(doc->doc.GetSectionProps(1), nullptr);
    EXPECT_FALSE(doc->doc.GetSectionProps(1)->Select().contains(wpsec_SelectHeaderFooter));
    const QByteArray again = testing::WriteAs(doc->doc, QStringLiteral("RTF"));
    Read(again);
    EXPECT_EQ(S(footerText(0)), "Seite hoch") << again.constData();
    EXPECT_EQ(S(footerText(1)), "Anlage quer") << again.constData();
    EXPECT_FALSE(doc->doc.GetSectionProps(1)->Select().contains(wpsec_SelectHeaderFooter));
    // A section that selects all of its own ("sectionpg") keeps saying so.
    Read("{\\rtf1\\sectd{\\footer\\pard a\\par}\\pard a\\par\\sect\\sectd\\sectionpg"
         "{\\footer\\pard b\\par}\\pard b\\par}");
    const QByteArray own = testing::WriteAs(doc->doc, QStringLiteral("RTF"));
    Read(own);
    EXPECT_EQ(S(footerText(1)), "b") << own.constData();
    ASSERT_NE(doc->doc.GetSectionProps(1), nullptr);
    EXPECT_TRUE(doc->doc.GetSectionProps(1)->Select().contains(wpsec_SelectHeaderFooter))
        << own.constData();
}

TEST_F(RTFReaderObjects, UserPropertiesBecomeTypedVariables) {
    Read(
        "{\\rtf1{\\*\\userprops{\\propname Anzahl}\\proptype3{\\staticval 5}"
        "{\\propname Fertig}\\proptype11{\\staticval 1}{\\propname Klasse}\\proptype30{\\staticval "
        "7b}{\\propname Datum}\\proptype64{\\staticval 2026-02-01}}x}");
    struct Case {
        const char* name;
        TWPRTFExtraSubType type;
        const char* text;
    };
    const Case cases[] = {{"Anzahl", wpxNumber, "5"},
                          {"Fertig", wpxBoolean, "1"},
                          {"Klasse", wpxString, "7b"},
                          {"Datum", wpxDate, "2026-02-01"}};
    for (const Case& c : cases) {
        TWPRTFExtraDataItem* item = doc->doc.RTFVariables()->Find(QLatin1String(c.name), wpxText);
        ASSERT_NE(item, nullptr) << c.name;
        EXPECT_EQ(item->SubType(), c.type) << c.name;
        EXPECT_EQ(S(item->text()), c.text) << c.name;
    }
}

// ---- files of other programs ------------------------------------------------------

QByteArray PeerFile(const char* name) {
    QString root = qEnvironmentVariable("KESTO_SOURCE_DIR");
    if (root.isEmpty())
        root = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath())
                   .absolutePath() +
               QStringLiteral("/../../..");
    QFile f(QDir(root).filePath(QStringLiteral("tests/engine/formats/rtf_peers/") +
                                QLatin1String(name)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The words of a body: text of all paragraphs in order, UNICODEC objects as
// their character, other objects as a word break.
QStringList Words(TWPRTFDataBlock* block) {
    QString text;
    for (TParagraph* p = block ? block->_FFirstPar() : nullptr; p; p = p->globalnext()) {
        for (int32_t i = 0; i < p->CharCount; ++i) {
            if (!p->IsCharObject(i)) {
                text += QChar(p->CharItem[size_t(i)]);
                continue;
            }
            TWPTextObj* o = p->GetObjectRef(i);
            if (o && o->NameIs(QStringLiteral("UNICODEC")))
                text += QChar(char16_t(o->CParam()));
            else
                text += QLatin1Char(' ');
        }
        text += QLatin1Char(' ');
    }
    text.replace(QChar(0x00A0), QLatin1Char(' '));
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// A first half of a surrogate pair without its second half stays where it
// stood: a dash, bullet, date or line after it comes after it. (It waited
// for its partner past such objects, so "\\'95" read as a character and
// "\\bullet" read as an object gave the halves in other places.)
TEST_F(RTFReaderObjects, ALoneSurrogateHalfStaysBeforeTheNextObject) {
    const QString half(QChar(0xD83D));
    struct Case {
        const char* rtf;
        QString dump;
    };
    const Case cases[] = {
        {"{\\rtf1 a\\u-10179 ?\\bullet x}", "a" + half + "{UNICODEC text n=8226}x"},
        {"{\\rtf1 a\\u-10179 ?\\endash x}", "a" + half + "{UNICODEC text n=8211}x"},
        {"{\\rtf1 a\\u-10179 ?\\chdate x}", "a" + half + "{DATE text}x"},
        {"{\\rtf1 a\\u-10179 ?\\'95x}", "a" + half + "\u2022x"},
    };
    for (const Case& c : cases) {
        const QString got = Dump(Read(c.rtf));
        EXPECT_TRUE(got == c.dump) << c.rtf << ": " << S(got);
    }
}

// original.rtf holds a short letter with formatting, a dash, a hyperlink, a
// footnote and a table; abiword.rtf is what AbiWord 3.0.5 wrote of it
// ("abiword --to=rtf"), pandoc.rtf what pandoc 2.17 wrote ("pandoc -f rtf
// -t rtf -s"), libreoffice.rtf what LibreOffice 7.4.7 wrote ("soffice
// --headless --convert-to 'rtf:Rich Text Format'"). Each reads with the
// characters of the original, in order, but for what the other program
// changed itself; where the programs break lines and cells differently is
// not compared.
TEST_F(RTFReaderObjects, FilesOfOtherProgramsReadWithTheOriginalsWords) {
    TWPRTFDataBlock* originalBody = Read(PeerFile("original.rtf"));
    // "enspace" is read as U+00A0, as the control-word table has it.
    ASSERT_TRUE(Dump(originalBody).contains(QStringLiteral("am\u00A0Montag")));
    const QString original = Words(originalBody).join(QString());
    ASSERT_TRUE(original.startsWith(QStringLiteral("ElternbriefLiebeEltern,")));
    ASSERT_TRUE(original.endsWith(QStringLiteral("Gr\u00FC\u00DFen")));
    // The dash, read from "endash", is a UNICODEC object.
    ASSERT_TRUE(original.contains(QStringLiteral("Projektwoche\u2013bitte")));
    // The footnote's superscript mark went into the object.
    ASSERT_TRUE(original.contains(QStringLiteral("120Euro.")));
    struct Peer {
        const char* file;
        // What the program changed: text of the original and what it wrote
        // instead.
        std::vector<std::pair<QString, QString>> changed;
    };
    // Both write the en space as U+2002, which the table reads for
    // "enspace" as U+00A0.
    const std::pair<QString, QString> enSpace{QStringLiteral("amMontag"),
                                              QStringLiteral("am\u2002Montag")};
    const Peer peers[] = {
        {"abiword.rtf", {enSpace}},
        // pandoc drops the result of the hyperlink field, and keeps the
        // original's superscript mark as text before its own "chftn".
        {"pandoc.rtf",
         {enSpace,
          {QStringLiteral("aufderWebseite."), QStringLiteral("auf.")},
          {QStringLiteral("120Euro."), QStringLiteral("120Euro1.")}}},
        // LibreOffice drops the en space and, like pandoc, keeps the
        // original's superscript mark as text before its own "chftn".
        {"libreoffice.rtf", {{QStringLiteral("120Euro."), QStringLiteral("120Euro1.")}}},
    };
    for (const Peer& peer : peers) {
        SCOPED_TRACE(peer.file);
        const QByteArray bytes = PeerFile(peer.file);
        ASSERT_FALSE(bytes.isEmpty());
        QString expected = original;
        for (const auto& [from, to] : peer.changed) {
            ASSERT_TRUE(expected.contains(from)) << S(from);
            expected.replace(from, to);
        }
        EXPECT_EQ(S(Words(Read(bytes)).join(QString())), S(expected));
    }
}

// ---- hostile input ------------------------------------------------------------------

TEST_F(RTFReaderObjects, HostileObjectsReadInBoundedTimeAndMemory) {
    QByteArray nested = "{\\rtf1 ";
    for (int i = 0; i < 1000; ++i)
        nested += "{\\field{\\*\\fldinst PAGE}{\\fldrslt ";
    nested += "x";
    QByteArray opens = "{\\rtf1 ";
    for (int i = 0; i < 100000; ++i)
        opens += "{\\field{\\wpfopen1\\*\\wpfldinst{VERBORAOBJ}}}";
    opens += "}";
    QByteArray hexPict = "{\\rtf1{\\pict\\pngblip " + QByteArray(2000000, 'a') + "}x}";
    const std::vector<QByteArray> cases = {
        "{\\rtf1{\\pict\\pngblip\\bin2147483647 " + Png() + "}x}",
        "{\\rtf1{\\pict\\pngblip\\bin-5 " + PngHex() + "}x}",
        "{\\rtf1{\\pict\\pngblip\\bin99999999999 ab}x}",
        "{\\rtf1{\\pict\\pngblip\\bin",
        "{\\rtf1{\\pict\\pngblip\\bin10 ",
        "{\\rtf1{\\pict\\pngblip " + PngHex().left(40),
        "{\\rtf1{\\pict\\pngblip " + PngHex().left(41) + "}x}",
        "{\\rtf1{\\*\\verbora\\bin4 abcd}x}",
        "{\\rtf1{\\*\\verbora{\\bin2147483647 }}x}",
        "{\\rtf1{\\*\\verbora 0102030405}{\\nonshppict" + PngPict() + "}x}",
        "{\\rtf1{\\pict\\wbitmap0\\picw2147483647\\pich2147483647\\wbmbitspixel32\\wbmwidthbytes-1 "
        "00ff}x}",
        "{\\rtf1{\\pict\\pngblip\\picwgoal2147483647\\picscalex-2147483648\\picscaley2147483647 " +
            PngHex() + "}x}",
        "{\\rtf1{\\shp{\\*\\shpinst\\shpleft-2147483648\\shpright2147483647\\shptop2147483647"
        "\\shpbottom-2147483648{\\sp{\\sn pib}{\\sv " +
            PngPict() + "}}}}x}",
        "{\\rtf1\\margl2147483647{\\pict\\pngblip\\relx2147483647 " + PngHex() + "}x}",
        "{\\rtf1{\\*\\wpextradata 41}{\\pict\\pngblip{\\*\\wpextradata 4142}" + PngHex() + "}x}",
        "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \\\\}{\\fldrslt x}}}",
        "{\\rtf1{\\field{\\*\\fldinst INCLUDEPICTURE \"/dev/zero\" \\\\w99999999999}}}",
        "{\\rtf1{\\field{\\*\\fldinst MERGEFIELD a}}{\\field{\\*\\fldinst MERGEFIELD a}}x}",
        "{\\rtf1\\pgbrdrt-7\\pgbrdrl2147483647\\sbknone\\sect\\sect\\pgnrestart x}",
        nested,
        opens,
        hexPict,
    };
    for (const QByteArray& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_NO_THROW(Read(c)) << c.left(70).constData();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30))
            << c.left(70).constData();
    }
}

} // namespace
} // namespace verbora
