// prop flags over subtrees, the convenience setters, custom parameters,
// recursive attribute changes, the paragraph-object chain, the indents of a
// bordered group, the base attributes and span styles at a position, and the
// reformat hook.
#include "engine/model/attr_cache.h"
#include "engine/model/char_attr_stack.h"
#include "engine/model/style_sheet.h"
#include "paragraph_attr_fixture.h"

using namespace verbora;
using namespace verbora::testing;

namespace {

// Makes the lifetime of paragraph objects visible: each destructor call raises a counter that
// belongs to the test. The text is what a copy has to carry over.
class Counting : public TCustomParagraphObj {
public:
    explicit Counting(int32_t typ, int* destroyed = nullptr)
        : TCustomParagraphObj(typ), FDestroyed(destroyed) {}
    ~Counting() override {
        if (FDestroyed) ++*FDestroyed;
    }
    QString GetAsString() const override { return FText; }
    void SetAsString(const QString& value) override { FText = value; }
    QString FText;

protected:
    // Copies get the same counter, so destroying a copy raises the same total as destroying an
    // original.
    std::unique_ptr<TCustomParagraphObj> NewInstance(int32_t Typ) const override {
        return std::make_unique<Counting>(Typ, FDestroyed);
    }

private:
    // Not owned, and null when nothing is to be counted. The integer must outlive each object that
    // points to it.
    int* FDestroyed;
};

TEST(ParagraphProps, IncludePropOnASubtreeAgainstHasProp) {
    OptionsBlock block;
    TParagraph* table = MakeGrid(block.Append("x"), 2, 2);
    TParagraph* row = table->rows(1);
    TParagraph* nested = row->cols(0)->AppendChild();
    // The result tells whether any paragraph in the subtree changed, not just the one the call was
    // made on. The flag goes down to the nested paragraph but neither up to the table nor across
    // to the other row.
    EXPECT_TRUE(row->IncludeProp(paprIsSelected));
    for (TParagraph* p : {row, row->cols(0), row->cols(1), nested})
        EXPECT_TRUE(p->prop.contains(paprIsSelected));
    EXPECT_FALSE(table->prop.contains(paprIsSelected));
    EXPECT_FALSE(table->rows(0)->cols(0)->prop.contains(paprIsSelected));
    EXPECT_FALSE(row->IncludeProp(paprIsSelected)); // nothing changed
    // HasProp looks at the node and its direct children only.
    EXPECT_TRUE(table->HasProp(paprIsSelected));
    // Only the deepest paragraph loses the flag, so the next call finds the row already set and
    // must still go down to report a change.
    nested->prop.erase(paprIsSelected);
    EXPECT_TRUE(row->IncludeProp(paprIsSelected)); // a descendant changed
    table->ExcludeProp(paprIsSelected);
    // The flag now sits on the nested paragraph alone. Its cell sees it as a direct child, the
    // table is too far up. ExcludeProp has no such limit: it clears the flag down there and
    // reports true once, then false.
    nested->prop.insert(paprIsSelected);
    EXPECT_FALSE(table->HasProp(paprIsSelected)); // a grandchild is too deep
    EXPECT_TRUE(row->cols(0)->HasProp(paprIsSelected));
    EXPECT_TRUE(table->ExcludeProp(paprIsSelected));
    EXPECT_FALSE(table->ExcludeProp(paprIsSelected));
    // Flag numbers beyond the set change nothing.
    EXPECT_FALSE(table->IncludeProp(60));
    EXPECT_FALSE(table->IncludeProp(-1));
    EXPECT_FALSE(table->HasProp(47));
    EXPECT_TRUE(table->IncludeProp(47)); // the last of the 48 bits is accepted
    EXPECT_TRUE(table->HasProp(47));
    EXPECT_TRUE(table->ExcludeProp(47));
    EXPECT_FALSE(table->IncludeProp(48));

    // Both flags reach the whole subtree, and taking one away must leave the other in place.
    table->IncludeProps(TParProp{paprHidden, paprIsCollapsed});
    EXPECT_TRUE(nested->prop.contains(paprIsCollapsed));
    table->ExcludeProps(TParProp{paprHidden});
    EXPECT_FALSE(nested->prop.contains(paprHidden));
    EXPECT_TRUE(nested->prop.contains(paprIsCollapsed));
}

TEST(ParagraphProps, SettersAndRecursiveChanges) {
    OptionsBlock block;
    TParagraph* p = block.Append("p");
    // Both setters return the paragraph, which is what allows the chain.
    EXPECT_EQ(p->SetProperty(WPAT_IndentLeft, 720)->IsParProtected(true), p);
    EXPECT_EQ(p->indentleft(), 720);
    EXPECT_EQ(p->AGetDef(WPAT_ParProtected, 0), 1);
    p->Setspacebetween(120);
    EXPECT_EQ(p->AGetDef(WPAT_LineHeight, 0), 120);
    p->Setalign(paralCenter);
    EXPECT_EQ(p->align(), paralCenter);
    p->Setid(99);
    EXPECT_EQ(p->AGetDef(WPAT_ParID, 0), 99);
    p->SetStringProperty(WPAT_PAR_NAME, QStringLiteral("feld"));
    EXPECT_EQ(p->WPATName(), QStringLiteral("feld"));
    p->SetColorProperty(WPAT_BGColor, 0x00FF00);
    EXPECT_EQ(p->AGetColor(WPAT_BGColor), TColor(0x00FF00));

    kesto::platform::StringList list;
    list.Add(QStringLiteral("a=1"));
    p->SetCustomParameters(&list);
    EXPECT_EQ(p->CustomParameters()->Values(QStringLiteral("a")), QStringLiteral("1"));
    // Null drops the parameters, after which HasCustomParameters answers false.
    p->SetCustomParameters(nullptr);
    EXPECT_FALSE(p->HasCustomParameters());

    // Removes the attributes set so far and marks the paragraph to be initialised again, since its
    // layout rested on them.
    p->ClearProps();
    EXPECT_EQ(p->_AGetWPAT_Count(), 0);
    EXPECT_TRUE(p->prop.contains(paprMustInit));

    TParagraph* table = MakeGrid(p, 2, 2);
    // The change starts at the table and must reach the cells two levels below it. The recursive
    // delete removes the attribute and does not set it to 0, hence the test with AHasAttrib.
    table->ASetRecursive(WPAT_ParKeep, 1);
    EXPECT_EQ(table->rows(1)->cols(1)->AGetDef(WPAT_ParKeep, 0), 1);
    table->ADelRecursive(WPAT_ParKeep);
    EXPECT_FALSE(table->rows(1)->cols(1)->AHasAttrib(WPAT_ParKeep));
    table->ASetCharStyleRecursive(false, WPSTY_BOLD);
    EXPECT_EQ(table->rows(0)->cols(1)->AGetCharStyle(WPSTY_BOLD), tsTRUE);
}

TEST(ParagraphProps, ParagraphObjectChain) {
    // Counted before the block exists: the block's paragraphs destroy the
    // objects left in them when it goes.
    int destroyed = 0;
    OptionsBlock block;
    TParagraph* p = block.Append("p");
    auto* a = new Counting(5, &destroyed);
    auto* b = new Counting(117, &destroyed);
    auto* c = new Counting(5, &destroyed);
    p->ParagraphObjAdd(a);
    p->ParagraphObjAdd(b);
    p->ParagraphObjAdd(c);
    EXPECT_EQ(p->ParagraphObjCount(), 3);
    // Adding puts an object at the head, so the chain reads c, b, a. Two objects share type 5, and
    // ParagraphObjFind returns the newer one. Indexes outside 0 to 2 give null.
    EXPECT_EQ(p->ParagraphObjGet(0), c); // newest first
    EXPECT_EQ(p->ParagraphObjGet(2), a);
    EXPECT_EQ(p->ParagraphObjGet(3), nullptr);
    EXPECT_EQ(p->ParagraphObjGet(-1), nullptr);
    EXPECT_EQ(p->ParagraphObjFind(5), c);
    EXPECT_EQ(p->ParagraphObjFind(117), b);
    EXPECT_EQ(p->ParagraphObjFind(4), nullptr);
    EXPECT_EQ(b->ParentPar(), p);

    // Takes b out without destroying it. Parent and next pointer are cleared, and b belongs to the
    // test until it is added to q.
    p->ParagraphObjDel(b);
    EXPECT_EQ(b->ParentPar(), nullptr);
    EXPECT_EQ(b->Next(), nullptr);
    EXPECT_EQ(p->ParagraphObjCount(), 2);
    EXPECT_EQ(destroyed, 0);
    // Moving an object to another paragraph takes it out of the first chain.
    TParagraph* q = block.Append("q");
    q->ParagraphObjAdd(b);
    // Here a is still in the chain of p, unlike b, so adding it must also unlink it there. Only c
    // stays behind.
    q->ParagraphObjAdd(a);
    EXPECT_EQ(p->ParagraphObjCount(), 1);
    EXPECT_EQ(q->ParagraphObjCount(), 2);

    // Assigning with text copies the objects in order.
    c->FText = QStringLiteral("copied");
    TParagraph* r = block.Append();
    // The copy is a separate object with its own parent, so clearing p afterwards does not touch
    // it.
    r->Assign(p, true);
    ASSERT_EQ(r->ParagraphObjCount(), 1);
    EXPECT_NE(r->ParagraphObjGet(0), c);
    EXPECT_EQ(r->ParagraphObjGet(0)->AsString(), QStringLiteral("copied"));
    EXPECT_EQ(r->ParagraphObjGet(0)->ParentPar(), r);

    // Clear destroys what it removes, unlike ParagraphObjDel. Only c was left in p, so the counter
    // is 1; deleting q adds b and a for 3. The copy in r lives until the block goes, after the
    // last check.
    p->ParagraphObjClear();
    EXPECT_EQ(p->ParagraphObjCount(), 0);
    EXPECT_EQ(destroyed, 1);
    q->DeleteParagraph();
    EXPECT_EQ(destroyed, 3);
}

TEST(ParagraphProps, BorderedGroupIndents) {
    // lefts and flags run in parallel with one entry for each paragraph, asked is the index of the
    // paragraph the question goes to, and left is the value expected back. The answer is the
    // smallest left indent in the group, whichever member is asked: 400, 200, 600 gives 200 for
    // the first, middle and last one. A paragraph with bit 1024 still belongs to the group it
    // ends, so 400, 300, 100 gives 300.
    struct Case {
        const char* name;
        std::vector<int32_t> lefts;
        std::vector<int32_t> flags;
        int asked;
        bool result;
        int32_t left;
        // The indents come from each paragraph's style (a web page's class
        // with a margin), the lines are the paragraph's own.
        bool styled = false;
    } cases[] = {
        {"three paragraphs", {400, 200, 600}, {15, 15, 15}, 0, true, 200},
        {"middle one", {400, 200, 600}, {15, 15, 15}, 1, true, 200},
        {"last one", {400, 200, 600}, {15, 15, 15}, 2, true, 200},
        {"group ends with bit 1024", {400, 300, 100}, {15, 15 | 1024, 15}, 0, true, 300},
        {"other flags end the group", {400, 300}, {15, 3}, 0, true, 400},
        {"not bordered", {400}, {0}, 0, false, 0},
        {"a line left, the indent from the style", {562}, {1}, 0, true, 562, true},
        {"a group indented by its styles", {400, 200, 600}, {15, 15, 15}, 2, true, 200, true},
    };
    for (const Case& c : cases) {
        // A new block for each case, or the bordered paragraphs of the case before would be
        // neighbours and could join the group.
        OptionsBlock block;
        std::vector<TParagraph*> pars;
        for (size_t i = 0; i < c.lefts.size(); ++i) {
            TParagraph* p = block.Append("x");
            if (c.styled) {
                TWPRTFStyleElement* style =
                    block.RTFProps()->ParStyles()->Add(QStringLiteral("Eingerückt %1").arg(i));
                style->TextStyle()->ASet(WPAT_IndentLeft, c.lefts[i]);
                style->TextStyle()->ASet(WPAT_IndentRight, 100);
                p->SetStyle(style);
            } else {
                p->ASet(WPAT_IndentLeft, c.lefts[i]);
                p->ASet(WPAT_IndentRight, 100);
            }
            // A value of 0 leaves the attribute unset, so "not bordered" means no border flags at
            // all.
            if (c.flags[i]) p->ASet(WPAT_BorderFlags, c.flags[i]);
            pars.push_back(p);
        }
        // Starting at -1 shows that both values are written even when the answer is false: they
        // come back as 0.
        int32_t left = -1, right = -1;
        EXPECT_EQ(pars[size_t(c.asked)]->CalcBorderLeftRightIndent(left, right), c.result)
            << c.name;
        EXPECT_EQ(left, c.left) << c.name;
        EXPECT_EQ(right, c.result ? 100 : 0) << c.name;
    }
    // A negative first-line indent is part of the left value; a cell never
    // counts.
    OptionsBlock block;
    TParagraph* p = block.Append("x");
    p->ASet(WPAT_BorderFlags, 15);
    p->ASet(WPAT_IndentLeft, 500);
    p->ASet(WPAT_IndentFirst, -200);
    int32_t left = 0, right = 0;
    // 500 - 200 = 300 for the left side. The right indent was never set and counts as 0.
    EXPECT_TRUE(p->CalcBorderLeftRightIndent(left, right));
    EXPECT_EQ(left, 300);
    EXPECT_EQ(right, 0);
    TParagraph* cell = MakeGrid(p, 1, 1)->rows(0)->cols(0);
    // The cell has the same border flags as the paragraph above, so only its being a cell makes
    // the answer false.
    cell->ASet(WPAT_BorderFlags, 15);
    EXPECT_FALSE(cell->CalcBorderLeftRightIndent(left, right));
}

TEST(ParagraphProps, BaseAttributesAndSpans) {
    OptionsBlock block;
    TWPRTFProps* props = block.RTFProps();
    // The document's plain attributes are the lowest layer: 1100 applies until the paragraph's
    // base style brings its own size of 1200. Used() stays false as long as nothing but the plain
    // attributes went in.
    block.doc.plainAttr.SetCode(WPAT_CharFontSize, 1100);
    TWPRTFStyleCollection* styles = props->ParStyles();
    TWPRTFStyleElement* parStyle = styles->Add(QStringLiteral("Body"));
    parStyle->TextStyle()->ASet(WPAT_CharFontSize, 1200);
    // The collection knows the style as "SPAN.red", while the objects further down name it just
    // "red".
    TWPRTFStyleElement* span = styles->Add(QStringLiteral("SPAN.red"));
    span->TextStyle()->ASet(WPAT_CharColor, 3);

    TParagraph* p = block.Append("ab");
    // One stack serves all the calls, so each AGetBaseAndSpan has to start afresh; entries left
    // from an earlier position would spoil the counts below.
    TWPCharAttrStack stack(&block.doc);
    p->AGetBaseAndSpan(stack, 2);
    EXPECT_EQ(stack.ca.Value(WPAT_CharFontSize), 1100);
    EXPECT_FALSE(stack.Used());
    EXPECT_TRUE(p->prop.contains(paprIgnoreSPANStyles) == false); // no objects: no mark
    p->ASetBaseStyle(parStyle->id());
    p->AGetBaseAndSpan(stack, 2);
    EXPECT_EQ(stack.ca.Value(WPAT_CharFontSize), 1200);
    EXPECT_TRUE(stack.Used());

    // a [span red] b [/span] c
    TParagraph* q = block.Append("abc");
    // Each call inserts one character, so the closing object's index already allows for the
    // opening one: a, opening, b, closing, c.
    auto add = [&](int32_t at, char16_t ch, bool opening) {
        q->InsertQuickly(at, QString(QChar(ch)), 0);
        auto* obj = new TWPTextObj();
        obj->SetObjType(wpobjSPANStyle);
        obj->SetMode(TWPTextObjModes{wpobjUsedPairwise, opening ? wpobjIsOpening : wpobjIsClosing});
        obj->SetStyleName(QStringLiteral("red"));
        obj->SetTag(5);
        q->SetObjectRef(at, obj);
    };
    add(1, WPObjCharOpening, true);
    add(3, WPObjCharClosing, false);
    // Position 3 is the closing object itself. Only objects before the position count, so the span
    // is still open here; from position 4 on the closing object has been passed and its entry is
    // gone.
    q->AGetBaseAndSpan(stack, 3); // inside the span
    EXPECT_TRUE(stack.ca.HasCode(WPAT_CharColor));
    EXPECT_EQ(stack.ca.Value(WPAT_CharColor), 3);
    EXPECT_EQ(stack.Count(), 1);
    q->AGetBaseAndSpan(stack, 4); // after it
    EXPECT_FALSE(stack.ca.HasCode(WPAT_CharColor));
    EXPECT_EQ(stack.Count(), 0);
    EXPECT_FALSE(q->prop.contains(paprIgnoreSPANStyles));
    // With this option the same position inside the span gives no colour. It is cleared again
    // below, because the mark tested at the end depends on span objects being looked at.
    block.doc.options.insert(TWPDocFormatOption::DontUseSPANStyles);
    q->AGetBaseAndSpan(stack, 3);
    EXPECT_FALSE(stack.ca.HasCode(WPAT_CharColor));
    block.doc.options.clear();

    // Objects that open no span mark the paragraph, so later calls skip them.
    TParagraph* r = block.Append("xy");
    r->InsertQuickly(1, QString(QChar(WPObjCharSingle)), 0);
    auto* field = new TWPTextObj();
    field->SetObjType(wpobjMergeField);
    r->SetObjectRef(1, field);
    // The paragraph has three characters, so position 3 is its end and the merge field has been
    // passed. q above must not get the mark, as it would then lose its span.
    r->AGetBaseAndSpan(stack, 3);
    EXPECT_TRUE(r->prop.contains(paprIgnoreSPANStyles));
}

TEST(ParagraphProps, AttributeStackMergesAnObjectsOwnStyleLast) {
    OptionsBlock block;
    TWPRTFStyleCollection* styles = block.RTFProps()->ParStyles();
    TWPRTFStyleElement* span = styles->Add(QStringLiteral("SPAN.blue"));
    // The named style sets colour and size, the object's own style only the colour. That shows the
    // two are merged attribute by attribute: colour 5 from the object, size 900 from the named
    // style.
    span->TextStyle()->ASet(WPAT_CharColor, 3);
    span->TextStyle()->ASet(WPAT_CharFontSize, 900);
    TParagraph* q = block.Append("abc");
    q->InsertQuickly(1, QString(QChar(WPObjCharOpening)), 0);
    auto* open = new TWPTextObj();
    open->SetObjType(wpobjSPANStyle);
    open->SetMode(TWPTextObjModes{wpobjUsedPairwise, wpobjIsOpening});
    open->SetStyleName(QStringLiteral("blue"));
    open->SetTag(9);
    q->SetObjectRef(1, open);
    // Creates the object's own style, which the next line writes to through Style().
    open->MakeStyle(true);
    open->Style()->ASet(WPAT_CharColor, 5); // the object's own colour wins

    TWPCharAttrStack stack(&block.doc);
    EXPECT_TRUE(stack.Handle(open));
    EXPECT_EQ(stack.ca.Value(WPAT_CharColor), 5);
    EXPECT_EQ(stack.ca.Value(WPAT_CharFontSize), 900);
    // Named and own style together make one entry, so a single closing object can take both off
    // again.
    EXPECT_EQ(stack.Count(), 1);

    // An opening object with only its own style set is pushed as well.
    auto* bare = new TWPTextObj();
    bare->SetObjType(wpobjSPANStyle);
    bare->SetMode(TWPTextObjModes{wpobjUsedPairwise, wpobjIsOpening});
    q->InsertQuickly(2, QString(QChar(WPObjCharOpening)), 0);
    q->SetObjectRef(2, bare);
    // No style name was set here, so the size of 2000 can only come from the object's own style.
    // The first span is still open, which makes this the second entry.
    bare->MakeStyle(true);
    bare->Style()->ASet(WPAT_CharFontSize, 2000);
    EXPECT_TRUE(stack.Handle(bare));
    EXPECT_EQ(stack.ca.Value(WPAT_CharFontSize), 2000);
    EXPECT_EQ(stack.Count(), 2);
    // Null is accepted and reported as nothing handled.
    EXPECT_FALSE(stack.Handle(nullptr));
}

TEST(ParagraphProps, ReformatGoesThroughTheHook) {
    OptionsBlock block;
    TParagraph* p = block.Append("p");
    // Without a hook there is nothing to do the formatting, and the answer is -1.
    EXPECT_EQ(p->Reformat(true, 500, 0), -1);
    TParagraph* seen = nullptr;
    // The hook is shared by all paragraphs, not part of this one. The lambda refers to a local
    // variable of this test, so it must be removed before the test ends; a later Reformat would
    // otherwise write through a dead reference.
    ReformatParagraphHook() = [&](TParagraph* par, bool always, int32_t maxw, int32_t options) {
        seen = par;
        return always ? maxw + options : 0;
    };
    // 500 + 7 = 507 shows that width and options arrive unchanged and that the hook's result is
    // passed back.
    EXPECT_EQ(p->Reformat(true, 500, 7), 507);
    EXPECT_EQ(seen, p);
    p->SetHidden(true);
    // The hook is still installed and would return 507, so the -1 comes from Reformat itself,
    // which leaves hidden paragraphs alone.
    EXPECT_EQ(p->Reformat(true, 500, 7), -1);
    ReformatParagraphHook() = nullptr;
}

} // namespace
