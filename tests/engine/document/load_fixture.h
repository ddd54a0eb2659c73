/*
 * Loads and saves a tagged line format through the document's real choice of reader and writer.
 * Factory functions build registry entries that differ in name, content test and encoding but
 * create the same reader or writer class, so a test can see which entry was chosen. The test base
 * class registers these entries in SetUp, attaches a recording engine to its document, and undoes
 * both in TearDown. Helpers then load bytes, ask for the chosen reader or build a body with a
 * bookmark. The entries are owned by the test object and the environment is given plain pointers,
 * so they must be unregistered before that object goes away.
 */
#pragma once
// Small readers and writers of a line-based test format, registered in the
// global environment exactly as the real formats register.
//
// The format: one paragraph per line; "#header" sends the following lines
// to the unnamed all-pages header, "#body" back to the body; "#titlepage"
// marks a title page; "#fail" makes the reader throw; "[B:name:source]"
// opens a bookmark and "[/B:name]" closes it.
#include "doc_fixture.h"
#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/environment.h"
#include "engine/document/text_reader.h"
#include "engine/document/text_writer.h"
#include "engine/model/text_obj.h"
#include "platform/wp_exception.h"

#include <QBuffer>
#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>

#include <memory>

namespace verbora::testing {

inline constexpr char TestReaderFailure[] = "broken input";

// Reads the whole input first and then handles it line by line: a tag line changes the state, any
// other line becomes a paragraph in the block selected at that moment.
class TagTextReader : public TWPCustomTextReader {
public:
    using TWPCustomTextReader::TWPCustomTextReader;
    TWPRTFDataBlock* Parse(QIODevice* datastream) override {
        TWPRTFDataBlock* block = TWPCustomTextReader::Parse(datastream);
        // Has to be set before the first ReadChar, as the loop below takes each value as one
        // UTF-16 unit instead of one byte.
        if (Unicode) FOptUnicode = true;
        QByteArray all;
        if (Unicode) {
            QString text;
            for (int32_t c; (c = ReadChar()) >= 0;)
                text.append(QChar(char16_t(c)));
            // Converting to UTF-8 lets both kinds of input share the line loop below.
            all = text.toUtf8();
        } else {
            for (int32_t c; (c = ReadChar()) >= 0;)
                all.append(char(c));
        }
        // The "<tt>" mark serves only the content tests of the registry entries and must not end
        // up in the first paragraph.
        if (all.startsWith("<tt>")) all.remove(0, 4);
        SelectTextBlock(wpIsBody, wpraOnAllPages, QString());
        const QList<QByteArray> lines = all.split('\n');
        for (qsizetype n = 0; n < lines.size(); ++n) {
            const QString l = QString::fromUtf8(lines[n]).remove(QLatin1Char('\r'));
            // Lines before "#fail" have already become paragraphs by now, so a load breaks off
            // with part of the text in place.
            if (l == QLatin1String("#fail"))
                throw EWPException(QString::fromLatin1(TestReaderFailure));
            if (l == QLatin1String("#header")) {
                SelectTextBlock(wpIsHeader, wpraOnAllPages, QString());
                continue;
            }
            if (l == QLatin1String("#body")) {
                SelectTextBlock(wpIsBody, wpraOnAllPages, QString());
                continue;
            }
            if (l == QLatin1String("#titlepage")) {
                // There may be no current section, in which case the tag has no effect.
                if (FCurrentSectionProps) FCurrentSectionProps->SetHasTitlePg(true);
                continue;
            }
            // "a\nb\n" splits into "a", "b" and an empty rest, which is dropped here. An empty
            // line further up still becomes an empty paragraph.
            if (l.isEmpty() && n == lines.size() - 1) continue; // after the last line end
            if (!WorkBlock()) continue;                         // a block this load does not take
            NewParagraph(100);
            AppendLine(l);
        }
        return block;
    }
    bool Unicode = false;
    QString ChosenClass; // the registry entry that made the reader

private:
    // Walks through the line and turns bookmark tags into objects and the other characters into
    // text. In "[B:bm:src]" the part after the 3 characters "[B:" is split at ":" into name "bm"
    // and source "src"; "[/B:bm]" skips 4 characters and has no source, so value(1) gives an empty
    // string.
    void AppendLine(const QString& l) {
        for (int i = 0; i < l.size();) {
            if (l.mid(i, 3) == QLatin1String("[B:") || l.mid(i, 4) == QLatin1String("[/B:")) {
                const int end = l.indexOf(QLatin1Char(']'), i);
                const bool closing = l[i + 1] == QLatin1Char('/');
                const QStringList parts = l.mid(i + (closing ? 4 : 3), end - i - (closing ? 4 : 3))
                                              .split(QLatin1Char(':'));
                AppendTextObject(wpobjBookmark, parts.value(0), closing, true, parts.value(1));
                // Goes on behind the "]", so the tag's own characters are not added as text.
                i = end + 1;
                continue;
            }
            AppendChar(l[i].unicode());
            ++i;
        }
    }
};

// One registry entry: name, accepted format names, content test.
inline std::unique_ptr<TVerboraReaderWriterClass>
MakeReaderClass(const QString& className, QStringList names,
                std::function<bool(const QByteArray&)> contents = {}, bool unicode = false) {
    auto cls = std::make_unique<TVerboraReaderWriterClass>();
    cls->ClassName = className;
    // May be an empty function; such an entry has no content test and can be found by name only.
    cls->AcceptsContents = std::move(contents);
    // Captures copies of the name and the list, since the entry outlives this call. A format name
    // fits if the base rule accepts it for the class name or if it is in the list in any case.
    cls->AcceptsFormatName = [className, names](const QString& name) {
        return TVerboraReaderWriter::AcceptsFormatNameBase(className, name) ||
               names.contains(name, Qt::CaseInsensitive);
    };
    cls->Create = [unicode, className](
                      TWPRTFDataCollectionBase* doc) -> std::unique_ptr<TVerboraReaderWriter> {
        auto r = std::make_unique<TagTextReader>(doc);
        r->Unicode = unicode;
        // All entries make the same class, so the reader carries the name of its entry for the
        // test to look at.
        r->ChosenClass = className;
        return r;
    };
    return cls;
}

// Writes the test format back: headers first, then the body.
class TagTextWriter : public TWPCustomTextWriter {
public:
    explicit TagTextWriter(TWPRTFDataCollectionBase* doc) : TWPCustomTextWriter(doc) {
        FNeedEndPar = true;
    }
    // Returns true only for the unnamed all-pages header, after writing its "#header" line. Other
    // blocks, and every block when only the body is wanted, return false and get no tag line.
    bool StartElement(TWPRTFDataBlock* b) override {
        if (OptOnlyBody()) return false;
        if (b->Kind() != wpIsHeader || b->Range() != wpraOnAllPages || !b->Name().isEmpty())
            return false;
        return WriteString("#header\n");
    }
    // Counterpart of the "#header" line: what follows is read back as body text.
    bool EndElement(TWPRTFDataBlock*) override { return WriteString("#body\n"); }
    bool WriteParagraphEnd(TParagraph*, TWPParagraphType, bool) override {
        return WriteString("\n");
    }
    // Writes the tags that AppendLine of the reader understands. The closing tag carries only the
    // name, so the source is to be found in the opening tag alone.
    bool WriteObject(TWPTextObj* o, TParagraph*, int32_t) override {
        if (o->IsClosing()) return WriteString("[/B:" + o->Name() + "]");
        return WriteString("[B:" + o->Name() + ":" + o->Source() + "]");
    }
    bool WriteChar(uint16_t c) override { return WriteString(QString(QChar(c)).toUtf8()); }
    // A first line of the writer's own (tells writers apart).
    QString FPrefix;
    // Having no prefix is a success, not a failure, so true is returned without writing.
    bool WriteHeader() override { return FPrefix.isEmpty() || WriteString(FPrefix.toUtf8()); }
};

inline std::unique_ptr<TVerboraReaderWriterClass>
MakeWriterClass(const QString& className, QStringList names, QString prefix = {}) {
    auto cls = std::make_unique<TVerboraReaderWriterClass>();
    cls->ClassName = className;
    // Same name rule as for the readers. Writers get no content test, as there is no input to look
    // at.
    cls->AcceptsFormatName = [className, names](const QString& name) {
        return TVerboraReaderWriter::AcceptsFormatNameBase(className, name) ||
               names.contains(name, Qt::CaseInsensitive);
    };
    cls->Create = [prefix](TWPRTFDataCollectionBase* doc) -> std::unique_ptr<TVerboraReaderWriter> {
        auto w = std::make_unique<TagTextWriter>(doc);
        w->FPrefix = prefix;
        return w;
    };
    return cls;
}

// Compares up to the end of the C string, so the zero bytes that fill up a sniff buffer do not
// matter.
inline bool StartsWith(const QByteArray& head, const char* text) {
    return head.startsWith(text);
}

// The test formats registered for the time of one test.
class LoadTest : public ::testing::Test {
protected:
    // Startup comes first because the environment must exist before entries are registered in it;
    // the engine is attached last.
    void SetUp() override {
        VerboraDocumentStartup();
        env = GlobalVerboraEnvironment();
        // The HTML reader comes first: the content test must still prefer
        // the other reader.
        html = MakeReaderClass("THTMLTestReader", {"HTML"}, [](const QByteArray& h) {
            return StartsWith(h, "<tt>") || StartsWith(h, "<html>");
        });
        tag = MakeReaderClass("TTagTestReader", {"TAGTEXT", "TAG"},
                              [](const QByteArray& h) { return StartsWith(h, "<tt>"); });
        uni = MakeReaderClass("TUnicodeTestReader", {"UNICODE"}, {}, true);
        xml = MakeReaderClass("TXmlTestReader", {"XML"},
                              [](const QByteArray& h) { return StartsWith(h, "<?xml"); });
        rtf = MakeReaderClass("TRtfTestReader", {"RTF"},
                              [](const QByteArray& h) { return StartsWith(h, "{\\rtf"); });
        ansi = MakeReaderClass("TAnsiTestReader", {"ANSI"});
        // Sees the whole zero-filled sniff buffer.
        zero = MakeReaderClass("TZeroTestReader", {}, [](const QByteArray& h) {
            // True only if two letters are followed by zeros up to byte 499, so a short input
            // shows whether the test is handed the full buffer of 500 bytes or just the bytes that
            // were read.
            return h.size() == 500 && StartsWith(h, "ZZ") && h[2] == '\0' && h[499] == '\0';
        });
        env->RegisterReader(
            {html.get(), tag.get(), uni.get(), xml.get(), rtf.get(), ansi.get(), zero.get()});
        tagw = MakeWriterClass("TTagTestWriter", {"TAGTEXT", "TAG"});
        rtfw = MakeWriterClass("TRtfTestWriter", {"RTF"}, "RTF\n");
        htmlw = MakeWriterClass("THtmlTestWriter", {"HTML"}, "HTML\n");
        env->RegisterWriter({tagw.get(), rtfw.get(), htmlw.get()});
        doc.SetRTFEngine(&engine, true);
    }
    // Undoes SetUp: the engine is detached and the entries are removed while both still exist, and
    // the shutdown follows when nothing of this test is registered any more.
    void TearDown() override {
        doc.SetRTFEngine(&engine, false);
        env->UnRegisterReader(
            {html.get(), tag.get(), uni.get(), xml.get(), rtf.get(), ansi.get(), zero.get()});
        env->UnRegisterWriter({tagw.get(), rtfw.get(), htmlw.get()});
        VerboraDocumentShutdown();
    }

    // Loads `data` through a stream.
    bool Load(const QByteArray& data, const QString& format, bool insert,
              const QString& fileName = {}) {
        // QBuffer works on a byte array it does not own and takes no const one, so a local copy is
        // made that lives until the load is done.
        QByteArray bytes = data;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        return doc.LoadFromStream(&buffer, insert, format, false, nullptr, fileName, QString(),
                                  QString(), 0, 0, 0, nullptr, {}, nullptr);
    }
    // Asks the document for a reader without loading anything. The result is the class name of the
    // entry, or "-" if none fits; posAfter receives the stream position after the choice, which
    // shows whether looking at the content moved it.
    QString ChosenReader(const QByteArray& data, const QString& format, const QString& ext,
                         qint64* posAfter = nullptr) {
        QByteArray bytes = data;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        const TVerboraReaderWriterClass* c = doc.GetReaderClass(&buffer, format, ext);
        if (posAfter) *posAfter = buffer.pos();
        return c ? c->ClassName : QStringLiteral("-");
    }
    TWPRTFDataBlock* Body() { return doc.Get(wpIsBody, wpraOnAllPages, QString()); }
    // A body of one paragraph "Hello [bm]old[/bm] world" (bookmark source
    // "src") and a second paragraph "Tail".
    TParagraph* MakeBookmarkBody() {
        // Fills the existing first paragraph and returns it. Both bookmark objects have the same
        // name and source and differ only in the closing flag, so "old" is the text between them.
        TParagraph* p = Body()->FirstPar();
        p->SetText(QStringLiteral("Hello "));
        p->Append(wpobjBookmark, false, QStringLiteral("bm"), QStringLiteral("src"), 0);
        p->Append(QStringLiteral("old"));
        p->Append(wpobjBookmark, true, QStringLiteral("bm"), QStringLiteral("src"), 0);
        p->Append(QStringLiteral(" world"));
        Body()->AppendNewPar(true)->SetText(QStringLiteral("Tail"));
        return p;
    }
    // Tells whether the engine has received this message code at least once since its list was
    // last emptied.
    bool Heard(int32_t code) const {
        const auto codes = engine.Codes();
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    }

    TVerboraBasicEnviroment* env = nullptr;
    // Own the registered entries; the environment is given get() pointers to them.
    std::unique_ptr<TVerboraReaderWriterClass> html, tag, uni, xml, rtf, ansi, zero;
    std::unique_ptr<TVerboraReaderWriterClass> tagw, rtfw, htmlw;
    TWPRTFDataCollectionBase doc;
    // Declared after the document and so destroyed before it, which is why TearDown has to detach
    // it.
    RecordingEngine engine;

public:
    // The format tables are created before SetUp runs, so they are in place when the engine is
    // attached and a reader is made for the document.
    LoadTest() { doc.MakeRTFProps(); }
};

} // namespace verbora::testing
