// Paragraph objects: the base answers of their operations, repaint
// requests, copies and the pop-up rectangle read from a page's lines.
#include "engine/model/page_lines.h"
#include "paragraph_fixture.h"

#include <algorithm>
#include <memory>

using namespace verbora;
using namespace verbora::testing;

namespace {

// Keeps each broadcast message in order, so a test can check both how many arrived and which.
class BroadcastDocument : public RecordingDocument {
public:
    void BroadcastToEngines(int Msg) override { messages.push_back(Msg); }
    std::vector<int> messages;
};

// An object with content, copied through its own class.
class NoteObj : public TCustomParagraphObj {
public:
    explicit NoteObj(int32_t typ) : TCustomParagraphObj(typ) {}
    QString GetAsString() const override { return FText; }
    void SetAsString(const QString& value) override { FText = value; }
    QString GetObjClassName() const override { return QStringLiteral("NoteObj"); }

protected:
    // Only the type is handed over here. The text has to reach the copy through SetAsString, as
    // FText is private to this class.
    std::unique_ptr<TCustomParagraphObj> NewInstance(int32_t Typ) const override {
        return std::make_unique<NoteObj>(Typ);
    }

private:
    QString FText;
};

TEST(ParagraphObj, BaseOperationsAnswerNeutrally) {
    TCustomParagraphObj obj(42);
    EXPECT_EQ(obj.ParagraphObjTyp(), 42);
    EXPECT_EQ(obj.Position(), wrmTopLeft);
    EXPECT_EQ(obj.ParentPar(), nullptr);
    EXPECT_EQ(obj.Next(), nullptr);
    // The base class accepts these three writes and drops the values, so the reads below stay
    // empty.
    obj.SetAsStringValue("x");
    obj.SetPropsAsXML("<a/>");
    obj.SetExtraAsString("y");
    EXPECT_EQ(obj.AsString(), "");
    EXPECT_EQ(obj.PropsAsXML(), QByteArray());
    EXPECT_EQ(obj.ExtraAsString(), "");
    EXPECT_EQ(obj.GetObjClassName(), "TCustomParagraphObj");
    EXPECT_FALSE(obj.CanPaintVirtually(nullptr, nullptr, 0, 0, QRect(0, 0, 5, 5), nullptr, -1));
    TWPParagraphObjMessage msg{1, 2, 3, 0};
    EXPECT_TRUE(obj.HandleMessage(msg));
    EXPECT_FALSE(obj.MouseEvent(nullptr, 1, 1, {wmevMouseDown, wmevMouseLButton}));
}

// Keeps what its property slots are given.
class StoringObj : public TCustomParagraphObj {
public:
    StoringObj() : TCustomParagraphObj(9) {}
    // The prefix is added on reading only. It tells a value that went through the getter from one
    // taken straight from the field.
    QString GetAsString() const override { return "S:" + FText; }
    void SetAsString(const QString& value) override { FText = value; }
    QByteArray GetPropsAsXML() const override { return FXml; }
    void SetPropsAsXML(const QByteArray& value) override { FXml = value; }
    QString GetExtraAsString() const override { return FExtra; }
    void SetExtraAsString(const QString& value) override { FExtra = value; }
    QString FText, FExtra;
    QByteArray FXml;
};

TEST(ParagraphObj, PropertiesGoThroughTheirSlots) {
    StoringObj storing;
    // Calling through the base class proves that its property functions reach the overridden
    // slots.
    TCustomParagraphObj& obj = storing;
    obj.SetAsStringValue("a");
    obj.SetPropsAsXML("<p v=\"1\"/>");
    obj.SetExtraAsString("extra");
    EXPECT_EQ(obj.AsString(), "S:a");
    EXPECT_EQ(obj.PropsAsXML(), "<p v=\"1\"/>");
    EXPECT_EQ(obj.ExtraAsString(), "extra");
    // Assign copies the content only, through the slots.
    StoringObj other;
    other.Assign(&obj);
    // The prefix is now part of the stored text: Assign read the source through its getter and
    // wrote the result through the setter. The extra string stays empty because Assign leaves it
    // out.
    EXPECT_EQ(other.FText, "S:a");
    EXPECT_EQ(other.FExtra, "");
    // A null source leaves the existing content alone instead of clearing it.
    other.Assign(nullptr);
    EXPECT_EQ(other.FText, "S:a");
}

TEST(ParagraphObj, RequestRepaintReachesTheDocumentOnlyThroughAnOwner) {
    // Declared before the block, so it is destroyed after it and the block's document pointer
    // stays valid to the end.
    BroadcastDocument doc;
    TestBlock block;
    TParagraph* par = block.Append("text");
    auto* obj = new TCustomParagraphObj(5);
    obj->RequestRepaint(); // unattached: nobody to tell
    par->ParagraphObjAdd(obj);
    obj->RequestRepaint(); // block without a document
    EXPECT_TRUE(doc.messages.empty());
    block.document = &doc;
    obj->RequestRepaint();
    // Exactly one entry: the two earlier requests left nothing behind to be delivered once the
    // document was set.
    EXPECT_EQ(doc.messages, std::vector<int>{1000});
}

TEST(ParagraphObj, FreeingAnOwnedObjectLeavesTheChainWhole) {
    TestBlock block;
    TParagraph* par = block.Append("x");
    auto* a = new TCustomParagraphObj(1);
    auto* b = new TCustomParagraphObj(2);
    auto* c = new TCustomParagraphObj(3);
    for (TCustomParagraphObj* o : {a, b, c})
        par->ParagraphObjAdd(o);
    // Deletes the middle object directly, without asking the paragraph. The object has to take
    // itself out of the chain, or its neighbours would still lead to freed memory.
    delete b;
    ASSERT_EQ(par->ParagraphObjCount(), 2);
    // New objects go to the front, so the chain was 3, 2, 1 and is now 3, 1.
    EXPECT_EQ(par->ParagraphObjGet(0), c);
    EXPECT_EQ(par->ParagraphObjGet(1), a);
    EXPECT_EQ(par->ParagraphObjFind(2), nullptr);
}

TEST(ParagraphObj, CreateCopyKeepsClassTypeAndContent) {
    NoteObj src(7);
    src.SetAsString("Hinweis");
    std::unique_ptr<TCustomParagraphObj> copy = src.CreateCopy();
    // The cast fails if the copy was made as the base class, which would also have dropped the
    // text.
    ASSERT_NE(dynamic_cast<NoteObj*>(copy.get()), nullptr);
    EXPECT_EQ(copy->ParagraphObjTyp(), 7);
    EXPECT_EQ(copy->AsString(), "Hinweis");
    EXPECT_EQ(copy->ParentPar(), nullptr);

    TestBlock block;
    TParagraph* a = block.Append("a");
    TParagraph* b = block.Append("b");
    auto* note = new NoteObj(7);
    note->SetAsString("n");
    a->ParagraphObjAdd(note);
    b->Assign(a, true);
    auto* copied = dynamic_cast<NoteObj*>(b->ParagraphObjFind(7));
    ASSERT_NE(copied, nullptr);
    // Each paragraph needs an object of its own. A shared one would have a single parent and be
    // reached from two chains.
    EXPECT_NE(copied, note);
    EXPECT_EQ(copied->AsString(), "n");
    EXPECT_EQ(copied->ParentPar(), b);
}

class ParagraphObjPopup : public ::testing::Test {
protected:
    void SetUp() override {
        par = block.Append("abcdef");
        // Two lines: "abc" and "def"; advances 10, 11, 12, 13, 14, 15.
        par->CharPos.resize(6);
        for (int i = 0; i < 6; ++i) {
            // Advances and widths come from separate ranges, so a result shows which of the two
            // was used: character 2 advances by 12 and is 102 wide.
            par->CharPos[size_t(i)].xoff = uint16_t(10 + i);
            par->CharPos[size_t(i)].Width = uint16_t(100 + i);
        }
        par->Lines.resize(2);
        par->Lines[0].CharStart = 0;
        par->Lines[0].CharPLen = 3;
        par->Lines[1].CharStart = 3;
        par->Lines[1].CharPLen = 3;
        TWPVirtPageImageLineRef l0;
        // The line records repeat the paragraph's two lines as placed on the page. LineNr links a
        // record to its entry in par->Lines, and the differing widths 300 and 280 tell the records
        // apart.
        l0.Par = par;
        l0.x = 50, l0.Y = 200, l0.w = 300, l0.h = 20, l0.tybase = 16, l0.LineNr = 0;
        TWPVirtPageImageLineRef l1 = l0;
        l1.Y = 220, l1.w = 280, l1.LineNr = 1;
        page.AppendLine(l0);
        page.AppendLine(l1);
    }
    TestBlock block;
    TParagraph* par = nullptr;
    TWPVirtPageLines page;
    // Not attached to the paragraph; CheckPopup gets the paragraph and the page as arguments.
    TCustomParagraphObj obj{3};
};

TEST_F(ParagraphObjPopup, CornersFollowPosition) {
    struct Case {
        TParagraphObjPosition pos;
        int32_t x, y;
    } cases[] = {
        {wrmTopLeft, 50, 220},
        {wrmTopRight, 330, 220},
        {wrmBottomLeft, 50, 240},
        {wrmBottomRight, 330, 240},
    };
    for (const Case& c : cases) {
        obj.SetPosition(c.pos);
        TWPPopupParagraphObjRect r;
        // The character position -1 asks for the line as a whole. The answer is false even when
        // the rectangle was filled in, so the result has to be read from r.
        EXPECT_FALSE(obj.CheckPopup(nullptr, par, &page, 1, r, -1));
        // Right corners add the line's width, 50 + 280 = 330, and bottom corners its height, 220 +
        // 20 = 240. Only X and Y move; W and H stay those of the line.
        EXPECT_EQ(r.X, c.x) << c.pos;
        EXPECT_EQ(r.Y, c.y) << c.pos;
        EXPECT_EQ(r.W, 280);
        EXPECT_EQ(r.H, 20);
        EXPECT_EQ(r.Base, 16);
        EXPECT_EQ(r.ParagraphObj, &obj);
    }
}

TEST_F(ParagraphObjPopup, CharacterPositionsAddAdvancesFromTheLineStart) {
    struct Case {
        int32_t line, pos, x, w;
    } cases[] = {
        {0, 0, 50 + 10, 100},
        {0, 2, 50 + 10 + 11 + 12, 102},
        {1, 3, 50 + 13, 103},
        {1, 5, 50 + 13 + 14 + 15, 105},
        // Beyond the laid-out characters: the advances that exist, no width.
        {1, 9, 50 + 13 + 14 + 15, 0},
    };
    for (const Case& c : cases) {
        TWPPopupParagraphObjRect r;
        EXPECT_FALSE(obj.CheckPopup(nullptr, par, &page, c.line, r, c.pos));
        EXPECT_EQ(r.X, c.x) << c.line << "/" << c.pos;
        EXPECT_EQ(r.Y, c.line == 0 ? 200 : 220);
        EXPECT_EQ(r.W, c.w) << c.pos;
        EXPECT_EQ(r.H, 20);
    }
}

TEST_F(ParagraphObjPopup, MissingLinesAndLayoutGiveNeutralAnswers) {
    for (int32_t line : {-1, 2, 1000}) {
        TWPPopupParagraphObjRect r;
        // A marker value: for a line number outside the page the position must stay untouched,
        // while the object is still entered in the rectangle.
        r.X = 7;
        EXPECT_FALSE(obj.CheckPopup(nullptr, par, &page, line, r, 1));
        EXPECT_EQ(r.X, 7);
        EXPECT_EQ(r.ParagraphObj, &obj);
    }
    TWPPopupParagraphObjRect r;
    EXPECT_FALSE(obj.CheckPopup(nullptr, par, nullptr, 0, r, 1));

    // A paragraph not laid out yet: the line's left edge, no width.
    par->CharPos.clear();
    par->Lines.clear();
    EXPECT_FALSE(obj.CheckPopup(nullptr, par, &page, 1, r, 4));
    EXPECT_EQ(r.X, 50);
    EXPECT_EQ(r.W, 0);
}

TEST(PageLines, StorageGrowsAndCountsStayInside) {
    TWPVirtPageLines lines;
    TWPVirtPageImageLineRef rec;
    for (int i = 0; i < 150; ++i) {
        rec.Y = i;
        EXPECT_EQ(lines.AppendLine(rec), i);
        // A page's storage holds at most a quarter (or a few records) more
        // than its lines: a document of tens of thousands of pages would
        // otherwise hold as much unused as used.
        const int n = i + 1;
        EXPECT_LE(lines.LineCapacity(), n + std::max(n / 4, 8)) << n;
    }
    EXPECT_EQ(lines.LineCount(), 150);
    TWPVirtPageImageLineRef out;
    for (int i = 0; i < 150; ++i) {
        ASSERT_TRUE(lines.GetLine(i, out));
        EXPECT_EQ(out.Y, i);
    }
    EXPECT_FALSE(lines.GetLine(150, out));
    EXPECT_FALSE(lines.GetLine(-1, out));
    lines.SetLineCount(lines.LineCapacity() + 1); // beyond the storage: refused
    EXPECT_EQ(lines.LineCount(), 150);
    lines.SetLineCount(10);
    EXPECT_EQ(lines.LineCount(), 10);
    // The records behind the new count were written earlier, but reading is bounded by the count
    // and not by the storage.
    EXPECT_FALSE(lines.GetLine(10, out));
}

// The record holds its paragraph in six bytes: every address the platform
// gives a program reads back as it was written, through copies of the
// record and of the page's storage.
TEST(PageLines, ARecordGivesBackTheParagraphItWasGiven) {
    TParagraph* heap = reinterpret_cast<TParagraph*>(std::make_unique<char[]>(64).get());
    int onStack = 0;
    // Six bytes are enough because bits 48 to 63 of such an address repeat bit 47. An address with
    // bit 47 set must get its upper 16 bits back as ones when it is read, and the others as zeros.
    const uintptr_t addresses[] = {
        0,
        reinterpret_cast<uintptr_t>(heap),
        reinterpret_cast<uintptr_t>(&onStack),
        uintptr_t(0x00007FFFFFFFF000u), // the highest user-space page
        uintptr_t(0x0000000100000008u), // past 32 bits
        uintptr_t(0x0000800000000000u) | uintptr_t(0xFFFF000000000000u), // bit 47 repeated
        uintptr_t(0xFFFFFFFFFFFFFFF8u),
    };
    TWPVirtPageLines lines;
    for (const uintptr_t a : addresses) {
        TWPVirtPageImageLineRef rec;
        rec.Par = reinterpret_cast<TParagraph*>(a);
        // All bits of the neighbouring field are set, so a paragraph write that runs over its six
        // bytes, or a read that takes in too many, changes a value checked below.
        rec.LineNr = 0xFFFF; // the field beside it
        rec.lineflags = WPLineFlagNoHitTest;
        lines.AppendLine(rec);
    }
    // Copied only after all records are in, so the checks read records that went through both
    // AppendLine and the copy of the storage.
    const TWPVirtPageLines copy = lines;
    for (int i = 0; i < int(std::size(addresses)); ++i) {
        const TWPVirtPageImageLineRef* rec = copy.LineAt(i);
        ASSERT_NE(rec, nullptr);
        const TParagraph* par = rec->Par;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(par), addresses[i]) << i;
        EXPECT_EQ(rec->LineNr, 0xFFFF) << i;
        EXPECT_EQ(rec->lineflags, WPLineFlagNoHitTest) << i;
        // Compares the field itself with null, without converting it to a pointer first, so that
        // this form of the test is covered too.
        EXPECT_EQ(rec->Par == nullptr, addresses[i] == 0) << i;
    }
}

TEST(PageLines, TotalHeightFollowsContinuations) {
    TWPVirtPageLines lines;
    // Each record counts with h plus extrah. NextLineNr is the index of the record that continues
    // it, and 0 means there is none.
    auto add = [&](int32_t h, uint16_t extra, uint16_t next) {
        TWPVirtPageImageLineRef rec;
        rec.h = h;
        rec.extrah = extra;
        rec.NextLineNr = next;
        lines.AppendLine(rec);
    };
    add(10, 1, 0); // 0: alone
    add(20, 2, 2); // 1 -> 2
    add(30, 3, 2); // 2: refers to itself
    add(40, 0, 4); // 3 -> 4
    add(50, 0, 3); // 4 -> 3: a cycle
    EXPECT_EQ(lines.GetLineTotalHeight(0), 11);
    EXPECT_EQ(lines.GetLineTotalHeight(1), 22 + 33);
    EXPECT_EQ(lines.GetLineTotalHeight(2), 33);
    // 40 + 50: the walk goes from 3 to 4 and stops when 4 leads back to 3.
    EXPECT_EQ(lines.GetLineTotalHeight(3), 90); // ends at the cycle
    EXPECT_EQ(lines.GetLineTotalHeight(-1), 0);
    // Five records were added, so 5 is the first index past the end; it gives 0, as a negative
    // index does.
    EXPECT_EQ(lines.GetLineTotalHeight(5), 0);
}

} // namespace
