// The native reader on damaged input: files that made it use freed text
// objects, files cut at every element boundary, object data cut short,
// noise behind the header, and pairs that close long after they opened.
#include "format_fixture.h"

#include "engine/model/paragraph_fixture.h"

#include "engine/document/document_variables.h"
#include "engine/document/load_save_types.h"
#include "engine/formats/native_format.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_obj.h"
#include "platform/wp_exception.h"
#include "test_strings.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace verbora {
namespace {

using testing::BlobObject;
using testing::Document;
using testing::DumpDocument;
using testing::ReadAs;
using testing::S;
using testing::WriteAs;

class NativeReader : public ::testing::Test {
protected:
    testing::FormatUnits units;
};

// The corpus of the fuzz target in the source tree: CTest names the tree,
// a test program started by hand finds it above its build folder
// (build/<configuration>/tests).
QString CorpusFolder() {
    QString root = qEnvironmentVariable("KESTO_SOURCE_DIR");
    if (root.isEmpty())
        root = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath())
                   .absolutePath() +
               QStringLiteral("/../../..");
    return QDir(root).filePath(QStringLiteral("fuzz/corpus/native_reader"));
}

// Every paragraph of a chain and below it, in reading order.
void Walk(TParagraph* first, std::vector<TParagraph*>& out) {
    for (TParagraph* p = first; p; p = p->NextPar()) {
        out.push_back(p);
        Walk(p->TemplatePar(), out);
        Walk(p->ChildPar(), out);
    }
}

// Links and character arrays of every block, and a surviving opening half
// for every closing half; empty when sound. An opening half without its
// closing one is allowed: the writer closes such pairs at the block end.
QString CheckDocument(TWPRTFDataCollectionBase& doc, int* closings = nullptr) {
    for (int b = 0; b < doc.Count(); ++b) {
        TWPRTFDataBlock* block = doc.Items(b);
        const QString links = testing::CheckLinks(block->_FFirstPar(), nullptr);
        if (!links.isEmpty()) return links;
        std::vector<TParagraph*> pars;
        Walk(block->_FFirstPar(), pars);
        // Opening and closing halves by (type, tag): each needs the other.
        std::map<std::pair<int, int32_t>, int> open, close;
        for (TParagraph* p : pars) {
            const QString arrays = p->CheckCharArrays();
            if (!arrays.isEmpty()) return arrays;
            for (int32_t i = 0; i < p->CharCount; ++i) {
                const TWPTextObj* obj = p->GetObjectRef(i);
                if (!obj) continue;
                if (obj->IsOpening()) ++open[{int(obj->ObjType()), obj->Tag()}];
                if (obj->IsClosing()) ++close[{int(obj->ObjType()), obj->Tag()}];
            }
        }
        for (const auto& [key, count] : close) {
            if (open[key] < 1) return QStringLiteral("closing half without opening half");
            if (closings) *closings += count;
        }
    }
    return QString();
}

// Files that once made the reader use text objects after their paragraph
// was deleted: a "</table>" that removes the open row holding a bookmark
// or an open merge field, and an "element" that clears the block holding
// the object whose data follows.
TEST_F(NativeReader, FilesThatFreedTheirObjectsLoadWellFormed) {
    const struct {
        const char* file;
        const char* text; // the body's first paragraph after the load
    } cases[] = {
        {"uaf-row-bookmark.bin", ""},
        {"uaf-row-mergefield.bin", "y"},
        {"uaf-element-object.bin", ""},
    };
    for (const auto& c : cases) {
        const QString path = QDir(CorpusFolder()).filePath(QLatin1String(c.file));
        ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
        Document d;
        d.body()->FirstPar()->SetText(QStringLiteral("vorher"));
        EXPECT_TRUE(d.doc.LoadFromFile(path, QStringLiteral("VERBORA"))) << c.file;
        EXPECT_EQ(CheckDocument(d.doc).toStdString(), "") << c.file;
        TWPRTFDataBlock* body = d.body();
        ASSERT_NE(body, nullptr);
        std::vector<TParagraph*> pars;
        Walk(body->_FFirstPar(), pars);
        QString text;
        for (TParagraph* p : pars)
            text += p->Text();
        EXPECT_EQ(S(text), c.text) << c.file;
    }
}

// A pair still open when its paragraph goes keeps no half: the closing
// element that follows finds nothing to close.
TEST_F(NativeReader, PairsWhoseOpeningWentStayUnpaired) {
    const struct {
        const char* input;
        const char* text;
        int closings;
    } cases[] = {
        {"<table><tr><begin name=\"b\" Tag=1/></table><div>a<end Tag=1/>b</div>", "ab", 0},
        {"<table><tr><mergefield name=\"f\">x</table><div>y</mergefield></div>", "y", 0},
        // The end belongs to the pair that went: an earlier opening of the
        // same number stays open rather than closing in the wrong place.
        {"<div><begin wpsty=[[Type:3;Mode:3;Name:\"a\";]] Tag=1/>a</div>"
         "<table><tr><begin name=\"b\" Tag=1/></table><div>b<end Tag=1/></div>",
         "ab", 0},
        {"<div><begin wpsty=[[Type:3;Mode:3;Name:\"a\";]] Tag=1/>a</div>"
         "<table><tr><td>x</td></tr></table><div>b<end Tag=1/></div>",
         "axb", 1},
    };
    for (const auto& c : cases) {
        Document d;
        TWPRTFDataBlock* block = ReadAs(d.doc, c.input, QStringLiteral("VERBORA"));
        ASSERT_NE(block, nullptr);
        int closings = 0;
        EXPECT_EQ(CheckDocument(d.doc, &closings).toStdString(), "") << c.input;
        EXPECT_EQ(closings, c.closings) << c.input;
        std::vector<TParagraph*> pars;
        Walk(block->_FFirstPar(), pars);
        QString text;
        for (TParagraph* p : pars)
            for (int32_t i = 0; i < p->CharCount; ++i)
                if (!p->GetObjectRef(i)) text += QChar(p->CharItem[size_t(i)]);
        EXPECT_EQ(S(text), c.text) << c.input;
    }
}

// Pairs closed out of order, repeated and unknown tags: each "end" closes
// the latest opening of its tag, and the map keeps working after the last
// entry was removed.
TEST_F(NativeReader, EndClosesTheLatestOpeningOfItsTag) {
    Document d;
    const QByteArray input = "<div><begin wpsty=[[Type:3;Mode:3;Name:\"a\";]] Tag=5/>"
                             "<begin wpsty=[[Type:3;Mode:3;Name:\"b\";]] Tag=6/>"
                             "<begin wpsty=[[Type:3;Mode:3;Name:\"c\";]] Tag=5/>"
                             "<end Tag=9/><end Tag=5/><end Tag=5/><end Tag=6/></div>";
    TWPRTFDataBlock* block = ReadAs(d.doc, input, QStringLiteral("VERBORA"));
    TParagraph* p = block->_FFirstPar();
    ASSERT_TRUE(p);
    QStringList halves;
    for (int32_t i = 0; i < p->CharCount; ++i)
        if (const TWPTextObj* o = p->GetObjectRef(i))
            halves << (o->IsClosing() ? QStringLiteral("/") : QString()) + o->Name() +
                          QString::number(o->Tag());
    // "c" is the last entry: its end removes it, so the second end of tag 5
    // closes "a"; "b" is closed although entries came after it.
    ASSERT_EQ(halves.size(), 6);
    const int32_t a = p->GetObjectRef(0)->Tag(), b = p->GetObjectRef(1)->Tag(),
                  c = p->GetObjectRef(2)->Tag();
    EXPECT_EQ(halves, (QStringList{"a" + QString::number(a), "b" + QString::number(b),
                                   "c" + QString::number(c), "/c" + QString::number(c),
                                   "/a" + QString::number(a), "/b" + QString::number(b)}));
}

// ---- cut files ------------------------------------------------------------------

// A school letter with everything the writer nests: a header and a footer
// element, styles, variables, a paragraph with a merge field and a
// bookmark, a table with a nested paragraph in a cell, and an embedded
// object.
void BuildLetter(Document& d) {
    TWPRTFProps* props = d.props();
    d.doc.DefaultAttr()->SetFontName(QStringLiteral("Arial"));
    TWPRTFStyleElement* standard = props->ParStyles()->Add(QStringLiteral("Standard"));
    standard->TextStyle()->ASet(WPAT_SpaceAfter, 120);
    d.doc.Get(wpIsHeader, wpraOnAllPages, QString())
        ->FirstPar()
        ->SetText(QStringLiteral("Grundschule am See"));
    d.doc.Get(wpIsFooter, wpraOnAllPages, QString())->FirstPar()->SetText(QStringLiteral("Seite"));
    d.doc.RTFVariables()->AddString(QStringLiteral("Titel"), QStringLiteral("Elternbrief"), false);
    QByteArray bytes("\x01\x02\xFF", 3);
    QBuffer data(&bytes);
    data.open(QIODevice::ReadOnly);
    d.doc.RTFVariables()->AddStreamItem(QStringLiteral("Daten"))->Setdata(&data);

    TParagraph* p1 = d.body()->FirstPar();
    p1->ASetBaseStyle(standard->id());
    p1->InsertQuickly(0, QStringLiteral("Liebe "), 0);
    TWPTextObj* field =
        p1->Append(wpobjMergeField, false, QStringLiteral("Anrede"), QStringLiteral("Anrede"), 0);
    field->NewTag();
    p1->InsertQuickly(p1->CharCount, QStringLiteral("Eltern"), 0);
    p1->Append(wpobjMergeField, true, QStringLiteral("Anrede"), QStringLiteral("Anrede"), 0)
        ->SetTag(field->Tag());
    TWPTextObj* mark = p1->Append(wpobjBookmark, false, QStringLiteral("Marke"), QString(), 0);
    mark->NewTag();
    TParagraph* p2 = p1->AppendNewPar(true);
    p2->InsertQuickly(0, QStringLiteral("am Freitag"), 0);
    p2->Append(wpobjBookmark, true, QStringLiteral("Marke"), QString(), 0)->SetTag(mark->Tag());
    TParagraph* table = TParagraph::CreateTable(p2);
    for (int r = 0; r < 2; ++r) {
        TParagraph* row = table->AppendNewRow(true);
        TParagraph* cell = row->AppendNewCell(true);
        cell->SetText(QStringLiteral("Fach %1").arg(r));
        cell = cell->AppendNewCell(true);
        cell->SetText(QStringLiteral("Note %1").arg(r + 1));
    }
    TParagraph* last = table->AppendNewPar(true);
    last->InsertQuickly(0, QStringLiteral("Bild "), 0);
    TWPTextObj* obj = last->Append(wpobjImage, QStringLiteral("Bild"), 0);
    auto blob = std::make_unique<BlobObject>(&d.doc);
    blob->Bytes = QByteArray("\x00\x01zz", 4);
    obj->SetObjRef(blob.get());
    props->AddReferencedObject(blob.release());
    obj->SetWidth(720);
    obj->SetHeight(720);
}

// The elements of a file as the writer wrote them: where each tag starts
// and ends, its name, and whether it closes, opens a container or stands
// alone.
struct TagSpan {
    qsizetype start = 0, end = 0; // end: just after the ">"
    QString name;
    enum Kind { kOpening, kClosing, kAlone, kComment } kind = kAlone;
};

std::vector<TagSpan> Tags(const QByteArray& file) {
    std::vector<TagSpan> tags;
    for (qsizetype at = file.indexOf('<'); at >= 0; at = file.indexOf('<', at + 1)) {
        const qsizetype end = file.indexOf('>', at);
        if (end < 0) break;
        TagSpan t;
        t.start = at;
        t.end = end + 1;
        const QByteArray text = file.mid(at, end + 1 - at);
        static const QRegularExpression name(QStringLiteral("^</?([A-Za-z_0-9]+)"));
        const auto m = name.match(QString::fromLatin1(text));
        t.name = m.hasMatch() ? m.captured(1).toLower() : QString();
        if (text.startsWith("<!"))
            t.kind = TagSpan::kComment;
        else if (text.startsWith("</"))
            t.kind = TagSpan::kClosing;
        else if (text.endsWith("/>"))
            t.kind = TagSpan::kAlone;
        else
            t.kind = TagSpan::kOpening;
        tags.push_back(t);
        // A comment ends at its own end: Base64 data holds no "<".
        at = end;
    }
    return tags;
}

// The message a cut leaves when the named element is the innermost open.
QString CutMessage(const QString& innermost) {
    if (innermost.isEmpty()) return QString();
    if (innermost == QLatin1String("txtobj") || innermost == QLatin1String("editor"))
        return QLatin1String(kMsgNativeDataNotClosed);
    return QString::fromLatin1(kMsgNativeInputEndsInside).arg(innermost);
}

struct Loaded {
    bool ok = false;
    QStringList messages;
    QString dump;
    QString bodyText;
};

Loaded Load(const QByteArray& bytes) {
    Loaded out;
    Document d;
    d.doc.OnStatus = [&](TWPRTFDataCollectionBase*, int32_t code, const QString& msg, uint32_t) {
        if (code == kStatusReaderRepair && msg != QLatin1String(WPStatusLoaded))
            out.messages << msg;
    };
    QByteArray copy = bytes;
    QBuffer in(&copy);
    in.open(QIODevice::ReadOnly);
    out.ok = d.doc.LoadFromStream(&in, QStringLiteral("VERBORA"));
    EXPECT_EQ(CheckDocument(d.doc).toStdString(), "");
    out.dump = DumpDocument(d.doc);
    std::vector<TParagraph*> pars;
    Walk(d.body()->_FFirstPar(), pars);
    for (TParagraph* p : pars)
        out.bodyText += p->Text() + QLatin1Char('|');
    return out;
}

// The fixture cut at every element boundary and inside tags: each cut
// loads with the usual success and keeps what came before it. A cut inside
// an element says so once, naming the innermost element open there, a cut
// inside a tag between elements says that, and one before the first
// paragraph that the text is missing; a cut between top-level paragraphs
// is a complete shorter file and reads silently; the cut after the last
// element reads the whole document.
TEST_F(NativeReader, CutFilesAreReportedAndKeepWhatWasRead) {
    Document original;
    BuildLetter(original);
    const QByteArray file = WriteAs(original.doc, QStringLiteral("VERBORA"));
    const Loaded whole = Load(file);
    ASSERT_TRUE(whole.ok);
    ASSERT_TRUE(whole.messages.isEmpty()) << whole.messages.join('|').toStdString();
    ASSERT_TRUE(whole.bodyText.contains(QStringLiteral("Note 2"))) << whole.bodyText.toStdString();

    const std::vector<TagSpan> tags = Tags(file);
    // The open elements after each tag, from the file itself.
    std::vector<QStringList> openAfter;
    QStringList stack;
    for (const TagSpan& t : tags) {
        if (t.kind == TagSpan::kOpening) stack << t.name;
        if (t.kind == TagSpan::kClosing) {
            ASSERT_FALSE(stack.isEmpty()) << t.name.toStdString();
            ASSERT_EQ(stack.last(), t.name);
            stack.removeLast();
        }
        openAfter.push_back(stack);
    }
    ASSERT_TRUE(stack.isEmpty());
    for (const char* name : {"element", "table", "tr", "td", "txtobj", "variables", "stylesheet"})
        ASSERT_TRUE(std::any_of(tags.begin(), tags.end(), [&](const TagSpan& t) {
            return t.name == QLatin1String(name);
        })) << name;

    struct Cut {
        qsizetype at;
        QStringList open;   // what the file has open there
        bool inTag = false; // inside a tag's "<" and ">"
    };
    std::vector<Cut> cuts;
    for (size_t i = 0; i < tags.size(); ++i) {
        const QStringList before = i ? openAfter[i - 1] : QStringList();
        const TagSpan& t = tags[i];
        cuts.push_back({t.start, before});
        cuts.push_back({t.end, openAfter[i]});
        if (t.kind == TagSpan::kComment) continue;
        // Just inside the tag: "<" or "</" at the end of the input starts no
        // element and becomes no text.
        cuts.push_back({t.start + (t.kind == TagSpan::kClosing ? 2 : 1), before, true});
        // Inside the attributes of an element with content: it is open.
        const qsizetype blank = file.indexOf(' ', t.start);
        if (t.kind == TagSpan::kOpening && blank > 0 && blank + 3 < t.end - 1)
            cuts.push_back({blank + 3, openAfter[i]});
    }

    // Where the first paragraph of the text begins.
    qsizetype firstParagraph = file.size();
    for (const TagSpan& t : tags)
        if (t.name == QLatin1String("div") || t.name == QLatin1String("table")) {
            firstParagraph = t.start;
            break;
        }
    const QString wholeText = whole.bodyText;
    for (const Cut& c : cuts) {
        SCOPED_TRACE(file.left(c.at).right(60).toStdString());
        const Loaded got = Load(file.left(c.at));
        EXPECT_TRUE(got.ok);
        const QString innermost = c.open.isEmpty() ? QString() : c.open.last();
        // Between elements, a tag cut off is said as such.
        QString expected = CutMessage(innermost);
        if (innermost.isEmpty() && c.inTag)
            expected = QString::fromLatin1(kMsgNativeInputEndsInsideTag);
        else if (innermost.isEmpty() && c.at > 0 && c.at <= firstParagraph)
            expected = QString::fromLatin1(kMsgNativeInputEndsBeforeText);
        if (expected.isEmpty())
            EXPECT_TRUE(got.messages.isEmpty()) << got.messages.join('|').toStdString();
        else
            EXPECT_EQ(got.messages.join('|').toStdString(), expected.toStdString());
        // What was read stands as it stood in the whole file.
        QString text = got.bodyText;
        if (!text.isEmpty()) text.chop(1);
        EXPECT_TRUE(wholeText.startsWith(text))
            << got.bodyText.toStdString() << " / " << wholeText.toStdString();
        if (c.at >= tags.back().end) {
            EXPECT_EQ(got.dump.toStdString(), whole.dump.toStdString());
        }
    }
}

// "<" and "</" at the very end of the input are no text, inside a
// paragraph or between paragraphs; between paragraphs they are the tag of
// one that was cut off.
TEST_F(NativeReader, BracketAtTheEndIsNoText) {
    const struct {
        const char* input;
        const char* text;
        const char* open; // the element reported open, if any ("": a cut tag)
    } cases[] = {
        {"<div>ab<", "ab", "div"},
        {"<div>ab</", "ab", "div"},
        {"<div>ab</div><", "ab", ""},
        {"<div>ab</div></", "ab", ""},
        {"<div>a < b</div>", "a < b", nullptr},
        {"<div>a</ b</div>", "a</ b", nullptr},
    };
    for (const auto& c : cases) {
        Document d;
        QStringList problems;
        TWPRTFDataBlock* block = ReadAs(d.doc, c.input, QStringLiteral("VERBORA"), &problems);
        ASSERT_TRUE(block && block->_FFirstPar()) << c.input;
        EXPECT_EQ(S(block->_FFirstPar()->Text()), c.text) << c.input;
        EXPECT_EQ(block->_FFirstPar()->NextPar(), nullptr) << c.input;
        const QString expected = !c.open ? QString()
                                 : *c.open
                                     ? QString::fromLatin1(kMsgNativeInputEndsInside).arg(c.open)
                                     : QString::fromLatin1(kMsgNativeInputEndsInsideTag);
        EXPECT_EQ(S(problems), S(expected)) << c.input;
    }
}

// Object data whose stated size runs past the end of the input: the
// bytes there are are read, the text before stays, and the cut is said
// once.
TEST_F(NativeReader, ObjectDataCutShortIsReported) {
    const QString insideObject =
        QString::fromLatin1(kMsgNativeInputEndsInside).arg(QStringLiteral("txtobj"));
    const struct {
        const char* input;
        int32_t chars;
        QString problem;
    } cases[] = {
        {"<div>a<txtobj wpsty=[[Type:12;]] data=\"wpvcl-binary-embedded\" size=99 "
         "type=\"TKestoTestBlob\">abc",
         2, QLatin1String(kMsgNativeDataNotClosed)},
        {"<div>a<txtobj wpsty=[[Type:12;]] data=\"wpvcl-binary-embedded\" size=3 "
         "type=\"TKestoTestBlob\">abc</txtobj>b</div>",
         3, QString()},
        // The data is whole, the object element is not.
        {"<div>a<txtobj wpsty=[[Type:12;]] data=\"wpvcl-binary-embedded\" size=3 "
         "type=\"TKestoTestBlob\">abc",
         2, insideObject},
    };
    for (const auto& c : cases) {
        Document d;
        QStringList problems;
        TWPRTFDataBlock* block = ReadAs(d.doc, c.input, QStringLiteral("VERBORA"), &problems);
        ASSERT_TRUE(block && block->_FFirstPar()) << c.input;
        EXPECT_EQ(block->_FFirstPar()->CharCount, c.chars) << c.input;
        EXPECT_EQ(block->_FFirstPar()->CharItem[0], u'a') << c.input;
        EXPECT_EQ(S(problems), S(c.problem)) << c.input;
    }
}

// ---- not the format ---------------------------------------------------------------

// Random bytes behind the header are no document: the load fails and the
// document keeps its text. Hand-written and damaged files with a few
// stray control characters still load.
TEST_F(NativeReader, NoiseBehindTheHeaderIsNotADocument) {
    QRandomGenerator random(18);
    for (const qsizetype size : {qsizetype(200), qsizetype(4096), qsizetype(1 << 20)}) {
        QByteArray noise(size, Qt::Uninitialized);
        for (char& ch : noise)
            ch = char(random.bounded(256));
        const QByteArray file = QByteArray(kNativeHeader) + "\r\n" + noise;
        Document d;
        d.body()->FirstPar()->SetText(QStringLiteral("bleibt"));
        QStringList messages;
        d.doc.OnStatus = [&](TWPRTFDataCollectionBase*, int32_t code, const QString& msg,
                             uint32_t) {
            if (code == kStatusReaderRepair) messages << msg;
        };
        QByteArray copy = file;
        QBuffer in(&copy);
        in.open(QIODevice::ReadOnly);
        try {
            d.doc.LoadFromStream(&in, QStringLiteral("AUTO"));
            ADD_FAILURE() << "noise of " << size << " bytes loaded";
        } catch (const EWPException& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QLatin1String(kMsgNativeNotReadable));
        }
        EXPECT_EQ(S(messages), kMsgNativeNotReadable);
        ASSERT_NE(d.body(), nullptr);
        const TParagraph* first = d.body()->_FFirstPar();
        ASSERT_NE(first, nullptr) << size;
        EXPECT_EQ(S(first->Text()), "bleibt") << size;
        EXPECT_EQ(first->NextPar(), nullptr) << size;
    }

    const struct {
        QByteArray input;
        const char* text;
    } readable[] = {
        // Padding of a damaged copy, page breaks, a few stray bytes.
        {QByteArray(kNativeHeader) + "<div>Text</div>" + QByteArray(5000, '\0'), "Text"},
        {QByteArray(kNativeHeader) + "<div>A\fB\x1A\x01\x02\x03</div>", "AB"},
        {QByteArray(20, '\x01') + "<div>" + QByteArray(5000, 'x') + "</div>", nullptr},
    };
    for (const auto& c : readable) {
        Document d;
        QStringList problems;
        TWPRTFDataBlock* block = ReadAs(d.doc, c.input, QStringLiteral("VERBORA"), &problems);
        ASSERT_TRUE(block && block->_FFirstPar());
        if (c.text) {
            EXPECT_EQ(S(block->_FFirstPar()->Text()), c.text);
        }
        EXPECT_TRUE(problems.isEmpty()) << S(problems);
    }
}

} // namespace
} // namespace verbora
