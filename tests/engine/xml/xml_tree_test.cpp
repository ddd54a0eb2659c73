/*
 * Loads small documents into the tree and compares a compact dump of its nodes with the expected
 * shape; other tests build or change the tree through its nodes. The tree is itself a reader, so
 * errors, the depth limit and the style sheets act on loading here too. Covered are merging,
 * searching, attributes, comments, moving and copying, undo, selection and writing. Pointers
 * obtained from a search belong to the tree and are good only until their node is deleted or the
 * tree is loaded anew. The last two tests guard against recursion on very deep trees.
 */
#include "engine/xml/qt_print.h"
#include "engine/xml/xml_tree.h"

#include <gtest/gtest.h>

namespace verbora {
namespace {

// A compact dump of a tree: name{content}[params](children), text nodes as 'text'.
QByteArray Dump(const TWPXMLOneLevel* n) {
    // The root has no name, so the dump of a whole tree begins with its bracket, while that of a
    // single node begins with the name.
    QByteArray r;
    if (n->IsText()) return "'" + n->Content() + "'";
    r += n->Name();
    if (!n->Content().isEmpty()) r += "{" + n->Content() + "}";
    if (n->ParamCount()) r += "[" + n->Params().join(QLatin1Char('|')).toLatin1() + "]";
    if (n->Count()) {
        r += "(";
        for (int i = 0; i < n->Count(); ++i) {
            if (i) r += " ";
            // Calls itself once per level, so it suits only shallow trees; the tests with deep
            // ones walk down in a loop instead.
            r += Dump(n->GetSubElement(i));
        }
        r += ")";
    }
    return r;
}

TEST(XmlTree, ContentAndChildren) {
    // Text before the first child is the element's own content, here one blank. Text after a child
    // is dropped, or becomes a text node of its own if the switch allows it.
    struct {
        bool allowText;
        QByteArray expected;
    } cases[] = {
        {false, "(a{ }(b))"},
        {true, "(a{ }(b ' x '))"},
    };
    for (auto& c : cases) {
        TWPXMLTree t;
        // Has to be set before the load, where the decision about each text is made.
        t.AllowTextOutsideOfTags = c.allowText;
        t.LoadFromString("<a> <b/> x </a>");
        EXPECT_EQ(Dump(t.Tree()), c.expected);
        EXPECT_TRUE(t.Find("a/b")->IsClosed());
        // Loading alone does not count as a change.
        EXPECT_FALSE(t.Modified());
    }
}

TEST(XmlTree, AppendMergesIntoTheTree) {
    TWPXMLTree t;
    t.LoadFromString("<a><b>1</b></a>");
    EXPECT_FALSE(t.Modified());
    // Elements are matched by name along the way: a gains the attribute, b gets its content
    // replaced by 3 and not extended to 13, and only c is created.
    t.AppendFromString(QByteArray("<a x=\"2\"><b>3</b><c/></a>"));
    EXPECT_EQ(Dump(t.Tree()), QByteArray("(a[x=2](b{3} c))"));
    EXPECT_TRUE(t.Modified());
    // The mark for new tells nodes made by the append from those that were merely updated.
    EXPECT_TRUE(t.Find("a/c")->IsNew());
    EXPECT_FALSE(t.Find("a/b")->IsNew());
    // A plain load replaces the tree again.
    t.LoadFromString("<z/>");
    EXPECT_EQ(Dump(t.Tree()), QByteArray("(z)"));
}

TEST(XmlTree, FindAndPaths) {
    TWPXMLTree t;
    t.LoadFromString("<a><b><c/></b><B2/></a>");
    TWPXMLOneLevel* a = t.Find("a");
    ASSERT_NE(a, nullptr);
    // The whole name has to match, though not its case, so "B" finds b and not B2.
    EXPECT_EQ(a->Find("B"), a->GetSubElement(0));
    // Leading and doubled slashes in a path make no difference.
    EXPECT_EQ(t.Tree()->FindPath("/a//b"), t.Tree()->FindPath("a/b"));
    EXPECT_NE(t.Tree()->FindPath("a/b"), nullptr);
    // A step missing in the middle ends the search with null; c is not looked for elsewhere.
    EXPECT_EQ(t.Tree()->FindPath("a/x/c"), nullptr);
    EXPECT_EQ(t.Tree()->FindRecursive("C"), t.Find("a/b/c"));
    // The path names the ancestors only, without the node itself. The root counts as depth 0,
    // which makes c depth 3.
    EXPECT_EQ(t.Find("a/b/c")->Path(), QByteArray("/a/b/"));
    EXPECT_EQ(t.Find("a/b/c")->Depth(), 3);
    EXPECT_EQ(a->CommaText(), QByteArray("b, B2"));
    EXPECT_EQ(a->ColonText(), QByteArray("\"b\";\"B2\""));
    EXPECT_TRUE(t.Find("a/b/c")->InsideName("a"));
    // An index out of range gives null, so callers can probe without checking the count.
    EXPECT_EQ(a->GetSubElement(5), nullptr);
    EXPECT_EQ(a->GetSubElement(-1), nullptr);
    QStringList list;
    t.GetList(list);
    // One star per level, in the order of the document.
    EXPECT_EQ(list, (QStringList{"*/a", "**/a/b", "***/a/b/c", "**/a/B2"}));
    // Only elements without children are listed. With true each gets its parent's name in front,
    // joined by the given text.
    EXPECT_EQ(t.AsCommaText(false, "_"), QByteArray("c,B2"));
    EXPECT_EQ(t.AsCommaText(true, "_"), QByteArray("b_c,a_B2"));
}

TEST(XmlTree, AddTagValueCreatesThenFinds) {
    TWPXMLTree t;
    TWPXMLOneLevel* y = t.Tree()->AddTagValue("x/y", QByteArray("1"));
    EXPECT_TRUE(t.Modified());
    EXPECT_EQ(Dump(t.Tree()), QByteArray("(x(y{1}))"));
    // The second call finds the same node and replaces its content, so the pointer from the first
    // call stays good.
    EXPECT_EQ(t.Tree()->AddTagValue("x/y", QByteArray("2")), y);
    EXPECT_EQ(Dump(t.Tree()), QByteArray("(x(y{2}))"));
    bool added = true;
    // Finding an existing tag with AddTag empties its content, unlike a plain search; added tells
    // whether it had to be created.
    EXPECT_EQ(t.Tree()->AddTag("/x/y", added), y);
    EXPECT_FALSE(added);
    EXPECT_TRUE(y->Content().isEmpty());
    t.Tree()->AddTag("x/z", added);
    EXPECT_TRUE(added);
    EXPECT_EQ(t.Tree()->AddTagValue("n", 42)->Content(), QByteArray("42"));
    EXPECT_EQ(t.Tree()->GetEValue("n", 7), 42);
    // The default is returned for a tag that isn't there.
    EXPECT_EQ(t.Tree()->GetEValue("missing", 7), 7);
    EXPECT_EQ(t.TagByName("x/z"), t.Find("x/z"));
    EXPECT_TRUE(t.DeleteTag("x/z"));
    // The second attempt finds nothing and says so instead of throwing.
    EXPECT_FALSE(t.DeleteTag("x/z"));
    EXPECT_EQ(Dump(t.Tree()), QByteArray("(x(y) n{42})"));
}

TEST(XmlTree, ParamValueDef) {
    // Reading stops at the first character that doesn't fit, so 12px is 12. "-3" gives 0 and not
    // the default. A dollar sign starts a hexadecimal number. Missing, empty, malformed or
    // overflowing values give the default of 7.
    struct {
        const char* value; // nullptr: attribute missing
        int expected;
    } cases[] = {{"12px", 12}, {"-3", 0},  {nullptr, 7},      {"$FF", 255},
                 {"", 7},      {"$ZZ", 7}, {"99999999999", 7}};
    for (auto& c : cases) {
        TWPXMLTree t;
        TWPXMLOneLevel* n = t.Tree()->AppendTag("n");
        if (c.value) n->SetParamValue(QStringLiteral("w"), QString::fromLatin1(c.value));
        // Set as w and read as W: attribute names ignore case.
        EXPECT_EQ(n->ParamValueDef(QStringLiteral("W"), 7), c.expected)
            << (c.value ? c.value : "missing");
    }
    TWPXMLTree t;
    TWPXMLOneLevel* n = t.Tree()->AppendTag("n");
    n->SetParamValue(QStringLiteral("f"), QStringLiteral("12.5cm"));
    // The type of the default picks the overload: a double here, a text further down.
    EXPECT_DOUBLE_EQ(n->ParamValueDef(QStringLiteral("f"), 1.0), 12.5);
    EXPECT_DOUBLE_EQ(n->ParamValueDef(QStringLiteral("g"), 1.5), 1.5);
    // Reading as text removes the outer quotes and turns each doubled one into a single one.
    n->SetParamValue(QStringLiteral("q"), QStringLiteral("\"say \"\"hi\"\"\""));
    EXPECT_EQ(n->ParamValueDef(QStringLiteral("q"), "d"), QStringLiteral("say \"hi\""));
    EXPECT_EQ(n->ParamValueDef(QStringLiteral("none"), "d"), QStringLiteral("d"));
}

TEST(XmlTree, AttributeOperations) {
    TWPXMLTree t;
    t.LoadFromString("<a><n Name=\"Eins\" v=\"1\" v=\"2\"/><n name=\"zwei\"/></a>");
    TWPXMLOneLevel* n = t.Find("a/n");
    EXPECT_EQ(n->GetParamValue(QStringLiteral("V")), QStringLiteral("1"));
    // Both v attributes are kept and counted, while reading finds the first.
    EXPECT_EQ(n->ParamCount(), 3);
    // With false an existing value is left alone; the call with the integer after it does
    // overwrite.
    n->AddParam(QStringLiteral("v"), QStringLiteral("9"), false);
    EXPECT_EQ(n->GetParamValue(QStringLiteral("v")), QStringLiteral("1"));
    n->AddParamI(QStringLiteral("v"), 9);
    EXPECT_EQ(n->GetParamValue(QStringLiteral("v")), QStringLiteral("9"));
    n->AddParamF(QStringLiteral("f"), 2.0 / 3.0);
    // Numbers are written with two decimals, so what is read back is 0.67 and no longer 2 / 3.
    EXPECT_EQ(n->GetParamValue(QStringLiteral("f")), QStringLiteral("0.67"));
    EXPECT_DOUBLE_EQ(n->GetParamFValue(QStringLiteral("f")), 0.67);
    n->ParamDelete(QStringLiteral("V"));
    // None is left, although the document had given the attribute twice.
    EXPECT_FALSE(n->HasParam(QStringLiteral("v")));
    EXPECT_TRUE(n->ParamvalueIs(QStringLiteral("name"), QStringLiteral("EINS")));
    // A missing attribute compares equal to an empty text.
    EXPECT_TRUE(n->ParamvalueIs(QStringLiteral("missing"), QString()));
    n->SetParamValue(QStringLiteral("t"), QStringLiteral("on"));
    n->ParamvalueToggle(QStringLiteral("t"), QStringLiteral("on"), QStringLiteral("off"));
    EXPECT_EQ(n->GetParamValue(QStringLiteral("t")), QStringLiteral("off"));
    n->ParamvalueToggle(QStringLiteral("t"), QStringLiteral("on"), QStringLiteral("off"));
    EXPECT_EQ(n->GetParamValue(QStringLiteral("t")), QStringLiteral("on"));
    EXPECT_EQ(t.FindParName("a", QStringLiteral("ZWEI")), t.Find("a")->GetSubElement(1));
    EXPECT_EQ(t.ValueOf("n", QStringLiteral("name")), QStringLiteral("Eins"));
    t.Find("a")->SetParamValue(QStringLiteral("inh"), QStringLiteral("top"));
    // n has no such attribute, so the value comes from its parent.
    EXPECT_EQ(n->GetInheritedParamValue(QStringLiteral("inh")), QStringLiteral("top"));

    TWPXMLOneLevel* other = t.Find("a")->GetSubElement(1);
    // Replaces the name that the other node already has, but does not bring f over to it.
    n->WriteParams(other, QStringLiteral("*"), QStringList{QStringLiteral("t")}, true);
    EXPECT_EQ(other->GetParamValue(QStringLiteral("name")), QStringLiteral("Eins"));
    EXPECT_FALSE(other->HasParam(QStringLiteral("f")));
    other->SetParamValue(QStringLiteral("f"), QStringLiteral("1"));
    other->ReadParams(n, false, QStringLiteral("*"), {});
    // The two nodes disagree, 1 here against 0.67 there, and the given marker takes the place of
    // the value.
    EXPECT_EQ(other->GetParamValue(QStringLiteral("f")), QStringLiteral("*"));
}

TEST(XmlTree, CommentsAttachToTheNextElement) {
    TWPXMLTree t;
    t.LoadFromString("<!-- one --><!-- two --><a><!--x--><b/></a><!-- lost -->");
    // Two comments in a row are joined with the delimiters between them, so that written back
    // inside one pair they come out as two again.
    EXPECT_EQ(t.Find("a")->Comment(), QStringLiteral("one -->\r\n <!-- two"));
    EXPECT_EQ(t.Find("a/b")->Comment(), QStringLiteral("x"));
    t._SkipComments = true;
    t.LoadFromString("<!-- one --><a/>");
    EXPECT_TRUE(t.Find("a")->Comment().isEmpty());
}

TEST(XmlTree, OnlyOneElementOnFirstLevel) {
    TWPXMLTree t;
    // Set before loading; the rule then holds for reading, appending and moving alike.
    t.DontAllowMultTagsOnFirstLevel = true;
    try {
        t.LoadFromString("<a/><b/>");
        // Reached only if nothing was thrown, since the handler below would otherwise not notice.
        FAIL() << "no error";
    } catch (const EWPXMLMultipleEntriesOnFirstLevelError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("On first XML level only one element is allowed!"));
    }
    // What was read before the error stays in the tree.
    EXPECT_EQ(Dump(t.Tree()), QByteArray("(a)"));
    // Nothing of the failed read is left open for the next write.
    EXPECT_EQ(t.Depth(), 0);
    // Here the second element is still open when the error comes, yet the stack must be empty
    // afterwards.
    EXPECT_THROW(t.LoadFromString("<a/><b>"), EWPXMLMultipleEntriesOnFirstLevelError);
    EXPECT_EQ(t.Depth(), 0);
    EXPECT_EQ(t.AsString(),
              QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<a/>"));
    EXPECT_THROW(t.Tree()->AppendTag("c"), EWPXMLMultipleEntriesOnFirstLevelError);
    EXPECT_EQ(t.Tree()->Count(), 1);
    // Moving a node up to the first level fails and leaves it where it was.
    t.LoadFromString("<a><b/></a>");
    TWPXMLOneLevel* b = t.Find("a/b");
    // The check has to come before the node is taken out of its old place, or it would be lost.
    EXPECT_THROW(b->SetParent(t.Tree()), EWPXMLMultipleEntriesOnFirstLevelError);
    EXPECT_EQ(b->Parent(), t.Find("a"));
}

TEST(XmlTree, MovingAndCopyingNodes) {
    TWPXMLTree t;
    t.LoadFromString("<a><b><c/></b><d/></a>");
    TWPXMLOneLevel* b = t.Find("a/b");
    // Moves the node with everything below it.
    b->SetParent(t.Find("a/d"));
    EXPECT_EQ(Dump(t.Tree()), QByteArray("(a(d(b(c))))"));
    // Not below itself.
    t.Find("a/d")->SetParent(t.Find("a/d/b/c"));
    // Such a move would cut the branch off from the root, so it is ignored without an error.
    EXPECT_EQ(Dump(t.Tree()), QByteArray("(a(d(b(c))))"));
    // Names the new parent's path: e and f are created, and c is put below f.
    t.Find("a/d/b/c")->SetPath("a/e/f");
    EXPECT_EQ(Dump(t.Tree()), QByteArray("(a(d(b) e(f(c))))"));
    EXPECT_TRUE(t.Find("a/e")->SwapWithPrev());
    // Already the first child, so there is nothing to swap with.
    EXPECT_FALSE(t.Find("a/e")->SwapWithPrev());
    EXPECT_EQ(Dump(t.Tree()), QByteArray("(a(e(f(c)) d(b)))"));
    // The copy is owned by the caller and is independent of the original, as the deletion below
    // shows.
    auto copy = t.Find("a")->CopyTree(&t);
    EXPECT_EQ(Dump(copy.get()), QByteArray("a(e(f(c)) d(b))"));
    // Deleting a node directly takes it out of its parent's list.
    delete t.Find("a/e");
    EXPECT_EQ(Dump(t.Tree()), QByteArray("(a(d(b)))"));
    EXPECT_EQ(Dump(copy.get()), QByteArray("a(e(f(c)) d(b))"));
}

TEST(XmlTree, UndoRestoresWholeStates) {
    TWPXMLTree t;
    t.Tree()->AddTagValue("a", QByteArray("1"));
    EXPECT_TRUE(t.SaveForUndo(QStringLiteral("edit"), true));
    t.Tree()->AddTagValue("a", QByteArray("2"));
    // The same reason twice in a row saves nothing, so a series of like edits is undone in one
    // step, back to the state before the first.
    EXPECT_FALSE(t.SaveForUndo(QStringLiteral("edit"), true));
    EXPECT_TRUE(t.SaveForUndo(QStringLiteral("other"), true));
    t.Tree()->AddTagValue("a", QByteArray("3"));
    QString why;
    EXPECT_TRUE(t.Undo(why));
    EXPECT_EQ(why, QStringLiteral("other"));
    // The state saved last, as "other", holds 2. The next step leads to the 1 saved under "edit",
    // because the repeated one was not stored.
    EXPECT_EQ(t.Find("a")->Content(), QByteArray("2"));
    EXPECT_TRUE(t.Undo(why));
    EXPECT_EQ(t.Find("a")->Content(), QByteArray("1"));
    EXPECT_FALSE(t.Undo(why));
}

TEST(XmlTree, LoadedIsHeldUntilTheComponentIsLoaded) {
    TWPXMLTree t;
    int loaded = 0;
    t.OnLoaded = [&](TWPCustomXMLInterface*) { ++loaded; };
    t.LoadFromString("<a/>");
    // The event of this load is held back and delivered once by Loaded(); later loads raise it
    // directly.
    EXPECT_EQ(loaded, 0);
    t.Loaded();
    EXPECT_EQ(loaded, 1);
    t.LoadFromString("<a/>");
    EXPECT_EQ(loaded, 2);
}

TEST(XmlTree, Utf8Content) {
    TWPXMLTree t;
    t.LoadFromString("<?xml version=\"1.0\" encoding=\"utf-8\"?><a>\xC3\xA4&#8364;</a>");
    TWPXMLOneLevel* a = t.Find("a");
    // Raw UTF-8 bytes and a numeric reference stand side by side in the text; both must end up as
    // the same kind of bytes for the wide form to be right.
    EXPECT_TRUE(a->ContentIsUTF8());
    EXPECT_EQ(a->ContentW(), QStringLiteral("\u00E4\u20AC"));
    a->SetContentW(QStringLiteral("\u03A9"));
    // Written back in the encoding of the content, two bytes for the one character.
    EXPECT_EQ(a->Content(), QByteArray("\xCE\xA9"));
}

TEST(XmlTree, FindText) {
    TWPXMLTree t;
    t.LoadFromString("<a><b>Hallo Welt</b><c k=\"welt\"/><d><e>welt</e></d></a>");
    TWPXMLOneLevel* a = t.Find("a");
    // Part of the content is enough. Case counts here, so "Hallo Welt" matches.
    EXPECT_EQ(a->FindText(QStringLiteral("Welt"), true, false), t.Find("a/b"));
    QList<TWPXMLOneLevel*> found;
    a->FindText(QStringLiteral("WELT"), false, true, &found);
    // Ignoring case and including attributes: the content of b, the attribute of c and the content
    // of e.
    EXPECT_EQ(found.size(), 3);
    // Emptied in between, so that the next count belongs to the second search alone.
    found.clear();
    a->FindText(QStringLiteral("WELT"), false, false, &found);
    EXPECT_EQ(found.size(), 2);
}

TEST(XmlTree, HtmlStyleBlocksBecomeStyleSheets) {
    TWPXMLTree t;
    // Needed for the br without a slash, which would otherwise stay open and take in the text
    // after it.
    t.HTMLMode = true;
    t.LoadFromString("<html><head><style type=\"text/css\"><!-- p { color: red } --></style></head>"
                     "<body><!-- kept --><p>a<br>b</p></body></html>");
    ASSERT_EQ(t.StyleSheets().Count(), 1);
    EXPECT_EQ(t.StyleSheets().Items(0)->Mode, wpcssEmbedInHTML);
    // The comment marks around the rules and the blanks next to them are removed. The ordinary
    // comment in the body still goes to its element.
    EXPECT_EQ(t.StyleSheets().Items(0)->Sheet, QByteArray("p { color: red }"));
    EXPECT_TRUE(t.StyleSheets().Items(0)->URL.isEmpty());
    EXPECT_EQ(t.Find("html/body/p")->Comment(), QStringLiteral("kept"));
    EXPECT_TRUE(t.Find("html/body/p/br")->IsClosed());
    // A new load starts without the old sheets.
    t.LoadFromString("<a/>");
    EXPECT_EQ(t.StyleSheets().Count(), 0);
}

TEST(XmlTree, ParamSearches) {
    TWPXMLTree t;
    t.LoadFromString("<a><g id=\"1\"><i k=\"x\"/></g><g id=\"2\"><i k=\"Y\"/></g><i k=\"z\"/></a>");
    TWPXMLOneLevel* a = t.Find("a");
    TWPXMLOneLevel* iy = a->GetSubElement(1)->GetSubElement(0);
    // Looks below the children as well, and ignores the case of both the tag's name and the value.
    EXPECT_EQ(a->FindParamRecursive("I", QStringLiteral("k"), QStringLiteral("y")), iy);
    EXPECT_EQ(a->FindParamRecursive("i", QStringLiteral("k"), QStringLiteral("none")), nullptr);
    // From "Y" upwards: its own children, then its parent's, then "a"'s.
    EXPECT_EQ(iy->FindParamInherited("g", QStringLiteral("id"), QStringLiteral("1")),
              a->GetSubElement(0));
    EXPECT_EQ(iy->FindParamInherited("i", QStringLiteral("k"), QStringLiteral("z")),
              a->GetSubElement(2));
    // The attribute takes part in the comparison, so the second g is returned and nothing is
    // added.
    EXPECT_EQ(a->AppendTagIfNeeded("g", QStringLiteral("id"), QStringLiteral("2")),
              a->GetSubElement(1));
    TWPXMLOneLevel* g3 = a->AppendTagIfNeeded("g", QStringLiteral("id"), QStringLiteral("3"));
    // Appended behind the three children that were there, at the indexes 0 to 2.
    EXPECT_EQ(a->IndexOf(g3), 3);
    EXPECT_EQ(g3->GetParamValue(QStringLiteral("id")), QStringLiteral("3"));
    EXPECT_EQ(a->AppendTagIfNeeded("G"), a->GetSubElement(0));
    EXPECT_EQ(t.FindParamNameValue("a", QStringLiteral("K"), QStringLiteral("Z")),
              a->GetSubElement(2));
}

TEST(XmlTree, SelectedNodesOnly) {
    TWPXMLTree t;
    t.LoadFromString("<a><b><c/></b><d/></a>");
    // Selecting a node selects all below it, so single ones are taken out afterwards and not
    // before.
    t.Find("a")->SetSelected(true);
    t.Find("a/d")->SetSelected(false);
    EXPECT_TRUE(t.Find("a/b/c")->Selected());
    t.SaveSelected = true;
    t.Tree()->SetSelected(true);
    // Needed again, because selecting from the root has just put d back in.
    t.Find("a/d")->SetSelected(false);
    EXPECT_EQ(
        t.AsString(),
        QByteArray(
            "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<a><b><c/></b>\r\n</a>\r\n"));
    t.Find("a/b")->ClearContent();
    // Clearing removes the children but keeps the node and its name.
    EXPECT_EQ(t.Find("a/b")->Name(), QByteArray("b"));
    EXPECT_EQ(t.Find("a/b")->Count(), 0);
}

TEST(XmlTree, DeepTreeIsFreedWithoutRecursion) {
    TWPXMLTree t;
    TWPXMLOneLevel* n = t.Tree();
    // Each node becomes the parent of the next. Freeing one level per call would exhaust the stack
    // at this depth, so Clear() has to work in a loop.
    for (int i = 0; i < 200000; ++i)
        n = n->AppendTag("a");
    EXPECT_EQ(n->Depth(), 200000);
    t.Clear();
    EXPECT_EQ(t.Tree()->Count(), 0);
}

TEST(XmlTree, DeepFileReadsWithinTheDepthLimit) {
    const int depth = 100000;
    QByteArray doc;
    // Seven bytes per level, three for the start tag and four for the end tag.
    doc.reserve(depth * 7);
    for (int i = 0; i < depth; ++i)
        doc += "<a>";
    for (int i = 0; i < depth; ++i)
        doc += "</a>";
    TWPXMLTree t;
    int errors = 0;
    t.OnError = [&](TWPCustomXMLInterface*, TWPXMLError, int) { ++errors; };
    t.LoadFromString(doc);
    EXPECT_GT(errors, 0);
    int levels = 0;
    // Counts the nodes that have a child, going down along the first one. The root is counted too,
    // hence one more than the limit below.
    for (const TWPXMLOneLevel* n = t.Tree(); n->Count(); n = n->GetSubElement(0))
        ++levels;
    // The innermost open tag takes the too-deep ones as empty children.
    EXPECT_EQ(levels, t.MaxDepth + 1);
    // Writing stays within the stack, too.
    EXPECT_GT(t.AsString().size(), 0);
}

} // namespace
} // namespace verbora
