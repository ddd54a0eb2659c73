/*
 * Feeds IniFile with byte strings in memory and with real files in a temporary folder, and checks
 * what it reads, what it writes back and what stays on disk. The tests in memory go from
 * LoadFromBytes through the read and write calls to ToBytes; those on disk give a path to the
 * constructor and go through Load and Save. ReadAll and WriteAll go round IniFile, so the bytes on
 * disk are judged without its own decoding. Every test builds its own objects and folders, so the
 * tests may run in any order.
 */
#include "platform/ini_file.h"
#include "platform/streams.h"

#include "killed_save.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kesto::platform;

namespace {
// A file that can't be opened gives the same empty array as an empty file, so compare the result
// with bytes that are not empty.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// Replaces what the file held, and a short write counts as failure. The QFile closes on return, so
// the bytes are out before a test loads the path.
bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
} // namespace

TEST(IniFile, ReadsValuesWithTheWindowsRules) {
    IniFile ini;
    // PV has blanks on both sides of its equals sign and must still be found as PV. The \\n in the
    // path is a backslash and the letter n in the file, not a line end.
    ini.LoadFromBytes("; comment\r\n[SETUP]\r\nPV = 1 \r\nPfad=C:\\Daten\\n\\x\r\n"
                      "Quoted=\"  a b \"\r\nSingle='x'\r\nnoequals\r\n[Other]\r\nPV=7\r\n");
    struct Case {
        const char16_t* section;
        const char16_t* key;
        QString expected;
    };
    const Case cases[] = {
        {u"SETUP", u"PV", QStringLiteral("1")},
        {u"setup", u"pv", QStringLiteral("1")},                 // names ignore case
        {u"SETUP", u"Pfad", QStringLiteral("C:\\Daten\\n\\x")}, // backslashes literal
        {u"SETUP", u"Quoted", QStringLiteral("  a b ")},        // one pair of quotes dropped
        {u"SETUP", u"Single", QStringLiteral("x")},
        {u"SETUP", u"noequals", QStringLiteral("<none>")},
        {u"Other", u"PV", QStringLiteral("7")},
        {u"Missing", u"PV", QStringLiteral("<none>")},
    };
    // The default differs from every value in the text, so a key that is not found can't pass for
    // an empty value.
    for (const Case& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, QStringLiteral("<none>")), c.expected)
            << QString::fromUtf16(c.key).toStdString();
    EXPECT_EQ(ini.ReadSections(), QStringList({"SETUP", "Other"}));
    // The keys come in file order and in the file's spelling, whatever the case of the name asked
    // for; noequals is no key, as its line has no equals sign.
    EXPECT_EQ(ini.ReadSection(u"setup"), QStringList({"PV", "Pfad", "Quoted", "Single"}));
}

TEST(IniFile, GarbageIntegersGiveTheDefault) {
    struct Case {
        const char* text;
        int32_t expected;
    };
    // The whole text, less the blanks around it, must be a number of 32 bits: 1a and 1.5 give 99,
    // not the 1 they begin with. Hex digits are taken as a bit pattern, so $FFFFFFFF is -1, while
    // the decimal 2147483648 is one over INT32_MAX and gives the default.
    const Case cases[] = {
        {"1", 1},
        {" 1 ", 1},
        {"-5", -5},
        {"$10", 16},
        {"0x1f", 31},
        {"$FFFFFFFF", -1},
        {"abc", 99},
        {"1a", 99},
        {"", 99},
        {"1.5", 99},
        {"99999999999", 99},
        {"-", 99},
        {"$", 99},
        {"2147483647", INT32_MAX},
        {"2147483648", 99},
        {"-2147483648", INT32_MIN},
        {"\xef\xbc\x91", 99}, // full-width 1
    };
    for (const Case& c : cases) {
        IniFile ini;
        // The byte order mark fixes the encoding as UTF-8, so the three bytes of the last case
        // arrive as one full-width digit, which must not count as a digit.
        ini.LoadFromBytes(QByteArray("\xEF\xBB\xBF[S]\nK=") + c.text + "\n");
        EXPECT_EQ(ini.ReadInteger(u"S", u"K", 99), c.expected) << c.text;
    }
}

TEST(IniFile, DecodesCp1252Utf8AndUtf16) {
    IniFile a;
    // Text without a byte order mark. The byte 0x80 is the euro sign in CP1252 but a control
    // character in Latin-1, so it tells the two apart.
    a.LoadFromBytes("[S]\r\nK=Gr\xfc\xdf \x80\r\n");
    EXPECT_EQ(a.ReadString(u"S", u"K"), QStringLiteral("Grüß €"));
    EXPECT_EQ(a.Encoding(), IniEncoding::Cp1252);
    IniFile b;
    b.LoadFromBytes("\xEF\xBB\xBF[S]\nK=Gr\xc3\xbc\xc3\x9f\n");
    EXPECT_EQ(b.ReadString(u"S", u"K"), QStringLiteral("Grüß"));
    EXPECT_EQ(b.Encoding(), IniEncoding::Utf8Bom);
    IniFile c;
    const QString text = QStringLiteral("[S]\r\nK=\u00e4\r\n");
    // FF FE marks little-endian UTF-16. The length is doubled because size() counts units of two
    // bytes.
    c.LoadFromBytes(QByteArray("\xFF\xFE") +
                    QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2));
    EXPECT_EQ(c.ReadString(u"S", u"K"), QStringLiteral("ä"));
}

TEST(IniFile, WritingKeepsOrderCommentsAndUnknownLines) {
    const QByteArray original = "; Kopf\r\n[A]\r\nx=1\r\n?? kaputt ??\r\n\r\n[B]\r\ny=2\r\n";
    IniFile ini;
    ini.LoadFromBytes(original);
    EXPECT_EQ(ini.ToBytes(), original);               // unchanged file round-trips byte for byte
    ini.WriteString(u"a", u"X", QStringLiteral("5")); // existing key keeps its spelling
    ini.WriteString(u"A", u"neu", QStringLiteral("C:\\t")); // after the section's last line
    ini.WriteString(u"C", u"z", QStringLiteral("3"));       // new section at the end
    // The key neu goes below the last line of [A] that is not blank, so the blank line still parts
    // [A] from [B]. The new section gets a blank line before it, and the backslash is written as
    // it is.
    EXPECT_EQ(ini.ToBytes(), QByteArray("; Kopf\r\n[A]\r\nx=5\r\n?? kaputt ??\r\nneu=C:\\t\r\n\r\n"
                                        "[B]\r\ny=2\r\n\r\n[C]\r\nz=3\r\n"));
    // Y and c differ in case from the file's y and C: deleting matches names the way reading does.
    ini.DeleteKey(u"B", u"Y");
    ini.EraseSection(u"c");
    EXPECT_FALSE(ini.ValueExists(u"B", u"y"));
    EXPECT_FALSE(ini.SectionExists(u"C"));
    EXPECT_TRUE(ini.ValueExists(u"A", u"neu"));
}

TEST(IniFile, ValuesCp1252CannotHoldSwitchTheFileToUtf8) {
    IniFile ini;
    ini.LoadFromBytes("[S]\r\nK=\xe4\r\n");
    // Greek letters have no CP1252 byte, so the whole file changes to UTF-8. The ä loaded as the
    // single byte 0xE4 has to be encoded anew as well; copied as it was, it would not be valid
    // UTF-8.
    ini.WriteString(u"S", u"PW", QStringLiteral("\u03b1\u03b2"));
    ini.WriteString(u"S", u"Two", QStringLiteral("a\r\nb")); // no line split
    const QByteArray bytes = ini.ToBytes();
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    IniFile back;
    back.LoadFromBytes(bytes);
    EXPECT_EQ(back.ReadString(u"S", u"PW"), QStringLiteral("\u03b1\u03b2"));
    EXPECT_EQ(back.ReadString(u"S", u"K"), QStringLiteral("ä"));
    // CR and LF each became a blank, hence two of them. Written raw, they would have made b a line
    // of its own.
    EXPECT_EQ(back.ReadString(u"S", u"Two"), QStringLiteral("a  b"));
}

TEST(IniFile, LoadAndSaveOnDisk) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Missing and Unreadable are separate results, so a caller can tell settings that don't exist
    // yet from a path that exists but can't be read.
    IniFile missing(dir.filePath("none.ini"));
    EXPECT_EQ(missing.Load(), IniLoadResult::Missing);
    IniFile folder(dir.path()); // a folder is no INI file
    EXPECT_EQ(folder.Load(), IniLoadResult::Unreadable);

    const QString path = dir.filePath("setup.ini");
    ASSERT_TRUE(WriteAll(path, "[SETUP]\r\nPV=1\r\n"));
    IniFile ini(path);
    ASSERT_EQ(ini.Load(), IniLoadResult::Ok);
    EXPECT_EQ(ini.ReadInteger(u"Setup", u"pv", 0), 1);
    ini.WriteInteger(u"SETUP", u"PV", 0);
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(ReadAll(path), QByteArray("[SETUP]\r\nPV=0\r\n"));

    // Save doesn't create the folders of its path; it returns false.
    IniFile nowhere(dir.filePath("no/such/folder/x.ini"));
    nowhere.WriteString(u"S", u"K", QStringLiteral("v"));
    EXPECT_FALSE(nowhere.Save());
}

TEST(IniFile, OversizedFileIsRefused) {
    QTemporaryDir dir;
    const QString path = dir.filePath("big.ini");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One byte over the limit is the smallest size that must be refused, and resize reaches it
    // without a buffer of that size.
    ASSERT_TRUE(f.resize(IniFile::kMaxFileSize + 1));
    f.close();
    IniFile ini(path);
    EXPECT_EQ(ini.Load(), IniLoadResult::Unreadable);
    EXPECT_TRUE(ini.ReadSections().isEmpty());
}

// The settings file saved by a process that is killed between writing the
// new file beside it and renaming it: the old settings stay under the name,
// the new ones under "<name>.XXXXXX.kesto-save", and the next read or save
// of the settings removes that at once (no save holds it any more).
TEST(IniFile, AKilledSaveLeavesNoTemporaryFileAfterTheNextReadOrSave) {
    if (!kesto::test::kCanKillAtRename) GTEST_SKIP() << "no system-call watch on this machine";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Kesto Text.ini"));
    ASSERT_TRUE(WriteAll(path, "[Ansicht]\r\nZoom=100\r\n"));
    const QByteArray before = ReadAll(path);
    IniFile ini(path);
    ini.Load();
    // The 150 stays in this object through both rounds, while the file on disk is at 100 at the
    // start of each.
    ini.WriteInteger(u"Ansicht", u"Zoom", 150);
    enum class Next { Read, Save };
    for (const Next next : {Next::Read, Next::Save}) {
        SCOPED_TRACE(int(next));
        ASSERT_TRUE(kesto::test::KillSaveAtRename([&] { ini.Save(); }));
        EXPECT_EQ(ReadAll(path), before);
        // The leftover has to be seen here first; otherwise the empty list at the end of the round
        // could also mean that none was ever made.
        const QStringList left = kesto::test::FilesBeside(path);
        ASSERT_EQ(left.size(), 1) << left.join(' ').toStdString();
        EXPECT_TRUE(left[0].startsWith(QStringLiteral("Kesto Text.ini.")));
        EXPECT_TRUE(left[0].endsWith(QStringLiteral(".kesto-save")));
        EXPECT_TRUE(ReadAll(dir.filePath(left[0])).contains("Zoom=150"));
        if (next == Next::Read) {
            // A second object, because ini already holds 150 in memory: the 100 can only come from
            // the file.
            IniFile again(path);
            EXPECT_EQ(again.Load(), IniLoadResult::Ok);
            EXPECT_EQ(again.ReadInteger(u"Ansicht", u"Zoom", 0), 100);
        } else {
            ASSERT_TRUE(ini.Save());
            EXPECT_TRUE(ReadAll(path).contains("Zoom=150"));
            // Puts the old settings back, as a round expects to find them on disk after its killed
            // save.
            ASSERT_TRUE(WriteAll(path, before));
        }
        EXPECT_EQ(kesto::test::FilesBeside(path), QStringList());
    }
}

// Only files of the exact leftover form of our own saves beside an
// existing target go: a user's files beside it stay, however old, even
// those that look like another program's temporary names.
TEST(SaveLeftovers, OnlyTheTemporaryNamesOfOurSaves) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("brief.rtf"));
    struct Case {
        const char* name;
        bool leftover;
    };
    // A leftover is the target's full name, a dot, exactly six letters or digits and .kesto-save
    // in lower case. Most false rows miss this by one thing: Xy3k9 has five characters, Xy3k9Q7
    // seven, Xy-k9Q a hyphen.
    const Case cases[] = {
        {"brief.rtf.Xy3k9Q.kesto-save", true},
        {"brief.rtf.000000.kesto-save", true},
        {"brief.rtf.backup", false},
        {"brief.rtf.entwurf", false},
        {"brief.rtf.Xy12ab", false},
        {"brief.rtf.000000", false},
        {"brief.rtf.Xy3k9.kesto-save", false},
        {"brief.rtf.Xy3k9Q7.kesto-save", false},
        {"brief.rtf.Xy-k9Q.kesto-save", false},
        {"brief.rtf.Xy3k9Q.kesto-save~", false},
        {"brief.rtf.Xy3k9Q.kesto-sav", false},
        {"brief.rtf.Xy3k9Q.Kesto-Save", false},
        {"brief.rtf.Xy3k9Q.kesto-save.rtf", false},
        {"b.rtf.Xy3k9Q.kesto-save", false},
        {"brief.rtf~", false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteAll(dir.filePath(QString::fromLatin1(c.name)), "x"));
        // All the files are made old, so a file that stays can't owe that to its age.
        ASSERT_TRUE(kesto::test::AgeFile(dir.filePath(QString::fromLatin1(c.name)), 3600));
    }
    // Without the target nothing is a leftover of it.
    EXPECT_EQ(RemoveSaveLeftovers(target), 0);
    ASSERT_TRUE(WriteAll(target, "doc"));
    // Counted from the table, 2 at present, so a new row needs no change here.
    int expected = 0;
    for (const Case& c : cases)
        expected += c.leftover;
    EXPECT_EQ(RemoveSaveLeftovers(target), expected);
    for (const Case& c : cases)
        EXPECT_EQ(QFileInfo::exists(dir.filePath(QString::fromLatin1(c.name))), !c.leftover)
            << c.name;
}

// The empty section name reads the values before the first section.
TEST(IniFile, ValuesBeforeTheFirstSection) {
    IniFile ini;
    // The same key stands in both places with different values, so a lookup in the wrong place
    // shows up at once.
    ini.LoadFromBytes("; Kopf\r\nPdfDll=kopf.so\r\n[PDF]\r\nPdfDll=abschnitt.so\r\n");
    EXPECT_EQ(ini.ReadString(u"", u"pdfdll"), QStringLiteral("kopf.so"));
    EXPECT_EQ(ini.ReadString(u"PDF", u"PdfDll"), QStringLiteral("abschnitt.so"));
    EXPECT_TRUE(ini.ValueExists(u"", u"PdfDll"));
    EXPECT_EQ(ini.ReadSection(u""), QStringList({"PdfDll"}));
    IniFile sectionFirst;
    sectionFirst.LoadFromBytes("[PDF]\r\nPdfDll=abschnitt.so\r\n");
    // With a section header on the first line nothing stands before it, and the empty name must
    // not fall through to that section.
    EXPECT_EQ(sectionFirst.ReadString(u"", u"PdfDll", QStringLiteral("<none>")),
              QStringLiteral("<none>"));
    EXPECT_FALSE(sectionFirst.ValueExists(u"", u"PdfDll"));
    EXPECT_FALSE(sectionFirst.ValueExists(u"Fehlt", u"PdfDll"));
}
