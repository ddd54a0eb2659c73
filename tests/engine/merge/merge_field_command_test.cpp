// Condition lines ("?Name=value") that decide whether a field is filled,
// and the command lines of DefaultMergeFieldCommand, run through the walk
// with the handler installed in the hook (and without it).
#include "merge_walk_fixture.h"

#include "engine/merge/merge_field_command.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace verbora {
namespace {

using testing::MergeWalkTest;

// Installs the handler for the life of the object.
struct HookInstalled {
    HookInstalled() { MergeFieldCommandHook() = DefaultMergeFieldCommand; }
    // Resets to no handler rather than to an earlier one, so two of these must not overlap: the
    // first to go would uninstall the handler for both.
    ~HookInstalled() { MergeFieldCommandHook() = nullptr; }
};

// Both walk tests start from Field, which rebuilds the first paragraph; a pointer to a field from
// an earlier call must not be used after the next one.
class MergeLinesTest : public MergeWalkTest {
protected:
    // One field "F" with text "alt" and the extra lines.
    TWPTextObj* Field(const QStringList& lines) {
        Body()->Clear();
        // The map holds raw pointers to objects of the body just emptied, so it is emptied too;
        // Build then enters the new "F".
        open.clear();
        Build(Par(0), ".a {F .alt }F .b");
        TWPTextObj* f = open["F"];
        // The extra list has to exist before Extra() is used to add the lines.
        f->MakeExtra(true);
        for (const QString& l : lines)
            f->Extra()->Add(l);
        return f;
    }
};

TEST_F(MergeLinesTest, ConditionsDecideWhetherTheFieldIsFilled) {
    struct Report {
        // When false, the handler leaves the holder untouched for the condition, and the other two
        // members have no effect.
        bool reported; // "Name" reported at all
        const char* value;
        TWPMMInsertTextContentsNull isNull;
    };
    struct Case {
        const char* line;
        Report name;
        bool filled;
    };
    const Report none{false, "", wpFieldDefault};
    // Quoted values compare without regard to case, so a reported "X" meets "x" and "y" does not;
    // a doubled quote inside stands for one, so "a""b" matches a"b. The keywords null, zero and
    // defined test the reported null state instead of the text.
    const Case cases[] = {
        {"?Name=", none, true}, // nothing after the operator: ignored
        {"?Name#  ", none, true},
        {"?Name=\"x\"", none, false},
        {"?Name#\"x\"", none, true},
        {"?Name=\"x\"", {true, "X", wpFieldDefault}, true},
        {"?Name=\"x\"", {true, "y", wpFieldDefault}, false},
        {"?Name#\"x\"", {true, "y", wpFieldDefault}, true},
        {"?Name=\"\"", {true, "", wpFieldDefault}, true},
        {"?Name=\"a\"\"b\"", {true, "a\"b", wpFieldDefault}, true},
        {"?Name=x", {true, "x", wpFieldDefault}, false}, // no keyword: always fails
        {"?Name#x", {true, "x", wpFieldDefault}, false},
        {"?Name=null", none, true}, // unknown counts as null
        {"?Name#null", none, false},
        {"?Name=null", {true, "", wpFieldIsNull}, true},
        {"?Name#null", {true, "", wpFieldIsDefined}, true},
        {"?Name#null", {true, "", wpFieldIsNull}, false},
        {"?Name=NULL", {true, "", wpFieldIsNull}, false}, // keywords are case-sensitive
        {"?Name=zero", {true, "", wpFieldIsZero}, true},
        {"?Name=zero", {true, "", wpFieldDefault}, false},
        {"?Name#zero", {true, "", wpFieldDefault}, true},
        {"?Name=defined", {true, "", wpFieldDefault}, true},
        {"?Name=defined", none, false},
        {"?Name#defined", none, true},
        {"?Name#defined", {true, "", wpFieldIsNull}, false},
        {"?Name#x=\"q\"", none, false}, // "=" wins: the name is "Name#x"
        {"kein Test", none, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The field is rebuilt for each case, because a case that fills it leaves "neu" where the
        // next expects "alt".
        Field({QString::fromLatin1(c.line)});
        // Without this, the check of seen.back() below could be met by an event of an earlier
        // case.
        seen.clear();
        // One handler answers both the condition's name and the field's own event; any name but
        // "F" counts as the condition, which also covers "Name#x".
        answer = [&c](const QString& n, TWPMMInsertTextContents* h) {
            if (n == QLatin1String("F")) {
                // A null state reported for the condition would keep the
                // old text; this answer has a value.
                h->SetIsNull(wpFieldDefault);
                h->SetStringValue(QStringLiteral("neu"));
                return;
            }
            if (!c.name.reported) return;
            // The null state is set after the text, so the state from the table is the one the
            // condition is judged by.
            h->SetStringValue(QString::fromLatin1(c.name.value));
            h->SetIsNull(c.name.isNull);
        };
        Walk();
        EXPECT_EQ(open["F"]->EmbeddedText(),
                  c.filled ? QStringLiteral("neu") : QStringLiteral("alt"));
        EXPECT_EQ(seen.back().inspname, QStringLiteral("F")) << "the field's own events still run";
    }
}

TEST_F(MergeLinesTest, AConditionsReportStaysForTheFieldsOwnEvents) {
    // Both conditions hold: "frau" equals "Frau" apart from case, and a defined state satisfies
    // "#null". The walk therefore raises three events, two for the lines in their order and then
    // one for the field.
    Field({QStringLiteral("?Anrede=\"Frau\""), QStringLiteral("?Name#null")});
    // The event for "F" matches neither name and sets nothing, so whatever is recorded there was
    // left by the line before it.
    answer = [](const QString& n, TWPMMInsertTextContents* h) {
        if (n == QLatin1String("Anrede")) h->SetStringValue(QStringLiteral("frau"));
        if (n == QLatin1String("Name")) h->SetIsNull(wpFieldIsDefined);
    };
    Walk();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].inspname, QStringLiteral("Anrede"));
    // The fixture records the holder before it calls the handler, so this is the state the walk
    // prepared, not an answer.
    EXPECT_EQ(seen[0].isNull, wpFieldIsUnknown);
    EXPECT_EQ(seen[1].inspname, QStringLiteral("Name"));
    EXPECT_EQ(seen[1].mode, wpconNoChange) << "each line starts from no value";
    EXPECT_EQ(seen[2].inspname, QStringLiteral("F"));
    EXPECT_EQ(seen[2].name, QStringLiteral("F"));
    EXPECT_EQ(seen[2].isNull, wpFieldIsDefined) << "the holder is not reset";
}

TEST_F(MergeLinesTest, CommandLinesThroughTheHook) {
    QTemporaryDir dir;
    const QString textFile = dir.filePath(QStringLiteral("brief.txt"));
    {
        // The inner scope closes the file, so its content is written out before a walk loads it.
        QFile f(textFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<tt>geladen");
    }
    struct Case {
        QStringList lines;
        const char* value; // nullptr: the field is not answered
        const char* text;  // the field's text afterwards
        // Options that must turn up in the holder; further ones do not fail the case.
        std::vector<TWPMailMergeContinueOption> options;
    };
    // A trailing slash puts the character in front: "+spc/" turns "v" into " v", "+spc" into "v ".
    // An unanswered field keeps "alt" without a blank, while the "-" line supplies "leer" both for
    // no answer and for an empty one. "FILE" is swapped for the path of the file written above.
    const Case cases[] = {
        {{"+spc/"}, "v", " v", {}},
        {{"+spc"}, "v", "v ", {}},
        {{"+spc"}, nullptr, "alt", {}},
        {{"-\"leer\""}, nullptr, "leer", {}},
        {{"-\"leer\""}, "", "leer", {}},
        {{"-\"leer\""}, "v", "v", {}},
        {{"+\"x\""}, "v", "v", {}},
        {{"\\r\"neu\""}, "v", "neu", {}},
        {{"\\r\"neu\""}, nullptr, "neu", {}},
        {{"\\ff"}, "v", "v\f", {}},
        {{"\\f \"Ende\""}, "v", "vEnde", {}},
        {{"\\b\"Anfang\""}, "v", "Anfangv", {}},
        {{"+tab/", "+nl"}, "v", "\tv\n", {}},
        {{"\\remove"}, "v", "v", {mmDeleteThisField}},
        {{"\\setattr"}, "v", "v", {mmUseFirstLoadedParProps}},
        {{"\\keepattr"}, "v", "v", {mmIgnoreNewParAttr}},
        {{"\\autosetattr"}, "v", "v", {mmUseFirstLoadedParProps, mmUseFirstLoadedParPropsAuto}},
        {{"+remove"}, "v", "v", {}},
        {{"\\loadtext"}, "FILE", "geladen", {}},
        {{"\\loadtext"}, "/gibt/es/nicht", "/gibt/es/nicht", {}},
    };
    for (bool installed : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.lines.join(QLatin1Char(',')).toStdString() +
                         (installed ? "" : " no hook"));
            // Lives for one case only, so the handler is gone again before the pass without the
            // hook begins.
            std::unique_ptr<HookInstalled> hook;
            if (installed) hook = std::make_unique<HookInstalled>();
            // Replaces the fixture's test for "REC". The recording reader is registered ahead of
            // the others, so it gets the first chance at the name "AUTO".
            recording->AcceptsFormatName = [](const QString& n) {
                return n == QLatin1String("AUTO");
            };
            TWPTextObj* f = Field(c.lines);
            TWPMailMergeContinueOptions options;
            answer = [&](const QString&, TWPMMInsertTextContents* h) {
                if (!c.value) return;
                const QString v = QString::fromLatin1(c.value);
                h->SetStringValue(v == QLatin1String("FILE") ? textFile : v);
            };
            // The holder belongs to the walk, so its options can't be read afterwards. This
            // factory makes the walk use a subclass that copies them into the local set, which
            // outlives the walk.
            const TWPMMInsertTextContentsClass keep = [&options](TWPRTFDataCollectionBase* d) {
                struct Keeping : TWPMMInsertTextContents {
                    Keeping(TWPRTFDataCollectionBase* d, TWPMailMergeContinueOptions* o)
                        : TWPMMInsertTextContents(d), out(o) {}
                    // Copies before the base class clears. An empty set does not overwrite the
                    // copy, so the last options that were not empty survive later clears.
                    void Clear() override {
                        *out = Options.bits() ? Options : *out;
                        TWPMMInsertTextContents::Clear();
                    }
                    // Catches options set after the last Clear.
                    ~Keeping() override { *out = Options.bits() ? Options : *out; }
                    TWPMailMergeContinueOptions* out;
                };
                return std::make_unique<Keeping>(d, &options);
            };
            Walk(false, {}, {}, nullptr, nullptr, keep);
            // Decided from the paragraph before f is touched, since f points to an object of the
            // field that "\remove" takes out. The shape is then "avb", and dropping the first and
            // last character leaves "v".
            const bool removed = !Shape(Par(0)).contains(QLatin1Char('{'));
            QString text =
                removed ? Shape(Par(0)).mid(1, Shape(Par(0)).size() - 2) : f->EmbeddedText();
            if (installed) {
                EXPECT_EQ(text, QString::fromLatin1(c.text));
                for (TWPMailMergeContinueOption o : c.options)
                    EXPECT_TRUE(options.contains(o)) << int(o);
            } else {
                // Without the hook the lines do nothing.
                const QString v = c.value ? QString::fromLatin1(c.value) : QStringLiteral("alt");
                // The answer goes in as it is: the "FILE" case shows the path itself instead of
                // the loaded text.
                EXPECT_EQ(text, v == QLatin1String("FILE") ? textFile : v);
                EXPECT_FALSE(removed);
            }
            CheckParagraphs();
        }
    }
}

TEST(MergeLines, ConditionLinesAreTakenApart) {
    struct Case {
        const char* line;
        bool ok;
        const char* name;
        const char* value;
        bool equal;
    };
    // Blanks around name and value are dropped but the quotes stay in the value. "=" is looked for
    // before "#", so "?a#b=c" gives the name "a#b". A missing "?", operator or value makes the
    // parse fail.
    const Case cases[] = {
        {"? Name = \"x\" ", true, "Name", "\"x\"", true},
        {"?Name#null", true, "Name", "null", false},
        {"?a#b=c", true, "a#b", "c", true},
        {"?Name=", false, "", "", true},
        {"Name=x", false, "", "", true},
        {"?Name", false, "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        QString name, value;
        // Starts as true, so the "#" case passes only if the parser really writes false.
        bool equal = true;
        EXPECT_EQ(ParseMergeConditionLine(QString::fromLatin1(c.line), name, value, equal), c.ok);
        // For a refused line only the return value counts; the remaining columns are fillers.
        if (!c.ok) continue;
        EXPECT_EQ(name, QString::fromLatin1(c.name));
        EXPECT_EQ(value, QString::fromLatin1(c.value));
        EXPECT_EQ(equal, c.equal);
    }
}

} // namespace
} // namespace verbora
