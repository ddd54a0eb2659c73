/*
 * Runs an editor through the handling of codes: paired and single objects embedded in paragraph
 * text that mark fields, links, bookmarks, spans and symbols. The fixture makes a new editor with
 * Make, writes objects straight into paragraphs with Build, and Shape turns a paragraph back into
 * a short string that the tests compare after calling the editor. Build records the objects in two
 * maps, so a test can name a pair and expect that very pointer back. Make has to run first,
 * because the cursor pointer and the paragraphs come from the editor it creates. Reader, writer
 * and object classes are registered in a global environment that the tests share.
 */
#include "../document/lines_format.h"
#include "rtf_edit_fixture.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/environment.h"
#include "engine/document/text_block.h"
#include "engine/document/text_reader.h"
#include "engine/layout/edit_control_object.h"
#include "engine/layout/inplace_editors.h"
#include "engine/model/attr_codes.h"
#include "engine/model/inplace_editor_base.h"
#include "engine/model/owned_char_attr_interface.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include "engine/model/text_obj_list.h"
#include "engine/model/text_style.h"
#include "engine/model/wp_object.h"
#include "platform/graphics/fixed_metric_measure_device.h"
#include "platform/string_list.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <stdexcept>

namespace verbora {
namespace {

using testing::EditingEngineUnit;
using testing::ShownEditor;

// The order of the data members matters: C++ destroys them in reverse, so the editor goes before
// the device it was formatted with and before the two unit objects declared at the top. Moving
// edit above them would turn that round.
class CodesTest : public ::testing::Test {
protected:
    // Can be called several times in one test, as the case tables do. Every call replaces the
    // editor, so paragraph and object pointers taken earlier must not be used afterwards. The maps
    // open and closing are not emptied; their old entries stay until Build writes the same name
    // again.
    void Make(const QStringList& pars = {QStringLiteral("")}) {
        // The last case's editor goes first, so that it never paints again.
        edit.reset();
        // The reset has to be a step of its own: plain assignment to a unique_ptr builds the new
        // editor first and destroys the old one afterwards, so both would exist for a while.
        edit = ShownEditor::Make();
        testing::FillAndFormat(*edit, pars, 12240, 15840, &device);
        // The cursor belongs to the memo of the current editor and is borrowed here, so it has to
        // be fetched again after each replacement.
        cur = edit->Memo()->Cursor();
        cur->MoveTo(Par(0), 0);
    }
    TWPRTFDataBlock* Body() { return edit->Memo()->Body(); }
    TWPRTFDataCollectionBase* Doc() { return edit->GetRTData(); }
    // Walks the chain from the first paragraph on each call, so the index follows the present
    // state: after an insertion in front of it, the same number means another paragraph. An index
    // beyond the end gives null.
    TParagraph* Par(int n) {
        TParagraph* p = Body()->FirstPar();
        // Testing p before counting down is what lets a chain that is too short end in null
        // instead of following a null pointer.
        while (p && n-- > 0)
            p = p->NextPar();
        return p;
    }
    // Appends text, and objects written as "{name" (opening), "}name"
    // (closing, paired with the last open one of that name) and "#name"
    // (single), separated by blanks in `spec`; text pieces start with '.'.
    void Build(TParagraph* par, TWPTextObjType type, const QString& spec) {
        // Blanks separate the pieces and empty pieces are dropped, so neither a text piece nor a
        // name can contain a blank.
        for (const QString& piece : spec.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QChar k = piece[0];
            const QString name = piece.mid(1);
            if (k == QLatin1Char('.')) {
                par->Append(name);
            } else if (k == QLatin1Char('{')) {
                TWPTextObj* o = par->Append(type, false, name, QString(), 0);
                // The tag is what ties two halves together: the opening object gets a new one here
                // and the closing object copies it below. The halves may therefore stand in
                // different paragraphs and be built by different calls.
                o->NewTag();
                // A name used twice overwrites the earlier entry, so after "{F .eins }F .B {F
                // .zwei }F" the maps hold the second pair.
                open[name] = o;
            } else if (k == QLatin1Char('}')) {
                TWPTextObj* o = par->Append(type, true, name, QString(), 0);
                // The opening half must have been built before, in this call or an earlier one:
                // operator[] would create a null entry for an unknown name, and that would be
                // dereferenced here.
                o->SetTag(open[name]->Tag());
                closing[name] = o;
            } else {
                // Single objects are also stored in open, so tests look them up in the same way as
                // opening halves. This branch takes any first character other than '.', '{' and
                // '}'.
                TWPTextObj* o = par->AppendNewObject(type, false, false, 0);
                o->SetName(name);
                open[name] = o;
            }
        }
    }
    // The paragraph with objects as "{", "}" and "#".
    static QString Shape(TParagraph* p) {
        QString out;
        // Writes exactly one character per paragraph position, so an index in the result is also a
        // position for the cursor. In "ab{cd" the opening object is at position 2 and the text
        // inside starts at 3.
        for (int32_t i = 0; i < p->CharCount; ++i) {
            TWPTextObj* o = p->IsCharObject(i) ? p->GetObjectRef(i) : nullptr;
            if (!o)
                out += QChar(p->CharItem[size_t(i)]);
            else
                out += QLatin1Char(o->IsOpening() ? '{' : o->IsClosing() ? '}' : '#');
        }
        return out;
    }
    QString Selected() { return cur->GetSelTextW(); }

    EditingEngineUnit unit;
    testing::LayoutUnit layout;
    kesto::platform::FixedMetricMeasureDevice device;
    std::unique_ptr<TWPCustomRtfEdit> edit;
    TWPRTFDataCursor* cur = nullptr;
    // Plain pointers into the document of the current editor, keyed by the name used in the Build
    // spec; the maps own nothing.
    std::map<QString, TWPTextObj*> open, closing;
};

// ---------------------------------------------------------------------------
// Open codes and the code around a position
// ---------------------------------------------------------------------------

TEST_F(CodesTest, OpenCodesAndCodeInsideOfAsACaseTable) {
    // The second paragraph stays empty until the end of the test, where it takes a pair that runs
    // over a paragraph break.
    Make({QString(), QString()});
    // a b { c d { e f } g h } i j      positions 0..13
    Build(Par(0), wpobjHyperlink, ".ab {L1 .cd {L2 .ef }L2 .gh }L1 .ij");
    ASSERT_EQ(Shape(Par(0)), QStringLiteral("ab{cd{ef}gh}ij"));
    TWPTextObj* L1 = open["L1"];
    TWPTextObj* L2 = open["L2"];
    struct Case {
        int pos;
        TWPTextObj* innermost;
        int depth;
        TWPTextObj* inside; // CodeInsideOf
    };
    // A position lies in front of the character with that index. The outer pair stands at 2 and
    // 11, so 3 to 11 are inside it while 2 and 12 are outside; the inner pair stands at 5 and 8
    // and so covers 6 to 8.
    const Case cases[] = {
        {0, nullptr, 0, nullptr},
        {2, nullptr, 0, nullptr}, // in front of the opening
        {3, L1, 1, L1},
        {5, L1, 1, L1}, // in front of the inner opening
        {6, L2, 2, L2},
        {8, L2, 2, L2}, // on the inner closing
        {9, L1, 1, L1},
        {11, L1, 1, L1}, // on the outer closing
        {12, nullptr, 0, nullptr},
        {14, nullptr, 0, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(edit->OpenCodeAt(Par(0), c.pos, {wpobjHyperlink}), c.innermost) << c.pos;
        // The depth query and the CodeInsideOf overload without a paragraph read the cursor, so it
        // must be at the case's position before they are called. The other queries get the
        // position as an argument.
        cur->MoveTo(Par(0), c.pos);
        EXPECT_EQ(edit->OpenCodesAtCPDepth(wpobjHyperlink), c.depth) << c.pos;
        EXPECT_EQ(edit->CodeInsideOf(Par(0), c.pos, wpobjHyperlink), c.inside) << c.pos;
        EXPECT_EQ(edit->CodeInsideOf(wpobjHyperlink), c.inside) << c.pos;
        // Other types do not count.
        EXPECT_EQ(edit->OpenCodeAt(Par(0), c.pos, {wpobjBookmark}), nullptr) << c.pos;
    }
    // The list holds every enclosing pair from the innermost outwards; a
    // limit of 1 stops at the innermost.
    TWPTextObjList all, one;
    // Position 7 lies between "e" and "f", inside both pairs. A limit of 0 means no limit here,
    // and the return value is the innermost pair whatever the limit.
    EXPECT_EQ(edit->OpenCodes(Par(0), 7, &all, {wpobjHyperlink}, 0), L2);
    ASSERT_EQ(all.Count(), 2);
    EXPECT_EQ(all.GetAItem(0), L2);
    EXPECT_EQ(all.GetAItem(1), L1);
    EXPECT_EQ(edit->OpenCodes(Par(0), 7, &one, {wpobjHyperlink}, 1), L2);
    EXPECT_EQ(one.Count(), 1);

    // A pair open across paragraphs encloses the next paragraph too.
    Build(Par(1), wpobjBookmark, ".x {B .y");
    TParagraph* third = Par(1)->AppendNewPar(true);
    Build(third, wpobjBookmark, ".z }B");
    // The third paragraph reads "z}", so position 1 is directly in front of the closing object.
    // The opening half is found although it stands in the paragraph before.
    EXPECT_EQ(edit->OpenCodeAt(third, 1, {wpobjBookmark}), open["B"]);
    EXPECT_EQ(edit->CodeInsideOf(third, 1, wpobjBookmark), open["B"]);
    EXPECT_EQ(edit->CodeInsideOf(third, 1, wpobjHyperlink), nullptr);
}

// ---------------------------------------------------------------------------
// Listing, testing, selecting, renaming
// ---------------------------------------------------------------------------

TEST_F(CodesTest, GetCodeTagsListsOpeningAndSingleObjectsWithTheirClosingOnes) {
    Make({QString(), QString()});
    Build(Par(0), wpobjMergeField, ".a {Name .x }Name #Datum {name .y }name");
    Build(Par(1), wpobjMergeField, "{Ort .z }Ort");
    // A pair with a matching name but another type: it must not turn up in the merge field lists,
    // which is why "*ALL*" expects four names and "NAME" two.
    Build(Par(1), wpobjHyperlink, "{Name .w }Name");
    struct Case {
        const char* name;
        QStringList expected; // names in order
    };
    // Names are compared without regard to case, so "NAME" finds both "Name" and "name". "*ALL*"
    // switches the name filter off, and the results come in document order across the paragraphs.
    const Case cases[] = {
        {"*ALL*", {"Name", "Datum", "name", "Ort"}},
        {"NAME", {"Name", "name"}},
        {"Datum", {"Datum"}},
        {"fehlt", {}},
    };
    for (const Case& c : cases) {
        TWPTextObjList list;
        // The return value says whether the list got any entry, so a name that does not occur
        // gives false and an empty list.
        EXPECT_EQ(edit->GetCodeTags(&list, wpobjMergeField, QString::fromLatin1(c.name), true),
                  !c.expected.isEmpty())
            << c.name;
        QStringList names;
        for (int i = 0; i < list.Count(); ++i) {
            TWPTextObj* o = list.GetAItem(i);
            names << o->Name();
            // Each opening entry carries its closing object, a single none.
            EXPECT_EQ(list.GetAClosing(i), o->IsOpening() ? o->EndTag() : nullptr) << c.name;
            if (o->IsOpening()) {
                // The comparison above would also hold if EndTag and the list both gave null, so
                // an opening object needs this separate check that its partner was really found.
                EXPECT_NE(list.GetAClosing(i), nullptr) << c.name;
            }
        }
        EXPECT_EQ(names, c.expected) << c.name;
    }
    // A pair makes one entry, not two: the closing half is reached through GetAClosing at the same
    // index.
    auto owned = edit->CodeListTags(wpobjHyperlink, QStringLiteral("*ALL*"), false);
    ASSERT_EQ(owned->Count(), 1);
    EXPECT_EQ(owned->GetAClosing(0)->ObjType(), wpobjHyperlink);

    EXPECT_TRUE(edit->CodeExistInText(wpobjMergeField, true));
    EXPECT_TRUE(edit->CodeExistInText(wpobjHyperlink, false));
    EXPECT_FALSE(edit->CodeExistInText(wpobjBookmark, true));
    TParagraph* plain = Par(1)->AppendNewPar(true);
    plain->SetText(QStringLiteral("ohne"));
    // With a paragraph given, the search does not see the hyperlink in the paragraph before it, so
    // the answer turns from true to false.
    EXPECT_FALSE(edit->CodeExistInText(wpobjHyperlink, false, plain));
}

TEST_F(CodesTest, CodeSelectTextWithAndWithoutTheTags) {
    Make();
    Build(Par(0), wpobjBookmark, ".vor {M .mitte }M .nach");
    struct Case {
        TWPTextObj* tag;
        bool including;
        int from, to;
    };
    // "vor" fills 0 to 2, the opening object is 3, "mitte" fills 4 to 8 and the closing object is
    // 9. The end of a selection is exclusive, which gives 4 to 9 for the content and 3 to 10 with
    // both objects.
    const Case cases[] = {
        {open["M"], false, 4, 9},
        {open["M"], true, 3, 10},
        {closing["M"], false, 4, 9}, // a closing object stands for its pair
    };
    for (const Case& c : cases) {
        // Clears what the previous case selected, so that the offsets read below can come from
        // this call alone.
        cur->HideSelection();
        EXPECT_TRUE(edit->CodeSelectText(c.tag, c.including));
        int32_t s = 0, e = 0;
        // The two getters return the paragraph and write the offset into their argument, so
        // paragraph and offset are checked separately.
        EXPECT_EQ(cur->GetBlockStart(s), Par(0));
        EXPECT_EQ(cur->GetBlockEnd(e), Par(0));
        EXPECT_EQ(s, c.from);
        EXPECT_EQ(e, c.to);
    }
    EXPECT_FALSE(edit->CodeSelectText(nullptr, true));
    // A pair without its closing half selects nothing.
    TParagraph* lonely = Par(0)->AppendNewPar(true);
    // No "}N" is ever built, so this opening object has a tag that no closing half shares.
    Build(lonely, wpobjBookmark, ".x {N .y");
    EXPECT_FALSE(edit->CodeSelectText(open["N"], false));
}

TEST_F(CodesTest, CodeRenameCountsByCaseAndBlockAndMarksTheChange) {
    Make();
    // In the body "Feld" occurs as a pair, which counts as two objects, and once each as "feld"
    // and "FELD". "#Andere" must stay untouched in every case.
    Build(Par(0), wpobjMergeField, "{Feld .a }Feld #feld #FELD #Andere");
    // A header is a separate block of the same document, so its field is reached by a rename over
    // all blocks and left alone by one limited to the body. That is the difference between 4 and
    // 5, and between 2 and 3.
    TWPRTFDataBlock* header = Doc()->Append(wpIsHeader, wpraOnAllPages, QString());
    Build(header->FirstPar(), wpobjMergeField, "#Feld");
    struct Case {
        QString oldName;
        bool allBlocks, caseSensitive;
        int expected;
    };
    // Each case renames back, so that the next one starts from the same text.
    const Case cases[] = {
        {QStringLiteral("Feld"), false, true, 2},  // opening and closing of the pair
        {QStringLiteral("Feld"), false, false, 4}, // + "feld", "FELD"
        {QStringLiteral("Feld"), true, false, 5},  // + the header's
        {QStringLiteral("Feld"), true, true, 3},   {QStringLiteral("fehlt"), true, false, 0},
    };
    for (const Case& c : cases) {
        // The flag is cleared before each rename, so that the check below shows whether this call
        // set it. A rename that finds nothing must leave the document unmodified.
        edit->SetModified(false);
        const int32_t n = edit->CodeRename(wpobjMergeField, c.oldName, QStringLiteral("Neu"),
                                           c.allBlocks, c.caseSensitive);
        EXPECT_EQ(n, c.expected) << c.oldName.toStdString() << c.allBlocks << c.caseSensitive;
        EXPECT_EQ(edit->Modified(), n > 0);
        int32_t renamed = 0;
        // Counts the renamed objects independently of the call, over all blocks, so a wrong return
        // value and a rename in the wrong block both show up.
        Doc()->LoopAllObj(nullptr, [&](auto*, auto*, auto*, TWPTextObj* o, void*) {
            renamed += o->Name() == QLatin1String("Neu");
        });
        EXPECT_EQ(renamed, n);
        // Back to the start: the pair and the header to "Feld", the rest as
        // they were written.
        Doc()->LoopAllObj(nullptr, [&](auto*, auto*, TParagraph* p, TWPTextObj* o, void*) {
            // Leaves the lambda for this one object; the loop goes on with the next.
            if (o->Name() != QLatin1String("Neu")) return;
            // "FELD" comes back as "feld", not in capitals. The expected counts are not affected:
            // with case both differ from "Feld", without case both match it.
            o->SetName(p == header->FirstPar() || o->Mode().contains(wpobjUsedPairwise)
                           ? QStringLiteral("Feld")
                           : QStringLiteral("feld"));
        });
    }
}

TEST_F(CodesTest, EmbeddedTextIsSavedReplacedEmptiedAndWalkedCodeByCode) {
    Make();
    // The format name "LINES" is resolved through the global environment, so reader and writer
    // must be registered before the first load or save. They are taken out again at the end of the
    // test, since the registry is not part of the editor.
    GlobalVerboraEnvironment()->RegisterReader({testing::LinesReader::Class()});
    GlobalVerboraEnvironment()->RegisterWriter({testing::LinesWriter::Class("LINES")});
    Build(Par(0), wpobjMergeField, ".A {F .eins }F .B {F .zwei }F .C");
    const QString lines = QStringLiteral("LINES");
    // Without the option to start at the cursor the search finds the first pair of that name,
    // wherever the cursor is.
    const TWPCodeLocateOptions byName{wpCompareName};

    QBuffer out;
    out.open(QIODevice::WriteOnly);
    // The third argument gives the direction: true writes the text between the two objects to the
    // stream, false replaces it from the stream.
    EXPECT_TRUE(edit->CodeLoadSaveEmbeddedText(&out, lines, true, QStringLiteral("F"),
                                               wpobjMergeField, byName));
    EXPECT_TRUE(out.data().startsWith("#LINES\neins")) << out.data().toStdString();
    // mid(7) skips the seven bytes of "#LINES\n", so letters in the format header cannot be
    // mistaken for text from outside the pair.
    for (const char* outside : {"A", "B", "C", "zwei"})
        EXPECT_FALSE(out.data().mid(7).contains(outside)) << outside;

    QByteArray replacement("#LINES\nneu");
    // QBuffer works directly on the byte array and does not own it, so the array has to live as
    // long as the buffer.
    QBuffer in(&replacement);
    in.open(QIODevice::ReadOnly);
    cur->MoveTo(Par(0), 1);
    EXPECT_TRUE(edit->CodeLoadSaveEmbeddedText(&in, lines, false, QStringLiteral("F"),
                                               wpobjMergeField, byName));
    // The two objects themselves survive the load, and the second pair of the same name is left as
    // it was.
    EXPECT_EQ(Shape(Par(0)), QStringLiteral("A{neu}B{zwei}C"));
    EXPECT_EQ(cur->active_paragraph, Par(0)); // back at the marker
    EXPECT_EQ(cur->active_posinpar, 1);

    // Emptied with no stream; from the cursor on, each call finds the next.
    const TWPCodeLocateOptions walk{wpCompareName, wpStartAtCursorPosition};
    cur->MoveTo(Par(0), 0);
    // A null stream when loading means that there is nothing to put in, so the content is removed
    // and the pair stays, empty.
    EXPECT_TRUE(edit->CodeLoadSaveEmbeddedText(nullptr, lines, false, QStringLiteral("F"),
                                               wpobjMergeField, walk));
    EXPECT_EQ(Shape(Par(0)), QStringLiteral("A{}B{zwei}C"));
    EXPECT_EQ(cur->active_posinpar, 3); // behind the first closing object
    // The text is now "A{}B{zwei}C" and the cursor is at 3, behind the first pair, so the search
    // reaches the second one. If the call left the cursor in front of the pair it had handled, it
    // would find the first again.
    EXPECT_TRUE(edit->CodeLoadSaveEmbeddedText(nullptr, lines, false, QStringLiteral("F"),
                                               wpobjMergeField, walk));
    EXPECT_EQ(Shape(Par(0)), QStringLiteral("A{}B{}C"));
    // Both pairs now lie before the cursor, so the walk ends with false. A caller can use that as
    // the condition of a loop.
    EXPECT_FALSE(edit->CodeLoadSaveEmbeddedText(nullptr, lines, false, QStringLiteral("F"),
                                                wpobjMergeField, walk));
    EXPECT_FALSE(edit->CodeLoadSaveEmbeddedText(nullptr, lines, false, QStringLiteral("G"),
                                                wpobjMergeField, byName));
    GlobalVerboraEnvironment()->UnRegisterReader({testing::LinesReader::Class()});
    GlobalVerboraEnvironment()->UnRegisterWriter({testing::LinesWriter::Class("LINES")});
}

TEST_F(CodesTest, CodeObjectAtWindowPoints) {
    // The text has 17 characters, 0 to 16, so the field that follows it is at position 17, the
    // number used in the checks below.
    Make({QStringLiteral("Text vor dem Feld")});
    // A page-number field: an object with a width of its own.
    Build(Par(0), wpobjTextObject, "#PAGE .nach");
    // Build changes the paragraph without any layout, so the text has to be formatted and the
    // pages set up before window coordinates can be asked for.
    Doc()->NeedReformat(true);
    edit->ReformatAll(true, false);
    edit->Memo()->InitializePaintPages();
    int32_t x = 0, y = 0;
    ASSERT_TRUE(edit->GetParXYBaselineScreen(Par(0), 17, x, y));
    // A point the hit test puts on the field's position.
    int32_t hx = INT32_MIN;
    // The coordinate of a position may fall just beside the point that the hit test assigns to it,
    // so seven neighbouring x values are tried and the first match is kept. Going 2 up from the
    // baseline puts the point inside the line.
    for (int32_t dx = -3; dx <= 3 && hx == INT32_MIN; ++dx) {
        const TWPCustomRtfEdit::WindowHit hit = edit->HitAtWindowXY(x + dx, y - 2);
        if (hit.Par == Par(0) && hit.PosInPar == 17) hx = x + dx;
    }
    // INT32_MIN stands for "no point found"; going on with it would test a point far off the page.
    ASSERT_NE(hx, INT32_MIN);
    TWPTextObj* code = nullptr;
    EXPECT_TRUE(edit->CodeObjectAtXY(hx, y - 2, code));
    EXPECT_EQ(code, open["PAGE"]);
    // An object placed relative to the paragraph is found but not in the
    // text flow.
    TWPTextObjModes mode = open["PAGE"]->Mode();
    mode.insert(wpobjRelativeToParagraph);
    open["PAGE"]->SetMode(mode);
    // The return value and the output argument answer different questions: the object under the
    // point is still handed out, while false says that it is not part of the text flow.
    EXPECT_FALSE(edit->CodeObjectAtXY(hx, y - 2, code));
    EXPECT_EQ(code, open["PAGE"]);
    mode.erase(wpobjRelativeToParagraph);
    open["PAGE"]->SetMode(mode);
    // Text under the point: no object.
    ASSERT_TRUE(edit->GetParXYBaselineScreen(Par(0), 2, x, y));
    EXPECT_FALSE(edit->CodeObjectAtXY(x + 1, y - 2, code));
    // The variable still held the field from the call before, so null here shows that a miss
    // clears the argument.
    EXPECT_EQ(code, nullptr);
    // Far outside every page.
    EXPECT_FALSE(edit->CodeObjectAtXY(-5000, -5000, code));
    EXPECT_EQ(code, nullptr);
}

// ---------------------------------------------------------------------------
// InputCode
// ---------------------------------------------------------------------------

TEST_F(CodesTest, InputCodeOverItsOptions) {
    struct Case {
        const char* what;
        TWPInputCodeOptions options;
        int selFrom, selTo; // -1: no selection, cursor at selFrom
        QString shape;
        int cursorPos;
        QString selected; // after the call
    };
    // For "ab{}cdef" the objects are at 2 and 3, so the cursor ends at 4 behind the pair, or at 3
    // between the halves if asked for. Wrapping 1 to 4 gives "a{bcd}ef", where the cursor is at 5
    // in front of the closing object and "bcd" stays selected. Without the wrap option the
    // selection is lost, whether or not deletion is asked for.
    const Case cases[] = {
        {"plain", {}, 2, -1, QStringLiteral("ab{}cdef"), 4, QString()},
        {"after start",
         {wpinpPlaceCursorAfterStart},
         2,
         -1,
         QStringLiteral("ab{}cdef"),
         3,
         QString()},
        {"wrap",
         {wpinpWrapSelectedText},
         1,
         4,
         QStringLiteral("a{bcd}ef"),
         5,
         QStringLiteral("bcd")},
        {"delete", {wpinpDeleteSelectedText}, 1, 4, QStringLiteral("a{}ef"), 3, QString()},
        {"selection without wrap is replaced", {}, 1, 4, QStringLiteral("a{}ef"), 3, QString()},
    };
    for (const Case& c : cases) {
        // Each case needs the untouched "abcdef", as the expected positions count from it.
        Make({QStringLiteral("abcdef")});
        cur->MoveTo(Par(0), c.selFrom);
        if (c.selTo >= 0) {
            cur->SelectFromHere(Par(0), c.selFrom);
            cur->SelectToHere(Par(0), c.selTo, false, false);
        }
        TWPTextObj* obj = edit->InputCode(wpobjMergeField, QStringLiteral("Feld"),
                                          QStringLiteral("cmd"), c.options);
        ASSERT_NE(obj, nullptr) << c.what;
        EXPECT_EQ(Shape(Par(0)), c.shape) << c.what;
        EXPECT_EQ(obj->ObjType(), wpobjMergeField);
        EXPECT_EQ(obj->Name(), QStringLiteral("Feld"));
        EXPECT_EQ(obj->Source(), QStringLiteral("cmd"));
        TWPTextObj* end = obj->EndTag();
        ASSERT_NE(end, nullptr) << c.what;
        EXPECT_EQ(end->Tag(), obj->Tag()) << c.what;
        EXPECT_EQ(end->Name(), QStringLiteral("Feld"));
        EXPECT_EQ(cur->active_posinpar, c.cursorPos) << c.what;
        EXPECT_EQ(Selected(), c.selected) << c.what;
        // None of these cases asks for markers, and 0 is the value that says none was dropped.
        EXPECT_EQ(edit->_InputCodeMarker, 0) << c.what;
    }
}

TEST_F(CodesTest, InputCodeMarkersTablesAndReadOnlyEditors) {
    Make({QStringLiteral("abcdef")});
    cur->MoveTo(Par(0), 3);
    // The two options are independent and can be combined. In "abc{}def" the halves are at 3 and
    // 4, so the inside marker reported last is at 4.
    edit->InputCode(wpobjBookmark, QStringLiteral("M"), QString(),
                    {wpinpDropMarkersOutside, wpinpDropMarkersInside});
    ASSERT_EQ(Shape(Par(0)), QStringLiteral("abc{}def"));
    // The last marker is the inside one, before the closing object.
    const TWPDroppedTextMarkers m = cur->TextMarker(edit->_InputCodeMarker);
    EXPECT_EQ(m.ThePar, Par(0));
    EXPECT_EQ(m.posinpar, 4);
    EXPECT_EQ(cur->MarkerCount(), 4);
    cur->MoveTo(Par(0), 0);
    edit->InputCode(wpobjBookmark, QStringLiteral("N"), QString(), {wpinpDropMarkersOutside});
    // The text now starts with "{}", with the new halves at 0 and 1, so the outside marker behind
    // the closing one is at 2.
    EXPECT_EQ(cur->TextMarker(edit->_InputCodeMarker).posinpar, 2); // behind the closing one

    // The cursor on a table paragraph: the pair goes into its first cell.
    TParagraph* table = TParagraph::CreateTable(Par(0));
    TParagraph* row = table->AppendNewRow(true);
    row->AppendNewCell(true)->SetText(QStringLiteral("x"));
    row->AppendNewCell(true)->SetText(QStringLiteral("y"));
    cur->MoveTo(table, 0);
    // Sets the active paragraph directly, so that it is the table itself when InputCode runs,
    // whatever paragraph MoveTo settled on.
    cur->active_paragraph = table; // as a caller that points at the table
    edit->InputCode(wpobjBookmark, QStringLiteral("T"), QString(), {});
    EXPECT_EQ(Shape(row->ChildPar()), QStringLiteral("{}x"));

    // Read-only: inserted all the same, protection and insert mode restored.
    edit->SetReadonly(true);
    cur->MoveTo(Par(0), 0);
    // Insert mode is switched off to show that it is put back: the text behind the cursor must not
    // be overwritten while the pair goes in, and the caller's setting has to return afterwards.
    cur->SetInserting(false);
    // Taken before the call because the count need not be zero; what matters is that it is the
    // same afterwards.
    const int32_t protectionBefore = edit->Memo()->NotingIsProtectedCount();
    EXPECT_NE(edit->InputCode(wpobjBookmark, QStringLiteral("R"), QString(), {}), nullptr);
    EXPECT_TRUE(Shape(Par(0)).startsWith(QStringLiteral("{}")));
    EXPECT_FALSE(cur->Inserting());
    EXPECT_EQ(edit->Memo()->NotingIsProtectedCount(), protectionBefore);
}

TEST_F(CodesTest, InputCodeEndsItsFrameWhenItThrows) {
    Make();
    Build(Par(0), wpobjMergeField, ".x {F .y }F .z");
    // Position 3 in "x{y}z" lies between "y" and the closing object, so the cursor is inside the
    // field. That makes the paragraph break count as input into a field and brings the hook below
    // into play.
    cur->MoveTo(Par(0), 3);
    cur->SetInserting(false);
    // InputCode changes insert mode, the protection count and the undo level for its duration. All
    // three must be restored on the exception path too, so their values are noted before.
    const int32_t protectionBefore = edit->Memo()->NotingIsProtectedCount();
    const int32_t levelsBefore = Doc()->UndoLevelDepth();
    // The check of text typed into a field fails while the new pair makes
    // its paragraph.
    edit->Memo()->OnEditFieldCheckInputString = [](auto&&...) {
        throw std::runtime_error("kaputt");
    };
    EXPECT_THROW(
        edit->InputCode(wpobjMergeField, QStringLiteral("G"), QString(), {wpinpNewParagraph}),
        std::runtime_error);
    // Removed as soon as it has done its work, so that no later input in this editor runs into the
    // exception.
    edit->Memo()->OnEditFieldCheckInputString = nullptr;
    EXPECT_FALSE(cur->Inserting());
    EXPECT_EQ(edit->Memo()->NotingIsProtectedCount(), protectionBefore);
    EXPECT_EQ(Doc()->UndoLevelDepth(), levelsBefore);
}

TEST_F(CodesTest, NewParagraphAndAutoTabsForNestedCodes) {
    Make({QString()});
    // One code already in the paragraph: the new pair gets a paragraph of
    // its own.
    Build(Par(0), wpobjCode, ".x {A .y }A .z");
    // The cursor is between "y" and the closing object of A, so the paragraph is split in the
    // middle of that pair. The halves of A end up in the first and third paragraph and still
    // enclose the new one.
    cur->MoveTo(Par(0), 3);
    edit->InputCode(wpobjCode, QStringLiteral("B"), QString(), {wpinpNewParagraph});
    // Has to be an assertion that ends the test: Shape would dereference a null paragraph if the
    // split had not produced three.
    ASSERT_NE(Par(2), nullptr);
    EXPECT_EQ(Shape(Par(0)), QStringLiteral("x{y"));
    EXPECT_EQ(Shape(Par(1)), QStringLiteral("{}"));
    EXPECT_EQ(Shape(Par(2)), QStringLiteral("}z"));

    // Auto tabs: one tab per enclosing code pair.
    TParagraph* p = Par(2)->AppendNewPar(true);
    // C and D are opened here and closed in the next paragraph, innermost first, so a cursor at
    // the start of that paragraph is inside both.
    Build(p, wpobjCode, "{C {D");
    TParagraph* q = p->AppendNewPar(true);
    Build(q, wpobjCode, "}D }C");
    cur->MoveTo(q, 0);
    edit->InputCode(wpobjCode, QStringLiteral("E"), QString(), {wpinpAutoTabs});
    // Two enclosing pairs give two tabs. The new pair follows them, and the last two braces are
    // the closing objects of D and C.
    EXPECT_EQ(Shape(q), QStringLiteral("\t\t{}}}"));
}

// ---------------------------------------------------------------------------
// Fields, symbols, edit fields
// ---------------------------------------------------------------------------

TEST_F(CodesTest, TextFieldsCarryTheirNames) {
    Make();
    const std::pair<TWPTextFieldType, const char*> cases[] = {
        {wpoPageNumber, "PAGE"},
        {wpoNextPage, "NEXTPAGE"},
        {wpoPriorPage, "PRIORPAGE"},
        {wpoNumPages, "NUMPAGES"},
        {wpoDate, "DATE"},
        {wpoTime, "TIME"},
        {wpoSectionNumPages, "SECTIONPAGES"},
        {wpFormCheckbox, "FORMCHECKBOX"},
    };
    for (const auto& [type, name] : cases) {
        TWPTextObj* obj = edit->InputTextField(type, QStringLiteral("dd.mm"), QStringLiteral("p"));
        ASSERT_NE(obj, nullptr) << name;
        EXPECT_EQ(obj->ObjType(), wpobjTextObject);
        EXPECT_EQ(obj->Name(), QString::fromLatin1(name));
        EXPECT_EQ(obj->Source(), QStringLiteral("dd.mm"));
        EXPECT_EQ(obj->Params(), QStringLiteral("p"));
        // Fields are single objects without a closing half, so each takes one position in the
        // paragraph; the eight cases give the 8 characters counted below.
        EXPECT_FALSE(obj->Mode().contains(wpobjUsedPairwise));
    }
    EXPECT_EQ(Par(0)->CharCount, 8);
    // A refused change inserts nothing.
    edit->BeforeChange = [](TWPCustomRtfEdit*, bool& allow) { allow = false; };
    EXPECT_EQ(edit->InputTextFieldName(QStringLiteral("X")), nullptr);
    EXPECT_EQ(edit->InputSymbol(65, QStringLiteral("Arial")), nullptr);
    EXPECT_EQ(Par(0)->CharCount, 8);
    // Codes go in anyway.
    EXPECT_NE(edit->InputSingleCode(wpobjCode, QStringLiteral("C"), QStringLiteral("s")), nullptr);
    EXPECT_EQ(Par(0)->CharCount, 9);
}

TEST_F(CodesTest, SymbolsFromOneCode) {
    Make();
    TWPTextObj* wing = edit->InputSymbol(253, QStringLiteral("Wingdings"));
    ASSERT_NE(wing, nullptr);
    EXPECT_EQ(wing->Name(), QStringLiteral("SYMBOL"));
    EXPECT_EQ(wing->ObjType(), wpobjTextObject);
    // The source has the form of a field command: the switch \f with the font name in quotes, then
    // the character code in decimal.
    EXPECT_EQ(wing->Source(), QStringLiteral("\\f \"Wingdings\" 253"));
    EXPECT_TRUE(wing->RenderMode().empty());
    TWPTextObj* emoji = edit->InputSymbol(0x1F600, QStringLiteral("Segoe UI Emoji"));
    ASSERT_NE(emoji, nullptr);
    // This code point lies outside the basic plane, and the object gets its own render mode; the
    // Wingdings symbol above has none.
    EXPECT_EQ(emoji->RenderMode(), TWPTextObjTextRenderMode{wpPrintTextUsingD2D});
    TWPTextObj* bare = edit->InputSymbol(char16_t(0x41), QString());
    ASSERT_NE(bare, nullptr);
    // Without a font name the switch is left out and the code stands alone: 0x41 is 65.
    EXPECT_EQ(bare->Source(), QStringLiteral("65"));
}

// The objects and text an emoji input leaves in the paragraph.
struct SymbolDump {
    QString text;           // "#" per symbol object
    QList<int32_t> cparams; // of the symbol objects
    QStringList extras;     // joined with "," per object
};

TEST_F(CodesTest, EmojiSequencesAsACaseTable) {
    // Code points above U+FFFF take two QChars, a surrogate pair, while those built from a single
    // QChar lie in the basic plane. The input has to handle both widths within one sequence.
    const QString woman = QString::fromUcs4(U"\U0001F469");
    const QString tone3 = QString::fromUcs4(U"\U0001F3FD");
    const QString zwj = QString(QChar(0x200D));
    const QString female = QString(QChar(0x2640));
    const QString vs16 = QString(QChar(0xFE0F));
    const QString health = QString(QChar(0x2695));
    const QString heart = QString(QChar(0x2764));
    const QString fire = QString::fromUcs4(U"\U0001F525");
    const QString man = QString::fromUcs4(U"\U0001F468");
    const QString girl = QString::fromUcs4(U"\U0001F467");
    struct Case {
        const char* what;
        QString input;
        SymbolDump expected;
    };
    // The first code point makes the object, the skin tone goes into CParam as its number (U+1F3FD
    // is the third of five, hence 3) and a joined female sign adds 0x100. Other joined code points
    // are listed in Extra in decimal: U+2695 is 9877, and the family keeps U+1F469 and U+1F467 as
    // 128105 and 128103 behind the man. Joiners and variation selectors leave no trace.
    const Case cases[] = {
        {"woman, tone, joined female sign",
         woman + tone3 + zwj + female + vs16,
         {QStringLiteral("#"), {0x100 | 3}, {QString()}}},
        {"joined code points go to Extra",
         woman + tone3 + zwj + health + vs16,
         {QStringLiteral("#"), {3}, {QStringLiteral("9877")}}},
        {"family",
         man + zwj + woman + zwj + girl,
         {QStringLiteral("#"), {0}, {QStringLiteral("128105,128103")}}},
        {"basic-plane emoji keeps the next character",
         heart + QStringLiteral("x"),
         {QStringLiteral("#x"), {0}, {QString()}}},
        {"its selector is passed over",
         heart + vs16 + QStringLiteral("x"),
         {QStringLiteral("#x"), {0}, {QString()}}},
        {"selector, then a joined emoji",
         heart + vs16 + zwj + fire,
         {QStringLiteral("#"), {0}, {QStringLiteral("128293")}}},
        {"private use does not swallow the next one",
         QString(QChar(0xE000)) + QStringLiteral("ab"),
         {QString(QChar(0xE000)) + QStringLiteral("ab"), {}, {}}},
        {"presentation forms stay text",
         QString(QChar(0xFB01)) + QStringLiteral("c"),
         {QString(QChar(0xFB01)) + QStringLiteral("c"), {}, {}}},
        {"lone surrogates are passed over",
         QString(QChar(0xD83D)) + QStringLiteral("a") + QString(QChar(0xDE00)) +
             QStringLiteral("b"),
         {QStringLiteral("ab"), {}, {}}},
        {"a high surrogate at the end",
         QStringLiteral("a") + QString(QChar(0xD83D)),
         {QStringLiteral("a"), {}, {}}},
        {"text and emoji",
         QStringLiteral("é") + fire + QStringLiteral("!"),
         {QStringLiteral("é#!"), {0}, {QString()}}},
    };
    for (const Case& c : cases) {
        Make();
        // The last argument is false, so ordinary characters are inserted as text between the
        // symbols and are not skipped.
        edit->InputSymbol(c.input, QStringLiteral("Segoe UI Emoji"), false);
        SymbolDump got;
        TParagraph* p = Par(0);
        for (int32_t i = 0; i < p->CharCount; ++i) {
            TWPTextObj* o = p->IsCharObject(i) ? p->GetObjectRef(i) : nullptr;
            if (!o) {
                got.text += QChar(p->CharItem[size_t(i)]);
                continue;
            }
            got.text += QLatin1Char('#');
            EXPECT_EQ(o->Name(), QStringLiteral("SYMBOL")) << c.what;
            // Both lists get one entry per symbol object, in step with the "#" signs in the text,
            // so a sequence that falls apart into several objects shows up in all three
            // comparisons.
            got.cparams << o->CParam();
            // Extra holds one number per line and may be null when nothing was joined. Trimming
            // first keeps a final line break from becoming a trailing comma, and a missing Extra
            // counts as an empty string.
            got.extras << (o->Extra() ? o->Extra()->Text().trimmed().replace(QLatin1Char('\n'),
                                                                             QLatin1Char(','))
                                      : QString());
        }
        EXPECT_EQ(got.text, c.expected.text) << c.what;
        EXPECT_EQ(got.cparams, c.expected.cparams) << c.what;
        // If the lines end in CR LF, replacing the line feed leaves "\r," between the numbers;
        // taking the carriage returns out makes the comparison independent of the kind of line
        // end.
        for (QString& e : got.extras)
            e.remove(QLatin1Char('\r'));
        EXPECT_EQ(got.extras, c.expected.extras) << c.what;
    }
}

TEST_F(CodesTest, EmojiInputAnswersTheLastSymbolOrNothingAfterText) {
    Make();
    const QString fire = QString::fromUcs4(U"\U0001F525");
    // The returned pointer is the object made for the last character of the input. If the input
    // ends in plain text there is none, and the result is null although the symbol before it went
    // in.
    TWPTextObj* last = edit->InputSymbol(fire, QStringLiteral("Segoe UI Emoji"), false);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->Source(), QStringLiteral("\\f \"Segoe UI Emoji\" 128293"));
    EXPECT_EQ(
        edit->InputSymbol(fire + QStringLiteral("a"), QStringLiteral("Segoe UI Emoji"), false),
        nullptr);
    // Low characters skipped on request.
    const int32_t before = Par(0)->CharCount;
    EXPECT_NE(
        edit->InputSymbol(QStringLiteral("ab") + fire, QStringLiteral("Segoe UI Emoji"), true),
        nullptr);
    // "a" and "b" are skipped because of the true flag, so the paragraph grows by the one emoji
    // object.
    EXPECT_EQ(Par(0)->CharCount, before + 1);
}

TEST_F(CodesTest, InplaceEditFieldsNeedTheirClass) {
    Make();
    // Without the edit-field class nothing is inserted.
    GlobalVerboraEnvironment()->UnRegisterWPObject({TWPOEditControl::Class()});
    EXPECT_EQ(edit->InputInplaceEdit(QStringLiteral("f"), QStringLiteral("inkmoor.edit"), 1000, 300,
                                     QStringLiteral("t"), QString(), QString()),
              nullptr);
    EXPECT_EQ(Par(0)->CharCount, 0);
    // Registered again at once: the registry is global, and the rest of this test as well as other
    // tests creating edit fields depend on the class.
    GlobalVerboraEnvironment()->RegisterWPObject({TWPOEditControl::Class()});
    // A height of -1 asks for one derived from the font size. With none set it is 11 pt, and at 20
    // twips to the point that makes 220.
    TWPTextObj* obj =
        edit->InputInplaceEdit(QStringLiteral("Name"), QStringLiteral("inkmoor.edit"), 1500, -1,
                               QStringLiteral("Max"), QStringLiteral("cmd"), QStringLiteral("p=1"));
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->ObjClass(), QStringLiteral("inkmoor.edit"));
    EXPECT_EQ(obj->Name(), QStringLiteral("Name"));
    EXPECT_EQ(obj->Source(), QStringLiteral("cmd"));
    EXPECT_EQ(obj->Params(), QStringLiteral("p=1"));
    EXPECT_EQ(obj->Width(), 1500);
    EXPECT_EQ(obj->Height(), 220); // 11 pt: no font size anywhere
    // The edit-field object with an editor of the class asked for, which
    // holds the text.
    auto* control = dynamic_cast<TWPOEditControl*>(obj->ObjRef());
    ASSERT_NE(control, nullptr);
    ASSERT_NE(control->LocalParagraph(), nullptr);
    auto* editor = dynamic_cast<TVerboraInplaceEdit*>(control->LocalParagraph()->InplaceEditor());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Text(), QStringLiteral("Max"));
    // A class no editor has: the field comes without an editor.
    TWPTextObj* plain = edit->InputInplaceEdit(QStringLiteral("p"), QStringLiteral("TEdit"), 10,
                                               300, QStringLiteral("x"), QString(), QString());
    ASSERT_NE(plain, nullptr);
    auto* plainControl = dynamic_cast<TWPOEditControl*>(plain->ObjRef());
    ASSERT_NE(plainControl, nullptr);
    EXPECT_EQ(plainControl->LocalParagraph()->InplaceEditor(), nullptr);
    // A default font size of 14 pt: 280 twips.
    Doc()->DefaultAttr()->SetIntValue(WPAT_CharFontSize, 1400);
    // The font size attribute is in hundredths of a point: 1400 is 14 pt, times 20 gives 280
    // twips.
    TWPTextObj* second = edit->InputInplaceEdit(QStringLiteral("b"), QStringLiteral("inkmoor.edit"),
                                                10, -1, QString(), QString(), QString());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Height(), 280);
    TWPTextObj* fixed = edit->InputInplaceEdit(QStringLiteral("c"), QStringLiteral("inkmoor.edit"),
                                               10, 0, QString(), QString(), QString());
    ASSERT_NE(fixed, nullptr);
    // Zero is a height like any other and is kept as given; it does not ask for a derived one as
    // -1 does.
    EXPECT_EQ(fixed->Height(), 0);
}

// The "Check-Box" command of the main window: an in-place check box of
// 0.5 cm in group 1, number 1, box position 2 and margins of 8, without
// caption and unchecked.
TEST_F(CodesTest, CheckBoxOfTheInsertCommand) {
    Make({QStringLiteral("Ja ")});
    cur->MoveTo(Par(0), 3);
    TWPTextObj* obj = edit->InputInplaceEdit(QStringLiteral("CB_"), QStringLiteral("inkmoor.check"),
                                             1000, -1, QString(), QString(), QString());
    ASSERT_NE(obj, nullptr);
    // Replaces the 1000 given at insertion. Half a centimetre is 0.5 / 2.54 * 1440, about 283
    // twips.
    obj->SetWidth(283);
    auto* control = dynamic_cast<TWPOEditControl*>(obj->ObjRef());
    ASSERT_NE(control, nullptr);
    ASSERT_NE(control->LocalParagraph(), nullptr);
    auto* box = dynamic_cast<TVerboraInplaceCheckBox*>(control->LocalParagraph()->InplaceEditor());
    ASSERT_NE(box, nullptr);
    box->group = 1;
    box->number = 1;
    box->SetGUIProp(WPINPL_BOXPOS, 2);
    box->SetGUIProp(WPINPL_MARGIN_V, 8);
    box->SetGUIProp(WPINPL_MARGIN_H, 8);
    box->SetGUIStrProp(WPINPL_CAPTION, QString());
    box->SetGUIProp(WPINPL_CHECKED, 0);

    // One field after "Ja ", at the caret, of the class asked for.
    EXPECT_EQ(Par(0)->CharCount, 4);
    // "Ja " fills positions 0 to 2, so the field inserted at the caret is at 3 and the paragraph
    // has 4 characters.
    EXPECT_EQ(Par(0)->GetObjectRef(3), obj);
    EXPECT_EQ(obj->Name(), QStringLiteral("CB_"));
    EXPECT_EQ(obj->ObjClass(), QStringLiteral("inkmoor.check"));
    EXPECT_EQ(obj->Width(), 283);
    EXPECT_EQ(obj->Height(), 220); // 11 pt: no font size anywhere
    // The editor never opens a window of its own and holds the values.
    EXPECT_TRUE(box->mode.contains(wpinplaceDontAutoActivate));
    EXPECT_FALSE(box->Checked());
    EXPECT_EQ(box->Caption(), QString());
    EXPECT_EQ(box->GetGUIProp(WPINPL_BOXPOS, 0), 2u);
    EXPECT_EQ(box->GetGUIProp(WPINPL_MARGIN_V, 0), 8u);
    EXPECT_EQ(box->GetGUIProp(WPINPL_MARGIN_H, 0), 8u);
    // What a document saves of it: the same as a box set up on its own.
    TVerboraInplaceCheckBox alone(WPPAROBJ_INPLACEDITOR);
    // The inserted box has had its mode set during insertion. The separate one has not, so the
    // mode is copied to leave only the properties to be compared.
    alone.mode = box->mode;
    alone.group = 1;
    alone.number = 1;
    alone.SetGUIProp(WPINPL_BOXPOS, 2);
    alone.SetGUIProp(WPINPL_MARGIN_V, 8);
    alone.SetGUIProp(WPINPL_MARGIN_H, 8);
    alone.SetGUIProp(WPINPL_CHECKED, 0);
    // No caption was set on the separate box, so the equal XML also shows that giving an empty
    // caption adds nothing to what is saved.
    EXPECT_EQ(box->GetPropsAsXML(), alone.GetPropsAsXML());
}

TEST_F(CodesTest, ProtectionAndSpanPairs) {
    Make({QStringLiteral("abcdef")});
    // Selects 1 to 3, which is "bc"; the end is exclusive.
    cur->SelectFromHere(Par(0), 1);
    cur->SelectToHere(Par(0), 3, false, false);
    TWPTextObj* prot = edit->InputTextProtection({wpinpWrapSelectedText});
    ASSERT_NE(prot, nullptr);
    EXPECT_EQ(prot->ObjType(), wpobjTextProtection);
    EXPECT_TRUE(prot->Mode().contains(wpobjWithinProtected));
    EXPECT_EQ(Shape(Par(0)), QStringLiteral("a{bc}def"));

    // A span around a selection; a second call on the same text reuses it.
    cur->HideSelection();
    // The protection pair has moved the text on by two: in "a{bc}def" the letters "ef" are at 6
    // and 7, so the range is 6 to 8.
    cur->SelectFromHere(Par(0), 6);
    cur->SelectToHere(Par(0), 8, false, false);
    // Without attributes the pair is created all the same and can take its style later.
    TWPTextObj* span = edit->InputSpanObjects(nullptr);
    ASSERT_NE(span, nullptr);
    EXPECT_EQ(span->ObjType(), wpobjSPANStyle);
    EXPECT_EQ(Shape(Par(0)), QStringLiteral("a{bc}d{ef}"));
    // The selection stays on the text between the halves. The second call relies on that to find
    // the span already there instead of putting another one around it.
    EXPECT_EQ(Selected(), QStringLiteral("ef"));
    TWPOwnedCharAttrInterface attrs(Doc());
    attrs.SetIntValue(WPAT_CharFontSize, 2000);
    // Getting the same pointer back shows that the attributes went into the existing pair, and the
    // unchanged shape confirms that no object was added.
    EXPECT_EQ(edit->InputSpanObjects(&attrs), span);
    EXPECT_EQ(Shape(Par(0)), QStringLiteral("a{bc}d{ef}"));
    // Ends the test if the span got no style, since the next check reads through this pointer.
    ASSERT_NE(span->Style(), nullptr);
    int32_t size = 0;
    EXPECT_TRUE(span->Style()->AGet(WPAT_CharFontSize, size));
    EXPECT_EQ(size, 2000);
}

} // namespace
} // namespace verbora
