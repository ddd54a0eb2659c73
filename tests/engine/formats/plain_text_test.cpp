// Plain text: line ends, byte-order marks, code pages, UTF-16 byte orders,
// tables, form feeds and the characters of cp1252 text.
#include "format_fixture.h"

#include "engine/document/data_cursor.h"
#include "engine/formats/plain_text.h"
#include "engine/model/paragraph.h"

#include <QBuffer>
#include <QSet>
#include <QTemporaryFile>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace verbora {
namespace {

using testing::Document;
using testing::ReadAs;
using testing::WriteAs;

class PlainText : public ::testing::Test {
protected:
    testing::FormatUnits units;
};

QStringList Lines(TWPRTFDataBlock* block) {
    QStringList out;
    for (TParagraph* p = block ? block->_FFirstPar() : nullptr; p; p = p->NextPar())
        out << p->Text();
    return out;
}

QByteArray Utf16(const QString& s, bool highFirst) {
    QByteArray b;
    for (QChar c : s) {
        const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
        b.append(highFirst ? hi : lo).append(highFirst ? lo : hi);
    }
    return b;
}

TEST_F(PlainText, AnsiReaderLineEnds) {
    struct Case {
        QByteArray input;
        const char* format;
        QStringList lines;
    } cases[] = {
        {"A\r\nB", "ANSI", {"A", "B"}},
        {"A\nB", "ANSI", {"A", "B"}},
        {"A\r\n\nB", "ANSI", {"A", "", "B"}},
        {"A\r\rB", "ANSI", {"A", "", "B"}},
        {"A\rB\r\n", "ANSI", {"A", "B", ""}},
        {"a\\b", "ANSI", {"a\\b"}},
        {"\x80", "ANSI-codepage1251,", {QStringLiteral("\u20ac")}},
        {"\xEF\xBB\xBF\xC3\xA4", "ANSI", {QStringLiteral("\u00e4")}},
        {"\xC3\xA4", "ANSI-utf8,", {QStringLiteral("\u00e4")}},
        {"\xC3\xA4", "ANSI", {QStringLiteral("\u00c3\u00a4")}},
        {"\x84Zitat\x93 \x96 \x85", "ANSI", {QStringLiteral("\u201eZitat\u201c \u2013 \u2026")}},
        {"\xE0", "ANSI-codepage1251,", {QStringLiteral("\u0430")}},
        {"", "ANSI", {""}},
    };
    for (const Case& c : cases) {
        Document d;
        EXPECT_EQ(Lines(ReadAs(d.doc, c.input, QLatin1String(c.format))), c.lines)
            << c.input.toHex().constData() << " " << c.format;
    }
}

TEST_F(PlainText, AnsiFormFeedStartsAPage) {
    Document d;
    TWPRTFDataBlock* block = ReadAs(d.doc, "A\fB", QStringLiteral("ANSI"));
    EXPECT_EQ(Lines(block), (QStringList{"A", "B"}));
    EXPECT_TRUE(block->_FFirstPar()->NextPar()->prop.contains(paprNewPage));
    EXPECT_FALSE(block->_FFirstPar()->prop.contains(paprNewPage));
}

TEST_F(PlainText, UnicodeReaderCases) {
    struct Case {
        QByteArray input;
        const char* format;
        uint32_t loadOptions;
        QStringList lines;
    } cases[] = {
        {Utf16("A\nB", false), "UNICODE", 0, {QStringLiteral("A\nB")}},
        {Utf16("A\r\nB", false), "UNICODE", 0, {"A", "B"}},
        {Utf16("A", true), "UNICODE-bigendian,", 0, {"A"}},
        {QByteArray("\x00\x41", 2), "UNICODE", 0, {QStringLiteral("\u4100")}},
        {Utf16(QStringLiteral("\ufeffA"), false), "UNICODE", 0, {QStringLiteral("\ufeffA")}},
        {Utf16("A\fB", false), "UNICODE", 0, {"AB"}},
        {Utf16("A\fB", false), "UNICODE", WPLoadOptionBit(loANSIFormfeedCode), {"A", "B"}},
        {Utf16(QStringLiteral("\u00e4\u20ac"), false) + "\x41",
         "UNICODE",
         0,
         {QStringLiteral("\u00e4\u20ac")}},
    };
    for (const Case& c : cases) {
        Document d;
        TWPUNITextReader r(&d.doc);
        r.SetOptions(QLatin1String(c.format));
        if (c.loadOptions) r.SetLoadOptions(c.loadOptions);
        QByteArray copy = c.input;
        QBuffer buf(&copy);
        buf.open(QIODevice::ReadOnly);
        EXPECT_EQ(Lines(r.Parse(&buf)), c.lines) << c.input.toHex().constData();
    }
}

TEST_F(PlainText, WritersLineEndsTablesAndOrders) {
    Document d;
    TParagraph* p = d.body()->FirstPar();
    p->SetText(QStringLiteral("A\u20ac"));
    TParagraph* q = p->AppendNewPar(true);
    q->SetText(QStringLiteral("\u201eZitat\u201c \u2013 \u2026\tx"));
    TParagraph* table = TParagraph::CreateTable(q);
    TParagraph* row = table->AppendNewRow(true);
    TParagraph* x = row->AppendNewCell(true);
    x->SetText(QStringLiteral("x"));
    x->AppendNewCell(true)->SetText(QStringLiteral("y"));
    // A cell's own text ends its line before the paragraphs and tables the
    // cell holds; the tab still separates it from the next cell.
    TParagraph* b1 = table->AppendNewRow(true)->AppendNewCell(true);
    b1->SetText(QStringLiteral("B1"));
    b1->AppendChild()->SetText(QStringLiteral("zweiter Absatz"));
    TParagraph* b2 = b1->AppendNewCell(true);
    b2->SetText(QStringLiteral("B2"));
    TParagraph* inner = b2->AppendNewTable(true)->AppendNewRow(true)->AppendNewCell(true);
    inner->SetText(QStringLiteral("i"));
    inner->AppendNewCell(true)->SetText(QStringLiteral("j"));
    b2->AppendNewCell(true)->SetText(QStringLiteral("B3"));
    table->AppendNewPar(true)->SetText(QStringLiteral("Ende"));

    struct Case {
        const char* format;
        QByteArray bytes;
    } cases[] = {
        {"ANSI", "A\x80\r\n\x84Zitat\x93 \x96 \x85\tx\r\nx\ty\r\nB1\r\nzweiter "
                 "Absatz\tB2\r\ni\tj\r\n\tB3\r\nEnde"},
        {"TXT-nolinefeed,",
         "A\x80\r\x84Zitat\x93 \x96 \x85\tx\rx\ty\r\nB1\rzweiter Absatz\tB2\ri\tj\r\n\tB3\r\nEnde"},
        {"ANSI-utf8,",
         QByteArray("\xEF\xBB\xBF") +
             QStringLiteral("A\u20ac\r\n\u201eZitat\u201c \u2013 "
                            "\u2026\tx\r\nx\ty\r\nB1\r\nzweiter Absatz\tB2\r\ni\tj\r\n\tB3\r\nEnde")
                 .toUtf8()},
        {"ANSI-codepage1251,", "A\x88\r\n\x84Zitat\x93 \x96 \x85\tx\r\nx\ty\r\nB1\r\nzweiter "
                               "Absatz\tB2\r\ni\tj\r\n\tB3\r\nEnde"},
        {"UNICODE",
         Utf16(QStringLiteral(
                   "A\u20ac\r\n\u201eZitat\u201c \u2013 \u2026\tx\r\nx\ty\r\nB1\r\nzweiter "
                   "Absatz\tB2\r\ni\tj\r\n\tB3\r\nEnde"),
               false)},
        {"UNI-littleendian,",
         Utf16(QStringLiteral(
                   "A\u20ac\r\n\u201eZitat\u201c \u2013 \u2026\tx\r\nx\ty\r\nB1\r\nzweiter "
                   "Absatz\tB2\r\ni\tj\r\n\tB3\r\nEnde"),
               true)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WriteAs(d.doc, QLatin1String(c.format)).toHex().toStdString(),
                  c.bytes.toHex().toStdString())
            << c.format;
}

// Cells selected in a table and copied as text: the cells of one row are
// separated by tabs and every row ends its line, so that a spreadsheet
// puts them into rows and columns as they stood. A row's last selected
// cell ends the line also where unselected cells follow it (a column
// copied alone went into one line before, its cells separated by tabs).
TEST_F(PlainText, SelectedCellsAreWrittenRowByRow) {
    struct Case {
        std::vector<std::pair<int, int>> cells;
        QString text;
    } cases[] = {
        {{{0, 0}, {1, 0}, {2, 0}}, QStringLiteral("00\r\n10\r\n20\r\n")},
        {{{0, 1}, {0, 2}, {1, 1}, {1, 2}}, QStringLiteral("01\t02\r\n11\t12\r\n")},
        {{{1, 0}, {1, 1}, {1, 2}}, QStringLiteral("10\t11\t12\r\n")},
        {{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}},
         QStringLiteral("00\t01\t02\r\n10\t11\t12\r\n20\t21\t22\r\n")},
    };
    for (const Case& c : cases) {
        Document d;
        TParagraph* before = d.body()->FirstPar();
        before->SetText(QStringLiteral("Klassenliste"));
        TParagraph* table = TParagraph::CreateTable(before);
        std::vector<std::vector<TParagraph*>> cell(3);
        for (int r = 0; r < 3; ++r) {
            TParagraph* row = table->AppendNewRow(true);
            TParagraph* last = nullptr;
            for (int col = 0; col < 3; ++col) {
                last = last ? last->AppendNewCell(true) : row->AppendNewCell(true);
                last->SetText(QString::number(r) + QString::number(col));
                cell[size_t(r)].push_back(last);
            }
        }
        TWPRTFDataCursor* cur = d.doc.Cursor();
        ASSERT_NE(cur, nullptr);
        cur->SetRTFData(d.body());
        std::vector<TParagraph*> selected;
        for (const auto& [r, col] : c.cells)
            selected.push_back(cell[size_t(r)][size_t(col)]);
        ASSERT_TRUE(cur->SelectCells(selected));
        for (const bool unicode : {false, true}) {
            SCOPED_TRACE(c.text.toStdString() + (unicode ? " UNICODE" : " ANSI"));
            QByteArray bytes;
            QBuffer out(&bytes);
            out.open(QIODevice::WriteOnly);
            ASSERT_TRUE(d.doc.SaveSelectionToStream(
                nullptr, &out, unicode ? QStringLiteral("UNICODE") : QStringLiteral("ANSI"),
                QString(), {}, 0));
            EXPECT_EQ(bytes, unicode ? Utf16(c.text, false) : c.text.toLatin1());
        }
    }
}

TEST_F(PlainText, UnicodeWriterWritesOneCharacterBothOrders) {
    Document d;
    d.body()->FirstPar()->SetText(QStringLiteral("A"));
    EXPECT_EQ(WriteAs(d.doc, QStringLiteral("UNICODE")), QByteArray("\x41\x00", 2));
    EXPECT_EQ(WriteAs(d.doc, QStringLiteral("UNICODE-littleendian,")), QByteArray("\x00\x41", 2));
}

TEST_F(PlainText, AnsiRoundTripKeepsTheCharacters) {
    const QString text =
        QStringLiteral("\u201eZitat\u201c \u2013 \u2026 \u00e4\u00f6\u00fc\u00df \u20ac");
    Document d;
    d.body()->FirstPar()->SetText(text);
    d.body()->FirstPar()->AppendNewPar(true)->SetText(QStringLiteral("zweite\tZeile"));
    for (const char* format : {"ANSI", "ANSI-utf8,", "UNICODE"}) {
        Document back;
        const QString readFormat = QString::fromLatin1(format).startsWith(QLatin1String("UNI"))
                                       ? QStringLiteral("UNICODE")
                                       : QStringLiteral("ANSI");
        EXPECT_EQ(Lines(ReadAs(back.doc, WriteAs(d.doc, QLatin1String(format)), readFormat)),
                  (QStringList{text, QStringLiteral("zweite\tZeile")}))
            << format;
    }
}

// A no-break hyphen (read from an RTF file's "\\_") has no byte in the code
// pages: a text in one holds the hyphen it is drawn as, not a "?". UTF-8
// and UTF-16 keep the character.
TEST_F(PlainText, ANoBreakHyphenIsAHyphenInACodePage) {
    Document d;
    d.body()->FirstPar()->SetText(QStringLiteral("Lindenhof\u2011Grundschule"));
    struct Case {
        const char* format;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"ANSI", "Lindenhof-Grundschule"},
        {"ANSI-codepage1250,", "Lindenhof-Grundschule"},
        {"ANSI-utf8,", "Lindenhof\xE2\x80\x91Grundschule"},
    };
    for (const Case& c : cases) {
        const QByteArray text = WriteAs(d.doc, QLatin1String(c.format));
        EXPECT_TRUE(text.contains(c.bytes)) << c.format << ": " << text.toStdString();
        EXPECT_FALSE(text.contains('?')) << c.format;
    }
}

TEST_F(PlainText, Names) {
    EXPECT_TRUE(TWPTextWriter::AcceptsFormatName(QStringLiteral("txt")));
    EXPECT_TRUE(TWPTextReader::AcceptsFormatName(QStringLiteral("ansi")));
    EXPECT_FALSE(TWPTextReader::AcceptsFormatName(QStringLiteral("TXT")));
    EXPECT_TRUE(TWPUNITextWriter::AcceptsFormatName(QStringLiteral("Uni")));
    EXPECT_FALSE(TWPUNITextReader::AcceptsFormatName(QStringLiteral("UNI")));
    EXPECT_TRUE(TWPUNITextReader::AcceptsFormatName(QStringLiteral("TWPUNITextReader")));
}

} // namespace
} // namespace verbora

namespace verbora {
namespace {

TEST_F(PlainText, DamagedInputKeepsTheTextAndReportsTheProblem) {
    struct Case {
        QByteArray input;
        const char* format;
        QStringList lines;
        const char* problem;
    } cases[] = {
        {"a\xC3(b", "ANSI-utf8,", {QStringLiteral("a\ufffd(b")}, kMsgTextMalformedUTF8},
        {"ok", "ANSI-utf8,", {"ok"}, nullptr},
        {QByteArray("A\x00"
                    "B",
                    3),
         "UNICODE",
         {"A"},
         kMsgTextOddByte},
        {QByteArray("A\x00", 2), "UNICODE", {"A"}, nullptr},
    };
    for (const Case& c : cases) {
        Document d;
        QStringList problems;
        EXPECT_EQ(Lines(ReadAs(d.doc, c.input, QLatin1String(c.format), &problems)), c.lines)
            << c.input.toHex().constData();
        EXPECT_EQ(problems, c.problem ? QStringList{QLatin1String(c.problem)} : QStringList())
            << c.input.toHex().constData();
    }
}

TEST_F(PlainText, DestinationStyleGoesOnEveryParagraph) {
    Document d;
    TWPTextStyle dest(d.props());
    dest.ASet(WPAT_IndentLeft, 720);
    dest.ASet(WPAT_ParProtected, 1); // above code 94: only the UTF-16 reader copies it
    dest.ASetBaseStyle(3);
    {
        TWPTextReader r(&d.doc);
        r.DestParagraphStyle = &dest;
        QByteArray in = "a\r\nb";
        QBuffer buf(&in);
        buf.open(QIODevice::ReadOnly);
        TWPRTFDataBlock* block = r.Parse(&buf);
        for (TParagraph* p = block->_FFirstPar(); p; p = p->NextPar()) {
            EXPECT_EQ(p->AGetDef(WPAT_IndentLeft, 0), 720);
            EXPECT_EQ(p->Style(), 3);
        }
    }
    {
        TWPUNITextReader r(&d.doc);
        r.DestParagraphStyle = &dest;
        QByteArray in("a\x00\r\x00\n\x00"
                      "b\x00",
                      8);
        QBuffer buf(&in);
        buf.open(QIODevice::ReadOnly);
        TWPRTFDataBlock* block = r.Parse(&buf);
        int n = 0;
        for (TParagraph* p = block->_FFirstPar(); p; p = p->NextPar(), ++n) {
            EXPECT_EQ(p->AGetDef(WPAT_IndentLeft, 0), 720);
            EXPECT_EQ(p->Style(), 3);
        }
        EXPECT_EQ(n, 2);
    }
}

// Text pasted into a table cell: the lines take the cell's indents and
// style, not its box (inner margins, shading, lines), which stays the
// cell's. With it every line stood moved by the cell's margins and the last
// one kept a frame of its own.
TEST_F(PlainText, LinesReadIntoACellLeaveTheCellsBoxToTheCell) {
    const uint8_t box[] = {WPAT_PaddingLeft,   WPAT_PaddingRight, WPAT_PaddingTop,
                           WPAT_PaddingBottom, WPAT_PaddingAll,   WPAT_BGColor,
                           WPAT_ShadingValue,  WPAT_BorderTypeL,  WPAT_BorderFlags};
    for (const bool cell : {false, true})
        for (const bool unicode : {false, true}) {
            SCOPED_TRACE(std::string(unicode ? "UNICODE" : "ANSI") +
                         (cell ? " cell" : " paragraph"));
            Document d;
            TParagraph* dest = d.doc.Get(wpIsBody, wpraOnAllPages, QString())->AppendPar();
            if (cell) dest->prop.insert(paprIsTable);
            dest->ASet(WPAT_IndentLeft, 720);
            dest->ASetBaseStyle(3);
            for (const uint8_t code : box)
                dest->ASet(code, 15);
            std::unique_ptr<TWPCustomTextReader> r;
            QByteArray in;
            if (unicode) {
                r = std::make_unique<TWPUNITextReader>(&d.doc);
                in = QByteArray("a\x00\r\x00\n\x00b\x00", 8);
            } else {
                r = std::make_unique<TWPTextReader>(&d.doc);
                in = "a\r\nb";
            }
            r->DestParagraphStyle = dest;
            QBuffer buf(&in);
            buf.open(QIODevice::ReadOnly);
            TWPRTFDataBlock* block = r->Parse(&buf);
            ASSERT_NE(block, nullptr);
            int n = 0;
            for (TParagraph* p = block->_FFirstPar(); p; p = p->NextPar(), ++n) {
                EXPECT_EQ(p->AGetDef(WPAT_IndentLeft, 0), 720);
                EXPECT_EQ(p->Style(), 3);
                // A paragraph's own box goes on every line as before.
                for (const uint8_t code : box)
                    EXPECT_EQ(p->AHasAttrib(code), !cell) << int(code);
            }
            EXPECT_EQ(n, 2);
        }
}

} // namespace
} // namespace verbora

namespace verbora {
namespace {

// Emoji and symbols are held as "SYMBOL" text objects; every text writer
// writes them as the characters they stand for. Other objects write nothing.
TEST_F(PlainText, WritersWriteSymbolObjects) {
    const QByteArray bom("\xEF\xBB\xBF");
    struct Case {
        uint32_t codePoint;
        int tone;
        const char* format;
        QByteArray bytes;
    } cases[] = {
        {128512, 0, "ANSI-utf8,", bom + "Smile \xF0\x9F\x98\x80!"},
        {128512, 0, "ANSI", "Smile ?!"},
        {128512, 0, "UNICODE", Utf16(QStringLiteral("Smile \U0001F600!"), false)},
        {128075, 2, "ANSI-utf8,", bom + "Smile \xF0\x9F\x91\x8B\xF0\x9F\x8F\xBC!"},
        {128075, 2, "ANSI", "Smile ?\?!"},
        {128075, 2, "UNI-littleendian,",
         Utf16(QStringLiteral("Smile \U0001F44B\U0001F3FC!"), true)},
        {9829, 0, "ANSI-utf8,", bom + "Smile \xE2\x99\xA5!"},
        {9829, 0, "ANSI", "Smile ?!"},
        {169, 0, "ANSI", "Smile \xA9!"},
        {169, 0, "ANSI-codepage1251,", "Smile \xA9!"},
        {169, 0, "UNICODE", Utf16(QStringLiteral("Smile \u00A9!"), false)},
    };
    for (const Case& c : cases) {
        Document d;
        TParagraph* p = d.body()->FirstPar();
        p->SetText(QStringLiteral("Smile "));
        TWPTextObj* sym = p->Append(wpobjTextObject, QLatin1String(WPSymbolObjectName), 0);
        ASSERT_NE(sym, nullptr);
        sym->SetSource(QStringLiteral("\\f \"Segoe UI Emoji\" %1").arg(c.codePoint));
        sym->SetCParam(c.tone);
        TWPTextObj* other = p->Append(wpobjTextObject, QStringLiteral("PAGE"), 0);
        other->SetSource(QStringLiteral("65"));
        p->Insert(p->CharCount, QStringLiteral("!"), 0);
        EXPECT_EQ(WriteAs(d.doc, QLatin1String(c.format)).toHex(), c.bytes.toHex())
            << c.codePoint << " " << c.format;
    }
}

} // namespace
} // namespace verbora

namespace verbora {
namespace {

// A pipe-like device: sequential, size unknown, a few bytes per read.
class PipeDevice : public QIODevice {
public:
    // At most `step` bytes a read; `onRead` is called before each.
    explicit PipeDevice(QByteArray data, qint64 step = 3, std::function<void()> onRead = {})
        : FData(std::move(data)), FStep(step), FOnRead(std::move(onRead)) {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* out, qint64 maxlen) override {
        if (FOnRead) FOnRead();
        const qint64 n = std::min<qint64>({maxlen, FStep, FData.size() - FPos});
        if (n <= 0) return 0;
        memcpy(out, FData.constData() + FPos, size_t(n));
        FPos += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray FData;
    qint64 FStep;
    std::function<void()> FOnRead;
    qint64 FPos = 0;
};

TEST_F(PlainText, SequentialInputIsReadToItsEnd) {
    for (const char* format : {"ANSI", "ANSI-utf8,"}) {
        Document d;
        TWPTextReader r(&d.doc);
        r.SetOptions(QLatin1String(format));
        PipeDevice pipe("\xEF\xBB\xBF"
                        "eins\r\nzwei \xC3\xA4");
        EXPECT_EQ(Lines(r.Parse(&pipe)), (QStringList{"eins", QStringLiteral("zwei \u00e4")}))
            << format;
    }
}

// The document picks the reader: a leading FF FE under "AUTO" or "TXT" means
// UTF-16 and is not part of the text; under "UNICODE" the mark is text.
TEST_F(PlainText, DocumentChoosesUtf16ByByteOrderMark) {
    struct Case {
        const char* format;
        QStringList lines;
    } cases[] = {
        {"AUTO", {"A", "B"}},
        {"TXT", {"A", "B"}},
        {"UNICODE", {QStringLiteral("\ufeffA"), "B"}},
    };
    for (const Case& c : cases) {
        Document d;
        QByteArray bytes = Utf16(QStringLiteral("\ufeffA\r\nB"), false);
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        ASSERT_TRUE(d.doc.LoadFromStream(&in, QLatin1String(c.format))) << c.format;
        EXPECT_EQ(Lines(d.body()), c.lines) << c.format;
    }
}

} // namespace
} // namespace verbora

namespace verbora {
namespace {

// Each line's paragraph gets the room of its characters when it is made, so
// that loading leaves no spare room and no trimmed-off holes behind: the
// last line, which nothing trims afterwards, shows it. Lines that run past
// the input at hand (a file read in 8 KB pieces) grow and are trimmed when
// the next line starts. (Each last line is longer than the eight characters
// a heap block holds at least.)
TEST_F(PlainText, EveryLineGetsTheRoomOfItsCharacters) {
    const QByteArray longLine(10000, 'x');
    struct Case {
        const char* name;
        QByteArray input;
        const char* format;
        bool fromFile;
    } cases[] = {
        {"crlf", "eins\r\nzwei drei\r\nvier und f\xFCnf", "ANSI", false},
        {"lf and cr", "eins\nzwei drei\rvier und f\xFCnf", "ANSI", false},
        {"empty lines", "\r\n\r\nzwei drei", "ANSI", false},
        {"form feed", "eins\fzwei drei", "ANSI", false},
        {"utf-8 mark", "\xEF\xBB\xBFzw\xC3\xB6lf \xE2\x82\xAC\r\nf\xC3\xBCnfzehn \xC3\xA4", "ANSI",
         false},
        {"utf-8 switch", "zw\xC3\xB6lf\nf\xC3\xBCnfzehn \xC3\xA4", "ANSI-utf8,", false},
        {"long line in a file", longLine + "\r\nzwei drei\r\nvier und f\xFCnf", "ANSI", true},
    };
    for (const Case& c : cases) {
        Document d;
        TWPRTFDataBlock* block = nullptr;
        QTemporaryFile file;
        if (c.fromFile) {
            ASSERT_TRUE(file.open());
            file.write(c.input);
            file.seek(0);
            TWPTextReader r(&d.doc);
            r.SetOptions(QLatin1String(c.format));
            block = r.Parse(&file);
        } else {
            block = ReadAs(d.doc, c.input, QLatin1String(c.format));
        }
        ASSERT_NE(block, nullptr) << c.name;
        int32_t n = 0;
        for (TParagraph* p = block->_FFirstPar(); p; p = p->NextPar(), ++n) {
            EXPECT_EQ(p->CharItem.capacity(),
                      std::max<size_t>(size_t(p->CharCount) + 1, p->CharItem.InlineCapacity()))
                << c.name << " line " << n << " " << p->Text().left(20).toStdString();
            EXPECT_EQ(p->CheckCharArrays(), QString()) << c.name << " line " << n;
        }
        EXPECT_GE(n, 2) << c.name;
    }
    // The text itself is that of the lines.
    Document d;
    EXPECT_EQ(Lines(ReadAs(d.doc, "\xEF\xBB\xBFzw\xC3\xB6lf \xE2\x82\xAC\r\nf\xC3\xBCnf",
                           QStringLiteral("ANSI"))),
              (QStringList{QStringLiteral("zw\u00f6lf \u20ac"), QStringLiteral("f\u00fcnf")}));
}

// UTF-8 input is decoded a piece at a time, its lines made while it is
// read: the whole input held as bytes and again as characters cost three
// times the file beside the document. Lines of two- and three-byte
// characters over several pieces, with CR LF and characters cut at the
// pieces' ends, come out whole, each in a block of its own length.
TEST_F(PlainText, Utf8InputIsReadAPieceAtATimeAndKeepsEveryLine) {
    QStringList expected;
    QByteArray input("\xEF\xBB\xBF");
    const QString pattern = QStringLiteral("\u00e4\u20acx \u00f6\u00fc\u00df");
    for (int i = 0; input.size() < (7 << 20) / 2; ++i) {
        QString line;
        for (int k = 0; k < i % 301; ++k)
            line += pattern.at(k % pattern.size());
        expected << line;
        input += line.toUtf8() + (i % 7 == 3 ? "\n" : "\r\n");
    }
    expected << QString();
    Document d;
    TWPTextReader r(&d.doc);
    // The paragraphs being filled while the input is read.
    QSet<const TParagraph*> filled;
    PipeDevice pipe(input, 64 << 10, [&] {
        if (const TParagraph* p = r.CurrentParagraphOrNone()) filled.insert(p);
    });
    TWPRTFDataBlock* block = r.Parse(&pipe);
    EXPECT_GE(filled.size(), 3);
    const QStringList lines = Lines(block);
    ASSERT_EQ(lines.size(), expected.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        ASSERT_EQ(lines[i], expected[i]) << "line " << i;
    int32_t n = 0;
    for (TParagraph* p = block->_FFirstPar(); p; p = p->NextPar(), ++n)
        ASSERT_EQ(p->CharItem.capacity(),
                  std::max<size_t>(size_t(p->CharCount) + 1, p->CharItem.InlineCapacity()))
            << "line " << n;
}

} // namespace
} // namespace verbora

namespace verbora {
namespace {

// Text whose format is detected is UTF-8 when every byte sequence is a
// well-formed UTF-8 character and one of them is beyond ASCII, wherever it
// stands in the file; anything else is cp1252 text, and a format that is
// named is read as named.
TEST_F(PlainText, DetectedTextIsReadAsUtf8WhenItIsUtf8) {
    const QByteArray ascii(65535, 'a');
    struct Case {
        QByteArray input;
        const char* format;
        QString text;
    } cases[] = {
        {"f\xC3\xBCr 5 \xE2\x82\xAC", "AUTO", QStringLiteral("f\u00fcr 5 \u20ac")},
        {"f\xFCr 5 \x80", "AUTO", QStringLiteral("f\u00fcr 5 \u20ac")},
        {"f\xC3\xBCr \xFC", "AUTO", QStringLiteral("f\u00c3\u00bcr \u00fc")},
        {"\xC0\xAF", "AUTO", QStringLiteral("\u00c0\u00af")},
        {"\xED\xA0\x80", "AUTO", QStringLiteral("\u00ed\u00a0\u20ac")},
        {"a\xC3", "AUTO", QStringLiteral("a\u00c3")},
        {"plain", "AUTO", QStringLiteral("plain")},
        {"f\xC3\xBCr", "ANSI", QStringLiteral("f\u00c3\u00bcr")},
        {ascii + "\xC3\xA4", "AUTO", QString::fromLatin1(ascii) + QStringLiteral("\u00e4")},
        {ascii + "\xC3", "AUTO", QString::fromLatin1(ascii) + QStringLiteral("\u00c3")},
    };
    for (const Case& c : cases) {
        Document d;
        QByteArray bytes = c.input;
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        ASSERT_TRUE(d.doc.LoadFromStream(&in, QLatin1String(c.format))) << c.format;
        EXPECT_EQ(Lines(d.body()), QStringList{c.text})
            << c.input.right(12).toHex().constData() << " " << c.format;
    }
}

} // namespace
} // namespace verbora

namespace verbora {
namespace {

// A date, time or page field read from a file is written as the text it
// shows (its result); objects whose result is no text of the line, and
// pairs, whose text lies between them, write nothing.
TEST_F(PlainText, WritersWriteTheTextOfDateAndPageFields) {
    struct Field {
        TWPTextObjType type;
        const char* name;
        const char* result;
        bool opening;
    };
    const Field fields[] = {
        {wpobjTextObject, "DATE", "14.03.2026", false}, {wpobjTextObject, "TIME", "08:15", false},
        {wpobjTextObject, "PAGE", "2", false},          {wpobjTextObject, "NUMPAGES", "3", false},
        {wpobjTextObject, "FORMCHECKBOX", "1", false},  {wpobjTextObject, "DATE", "", false},
        {wpobjMergeField, "DATE", "x", true},
    };
    const QString shown = QStringLiteral("am 14.03.2026 um 08:15, Seite 2 von 3; ");
    const struct {
        const char* format;
        QByteArray bytes;
    } cases[] = {
        {"ANSI", shown.toLatin1()},
        {"ANSI-utf8,", "\xEF\xBB\xBF" + shown.toUtf8()},
        {"UNICODE", Utf16(shown, false)},
    };
    const char* before[] = {"am ", " um ", ", Seite ", " von ", "; ", "", ""};
    for (const auto& c : cases) {
        Document d;
        TParagraph* p = d.body()->FirstPar();
        for (size_t i = 0; i < std::size(fields); ++i) {
            p->Insert(p->CharCount, QLatin1String(before[i]), 0);
            TWPTextObj* obj = p->Append(fields[i].type, QLatin1String(fields[i].name), 0);
            ASSERT_NE(obj, nullptr);
            obj->SetParams(QLatin1String(fields[i].result));
            if (fields[i].opening) obj->SetMode({wpobjUsedPairwise, wpobjIsOpening});
        }
        EXPECT_EQ(WriteAs(d.doc, QLatin1String(c.format)).toHex().toStdString(),
                  c.bytes.toHex().toStdString())
            << c.format;
    }
}

} // namespace
} // namespace verbora

namespace verbora {
namespace {

// A UTF-16 text whose mark says high byte first (FE FF) is read so under
// "AUTO" and "TXT", as one with the mark low byte first is read low byte
// first; the mark is no part of the text.
TEST_F(PlainText, DocumentReadsUtf16InTheOrderItsMarkSays) {
    const QString text = QStringLiteral("\ufeffGr\u00fc\u00dfe \u2013 5 \u20ac\r\nB");
    for (const char* format : {"AUTO", "TXT"}) {
        for (const bool highFirst : {true, false}) {
            SCOPED_TRACE(highFirst);
            Document d;
            QByteArray bytes = Utf16(text, highFirst);
            QBuffer in(&bytes);
            in.open(QIODevice::ReadOnly);
            ASSERT_TRUE(d.doc.LoadFromStream(&in, QLatin1String(format))) << format;
            EXPECT_EQ(Lines(d.body()),
                      (QStringList{QStringLiteral("Gr\u00fc\u00dfe \u2013 5 \u20ac"), "B"}))
                << format;
        }
    }
}

} // namespace
} // namespace verbora
