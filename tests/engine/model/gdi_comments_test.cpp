/*
 * Checks the byte layout of the comment records that the writers put on a canvas, and that the
 * reader takes them back. A record starts with seven little-endian 32-bit integers, 28 bytes: the
 * comment number, a magic value, four rectangle edges and the data length; the data follows. The
 * tests write to a RecordingCanvas, fetch the newest record and look at fixed offsets. A change in
 * the layout therefore shows up here even if writer and reader still agree with each other.
 */
#include "engine/model/gdi_comments.h"

#include "platform/graphics/recording_canvas.h"

#include <QtEndian>

#include "qt_printers.h"

#include <gtest/gtest.h>

using namespace verbora;
using kesto::platform::CanvasOp;
using kesto::platform::RecordingCanvas;

namespace {
// Reads by byte offset without checking the size, so offset + 4 must lie within the record.
int32_t IntAt(const QByteArray& b, int offset) {
    return qFromLittleEndian<int32_t>(b.constData() + offset);
}

// Returns the newest record, so it has to be called right after the write under test. It uses
// EXPECT because the fatal ASSERT macros cannot be used in a function that returns a value.
QByteArray LastRecord(const RecordingCanvas& c) {
    EXPECT_FALSE(c.records().empty());
    if (c.records().empty()) return QByteArray();
    EXPECT_EQ(c.records().back().op, CanvasOp::Comment);
    return c.records().back().bytes();
}
} // namespace

TEST(GdiComments, TextRecordsByteForByte) {
    RecordingCanvas c;
    WriteGdiComment(c, gcHyperlink, QRect(10, 20, 30, 40), "\"abc\"");
    const QByteArray r = LastRecord(c);
    // The first two integers are 501 and 120269. The edges are 10, 20, 40 and 60: right and bottom
    // are left + width and top + height, not QRect's inclusive corners. The quotes around abc are
    // removed before the length of 3 is taken.
    const QByteArray expected = QByteArray::fromHex("f5010000"
                                                    "cdd50100"
                                                    "0a000000"
                                                    "14000000"
                                                    "28000000"
                                                    "3c000000"
                                                    "03000000") +
                                "abc";
    EXPECT_EQ(r, expected);
    EXPECT_EQ(r.size(), 31);
    EXPECT_EQ(c.records().back().kind, 501);
    EXPECT_EQ(c.records().back().rect, QRect(10, 20, 30, 40));

    // The wide form has its own magic, 120270, and stores UTF-8. The 11 characters left after the
    // leading quote take 13 bytes, as ü and ß need two each, and the length field counts bytes.
    WriteGdiCommentW(c, gcField, QRect(), u"\"@Name=Grüße");
    const QByteArray w = LastRecord(c);
    EXPECT_EQ(IntAt(w, 0), 519);
    EXPECT_EQ(IntAt(w, 4), 120270);
    EXPECT_EQ(IntAt(w, 24), 13);
    // The literal is split before the e because a hex escape would otherwise swallow it as another
    // digit.
    EXPECT_EQ(w.mid(28), QByteArray("@Name=Gr\xc3\xbc\xc3\x9f"
                                    "e"));

    WriteGdiComment(c, gcCharSpacingBegin, QRect(), "");
    const QByteArray e = LastRecord(c);
    EXPECT_EQ(e.size(), 28);
    EXPECT_EQ(IntAt(e, 0), 604);
    EXPECT_EQ(IntAt(e, 4), 120269);
    EXPECT_EQ(IntAt(e, 24), 0);
    // A default QRect has right and bottom of -1, but edges computed from its zero size are 0, so
    // the OR of all four must be 0.
    EXPECT_EQ(IntAt(e, 8) | IntAt(e, 12) | IntAt(e, 16) | IntAt(e, 20), 0);

    WriteGdiComment(c, gcBookmark, QRect(0, 0, 5, 5), "\""); // a lone quote leaves nothing
    EXPECT_EQ(LastRecord(c).size(), 28);
}

TEST(GdiComments, TagRecords) {
    RecordingCanvas c;
    // A tag record puts a fixed block of 32 bytes between header and text: four integers at 28 to
    // 40 and a name field of 16 bytes at 44. The length field includes this block, so it is 32
    // even without text and the record has 28 + 32 = 60 bytes.
    WriteGdiCommentTag(c, gcStructElement, 0, 7, 3, QRect(), "Table", "");
    const QByteArray r = LastRecord(c);
    ASSERT_EQ(r.size(), 60);
    EXPECT_EQ(IntAt(r, 0), 3013);
    EXPECT_EQ(IntAt(r, 4), 120269);
    EXPECT_EQ(IntAt(r, 24), 32);
    EXPECT_EQ(IntAt(r, 28), 7);
    EXPECT_EQ(IntAt(r, 32), 3);
    EXPECT_EQ(IntAt(r, 36), 0);
    EXPECT_EQ(IntAt(r, 40), 0);
    EXPECT_EQ(r.mid(44, 16), QByteArray("Table\0\0\0\0\0\0\0\0\0\0\0", 16));

    // The nine bytes of text start at 60, behind the name field, whose size stays 16 however long
    // the name is.
    WriteGdiCommentTag(c, gcBeginMarkedContent, 8, 42, 0, QRect(), "ABCDEFGHIJKLMN", "/StyNo 5;");
    const QByteArray t = LastRecord(c);
    ASSERT_EQ(t.size(), 60 + 9);
    EXPECT_EQ(IntAt(t, 24), 32 + 9);
    EXPECT_EQ(IntAt(t, 36), 8);
    EXPECT_EQ(t.mid(44, 16),
              QByteArray("ABCDEFGHIJK\0\0\0\0\0", 16)); // 11 characters, zero-terminated
    EXPECT_EQ(t.mid(60), QByteArray("/StyNo 5;"));
}

TEST(GdiComments, ImageAndDataRecords) {
    RecordingCanvas c;
    const QByteArray jpeg = QByteArray::fromHex("ffd8ffe000104a464946ffd9");
    // Image records use the four rectangle slots for the numbers passed in, unchanged, so 640 and
    // 480 are not added to 4 and 2.
    WriteGdiCommentImageData(c, 4, 2, 640, 480, jpeg);
    const QByteArray r = LastRecord(c);
    EXPECT_EQ(IntAt(r, 0), 3001);
    EXPECT_EQ(IntAt(r, 4), 120269);
    EXPECT_EQ(IntAt(r, 8), 4);
    EXPECT_EQ(IntAt(r, 12), 2);
    EXPECT_EQ(IntAt(r, 16), 640);
    EXPECT_EQ(IntAt(r, 20), 480);
    EXPECT_EQ(IntAt(r, 24), jpeg.size());
    EXPECT_EQ(r.mid(28), jpeg);

    WriteGdiComment(c, gcImagePlacement, QRect(-5, 1, 10, 10),
                    QByteArray(kGdiImagePlacementPrefix) + "4");
    WPGdiCommentRecord rec;
    ASSERT_TRUE(ReadGdiCommentRecord(LastRecord(c), rec));
    EXPECT_EQ(rec.Comm, 2001);
    // Negative coordinates survive the round trip, and the right edge is -5 + 10 = 5.
    EXPECT_EQ(rec.Rect.Left, -5);
    EXPECT_EQ(rec.Rect.Right, 5);
    EXPECT_EQ(rec.Rect.Bottom, 11);
    EXPECT_EQ(rec.Data, "VerboraJIF_4");

    // The data starts with a zero byte, so its length must come from the view and not from a
    // terminator.
    WriteGdiCommentData(c, gcSaveDC, QRect(0, 0, 100, 50), QByteArrayView("\0\1", 2));
    ASSERT_TRUE(ReadGdiCommentRecord(LastRecord(c), rec));
    EXPECT_EQ(rec.Data, QByteArray("\0\1", 2));
    EXPECT_EQ(rec.Magic, kGdiCommentMagicAnsi);

    // A record that claims more data than it holds is refused.
    QByteArray bad = LastRecord(c);
    // Offset 24 is the data length. 1000 exceeds the two bytes present, 27 bytes are one short of
    // a header, and -1 must not pass as a small length.
    qToLittleEndian<int32_t>(1000, bad.data() + 24);
    EXPECT_FALSE(ReadGdiCommentRecord(bad, rec));
    EXPECT_FALSE(ReadGdiCommentRecord(QByteArray(27, '\0'), rec));
    qToLittleEndian<int32_t>(-1, bad.data() + 24);
    EXPECT_FALSE(ReadGdiCommentRecord(bad, rec));
}
