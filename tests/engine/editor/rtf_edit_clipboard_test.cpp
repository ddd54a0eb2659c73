// Copy, cut and paste through the clipboard of the offscreen platform: the
// formats offered per option set, the security modes, the events, the
// private formats (enciphered native format, attribute text), the choice of
// the pasted format, the paste modes, the automatic blank and one undo step
// per paste.
#include "rtf_edit_load_save_fixture.h"

#include "engine/document/cursor_attr_interfaces.h"
#include "engine/document/document_calc.h"
#include "engine/document/environment.h"
#include "engine/document/section_props.h"
#include "engine/document/wp_object_factory.h"
#include "engine/editor/clipboard_formats.h"
#include "engine/model/attr_cache.h"
#include "engine/model/char_attr.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_object.h"
#include <QScreen>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <stdexcept>

namespace verbora {
namespace {

using testing::EditorTextTest;
using testing::FormatsUnit;

const QString kNativeMime = WPClipboardMimeType("VERBORA Format");
// The data under this type is a count of four bytes followed by the enciphered native bytes. The
// tests take the block apart at offset 4 and build altered ones with CountPrefixed.
const QString kCipherMime = WPClipboardMimeType("VERBORA_X_Format");
// Attribute text in three parts divided by the byte 1: the first acts on the paragraph, the second
// on the characters, and "##" stands for a part left out.
const QString kStylesMime = WPClipboardMimeType("VERBORA_X_Styles");
const QString kHTMLMime = WPClipboardMimeType("HTML Format");
const QString kRTFMime = WPClipboardMimeType("Rich Text Format");
const QString kText = QString::fromLatin1(kMimePlainText);

QClipboard* Clipboard() {
    return QGuiApplication::clipboard();
}

// A set, so the order in which the platform lists the formats plays no part in a comparison.
// Without clipboard data the set is empty.
std::set<QString> Offered() {
    std::set<QString> out;
    if (const QMimeData* d = Clipboard()->mimeData())
        for (const QString& f : d->formats())
            out.insert(f);
    return out;
}

// Replaces the whole content of the clipboard, so the formats given are the ones a paste can
// choose from. release() is needed because QClipboard takes ownership of the data object.
void Offer(const std::vector<std::pair<QString, QByteArray>>& items) {
    auto data = std::make_unique<QMimeData>();
    for (const auto& [mime, bytes] : items)
        data->setData(mime, bytes);
    Clipboard()->setMimeData(data.release());
}

// RC4 with a key of our own: what another run of the program, which drew
// another key, would have put on the clipboard.
QByteArray ForeignCipher(QByteArray data) {
    const QByteArray key("another-run-key-0123");
    // The key schedule starts from the identity table and swaps entries under the control of the
    // key, which is repeated as often as needed to cover 256 steps. The casts to uint8_t matter
    // because char may be signed, and a negative value would upset the index.
    std::array<uint8_t, 256> S{};
    for (int i = 0; i < 256; ++i)
        S[size_t(i)] = uint8_t(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + S[size_t(i)] + uint8_t(key[i % key.size()])) & 0xFF;
        std::swap(S[size_t(i)], S[size_t(j)]);
    }
    // The key stream is combined with the data by exclusive or, so the length stays the same. A
    // block built from the result can carry a correct count and still fail to turn into native
    // data.
    for (int n = 0, i = 0, j = 0; n < data.size(); ++n) {
        i = (i + 1) & 0xFF;
        j = (j + S[size_t(i)]) & 0xFF;
        std::swap(S[size_t(i)], S[size_t(j)]);
        data[n] = char(uint8_t(data[n]) ^ S[size_t((S[size_t(i)] + S[size_t(j)]) & 0xFF)]);
    }
    return data;
}

// Puts the count in front, lowest byte first: 258 becomes the bytes 2, 1, 0, 0. The count is
// passed separately from the body so that a test can state one that does not fit.
QByteArray CountPrefixed(const QByteArray& body, uint32_t count) {
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = char((count >> (8 * i)) & 0xFF);
    return out + body;
}

// A writer (reader) of the registry that records the format string it is
// given; it answers to one name.
class RecordingWriter : public testing::TagTextWriter {
public:
    // The log is borrowed, not owned. It has to live at least as long as the writers made with it.
    RecordingWriter(TWPRTFDataCollectionBase* doc, QStringList* log)
        : TagTextWriter(doc), FLog(log) {}
    // The text is noted before the base class gets it, and the base class still receives it
    // unchanged, so recording does not alter how the writer behaves.
    void SetOptions(const QString& optstr) override {
        FLog->append(optstr);
        TagTextWriter::SetOptions(optstr);
    }

private:
    QStringList* FLog;
};

// Builds a registry entry that answers to one format name, in upper or lower case. The caller owns
// the entry and the registry is handed a bare pointer, so the entry must be unregistered before
// the unique_ptr lets go of it.
std::unique_ptr<TVerboraReaderWriterClass> RecordingWriterClass(const QString& name,
                                                                QStringList* log) {
    auto cls = std::make_unique<TVerboraReaderWriterClass>();
    cls->ClassName = QStringLiteral("TRec") + name;
    cls->AcceptsFormatName = [name](const QString& n) {
        return n.compare(name, Qt::CaseInsensitive) == 0;
    };
    cls->Create = [log](TWPRTFDataCollectionBase* doc) -> std::unique_ptr<TVerboraReaderWriter> {
        return std::make_unique<RecordingWriter>(doc, log);
    };
    return cls;
}

class RecordingReader : public testing::TagTextReader {
public:
    RecordingReader(TWPRTFDataCollectionBase* doc, QStringList* log)
        : TagTextReader(doc), FLog(log) {}
    // The counterpart for pasting: what is noted here is the format string that the paste code put
    // together for the chosen reader.
    void SetOptions(const QString& optstr) override {
        FLog->append(optstr);
        TagTextReader::SetOptions(optstr);
    }

private:
    QStringList* FLog;
};

// The class name gets another prefix than the writers' entries, so a reader and a writer for the
// same format do not share a class name.
std::unique_ptr<TVerboraReaderWriterClass> RecordingReaderClass(const QString& name,
                                                                QStringList* log) {
    auto cls = std::make_unique<TVerboraReaderWriterClass>();
    cls->ClassName = QStringLiteral("TRecR") + name;
    cls->AcceptsFormatName = [name](const QString& n) {
        return n.compare(name, Qt::CaseInsensitive) == 0;
    };
    cls->Create = [log](TWPRTFDataCollectionBase* doc) -> std::unique_ptr<TVerboraReaderWriter> {
        return std::make_unique<RecordingReader>(doc, log);
    };
    return cls;
}

// Puts the registry's lists aside for the life of the object; the classes
// given are the only ones.
class OnlyTheseFormats {
public:
    // The registered lists are copied first and the loops run over the copies, because
    // unregistering changes the registry's own lists. The classes passed in must outlive this
    // object; the tests see to that by declaring them before it.
    OnlyTheseFormats(std::initializer_list<const TVerboraReaderWriterClass*> readers,
                     std::initializer_list<const TVerboraReaderWriterClass*> writers)
        : env(GlobalVerboraEnvironment()), FReaders(env->ReaderList()), FWriters(env->WriterList()),
          FMineR(readers), FMineW(writers) {
        for (const auto* c : FReaders)
            env->UnRegisterReader({c});
        for (const auto* c : FWriters)
            env->UnRegisterWriter({c});
        for (const auto* c : FMineR)
            env->RegisterReader({c});
        for (const auto* c : FMineW)
            env->RegisterWriter({c});
    }
    // Takes out the test's own classes before the former ones return, so the two groups are never
    // registered side by side. As a destructor it also runs when an assertion ends the test early.
    ~OnlyTheseFormats() {
        for (const auto* c : FMineR)
            env->UnRegisterReader({c});
        for (const auto* c : FMineW)
            env->UnRegisterWriter({c});
        for (const auto* c : FReaders)
            env->RegisterReader({c});
        for (const auto* c : FWriters)
            env->RegisterWriter({c});
    }

private:
    // Has to stay the first member: members are initialised in the order of their declaration, and
    // the two saved lists are read through this pointer.
    TVerboraBasicEnviroment* env;
    std::vector<const TVerboraReaderWriterClass*> FReaders, FWriters, FMineR, FMineW;
};

// Tells whether some writer, registered by the program or by a test, accepts the name.
bool HasWriter(const char* name) {
    for (const auto* c : GlobalVerboraEnvironment()->WriterList())
        if (c->DoAcceptsFormatName(QString::fromLatin1(name))) return true;
    return false;
}

// Starts each test with the paragraphs "ab" and "zweite Zeile", an empty clipboard and no security
// mode. The clipboard and the global modes belong to the process and would otherwise carry over
// from one test to the next.
class ClipboardTest : public EditorTextTest {
protected:
    void SetUp() override {
        Make({QStringLiteral("ab"), QStringLiteral("zweite Zeile")});
        Clipboard()->clear();
        WPGlobalSecurityModes() = {};
    }
    // Resets the global modes even when an assertion ended the test before its own reset was
    // reached.
    void TearDown() override { WPGlobalSecurityModes() = {}; }
    // Selects characters [from, to) of the top paragraph n.
    void Select(int n, int from, int to) {
        cur->MoveTo(Top(n), from);
        cur->SelectFromHere(Top(n), from);
        cur->SelectToHere(Top(n), to);
    }
    FormatsUnit formats;
};

// ---------------------------------------------------------------------------
// Copy
// ---------------------------------------------------------------------------

TEST_F(ClipboardTest, CopyOffersTheFormatsTheOptionsLeave) {
    struct Case {
        const char* name;
        TWPClipboardOptions options;
        std::set<QString> offered;
    };
    // Text is offered under one type whether it comes from the Unicode or the ANSI writer. So
    // leaving out Unicode alone still leaves text there, and both options are needed to make it
    // vanish.
    const Case cases[] = {
        {"all", {}, {kNativeMime, kRTFMime, kText}},
        {"no rtf", {wpcoDontCopyRTF}, {kNativeMime, kText}},
        {"no native", {wpcoDontCopyVERBORA}, {kRTFMime, kText}},
        {"ansi text", {wpcoDontCopyUNICODE}, {kNativeMime, kRTFMime, kText}},
        {"no text", {wpcoDontCopyUNICODE, wpcoDontCopyANSI}, {kNativeMime, kRTFMime}},
        {"nothing",
         {wpcoDontCopyUNICODE, wpcoDontCopyANSI, wpcoDontCopyRTF, wpcoDontCopyVERBORA},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so a format left by the case before cannot pass for one offered
        // now. The "nothing" case depends on it.
        Clipboard()->clear();
        // Characters 0 to 5 of "zweite Zeile", that is "zweite", the text checked below.
        Select(1, 0, 6);
        edit->SetClipboardOptions(c.options);
        edit->CopyToClipboard(false);
        EXPECT_EQ(Offered(), c.offered);
        if (c.offered.count(kText)) {
            EXPECT_EQ(Clipboard()->mimeData()->data(kText), QByteArray("zweite"));
        }
    }
}

TEST_F(ClipboardTest, HTMLIsOfferedOnlyWhenAskedForAndAWriterIsThere) {
    QStringList log;
    auto html = RecordingWriterClass(QStringLiteral("HTML"), &log);
    // The writer is registered before the first copy, so that copy shows that a writer alone is
    // not enough and the option is needed too.
    GlobalVerboraEnvironment()->RegisterWriter({html.get()});
    Select(1, 0, 6);
    edit->CopyToClipboard(false);
    EXPECT_EQ(Offered().count(kHTMLMime), 0u);
    edit->SetClipboardOptions({wpcoAlsoCopyHTML});
    edit->CopyToClipboard(false);
    EXPECT_EQ(Offered().count(kHTMLMime), 1u);
    // Must happen before html goes out of scope, since the registry holds its bare address. The
    // wpcoAlsoCopyHTML option stays set, which leaves the missing writer as the one difference for
    // the next copy.
    GlobalVerboraEnvironment()->UnRegisterWriter({html.get()});
    // The program may have an HTML writer of its own in the registry. Then the format would
    // rightly still be offered, so the check is left out.
    if (!HasWriter("HTML")) {
        // Without any HTML writer no text/html is offered.
        edit->CopyToClipboard(false);
        EXPECT_EQ(Offered().count(kHTMLMime), 0u);
        EXPECT_EQ(Offered().count(kRTFMime), 1u);
    }
}

TEST_F(ClipboardTest, ResultsOfFourBytesOrLessAreNotOffered) {
    // Writers that write nothing or only a little.
    QStringList log;
    // This writer answers to both RTF and VERBORA and writes three bytes, which is below the
    // limit. The other one writes nothing for the two text formats.
    auto tiny = testing::MakeWriterClass(QStringLiteral("TTiny"), {"RTF", "VERBORA"}, "123");
    auto empty = testing::MakeWriterClass(QStringLiteral("TEmpty"), {"UNICODE", "ANSI"});
    OnlyTheseFormats only({}, {tiny.get(), empty.get()});
    // An empty paragraph selected: the text writers write no character.
    Top(0)->SetText(QString());
    Select(1, 0, 0);
    // This selection replaces the one made just above. It runs from the empty first paragraph to
    // the start of the second and so holds a paragraph end but not a single character.
    cur->MoveTo(Top(0), 0);
    cur->SelectFromHere(Top(0), 0);
    cur->SelectToHere(Top(1), 0);
    edit->CopyToClipboard(false);
    const std::set<QString> offered = Offered();
    EXPECT_EQ(offered.count(kNativeMime), 0u);
    EXPECT_EQ(offered.count(kRTFMime), 0u);
}

TEST_F(ClipboardTest, SecurityModesAndProtectedText) {
    // Internal only: the enciphered native format and nothing else.
    Select(1, 0, 6);
    // The editor's own modes are set together with wpSecDontUseGlobalSettings, so this part does
    // not depend on the process-wide ones. Further down the own modes are emptied and the global
    // one takes effect.
    edit->SecurityOptions = {wpSecDontUseGlobalSettings, wpSecOnlyInternalClipboard};
    edit->CopyToClipboard(false);
    EXPECT_EQ(Offered(), std::set<QString>{kCipherMime});
    const QByteArray block = Clipboard()->mimeData()->data(kCipherMime);
    // The first four bytes are the count, so a block of that size or less would hold no text. The
    // next check makes sure the copied word cannot be read in it.
    ASSERT_GT(block.size(), 4);
    EXPECT_FALSE(block.contains("zweite"));

    // No copy: the clipboard keeps what it had, a cut still deletes.
    Offer({{kText, "vorher"}});
    edit->SecurityOptions = {wpSecDontUseGlobalSettings, wpSecDontAllowCopy};
    edit->CopyToClipboard(false);
    EXPECT_EQ(Clipboard()->mimeData()->data(kText), QByteArray("vorher"));
    // Seven characters, "zweite " with its blank, so that "Zeile" remains. The mode stops the
    // copying but not the deleting, and the clipboard still has "vorher".
    Select(1, 0, 7);
    edit->CutToClipboard();
    EXPECT_EQ(Top(1)->Text(), QStringLiteral("Zeile"));
    EXPECT_EQ(Clipboard()->mimeData()->data(kText), QByteArray("vorher"));
    // The process-wide mode holds for every editor.
    edit->SecurityOptions = {};
    WPGlobalSecurityModes() = {wpSecDontAllowCopy};
    Select(1, 0, 5);
    edit->CopyToClipboard(false);
    EXPECT_EQ(Clipboard()->mimeData()->data(kText), QByteArray("vorher"));
    WPGlobalSecurityModes() = {};

    // A protected selection under wpcoDontCopyProtectedText: nothing at
    // all, no event.
    int events = 0;
    // One counter serves both events, since neither may be raised here.
    edit->BeforeCopyText = [&](TWPCustomRtfEdit*, bool&) { ++events; };
    edit->AfterCopyToClipboard = [&](TWPCustomRtfEdit*, bool) { ++events; };
    // Protection takes two settings: the editor has to be told which property counts as protected,
    // and the paragraph has to carry the attribute. One alone would not make the selection
    // protected.
    edit->SetProtectedProp({ppParProtected});
    Top(1)->ASet(WPAT_ParProtected, 1);
    edit->SetClipboardOptions({wpcoDontCopyProtectedText});
    Select(1, 0, 5);
    edit->CopyToClipboard(false);
    edit->CutToClipboard();
    EXPECT_EQ(events, 0);
    EXPECT_EQ(Clipboard()->mimeData()->data(kText), QByteArray("vorher"));
    EXPECT_EQ(Top(1)->Text(), QStringLiteral("Zeile"));
}

// The handlers write down the order of the events and answer with flags that are captured by
// reference, so each case changes the answers without installing new handlers.
TEST_F(ClipboardTest, EventsOfCopyAndCut) {
    QStringList seen;
    bool allowCopy = true, allowCut = true;
    edit->BeforeCopyText = [&](TWPCustomRtfEdit*, bool& doIt) {
        seen << QStringLiteral("copy?");
        doIt = allowCopy;
    };
    edit->BeforeCutText = [&](TWPCustomRtfEdit*, bool& doIt) {
        seen << QStringLiteral("cut?");
        doIt = allowCut;
    };
    edit->AfterCopyToClipboard = [&](TWPCustomRtfEdit*, bool inCut) {
        seen << (inCut ? QStringLiteral("after cut") : QStringLiteral("after copy"));
    };
    struct Case {
        const char* name;
        bool cut, allowCopy, allowCut;
        QStringList events;
        bool copied, deleted;
    };
    // A cut raises BeforeCutText twice and BeforeCopyText not at all; the after event is told by
    // its argument that it was a cut. A refusal at the first question ends the matter: no after
    // event, no copy, no deletion.
    const Case cases[] = {
        {"copy", false, true, true, {"copy?", "after copy"}, true, false},
        {"copy refused", false, false, true, {"copy?"}, false, false},
        {"cut asks twice", true, true, true, {"cut?", "cut?", "after cut"}, true, true},
        {"cut refused", true, true, false, {"cut?"}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that cuts removes "zweite ", so the text is put back each time. The clipboard is
        // preset as well, which lets the test see whether a copy took place.
        Top(1)->SetText(QStringLiteral("zweite Zeile"));
        Offer({{kText, "vorher"}});
        seen.clear();
        allowCopy = c.allowCopy;
        allowCut = c.allowCut;
        Select(1, 0, 7);
        if (c.cut)
            edit->CutToClipboard();
        else
            edit->CopyToClipboard(false);
        EXPECT_EQ(seen, c.events);
        EXPECT_EQ(Clipboard()->mimeData()->data(kText) == QByteArray("zweite "), c.copied);
        EXPECT_EQ(Top(1)->Text() == QStringLiteral("Zeile"), c.deleted);
        // The flag that marks a running cut must be down again after the call, also when the cut
        // was refused.
        EXPECT_FALSE(edit->InCutToClipboard());
    }
    // An empty selection: only the after event and the edit-state refresh.
    seen.clear();
    cur->HideSelection();
    // Works off updates that are already waiting, so the pending selection update found below
    // comes from the copy call itself.
    testing::Pump();
    edit->CopyToClipboard(false);
    EXPECT_EQ(seen, QStringList({"after copy"}));
    EXPECT_TRUE(edit->PendingUpdate(WPUPD_Selection));
    EXPECT_EQ(Clipboard()->mimeData()->data(kText), QByteArray("vorher"));
}

TEST_F(ClipboardTest, CopySwitchesFollowTheOptionsAndLeaveTheLoadSaveOptionsOut) {
    QStringList log;
    auto rtf = RecordingWriterClass(QStringLiteral("RTF"), &log);
    OnlyTheseFormats only({}, {rtf.get()});
    // These general options must not show up in the format string of a copy. The clipboard has its
    // own prefix, "-pre,", which follows directly behind the format name.
    edit->SetTextLoadSaveOptions(QStringLiteral("-nodefaultfont,"));
    edit->TextSaveFormatClipboard = QStringLiteral("-pre,");
    struct Case {
        TWPClipboardOptions options;
        const char* format;
    };
    // The switches come in a fixed order, each closed by a comma, as the last case with all three
    // options shows. wpcoDontPasteGraphics acts on copying too: it adds "-noimages,".
    const Case cases[] = {
        {{}, "RTF-pre,"},
        {{wpcoDontPasteGraphics}, "RTF-pre,-noimages,"},
        {{wpcoDontCopyProtectedAttribute}, "RTF-pre,-noafsProtected,"},
        {{wpcoAlwaysCopyImagesEmbedded}, "RTF-pre,-alwaysembed,"},
        {{wpcoDontPasteGraphics, wpcoDontCopyProtectedAttribute, wpcoAlwaysCopyImagesEmbedded},
         "RTF-pre,-noimages,-noafsProtected,-alwaysembed,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        log.clear();
        edit->SetClipboardOptions(c.options);
        Select(1, 0, 6);
        edit->CopyToClipboard(false);
        // The writer is prepared once with an empty option text, then
        // given the format string.
        log.removeAll(QString());
        // Without this check an empty log would pass, because the loop after it would have nothing
        // to compare.
        ASSERT_FALSE(log.isEmpty());
        for (const QString& f : log)
            EXPECT_EQ(f, QString::fromLatin1(c.format));
    }
}

// ---------------------------------------------------------------------------
// Paste
// ---------------------------------------------------------------------------

TEST_F(ClipboardTest, ThePastedFormatFollowsTheOrderAndTheOptions) {
    QStringList log;
    auto rtf = RecordingReaderClass(QStringLiteral("RTF"), &log);
    auto html = RecordingReaderClass(QStringLiteral("HTML"), &log);
    auto uni = RecordingReaderClass(QStringLiteral("UNICODE"), &log);
    auto ansi = RecordingReaderClass(QStringLiteral("ANSI"), &log);
    // With just these four readers registered, the entry in the log tells without doubt which
    // format the paste chose.
    OnlyTheseFormats only({rtf.get(), html.get(), uni.get(), ansi.get()}, {});
    struct Case {
        const char* name;
        bool rtf, html;
        TWPClipboardOptions options;
        const char* reader; // the start of the format string; "" for none
    };
    // Plain text is on the clipboard in each case, as what remains when the richer formats are
    // missing or switched off. RTF comes before HTML unless wpcoPasteHTMLWhenAvailable is set, and
    // wpcoDontPasteHTML outweighs that option. The option named after ANSI also takes
    // "-inheritparattr," from Unicode text.
    const Case cases[] = {
        {"rtf before html", true, true, {}, "RTF-"},
        {"html when available", true, true, {wpcoPasteHTMLWhenAvailable}, "HTML-UTF8,"},
        {"html not pasted", true, true, {wpcoPasteHTMLWhenAvailable, wpcoDontPasteHTML}, "RTF-"},
        {"only html", false, true, {}, "HTML-UTF8,"},
        {"only html, not pasted", false, true, {wpcoDontPasteHTML}, "UNICODE-inheritparattr,"},
        {"rtf not pasted", true, false, {wpcoDontPasteRTF}, "UNICODE-inheritparattr,"},
        {"ansi text", false, false, {wpcoDontPasteUNICODE}, "ANSI-utf8,-inheritparattr,"},
        {"no own par attributes",
         false,
         false,
         {wpcoPastedANSIDoesNotInheritParAttr},
         "UNICODE-WaitForFragment,"},
        {"no text", false, false, {wpcoDontPasteUNICODE, wpcoDontPasteANSI}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<QString, QByteArray>> items{{kText, "text"}};
        if (c.rtf) items.push_back({kRTFMime, "rtf"});
        if (c.html) items.push_back({kHTMLMime, "html"});
        Offer(items);
        log.clear();
        edit->SetClipboardOptions(c.options);
        cur->MoveTo(Top(1), 0);
        const bool pasted = edit->PasteFromClipboard();
        // With both text options off no format is left: no reader may be prepared, and the call
        // reports that nothing was pasted.
        if (*c.reader == 0) {
            EXPECT_TRUE(log.isEmpty());
            EXPECT_FALSE(pasted);
            continue;
        }
        // Has to be an assertion that stops, because the next lines read log[0]. It also shows
        // that the reader gets its options once per paste.
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(log[0].startsWith(QString::fromLatin1(c.reader))) << log[0].toStdString();
        EXPECT_TRUE(log[0].endsWith(QLatin1String("-clipboardoperation,")));
    }
}

TEST_F(ClipboardTest, PasteSwitchesFollowTheOptions) {
    QStringList log;
    auto uni = RecordingReaderClass(QStringLiteral("UNICODE"), &log);
    OnlyTheseFormats only({uni.get()}, {});
    edit->TextLoadFormatClipboard = QStringLiteral("-pre,");
    struct Case {
        TWPClipboardOptions options;
        const char* switches;
    };
    // Two switches are there by default and vanish when an option permits more:
    // wpcoAlsoPasteRTFVariables removes "-novariables," and wpcoPasteAsNestedTable removes
    // "-dontnesttable,". The font options work the other way and add a switch each.
    // "-clipboardoperation," closes the string in all cases.
    const Case cases[] = {
        {{}, "-pre,-WaitForFragment,-novariables,-dontnesttable,-clipboardoperation,"},
        {{wpcoAlsoPasteRTFVariables, wpcoPasteAsNestedTable},
         "-pre,-WaitForFragment,-clipboardoperation,"},
        {{wpcoDontPasteFonts, wpcoDontPasteFontSizes, wpcoAlsoPasteRTFVariables},
         "-pre,-WaitForFragment,-dontnesttable,-ignorefonts,-ignorefontsize,-clipboardoperation,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.switches);
        Offer({{kText, "x"}});
        log.clear();
        edit->SetClipboardOptions(c.options);
        cur->MoveTo(Top(1), 0);
        edit->PasteFromClipboard();
        ASSERT_EQ(log.size(), 1);
        EXPECT_EQ(log[0],
                  QStringLiteral("UNICODE-inheritparattr,") + QString::fromLatin1(c.switches));
    }
}

TEST_F(ClipboardTest, TheAutomaticBlank) {
    struct Case {
        const char* name;
        QString par;
        int at;
        TWPClipboardOptions options;
        QString result;
    };
    // The blank depends on what follows the cursor. Pasting "word" at 1 into "ab" has "b" next and
    // gives "aword b"; at the end, before a blank or before a full stop none is added.
    const Case cases[] = {
        {"between letters", "ab", 1, {}, "aword b"},
        {"at the end", "ab", 2, {}, "abword"},
        {"before a blank", "a b", 1, {}, "aword b"},
        {"before a full stop", "a.", 1, {}, "aword."},
        {"switched off", "ab", 1, {wpcoDontAutoAppendSpace}, "awordb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Top(0)->SetText(c.par);
        cur->MoveTo(Top(0), c.at);
        edit->SetClipboardOptions(c.options);
        Offer({{kText, "word"}});
        EXPECT_TRUE(edit->PasteFromClipboard());
        EXPECT_EQ(Top(0)->Text(), c.result);
    }
}

TEST_F(ClipboardTest, CopyAndPasteRoundTripInTheNativeFormat) {
    Select(1, 0, 6);
    edit->CopyToClipboard(false);
    ASSERT_EQ(Offered().count(kNativeMime), 1u);
    // Without this option the paste at position 1 would put a blank between "zweite" and "b".
    edit->SetClipboardOptions({wpcoDontAutoAppendSpace});
    for (int at : {1, 2}) {
        SCOPED_TRACE(at);
        Top(0)->SetText(QStringLiteral("ab"));
        // The copied word may still be selected. The selection is dropped so that the paste goes
        // in at the cursor and the second paragraph stays whole.
        cur->HideSelection();
        cur->MoveTo(Top(0), at);
        ASSERT_TRUE(edit->PasteFromClipboard());
        EXPECT_EQ(TopTexts(), QStringList({at == 1 ? "azweiteb" : "abzweite", "zweite Zeile"}));
    }
}

TEST_F(ClipboardTest, TheEncipheredNativeFormat) {
    // Copied and pasted by this run.
    edit->SecurityOptions = {wpSecDontUseGlobalSettings, wpSecOnlyInternalClipboard};
    Select(1, 0, 6);
    edit->CopyToClipboard(false);
    // A copy of the block is kept, since the clipboard gets new content in each case below.
    const QByteArray own = Clipboard()->mimeData()->data(kCipherMime);
    ASSERT_GT(own.size(), 4);
    edit->SecurityOptions = {};
    // The native bytes as this run's copy wrote them, before enciphering.
    QByteArray plain = own.mid(4);
    // The same call that enciphers also deciphers, so applying it once more to the bytes behind
    // the count gives the plain native data. The next check proves it by finding the word.
    ScrambleClipboardData(reinterpret_cast<uint8_t*>(plain.data()), plain.size());
    ASSERT_TRUE(plain.contains("zweite"));

    struct Case {
        const char* name;
        QByteArray block;
        QString result;
    };
    const uint32_t n = uint32_t(own.size() - 4);
    // The faulty blocks differ from the good one in one respect each: the count is too large by
    // one, the largest possible, or zero, the block is shorter than the count itself, or the count
    // is right but the key is another one. The two-byte block states its length because it
    // contains a zero byte.
    const Case cases[] = {
        {"this run", own, "abzweite"},
        {"count beyond the data", CountPrefixed(own.mid(4), n + 1), "ab"},
        {"count 4294967295", CountPrefixed(own.mid(4), 0xFFFFFFFFu), "ab"},
        {"count 0", CountPrefixed(own.mid(4), 0), "ab"},
        {"fewer than four bytes", QByteArray("\x05\x00", 2), "ab"},
        {"another run's key", CountPrefixed(ForeignCipher(plain), n), "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Top(0)->SetText(QStringLiteral("ab"));
        cur->HideSelection();
        cur->MoveTo(Top(0), 2);
        // Readable text is offered beside the block. That the faulty cases leave "ab" shows that a
        // block which cannot be used ends the paste, and the text is not taken in its place.
        Offer({{kCipherMime, c.block}, {kText, "fallback"}});
        edit->PasteFromClipboard();
        EXPECT_EQ(Top(0)->Text(), c.result);
    }
}

TEST_F(ClipboardTest, TheAttributeTextIsAppliedAndNoTextPasted) {
    const QByteArray charAttr = Top(0)->AGetWPSS(false, false, false, false, false);
    // Bold in the attribute text form of an attribute set.
    TWPTextStyle bold(Doc()->RTFProps());
    bold.ASetCharStyle(true, WPSTY_BOLD);
    const QByteArray boldText = bold.AGetWPSS(false, false, false, false, false);
    TWPTextStyle indent(Doc()->RTFProps());
    indent.ASet(WPAT_IndentLeft, 720);
    const QByteArray indentText = indent.AGetWPSS(false, false, false, false, false);
    (void)charAttr;
    struct Case {
        const char* name;
        QByteArray text;
        bool selection;
        int32_t indent;
    };
    // 720 stands in the first part, so it goes to the paragraph, with or without a selection. In
    // the second case all three parts are left out, and the indent removed before the call stays
    // away.
    const Case cases[] = {
        {"paragraph part, no selection", indentText + "\x01##\x01##", false, 720},
        {"left out", "##\x01##\x01##", false, 0},
        {"paragraph part on the selection", indentText + "\x01##\x01##", true, 720},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Top(1)->ADel(WPAT_IndentLeft);
        if (c.selection)
            Select(1, 0, 3);
        else
            cur->MoveTo(Top(1), 1);
        // A zero byte closes the attribute text. The plain text beside it must not be inserted;
        // the attribute text takes precedence and changes no character.
        Offer({{kStylesMime, c.text + QByteArray(1, '\0')}, {kText, "nicht"}});
        edit->PasteFromClipboard();
        EXPECT_EQ(Top(1)->Text(), QStringLiteral("zweite Zeile"));
        // Starts at 0, so the result is also defined when the paragraph has no left indent of its
        // own.
        int32_t v = 0;
        Top(1)->AGet(WPAT_IndentLeft, v);
        EXPECT_EQ(v, c.indent);
    }
    // The character part goes to the writing attributes.
    cur->HideSelection();
    cur->MoveTo(Top(1), 1);
    Offer({{kStylesMime, "##\x01" + boldText + "\x01##" + QByteArray(1, '\0')}});
    edit->PasteFromClipboard();
    EXPECT_TRUE(cur->WritingTextAttr()->StyleIsOn(afsBold));
}

TEST_F(ClipboardTest, NothingIsPastedWhereItMayNot) {
    // Each case arranges one single reason to refuse the paste; the text, the cursor and the
    // clipboard are the same throughout.
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"security",
         [&] {
             edit->SecurityOptions = {wpSecDontUseGlobalSettings, wpSecDontAllowPaste};
         }},
        {"global security", [&] { WPGlobalSecurityModes() = {wpSecDontAllowPaste}; }},
        {"text selected",
         [&] {
             edit->SetClipboardOptions({wpcoDontPasteWhenTextIsSelected});
             Select(0, 0, 1);
         }},
        {"outside a table", [&] { edit->SetEditOptions({wpNoEditOutsideTable}); }},
        {"protected position",
         [&] {
             edit->SetProtectedProp({ppParProtected});
             Top(0)->ASet(WPAT_ParProtected, 1);
         }},
        {"key lock", [&] { edit->SetKeyInLock(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Top(0)->SetText(QStringLiteral("ab"));
        cur->HideSelection();
        cur->MoveTo(Top(0), 1);
        // Comes after the cursor is placed, because one of the cases makes a selection that moving
        // the cursor afterwards could undo.
        c.arrange();
        Offer({{kText, "word"}});
        EXPECT_FALSE(edit->PasteFromClipboard());
        EXPECT_EQ(Top(0)->Text(), QStringLiteral("ab"));
        // All settings are taken back after each case, whichever one was made. Otherwise a later
        // case could pass because of the reason before it.
        edit->SecurityOptions = {};
        WPGlobalSecurityModes() = {};
        edit->SetClipboardOptions({});
        edit->SetEditOptions({});
        edit->SetProtectedProp({});
        Top(0)->ADel(WPAT_ParProtected);
        edit->SetKeyInLock(false);
    }
}

TEST_F(ClipboardTest, PasteModes) {
    struct Case {
        const char* name;
        TWPPasteTextMode mode;
        QStringList result;
        bool beforePasteText;
    };
    // Pasting two lines at position 1 of "ab" normally splits the paragraph. As an input string
    // the line feed turns into a blank, or stays a character in the multi-line mode, and the
    // paragraph remains one. wpPasteOnlyImage still inserts text when there is no image, but
    // without raising BeforePasteText.
    const Case cases[] = {
        {"standard", wpPasteStandard, {"aeins", "zweiteb", "zweite Zeile"}, true},
        {"input string", wpPasteAsInputString, {"aeins zweiteb", "zweite Zeile"}, false},
        // A line feed typed in is a character of its own.
        {"input string multi-line",
         wpPasteAsInputStringMultiLine,
         {"aeins\nzweiteb", "zweite Zeile"},
         false},
        {"only image", wpPasteOnlyImage, {"aeins", "zweiteb", "zweite Zeile"}, false},
        {"as text", wpPasteAsText, {"aeins", "zweiteb", "zweite Zeile"}, true},
        {"simplified", wpPasteSimplified, {"aeins", "zweiteb", "zweite Zeile"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make({QStringLiteral("ab"), QStringLiteral("zweite Zeile")});
        int fired = 0;
        edit->BeforePasteText = [&](TWPCustomRtfEdit*, TWPRTFDataCollectionBase*, TParagraph*,
                                    QIODevice*, TWPCustomTextReader*, bool,
                                    TWPRTFDataBlock*&) { ++fired; };
        edit->SetClipboardOptions({wpcoDontAutoAppendSpace});
        cur->MoveTo(Top(0), 1);
        Offer({{kText, "eins\nzweite"}});
        EXPECT_TRUE(edit->PasteFromClipboard(c.mode));
        EXPECT_EQ(TopTexts(), c.result);
        EXPECT_EQ(fired > 0, c.beforePasteText);
        // The mode given to the call holds for that call alone; afterwards the editor is back at
        // the standard mode.
        EXPECT_EQ(edit->PasteMode(), wpPasteStandard);
    }
}

// Pasted text leaves the document's styles as they are: the text's
// "Normal" without space after does not replace the document's "Normal"
// with its 113 twips (which would move every paragraph already there),
// while a style the document lacks ("Title") comes with the text. Only a
// paste of the complete document takes the text's styles.
TEST_F(ClipboardTest, PastedTextLeavesTheDocumentsStylesAlone) {
    const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}}"
                           "{\\stylesheet{\\s0\\sa0 Normal;}{\\s1\\sbasedon0\\qc\\sa0 Title;}}"
                           "\\pard\\plain\\s1\\qc\\sa0 Titel\\par\\pard\\plain\\s0\\sa0 Text\\par}";
    struct Case {
        const char* what;
        TWPPasteTextMode mode;
        int32_t normalSpaceAfter;
    };
    const Case cases[] = {{"standard", wpPasteStandard, 113},
                          {"complete document", wpPasteCompleteDocument, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Make({QStringLiteral("ab"), QStringLiteral("zweite Zeile")});
        TWPRTFStyleCollection* styles = Doc()->RTFProps()->ParStyles();
        TWPRTFStyleElement* normal = styles->Add(QStringLiteral("Normal"));
        // A value that differs from the 0 in the pasted text, so the style read afterwards tells
        // which of the two definitions won.
        normal->TextStyle()->ASet(WPAT_SpaceAfter, 113);
        Top(0)->SetStyle(normal->id());
        cur->MoveTo(Top(1), 0);
        // The RTF has its own "Normal" without space after and a "Title" based on it. In both
        // modes "Title" must arrive, but only the paste of a complete document may bring "Normal"
        // down from 113 to 0.
        Offer({{kRTFMime, rtf}});
        ASSERT_TRUE(edit->PasteFromClipboard(c.mode));
        TWPRTFStyleElement* after = styles->FindStyle(QStringLiteral("Normal"));
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after->TextStyle()->AGetDef(WPAT_SpaceAfter, 0), c.normalSpaceAfter);
        EXPECT_NE(styles->FindStyle(QStringLiteral("Title")), nullptr);
    }
}

// A web page on the clipboard keeps the colour a span's style gives its
// words, as a browser copies them: "rot" is red, the words around it are
// not.
TEST_F(ClipboardTest, PastedHTMLKeepsTheColourOfItsSpans) {
    edit->SetClipboardOptions({wpcoDontAutoAppendSpace});
    cur->MoveTo(Top(0), 1);
    // The text between the two fragment markers is what gets pasted: "x", the red "rot" and "y".
    // Inserted at 1 this gives "axrotyb", with the red letters at 2 to 4.
    Offer({{kHTMLMime, "<html><body><!--StartFragment-->x<span style=\"color: rgb(255, 0, "
                       "0)\">rot</span>y<!--EndFragment--></body></html>"}});
    ASSERT_TRUE(edit->PasteFromClipboard());
    TParagraph* p = Top(0);
    // Must hold before the colours are read, as the indexes used below are those of this text.
    ASSERT_EQ(p->Text(), QStringLiteral("axrotyb"));
    TWPRTFProps* props = edit->GetRTData()->RTFProps();
    const auto colour = [&](int i) {
        TWPCharAttr ca;
        // An entry of CharAttr holds more than the index of its attribute record, so the other
        // bits are masked off before the lookup. The colour found there is a number in the
        // document's colour table, and one that is not above 0 is treated as no colour.
        props->Attributes()->GetCharAttr(p->CharAttr[size_t(i)] & WPCharAttrIndexBits, ca);
        return ca.Value(WPAT_CharColor) > 0 ? props->GetColor(ca.Value(WPAT_CharColor)) : TColor(0);
    };
    // TColor keeps red in the lowest byte, so 0x0000FF is pure red. The first and last letter of
    // "rot" are checked, and then the neighbours on both sides, to catch a span that is off by
    // one.
    EXPECT_EQ(colour(2), TColor(0x0000FF));
    EXPECT_EQ(colour(4), TColor(0x0000FF));
    EXPECT_NE(colour(1), TColor(0x0000FF));
    EXPECT_NE(colour(5), TColor(0x0000FF));
}

TEST_F(ClipboardTest, BeforePasteTextReplacesOrDropsTheBlock) {
    for (bool drop : {false, true}) {
        SCOPED_TRACE(drop);
        Make({QStringLiteral("ab"), QStringLiteral("zweite Zeile")});
        edit->SetClipboardOptions({wpcoDontAutoAppendSpace});
        // The block comes by reference, so the handler can change its text or set it to null. The
        // paste goes on with whatever is there afterwards: the new text is inserted, and null
        // means that nothing is.
        edit->BeforePasteText = [&](TWPCustomRtfEdit*, TWPRTFDataCollectionBase*, TParagraph*,
                                    QIODevice*, TWPCustomTextReader*, bool,
                                    TWPRTFDataBlock*& block) {
            if (drop)
                block = nullptr;
            else if (block && block->FirstPar())
                block->FirstPar()->SetText(QStringLiteral("ersetzt"));
        };
        cur->MoveTo(Top(0), 1);
        Offer({{kText, "eins"}});
        edit->PasteFromClipboard();
        EXPECT_EQ(Top(0)->Text(), drop ? QStringLiteral("ab") : QStringLiteral("aersetztb"));
    }
}

TEST_F(ClipboardTest, OnePasteIsOneUndoStep) {
    StartRecording();
    edit->SetEditOptions({wpActivateUndo, wpActivateRedo});
    const QString before = Dump();
    cur->MoveTo(Top(0), 1);
    // Three lines split the paragraph and make several changes to the document, which is what
    // makes the single Undo below meaningful.
    Offer({{kText, "eins\nzwei\ndrei"}});
    ASSERT_TRUE(edit->PasteFromClipboard());
    // If the paste had changed nothing, the comparison after Undo would hold without proving
    // anything.
    ASSERT_NE(Dump(), before);
    EXPECT_TRUE(edit->Undo());
    EXPECT_EQ(Dump(), before);
}

TEST_F(ClipboardTest, PastedImages) {
    // A picture wider than the text: scaled by the smaller ratio.
    TTextHeader* h = Doc()->Header();
    // The room for text is the page less its margins, in twips, and it is the limit for the size
    // of a pasted picture.
    const int32_t textW = h->PageWidth() - h->LeftMargin() - h->RightMargin();
    const int32_t textH = h->PageHeight() - h->TopMargin() - h->BottomMargin();
    // Pixels are turned into twips with the screen's resolution, 1440 twips to the inch. At 96
    // dots per inch a picture 20 pixels wide is 300 twips wide.
    const double ppi = QGuiApplication::primaryScreen()->logicalDotsPerInch();
    struct Case {
        const char* name;
        QSize size;
        bool drop;
        bool replace;
    };
    const Case cases[] = {
        {"small", QSize(20, 10), false, false},   {"wide", QSize(4000, 100), false, false},
        {"tall", QSize(100, 6000), false, false}, {"dropped", QSize(20, 10), true, false},
        {"replaced", QSize(20, 10), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image(c.size, QImage::Format_RGB32);
        image.fill(Qt::red);
        auto data = std::make_unique<QMimeData>();
        data->setImageData(image);
        Clipboard()->setMimeData(data.release());
        // Neither a size nor 0 can be mistaken for -1, so the checks below would notice if the
        // handler had not been called.
        int32_t offeredW = -1, offeredH = -1;
        TWPTextObj* after = nullptr;
        edit->BeforePasteImage = [&](TWPCustomRtfEdit*, TWPRTFDataCollectionBase* doc,
                                     std::unique_ptr<TWPObject>& obj) {
            // The size is noted before the object is dropped or replaced, since it is the size
            // offered by the paste that is compared later.
            offeredW = obj->WidthTW();
            offeredH = obj->HeightTW();
            if (c.drop) obj.reset();
            if (c.replace) {
                obj = CreateObjectForGraphic(doc, QImage(3, 3, QImage::Format_RGB32));
                obj->SetWidthTW(111);
                obj->SetHeightTW(222);
            }
        };
        edit->AfterPasteImage = [&](TWPCustomRtfEdit*, TWPRTFDataCollectionBase*,
                                    TWPTextObj* placed) { after = placed; };
        cur->MoveTo(Top(0), 1);
        const bool pasted = edit->PasteFromClipboard();
        EXPECT_EQ(pasted, !c.drop);
        EXPECT_EQ(after != nullptr, !c.drop);
        const double w = c.size.width() * 1440.0 / ppi, hh = c.size.height() * 1440.0 / ppi;
        if (w > textW || hh > textH) {
            // One ratio serves both directions, so the picture keeps its shape. For example, at 96
            // dots per inch 4000 by 100 pixels are 60000 by 1500 twips; with 9000 twips of text
            // width the ratio is 0.15 and the result 9000 by 225.
            const double r = std::min(textW / w, textH / hh);
            EXPECT_EQ(offeredW, int32_t(w * r));
            EXPECT_EQ(offeredH, int32_t(hh * r));
        } else {
            // A picture that fits is offered with a size of 0, meaning that none was set; only one
            // that is too large gets an explicit size.
            EXPECT_EQ(offeredW, 0);
            EXPECT_EQ(offeredH, 0);
        }
        if (c.replace && after) {
            // The object placed in the text is the handler's replacement and keeps the width the
            // handler gave it.
            ASSERT_TRUE(after->ObjRef());
            EXPECT_EQ(after->ObjRef()->WidthTW(), 111);
        }
    }
}

TEST_F(ClipboardTest, PicturesOfPastedTextAreOfferedToBeforePasteImage) {
    // RTF with two pictures: each is offered once it is in the text; the
    // handler keeps, replaces or drops it, and the paste stays one step.
    const auto pict = [](QColor colour) {
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray png;
        QBuffer out(&png);
        out.open(QIODevice::WriteOnly);
        image.save(&out, "PNG");
        // RTF carries the picture as hexadecimal digits inside a \pict group, so the PNG bytes are
        // converted before they are put into the text.
        return "{\\pict\\pngblip\\picw4\\pich3 " + png.toHex() + "}";
    };
    const QByteArray rtf = "{\\rtf1\\ansi x" + pict(Qt::red) + "y" + pict(Qt::blue) + "z}";
    enum Answer { Keep, Replace, Drop, Throw };
    struct Case {
        const char* name;
        Answer answer;
        QString text; // the top paragraph afterwards (objects as "#")
        int pictures;
    };
    // When the handler throws, the text has already been inserted, so both pictures stay. The
    // second one is then never offered, which is why one offer is expected below instead of two.
    const Case cases[] = {
        {"kept", Keep, QStringLiteral("abx#y#z"), 2},
        {"replaced", Replace, QStringLiteral("abx#y#z"), 2},
        {"dropped", Drop, QStringLiteral("abxyz"), 0},
        {"handler throws", Throw, QStringLiteral("abx#y#z"), 2},
    };
    edit->SetEditOptions({wpActivateUndo, wpActivateRedo});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Top(0)->SetText(QStringLiteral("ab"));
        edit->ReformatAll(true, false);
        // Recording starts anew for each case after the text was reset, so the one Undo at the end
        // has to undo this paste and nothing else.
        StartRecording();
        const QString before = Dump();
        // Plain pointers for counting and comparing; the objects belong to others. Those in the
        // first list may be gone once the handler has replaced or dropped them, so that list is
        // used for its size alone.
        std::vector<TWPObject*> offered;
        std::vector<TWPObject*> replacements;
        edit->BeforePasteImage = [&](TWPCustomRtfEdit*, TWPRTFDataCollectionBase* doc,
                                     std::unique_ptr<TWPObject>& obj) {
            ASSERT_TRUE(obj);
            offered.push_back(obj.get());
            switch (c.answer) {
            case Keep:
                obj->SetWidthTW(500);
                break;
            case Replace:
                obj = CreateObjectForGraphic(doc, QImage(2, 2, QImage::Format_RGB32));
                obj->SetWidthTW(777);
                replacements.push_back(obj.get());
                break;
            case Drop:
                obj.reset();
                break;
            case Throw:
                throw std::runtime_error("handler");
            }
        };
        // At the end of the paragraph: no blank follows.
        cur->MoveTo(Top(0), 2);
        Offer({{kRTFMime, rtf}});
        if (c.answer == Throw) {
            EXPECT_THROW(edit->PasteFromClipboard(), std::runtime_error);
        } else {
            EXPECT_TRUE(edit->PasteFromClipboard());
        }
        EXPECT_EQ(offered.size(), c.answer == Throw ? 1u : 2u);
        QString text;
        int pictures = 0;
        // Builds the same "#" form as in the expected text and looks at each picture on the way,
        // so the number, the place and the content of the objects are checked in one pass.
        for (int i = 0; i < Top(0)->CharCount; ++i) {
            if (!Top(0)->IsCharObject(i)) {
                text += QChar(Top(0)->CharItem[size_t(i)]);
                continue;
            }
            text += QLatin1Char('#');
            TWPTextObj* t = Top(0)->GetObjectRef(i);
            ASSERT_TRUE(t && t->ObjRef());
            ++pictures;
            // Whatever the handler answered is what the text shows, and the
            // document holds it.
            EXPECT_TRUE(Doc()->VerifyWPObject(t->ObjRef()));
            if (c.answer == Keep) {
                EXPECT_EQ(t->ObjRef()->WidthTW(), 500);
            }
            if (c.answer == Replace) {
                EXPECT_EQ(t->ObjRef()->WidthTW(), 777);
                // The object in the text must be the very one the handler handed over, not a copy
                // of it.
                EXPECT_NE(std::find(replacements.begin(), replacements.end(), t->ObjRef()),
                          replacements.end());
            }
        }
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(pictures, c.pictures);
        if (c.answer != Throw) {
            // The cursor stays behind the pasted text.
            EXPECT_EQ(cur->active_paragraph, Top(0));
            EXPECT_EQ(cur->active_posinpar, Top(0)->CharCount);
        }
        // Holds after the exception as well: the paste mode must not stay switched because a
        // handler threw.
        EXPECT_EQ(edit->PasteMode(), wpPasteStandard);
        // Also after the exception the inserted text forms one complete step, and a single Undo
        // restores the dump.
        EXPECT_TRUE(edit->Undo());
        EXPECT_EQ(Dump(), before);
    }
    // The handler refers to variables of the loop above that no longer exist, so it must not stay
    // installed.
    edit->BeforePasteImage = nullptr;
}

TEST_F(ClipboardTest, FormatNamesAndAttributeCopy) {
    struct Case {
        QString mime;
        const char* name;
    };
    // Plain text without a charset counts as Unicode and with one as ANSI. The enciphered format
    // and images have no name here and give an empty string.
    const Case cases[] = {
        {kRTFMime, "RTF"},        {QStringLiteral("application/rtf"), "RTF"},
        {kNativeMime, "VERBORA"}, {kHTMLMime, "HTML"},
        {kText, "UNICODE"},       {QStringLiteral("text/plain;charset=windows-1252"), "ANSI"},
        {kCipherMime, ""},        {QStringLiteral("image/png"), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TWPCustomRtfEdit::ClipbrdFormatName(c.mime), QString::fromLatin1(c.name))
            << c.mime.toStdString();

    // CopyAttr remembers the attributes at the cursor; PasteAttr('') puts
    // them on the selection.
    Select(0, 0, 2);
    cur->SelectedTextAttr()->SetCharStyles(WPSTY_BOLD, WPSTY_BOLD);
    cur->HideSelection();
    cur->MoveTo(Top(0), 1);
    // Loads the attributes at the cursor, which now stands within the bold text, so that CopyAttr
    // has them to remember.
    cur->GetCharAttr();
    const QString copied = edit->CopyAttr();
    ASSERT_FALSE(copied.isEmpty());
    Select(1, 0, 6);
    // With no text given, PasteAttr takes what the last CopyAttr remembered instead of reading a
    // string.
    edit->PasteAttr(QString());
    EXPECT_TRUE(cur->SelectedTextAttr()->StyleIsOn(afsBold));
}

TEST_F(ClipboardTest, HostilePayloadsPasteNothingHarmful) {
    StartRecording();
    edit->SetEditOptions({wpActivateUndo, wpActivateRedo});
    QByteArray manySeparators;
    for (int i = 0; i < 10000; ++i)
        manySeparators += "##\x01";
    QByteArray random(4096, '\0');
    // A fixed start value gives the same sequence of bytes on each run, so a failure can be
    // repeated. The unsigned arithmetic wraps around by definition.
    uint32_t seed = 12345;
    for (char& c : random) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 16);
    }
    struct Case {
        const char* name;
        QString mime;
        QByteArray bytes;
    };
    // The inputs are malformed in different ways: attribute text with too few or far too many
    // parts, one very long part, and noise offered as each of four formats.
    const Case cases[] = {
        {"styles without separators", kStylesMime, "IL=720"},
        {"styles with 10000 separators", kStylesMime, manySeparators},
        {"styles with a 1 MB part", kStylesMime, "##\x01" + QByteArray(1 << 20, 'A') + "\x01##"},
        {"random html", kHTMLMime, random},
        {"random rtf", kRTFMime, random},
        {"random text", kText, random},
        {"random cipher", kCipherMime, random},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each input meets a fresh document with fresh recording, so a change left by one case
        // cannot hide or cause a failure in the next.
        Make({QStringLiteral("ab"), QStringLiteral("zweite Zeile")});
        StartRecording();
        edit->SetEditOptions({wpActivateUndo, wpActivateRedo});
        cur->MoveTo(Top(0), 1);
        const QString before = Dump();
        Offer({{c.mime, c.bytes}});
        bool pasted = false;
        // An exception is an accepted outcome here. What counts is the state afterwards: the paste
        // mode is back at standard, and whatever was reported as pasted can be undone in one step.
        try {
            pasted = edit->PasteFromClipboard();
        } catch (...) {
        }
        EXPECT_EQ(edit->PasteMode(), wpPasteStandard);
        // Noise may well contain something that can be inserted, so a changed document is no
        // failure. It has to be a regular change, though, which one Undo takes back completely.
        if (pasted && Dump() != before) {
            EXPECT_TRUE(edit->Undo());
            EXPECT_EQ(Dump(), before);
        }
    }
}

} // namespace
} // namespace verbora
