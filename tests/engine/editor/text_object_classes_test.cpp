/*
 * Checks how a text object is looked up in an ordered list of class descriptions by type, mode,
 * class name and name. The lookup tests add items to a TWPTextObjectClasses, set their criteria
 * and pass Find an object filled by MakeObj, expecting the first item that fits or null. A
 * callback on an item can turn down a match that its criteria allow, and the search then goes on
 * to the next item. The last two tests cover the text shown for an item and the copying of items
 * between lists.
 */
#include "engine/editor/text_object_classes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace verbora {
namespace {

TWPTextObj* MakeObj(TWPTextObj& o, TWPTextObjType type, const QString& name,
                    const QString& objClass = QString(), TWPTextObjModes modes = {}) {
    o.SetObjType(type);
    o.SetName(name);
    o.SetObjClass(objClass);
    o.SetMode(modes);
    return &o;
}

TEST(TextObjectClasses, FitsByTypeModeClassAndName) {
    struct Case {
        std::string name;
        // An empty type set fits no object, while an empty excluded set, class name or object name
        // leaves that criterion open.
        TWPTextObjTypes types;
        TWPTextObjModes excluded;
        QString className, objName;
        bool fits;
    };
    const std::vector<Case> cases = {
        {"type required", {wpobjMergeField}, {}, {}, {}, true},
        {"other type", {wpobjHyperlink}, {}, {}, {}, false},
        {"no type at all", {}, {}, {}, {}, false},
        {"an excluded mode", {wpobjMergeField}, {wpobjIsOpening}, {}, {}, false},
        {"a mode not excluded", {wpobjMergeField}, {wpobjIsClosing}, {}, {}, true},
        {"class name ignoring case", {wpobjMergeField}, {}, "ADRESSE", {}, true},
        {"other class name", {wpobjMergeField}, {}, "Datum", {}, false},
        {"same name", {wpobjMergeField}, {}, {}, "Name", true},
        {"other name", {wpobjMergeField}, {}, {}, "Vorname", false},
    };
    TWPTextObj obj;
    // The opening mode makes the two mode cases differ: excluding wpobjIsOpening rejects this
    // object, excluding wpobjIsClosing does not. The lower-case class name lets "ADRESSE" prove
    // that case is ignored.
    MakeObj(obj, wpobjMergeField, QStringLiteral("Name"), QStringLiteral("adresse"),
            TWPTextObjModes{wpobjIsOpening});
    for (const Case& c : cases) {
        TWPTextObjectClasses classes;
        TWPTextObjectClass* item = classes.Items().Add();
        item->ObjTypeRequired = c.types;
        item->ObjModesExcluded = c.excluded;
        item->ObjClassName = c.className;
        item->ObjName = c.objName;
        EXPECT_EQ(classes.Find(nullptr, nullptr, &obj), c.fits ? item : nullptr) << c.name;
    }
}

TEST(TextObjectClasses, FindTakesTheFirstMatchEvenWhenALaterOneFitsBetter) {
    TWPTextObjectClasses classes;
    TWPTextObjectClass* loose = classes.Items().Add();
    loose->ObjTypeRequired = {wpobjMergeField};
    TWPTextObjectClass* exact = classes.Items().Add();
    exact->ObjTypeRequired = {wpobjMergeField};
    exact->ObjName = QStringLiteral("Name");
    exact->ObjClassName = QStringLiteral("adresse");
    TWPTextObj obj;
    MakeObj(obj, wpobjMergeField, QStringLiteral("Name"), QStringLiteral("adresse"));
    // Items are tried in the order of Add and not ranked, so a broad item placed before a narrow
    // one hides it.
    EXPECT_EQ(classes.Find(nullptr, nullptr, &obj), loose);
    EXPECT_EQ(classes.Find(nullptr, nullptr, nullptr), nullptr);
}

TEST(TextObjectClasses, CheckMatchMayRefuse) {
    TWPTextObjectClasses classes;
    TWPTextObjectClass* first = classes.Items().Add();
    first->ObjTypeRequired = {wpobjMergeField};
    int asked = 0;
    // Its address serves as a recognisable editor pointer, to show that Find hands the pointer on
    // to the callback unchanged.
    int editorTag = 0;
    first->OnObjectClassCheckMatch = [&](void* editor, TWPRTFEngineBasis*, bool& accept,
                                         TWPTextObj* obj, TWPTextObjectClass* item) {
        ++asked;
        EXPECT_EQ(editor, &editorTag);
        EXPECT_EQ(item, first);
        // The criteria have already matched here, so accept starts as true and the callback has to
        // clear it to refuse.
        EXPECT_TRUE(accept);
        accept = obj->Name() != QStringLiteral("nein");
    };
    TWPTextObjectClass* second = classes.Items().Add();
    second->ObjTypeRequired = {wpobjMergeField};
    TWPTextObj yes, no;
    MakeObj(yes, wpobjMergeField, QStringLiteral("ja"));
    MakeObj(no, wpobjMergeField, QStringLiteral("nein"));
    EXPECT_EQ(classes.Find(&editorTag, nullptr, &yes), first);
    // "nein" is refused by the first item and falls through to the second, which has no callback.
    // Each Find asks once, hence two calls in all.
    EXPECT_EQ(classes.Find(&editorTag, nullptr, &no), second);
    EXPECT_EQ(asked, 2);
}

TEST(TextObjectClasses, GetDisplayName) {
    // 103 characters: the name is cut after 80, so "END" must not show.
    const QString longComment = QString(100, QLatin1Char('x')) + QStringLiteral("END");
    struct Case {
        QString className, comment, shown;
    };
    const std::vector<Case> cases = {
        {"Adresse", "", "Object Class: Adresse"},
        {"", "", "Object Class: "},
        {"Adresse", "Anschrift", "Anschrift"},
        {"Adresse", longComment, QString(80, QLatin1Char('x'))},
    };
    for (const Case& c : cases) {
        TWPTextObjectClass item;
        item.ObjClassName = c.className;
        item.Comment = c.comment;
        EXPECT_EQ(item.GetDisplayName(), c.shown);
    }
}

TEST(TextObjectClasses, AssigningItemsCopiesThem) {
    TWPTextObjectClasses a, b;
    TWPTextObjectClass* item = a.Items().Add();
    item->ObjClassName = QStringLiteral("Adresse");
    item->ObjTypeRequired = {wpobjHyperlink};
    item->Tag = 7;
    b.SetItems(a.Items());
    ASSERT_EQ(b.Items().Count(), 1);
    // A different address shows that b holds its own item, and the owner checked below must be b,
    // not a.
    EXPECT_NE(b.Items().Items(0), item);
    EXPECT_EQ(b.Items().Items(0)->ObjClassName, QStringLiteral("Adresse"));
    EXPECT_EQ(b.Items().Items(0)->Tag, 7);
    EXPECT_TRUE(b.Items().Items(0)->ObjTypeRequired.contains(wpobjHyperlink));
    EXPECT_EQ(b.Items().Owner(), &b);
}

} // namespace
} // namespace verbora
