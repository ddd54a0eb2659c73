/*
 * Checks the counted start-up and shut-down of the engine's global state in one long test. It
 * starts twice, compares the recorded steps with the expected order, inspects the values each step
 * leaves behind, uses a document, then shuts down twice and expects the steps in reverse. Reading
 * the trace also empties it, so each read shows just the steps since the one before. The test
 * needs an engine that is not yet started, and it changes the default locale, which it puts back
 * at the end.
 */
#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/environment.h"
#include "engine/model/paragraph.h"
#include "engine/model/wp_object_kinds.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace verbora;

TEST(DocumentStartup, StepsInOrderAndUndoneInReverse) {
    VerboraDocumentUnitTrace(); // forget earlier runs
    const QLocale before;
    // Set before start-up so that the system's decimal comma differs from the engine's own point;
    // with equal separators the checks below could not tell them apart.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ASSERT_FALSE(VerboraDocumentStarted());
    EXPECT_EQ(GlobalVerboraEnvironment(), nullptr);
    VerboraDocumentStartup();
    VerboraDocumentStartup(); // counted, no second run
    const std::vector<QString> up = VerboraDocumentUnitTrace();
    const std::vector<QString> expectedUp = {
        QStringLiteral("+lock"),          QStringLiteral("+number format"),
        QStringLiteral("+environment"),   QStringLiteral("+outline bullet"),
        QStringLiteral("+base64"),        QStringLiteral("+delimiters"),
        QStringLiteral("+object helper"), QStringLiteral("+version"),
        QStringLiteral("+clipboard key"), QStringLiteral("+inheritance")};
    EXPECT_EQ(up, expectedUp);

    // Everything exists before the first document.
    const TWPEngineFormatSettings& fmt = WPEngineFormatSettings();
    EXPECT_EQ(fmt.DecimalSeparator, QLatin1Char('.'));
    EXPECT_TRUE(fmt.ThousandSeparator.isNull());
    EXPECT_EQ(fmt.SystemDecimalSeparator, QLatin1Char(','));
    ASSERT_NE(GlobalVerboraEnvironment(), nullptr);
    EXPECT_TRUE(
        GlobalVerboraEnvironment()->HasWPObject(QString::fromLatin1(WPTempSaveTextObjHelperClass)));
    EXPECT_TRUE(
        GlobalVerboraEnvironment()->HasWPObject(QString::fromLatin1(WPOUnknownObjectClass)));
    EXPECT_EQ(GlobalRTFDataBlockClassName(), QStringLiteral("TWPRTFDataBlock"));
    EXPECT_EQ(WPOutlineBulletDefaults().BulletChar, 108);
    EXPECT_EQ(WPOutlineBulletDefaults().BulletFont, QStringLiteral("Wingdings"));
    EXPECT_EQ(WPOutlineBulletDefaults().Indent, 360);
    EXPECT_EQ(WPEngineVersionText(), QStringLiteral("9.1.820"));
    const QString key = WPClipboardKey();
    ASSERT_EQ(key.size(), 20);
    // The key's text is not fixed; its length and the range of its characters are what is checked.
    for (QChar c : key) {
        EXPECT_GE(c.unicode(), 65);
        EXPECT_LE(c.unicode(), 96);
    }
    struct B64 {
        char c;
        bool valid;
        int value;
    };
    // Invalid characters give the value 0, the same as 'A', so a caller must test validity before
    // using the value. 'z' is 51 because 26 capitals come before the 26 small letters.
    for (B64 b : {B64{'A', true, 0}, B64{'z', true, 51}, B64{'0', true, 52}, B64{'+', true, 62},
                  B64{'/', true, 63}, B64{'=', false, 0}, B64{'-', false, 0}}) {
        EXPECT_EQ(WPBase64Valid(uint8_t(b.c)), b.valid) << b.c;
        EXPECT_EQ(WPBase64Value(uint8_t(b.c)), b.value) << b.c;
    }
    // These codes are the exceptions; neighbours such as 58 still inherit.
    for (int code : {126, 150, 59, 92, 93, 94, 168, 169})
        EXPECT_FALSE(WPAttrInherits(uint8_t(code))) << code;
    for (int code : {1, 17, 58, 255})
        EXPECT_TRUE(WPAttrInherits(uint8_t(code))) << code;
    struct Delim {
        char16_t c;
        bool is;
    };
    for (Delim d : {Delim{u' ', true}, Delim{u'5', false}, Delim{u'@', true}, Delim{u'A', false},
                    Delim{u'[', true}, Delim{u'_', true}, Delim{u'~', true}, Delim{u'a', false},
                    Delim{char16_t(171), true}, Delim{char16_t(160), true}}) {
        EXPECT_EQ(IsWordDelimiterChar(d.c), d.is) << int(d.c);
    }
    {
        // Scoped so that the document is destroyed before the shut-down takes away the globals it
        // was made with.
        TWPRTFDataCollectionBase doc;
        doc.MakeRTFProps();
        doc.Get(wpIsBody, wpraOnAllPages, QString());
    }

    VerboraDocumentShutdown();
    EXPECT_TRUE(VerboraDocumentStarted()) << "one start-up is still open";
    // The first shut-down just lowers the count, so no step is recorded.
    EXPECT_TRUE(VerboraDocumentUnitTrace().empty());
    VerboraDocumentShutdown();
    const std::vector<QString> down = VerboraDocumentUnitTrace();
    ASSERT_EQ(down.size(), expectedUp.size());
    // mid(1) drops the sign in front of each step name. With ten steps, entry 0 of the way down
    // pairs with entry 9, "inheritance", of the way up.
    for (size_t i = 0; i < down.size(); ++i)
        EXPECT_EQ(down[i].mid(1), expectedUp[expectedUp.size() - 1 - i].mid(1));
    EXPECT_FALSE(VerboraDocumentStarted());
    EXPECT_EQ(GlobalVerboraEnvironment(), nullptr);
    EXPECT_TRUE(WPClipboardKey().isEmpty());
    VerboraDocumentShutdown(); // an extra shut-down does nothing
    EXPECT_TRUE(VerboraDocumentUnitTrace().empty());
    // The locale and the word delimiters belong to the whole process, so both are set up again for
    // the tests that follow.
    QLocale::setDefault(before);
    InitWordDelimiters();
}
