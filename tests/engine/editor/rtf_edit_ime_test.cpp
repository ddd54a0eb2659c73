// Input-method composition: commits by the input method's language, the
// preedit overlay at the caret, and what the editor tells the input method.
#include "rtf_edit_fixture.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/document/text_reader.h"
#include "engine/editor/edit_control_messages.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/char_attr_interface.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_units.h"
#include "platform/graphics/fixed_metric_measure_device.h"

#include <QInputMethodEvent>
#include <QLocale>

#include <gtest/gtest.h>

namespace verbora {
namespace {

using testing::EditingEngineUnit;
using testing::Pump;
using testing::ShownEditor;

// Sets the input method's language for one scope.
class ScopedInputLanguage {
public:
    // Keeps the source that was set before and puts in one that always answers the given locale.
    // The lambda holds its own copy of the locale, since the parameter is gone when the editor
    // asks.
    explicit ScopedInputLanguage(QLocale locale) : FSaved(WPInputLanguageSource()) {
        WPInputLanguageSource() = [locale] { return locale; };
    }
    // Puts the saved source back however the scope ends, so a failed assertion does not leak a
    // language into later tests.
    ~ScopedInputLanguage() { WPInputLanguageSource() = FSaved; }

private:
    TWPInputLanguageSource FSaved;
};

class InputMethod : public ::testing::Test {
protected:
    void SetUp() override {
        edit = ShownEditor::Make();
        testing::FillAndFormat(*edit, {QStringLiteral("Hallo"), QStringLiteral("Welt")}, 11906,
                               16838, &device);
        Pump();
        par = edit->Memo()->Body()->FirstPar();
        // Behind the last letter of "Hallo", so committed text is appended and its first character
        // has index 5.
        edit->TextCursor()->MoveTo(par, 5);
    }
    // One event carries both the composition and the commit. An empty text with a preedit is a
    // composition still under way. sendEvent delivers before it returns, so the caller can check
    // the result at once.
    void Commit(const QString& text, const QString& preedit = QString()) {
        QInputMethodEvent ev(preedit, {});
        ev.setCommitString(text);
        QCoreApplication::sendEvent(edit.get(), &ev);
    }
    // Resolves the character's attribute index through the document's attribute cache; -1 means
    // that the character has no character set of its own, which differs from character set 0.
    int32_t Charset(int32_t i) {
        TWPCharAttr ca;
        edit->GetRTData()->RTFProps()->Attributes()->GetCharAttr(par->CharAttr[i], ca);
        return ca.HasCode(WPAT_CharCharset) ? ca.Value(WPAT_CharCharset) : -1;
    }
    // Counts the positions whose object bears the symbol name; other objects and positions without
    // an object do not count.
    int Symbols() {
        int n = 0;
        for (int32_t i = 0; i < par->CharCount; ++i)
            if (par->IsCharObject(i) && par->GetObjectRef(i) &&
                par->GetObjectRef(i)->Name() == QLatin1String(WPSymbolObjectName))
                ++n;
        return n;
    }

    EditingEngineUnit unit;
    testing::LayoutUnit layout;
    kesto::platform::FixedMetricMeasureDevice device;
    // Declared after the device it is formatted with. Members are destroyed in reverse order, so
    // the editor goes first and the device outlives it.
    std::unique_ptr<TWPCustomRtfEdit> edit;
    TParagraph* par = nullptr;
};

TEST_F(InputMethod, TheWindowTakesCompositions) {
    EXPECT_TRUE(edit->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_TRUE(edit->inputMethodQuery(Qt::ImEnabled).toBool());
}

TEST_F(InputMethod, CommitsGoInByTheInputMethodsLanguage) {
    // A code point above U+FFFF takes two UTF-16 units, yet the test expects it as one symbol
    // object, a single '#'.
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    struct Case {
        const char* what;
        QLocale locale;
        int32_t language;
        QString commit;
        QString text; // the paragraph afterwards, '#' a symbol object
        int symbols;
    } cases[] = {
        {"Chinese under a Chinese input method", QLocale(QLocale::Chinese, QLocale::China), 2052,
         QStringLiteral("中文"), QStringLiteral("Hallo中文"), 0},
        {"Japanese", QLocale(QLocale::Japanese, QLocale::Japan), 1041, QStringLiteral("日本"),
         QStringLiteral("Hallo日本"), 0},
        {"Korean", QLocale(QLocale::Korean, QLocale::SouthKorea), 1042, QStringLiteral("한국"),
         QStringLiteral("Hallo한국"), 0},
        {"an accented letter under German", QLocale(QLocale::German, QLocale::Germany), 1031,
         QStringLiteral("é"), QStringLiteral("Halloé"), 0},
        {"an emoji under German", QLocale(QLocale::German, QLocale::Germany), 1031, emoji,
         QStringLiteral("Hallo#"), 1},
        {"Arabic takes the symbol path", QLocale(QLocale::Arabic, QLocale::Egypt), 1025,
         QStringLiteral("ab") + emoji, QStringLiteral("Halloab#"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one paragraph, so the text and the caret are reset before each commit.
        par->SetText(QStringLiteral("Hallo"));
        edit->TextCursor()->MoveTo(par, 5);
        TWPOwnedCharAttrInterface* def = edit->GetRTData()->DefaultAttr();
        // Gives the default attributes a known character set, so the check after the commit can
        // tell whether it was changed for good.
        def->SetIntValue(WPAT_CharCharset, 0);
        ScopedInputLanguage language(c.locale);
        Commit(c.commit);
        EXPECT_EQ(edit->IMEKeyboard(), c.language);
        QString text;
        for (int32_t i = 0; i < par->CharCount; ++i)
            text += par->IsCharObject(i) ? QChar(u'#') : QChar(par->CharItem[size_t(i)]);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(Symbols(), c.symbols);
        // The document's character set is the one it had.
        int32_t charset = -1;
        EXPECT_TRUE(def->GetIntValue(WPAT_CharCharset, charset));
        EXPECT_EQ(charset, 0);
        if (c.language == 2052) {
            // The composed text carries the engine's character set.
            EXPECT_EQ(Charset(5), CodePageToCharset(edit->Memo()->_CodePage));
            // Ties the result to code page 936, simplified Chinese; the check before it would also
            // pass if the engine's code page were wrong.
            EXPECT_EQ(Charset(5), CodePageToCharset(936));
        }
        EXPECT_TRUE(edit->PreeditText().isEmpty());
    }
}

TEST_F(InputMethod, ARefusedChangeInsertsNothing) {
    ScopedInputLanguage language(QLocale(QLocale::Chinese, QLocale::China));
    // The handler refuses every change, so the commit has to be dropped as a whole and the
    // paragraph stays as it was.
    edit->BeforeChange = [](TWPCustomRtfEdit*, bool& allow) { allow = false; };
    Commit(QStringLiteral("中文"));
    EXPECT_EQ(par->Text(), QStringLiteral("Hallo"));
}

TEST_F(InputMethod, ThePreeditIsShownAtTheCaretAndNeverInserted) {
    ScopedInputLanguage language(QLocale(QLocale::Chinese, QLocale::China));
    // Composition only, nothing committed: the text has to show in the overlay while the paragraph
    // keeps its five letters.
    Commit(QString(), QStringLiteral("nihao"));
    EXPECT_EQ(par->Text(), QStringLiteral("Hallo"));
    EXPECT_EQ(edit->PreeditText(), QStringLiteral("nihao"));
    QWidget* overlay = edit->PreeditOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->property("text").toString(), QStringLiteral("nihao"));
    const QRect caret = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    EXPECT_EQ(overlay->pos(), caret.topLeft());
    // The overlay follows the caret.
    edit->TextCursor()->MoveTo(par, 1);
    edit->DoChangeCursorPos();
    const QRect moved = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // Position 1 lies left of position 5 on the same line, which proves that the caret rectangle
    // really moved before the overlay is compared with it.
    EXPECT_LT(moved.left(), caret.left());
    EXPECT_EQ(overlay->pos(), moved.topLeft());
    // The commit replaces the composition.
    Commit(QStringLiteral("你好"));
    // The commit goes in at the moved caret, between "H" and "allo", not where the composition
    // began.
    EXPECT_EQ(par->Text(), QStringLiteral("H你好allo"));
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_TRUE(edit->PreeditText().isEmpty());
}

TEST_F(InputMethod, QueriesFollowTheCaret) {
    struct Case {
        TParagraph* par;
        int32_t pos;
    } cases[] = {{par, 0}, {par, 3}, {par, 5}, {par->NextPar(), 2}};
    // Holds the rectangle of the case before, so a query that always gives the same answer fails.
    QRect last;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pos);
        edit->TextCursor()->MoveTo(c.par, c.pos);
        int32_t X = 0, Y = 0, W = 0, H = 0;
        ASSERT_TRUE(edit->GetCursorXYWH(X, Y, W, H));
        const QRect rect = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        // GetCursorXYWH counts from the viewport and the query from the editor widget, so the
        // viewport's offset is added.
        EXPECT_EQ(rect.topLeft(), edit->viewport()->pos() + QPoint(X, Y));
        EXPECT_EQ(rect.height(), H);
        EXPECT_NE(rect, last);
        last = rect;
        EXPECT_EQ(edit->inputMethodQuery(Qt::ImCursorPosition).toInt(), c.pos);
        // The surrounding text is the caret's whole paragraph, which is why the position within
        // the paragraph serves as the cursor position too.
        EXPECT_EQ(edit->inputMethodQuery(Qt::ImSurroundingText).toString(), c.par->Text());
        // Without a selection the anchor and the cursor are the same position.
        EXPECT_EQ(edit->inputMethodQuery(Qt::ImAnchorPosition).toInt(), c.pos);
    }
    // A selection within the paragraph gives the anchor its other end.
    edit->TextCursor()->MoveTo(par, 1);
    edit->TextCursor()->SelectFromHere(par, 1);
    // Positions 1 to 4 of "Hallo" cover "all". With the caret at 4, the anchor has to be the other
    // end, 1.
    edit->TextCursor()->SelectToHere(par, 4);
    edit->TextCursor()->MoveTo(par, 4, false, false);
    EXPECT_EQ(edit->inputMethodQuery(Qt::ImCurrentSelection).toString(), QStringLiteral("all"));
    EXPECT_EQ(edit->inputMethodQuery(Qt::ImAnchorPosition).toInt(), 1);
    // The font is the typing font at the zoom, 11 pt without a size.
    const QFont font = edit->inputMethodQuery(Qt::ImFont).value<QFont>();
    // Qt gives -1 as pixel size for a font set in points, so this also asks for a font sized in
    // pixels.
    EXPECT_GT(font.pixelSize(), 0);
}

TEST(LanguageIds, OfLocales) {
    // Taiwan and Hong Kong share 1028, apart from China's 2052. For German the country makes no
    // difference: Austria gives 1031, as Germany does in the commit test. The C locale names no
    // language and gives 0.
    struct Case {
        QLocale locale;
        int32_t id;
    } cases[] = {
        {QLocale(QLocale::Chinese, QLocale::China), 2052},
        {QLocale(QLocale::Chinese, QLocale::Taiwan), 1028},
        {QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::HongKong), 1028},
        {QLocale(QLocale::Hindi, QLocale::India), 1081},
        {QLocale(QLocale::Indonesian, QLocale::Indonesia), 1057},
        {QLocale(QLocale::Vietnamese, QLocale::Vietnam), 1066},
        {QLocale(QLocale::Arabic, QLocale::SaudiArabia), 1025},
        {QLocale(QLocale::German, QLocale::Austria), 1031},
        {QLocale::c(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WPLanguageIdOfLocale(c.locale), c.id) << c.locale.name().toStdString();
}

} // namespace
} // namespace verbora
