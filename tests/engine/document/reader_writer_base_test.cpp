/*
 * Checks the bookkeeping that readers and writers share: the list of images already handled, the
 * map from numbering ids in a file to ids in the document, the lookup of embedded data and the
 * merging of numbering styles after loading. The merge tests first put styles into the document as
 * if they were there before, then add the loaded ones and enter them with AddNumberMap.
 * MergeNumberStyles then works on those entries, and MapNumberStyle tells which style a file id
 * finally leads to.
 */
#include "doc_fixture.h"
#include "engine/document/reader_writer_base.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_obj.h"
#include "engine/model/text_style.h"
#include "engine/model/wp_object.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace verbora {
namespace {

TEST(ReaderWriterBase, ProcessedImagesKeepTheirPlaces) {
    testing::DocumentFixture f;
    TVerboraReaderWriter rw(&f.doc);
    TWPObject picture(&f.doc);
    TWPTextObj image, empty, field;
    image.SetObjType(wpobjImage);
    image.SetObjRef(&picture);
    empty.SetObjType(wpobjImage);
    field.SetObjType(wpobjMergeField);
    rw.AddProcessedImage(&image);
    rw.AddProcessedImage(&empty);  // an image without embedded object: ignored
    rw.AddProcessedImage(&field);  // no embedded object: ignored
    rw.AddProcessedImage(nullptr); // ignored
    // The same image may be entered twice; each entry gets its own place, so the count is 2.
    rw.AddProcessedImage(&image);
    ASSERT_EQ(rw.ProcessedImageCount(), 2);
    EXPECT_EQ(rw.ProcessedImage(1), &picture);
    // Indexes outside the list, here 5 and -1, are ignored.
    rw.ProcessedImageObjRemove(5);
    rw.ProcessedImageObjRemove(-1);
    EXPECT_EQ(rw.ProcessedImageCount(), 2);
    // Removing empties the place but keeps it, so entry 1 is still found under index 1 and the
    // count stays 2. Callers must therefore expect null inside the list as well as past its end.
    rw.ProcessedImageObjRemove(0);
    EXPECT_EQ(rw.ProcessedImageCount(), 2);
    EXPECT_EQ(rw.ProcessedImageObj(0), nullptr);
    EXPECT_EQ(rw.ProcessedImageObj(1), &image);
    EXPECT_EQ(rw.ProcessedImageObj(2), nullptr);
}

TEST(ReaderWriterBase, NumberMap) {
    testing::DocumentFixture f;
    TVerboraReaderWriter rw(&f.doc);
    rw.AddNumberMap(3, 7, nullptr);
    // A second entry for the same file id does not replace the first: 3 still leads to 7.
    rw.AddNumberMap(3, 9, nullptr);
    EXPECT_EQ(rw.MapNumberStyle(3), 7);
    // An id without an entry is returned unchanged.
    EXPECT_EQ(rw.MapNumberStyle(4), 4);
}

TEST(ReaderWriterBase, FindEmbeddedDataByCidThenLocation) {
    testing::DocumentFixture f;
    TVerboraReaderWriter rw(&f.doc);
    auto add = [&](const char* cid, const char* loc) {
        auto e = std::make_unique<TWPTextReaderWriterEmbeddedData>();
        e->FCid = QString::fromLatin1(cid);
        e->FLocation = QString::fromLatin1(loc);
        // The list takes ownership, so the plain pointer is fetched before the move and stays good
        // while the list holds the element.
        auto* raw = e.get();
        rw.EmbeddedImageElements().push_back(std::move(e));
        return raw;
    };
    auto* a = add("<img1@kesto>", "bilder/a.png");
    // The location of b equals the cid of a without its angle brackets, so the first lookup has
    // two candidates and must settle on the cid.
    auto* b = add("IMG2", "img1@kesto");
    EXPECT_EQ(rw.FindEmbeddedData(QStringLiteral("IMG1@KESTO")), a);
    EXPECT_EQ(rw.FindEmbeddedData(QStringLiteral("img2")), b);
    // No cid matches here, so the location decides, again without regard to case.
    EXPECT_EQ(rw.FindEmbeddedData(QStringLiteral("Bilder/A.png")), a);
    EXPECT_EQ(rw.FindEmbeddedData(QStringLiteral("none")), nullptr);
}

TEST(ReaderWriterBase, EmbeddedDataLoadsFileWithoutFolder) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("logo.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("PNGDATA");
    // Closing flushes the bytes to disk; LoadFromFile opens the path for itself.
    file.close();
    TWPTextReaderWriterEmbeddedData e;
    EXPECT_TRUE(e.LoadFromFile(path, QStringLiteral("Logo")));
    EXPECT_EQ(e.FData, QByteArray("PNGDATA"));
    EXPECT_EQ(e.FFileName, QStringLiteral("logo.png"));
    EXPECT_EQ(e.FDescription, QStringLiteral("Logo"));
    EXPECT_FALSE(e.LoadFromFile(dir.filePath(QStringLiteral("missing.png")), QString()));
    // A failed load also drops the data of the earlier successful one, so stale bytes cannot be
    // taken for the missing file.
    EXPECT_TRUE(e.FData.isEmpty());
}

class MergeNumberStylesTest : public ::testing::Test {
protected:
    // Starts from an empty numbering collection, without the default
    // outline the format tables set up.
    void SetUp() override { col()->ClearStyles(); }
    // Numbering styles are added without a name (names of the numbering
    // collection are its text-form keys); the name is given afterwards.
    TWPRTFStyleElement* Add(const char* name, int group, int level, int indent) {
        TWPRTFStyleElement* e = col()->Add(QString());
        e->SetName(QString::fromLatin1(name));
        e->SetGroup(group);
        e->SetLevelInGroup(level);
        // The left indent is the property the tests use to make two styles equal or different.
        e->TextStyle()->ASet(WPAT_IndentLeft, indent);
        return e;
    }
    TWPRTFNumberStyleCollection* col() { return f.doc.RTFProps()->NumberStyles(); }
    testing::DocumentFixture f;
};

TEST_F(MergeNumberStylesTest, EqualOutlineMergesIntoExistingGroup) {
    TWPRTFStyleElement* old1 = Add("o1", 1, 1, 360);
    TWPRTFStyleElement* old2 = Add("o2", 1, 2, 720);
    // Two styles at this point. The loaded pair raises the count to 4, and the merge brings it
    // back to 2.
    const int before = col()->Count();
    TVerboraReaderWriter rw(&f.doc);
    TWPRTFStyleElement* new1 = Add("n1", 1, 1, 360);
    TWPRTFStyleElement* new2 = Add("n2", 1, 2, 720);
    rw.AddNumberMap(10, new1->id(), new1);
    rw.AddNumberMap(11, new2->id(), new2);
    rw.MergeNumberStyles();
    EXPECT_EQ(col()->Count(), before);
    // Group 1 matches level by level (360 and 720), so the file ids now lead to the old styles.
    // The new ones have left the collection, and their pointers are not used after the merge.
    EXPECT_EQ(rw.MapNumberStyle(10), old1->id());
    EXPECT_EQ(rw.MapNumberStyle(11), old2->id());
}

TEST_F(MergeNumberStylesTest, AddOutlineLevelsKeepsGroupAboveExisting) {
    Add("o1", 1, 1, 360);
    Add("o2", 1, 2, 720);
    Add("single", 0, 0, 100);
    TVerboraReaderWriter rw(&f.doc);
    // The option follows the format name after a dash. It keeps an outline separate that would be
    // merged without it, as the equal pair in the test above is.
    rw.SetOptions(QStringLiteral("X-addoutlinelevels"));
    TWPRTFStyleElement* new1 = Add("n1", 1, 1, 360);
    TWPRTFStyleElement* new2 = Add("n2", 1, 2, 720);
    const int id1 = new1->id();
    rw.AddNumberMap(10, id1, new1);
    rw.AddNumberMap(11, new2->id(), new2);
    rw.MergeNumberStyles();
    // Three existing styles and two loaded ones, none merged.
    EXPECT_EQ(col()->Count(), 5);
    EXPECT_EQ(rw.MapNumberStyle(10), id1);
    // The highest existing group is 1, so the loaded outline moves to 2 instead of mixing its
    // levels with the old ones.
    EXPECT_EQ(new1->Group(), 2);
    EXPECT_EQ(new2->Group(), 2);
}

TEST_F(MergeNumberStylesTest, PartialOutlineMatchMergesNothingButSingleStylesMerge) {
    TWPRTFStyleElement* s = Add("single", 0, 0, 100);
    Add("o1", 1, 1, 360);
    Add("o2", 1, 2, 720);
    TVerboraReaderWriter rw(&f.doc);
    TWPRTFStyleElement* ns = Add("nsingle", 0, 0, 100);
    TWPRTFStyleElement* n1 = Add("n1", 1, 1, 360);
    // Level 1 equals the existing outline, but 999 against 720 on level 2 makes the whole group
    // count as different.
    TWPRTFStyleElement* n2 = Add("n2", 1, 2, 999); // differs
    rw.AddNumberMap(1, ns->id(), ns);
    rw.AddNumberMap(2, n1->id(), n1);
    rw.AddNumberMap(3, n2->id(), n2);
    rw.MergeNumberStyles();
    EXPECT_EQ(rw.MapNumberStyle(1), s->id());
    // Of six styles the loaded single one was merged into the old one, which leaves five.
    EXPECT_EQ(col()->Count(), 5);
    EXPECT_EQ(n1->Group(), 2); // renumbered above the existing group 1
}

} // namespace
} // namespace verbora
