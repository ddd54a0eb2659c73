/*
 * Starts the engine's units for a test, sends documents through the registered readers and
 * writers, and turns the results into text that tests can compare. WriteAs and ReadFrom both look
 * up a class in the global environment by the format's name, create an instance bound to the
 * document and give it the whole format string as its options; ReadAs only wraps bytes in a buffer
 * for ReadFrom. The environment's lists are shared state, so a FormatUnits has to outlive the
 * calls that search them. The dump and word helpers work on the finished blocks.
 */
#include "format_fixture.h"

#include "document_dump.h"

#include "engine/document/document_variables.h"
#include "engine/model/attr_codes.h"
#include "engine/model/number_styles.h"
#include "engine/model/paragraph.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_obj.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace verbora::testing {

const TWPObjectClass* BlobObjectClass() {
    // One static instance: the pointer unregistered at the end of a test is the very one
    // registered at its start.
    static const TWPObjectClass cls{
        QLatin1String(BlobObject::kClassName),
        [](const QString& ext) {
            return ext.compare(QLatin1String("BLB"), Qt::CaseInsensitive) == 0;
        },
        [](TWPRTFDataCollectionBase* doc) -> std::unique_ptr<TWPObject> {
            return std::make_unique<BlobObject>(doc);
        }};
    return &cls;
}

FormatUnits::FormatUnits() {
    VerboraDocumentStartup();
    VerboraFormatsStartup();
    GlobalVerboraEnvironment()->RegisterWPObject({BlobObjectClass()});
}

FormatUnits::~FormatUnits() {
    // Undoes the constructor's steps in reverse, so the blob class leaves the environment before
    // the units stop.
    GlobalVerboraEnvironment()->UnRegisterWPObject({BlobObjectClass()});
    VerboraFormatsShutdown();
    VerboraDocumentShutdown();
}

namespace {

const TVerboraReaderWriterClass* Find(const std::vector<const TVerboraReaderWriterClass*>& list,
                                      const QString& format) {
    // Only the part before the first hyphen is the name: "HTML-waitforfragment,-utf8" is looked up
    // as "HTML". The first class in list order that accepts it wins.
    const QString name = format.section(QLatin1Char('-'), 0, 0);
    for (const TVerboraReaderWriterClass* c : list)
        if (c->DoAcceptsFormatName(name)) return c;
    return nullptr;
}

} // namespace

QByteArray WriteAs(TWPRTFDataCollectionBase& doc, const QString& format, TWPRTFDataBlock* block) {
    const TVerboraReaderWriterClass* cls = Find(GlobalVerboraEnvironment()->WriterList(), format);
    // An unknown format gives an empty array, which looks the same as a writer that wrote nothing.
    if (!cls) return QByteArray();
    std::unique_ptr<TVerboraReaderWriter> rw = cls->Create(&doc);
    auto* w = dynamic_cast<TWPCustomTextWriter*>(rw.get());
    w->SetOptions(format);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    if (!block) block = doc.Get(wpIsBody, wpraOnAllPages, QString());
    w->WriteText(&buf, block, nullptr, nullptr, 0, 0);
    return bytes;
}

TWPRTFDataBlock* ReadAs(TWPRTFDataCollectionBase& doc, const QByteArray& data,
                        const QString& format, QStringList* problems, PageWords page) {
    // QBuffer wants a pointer to a non-const array. The copy shares its data with the original, so
    // it costs little.
    QByteArray copy = data;
    QBuffer buf(&copy);
    buf.open(QIODevice::ReadOnly);
    return ReadFrom(doc, buf, format, problems, page);
}

TWPRTFDataBlock* ReadFrom(TWPRTFDataCollectionBase& doc, QIODevice& input, const QString& format,
                          QStringList* problems, PageWords page) {
    const TVerboraReaderWriterClass* cls = Find(GlobalVerboraEnvironment()->ReaderList(), format);
    if (!cls) return nullptr;
    std::unique_ptr<TVerboraReaderWriter> rw = cls->Create(&doc);
    auto* r = dynamic_cast<TWPCustomTextReader*>(rw.get());
    r->SetOptions(format);
    // Has to be set before Parse, so that page settings met while reading land in the document's
    // own header.
    if (page == PageWords::ToDocument) r->FCurrentSectionProps = doc.Header();
    TWPRTFDataBlock* block = r->Parse(&input);
    // Messages are appended to what the list already holds, and also when Parse gave no block.
    if (problems)
        for (int i = 0; i < r->Problems().Count(); ++i)
            problems->append(r->Problems().Strings(i));
    if (block) block->SetKind(wpIsBody);
    return block;
}

QStringList PeerBodyWords(TWPRTFDataBlock* body, bool withNumbers) {
    QString text;
    for (TParagraph* p = body->FirstPar(); p; p = p->Next()) {
        if (p->ParagraphType() == wpIsTable || p->ParagraphType() == wpIsTableRow) continue;
        if (withNumbers) {
            TWPTextStyle* ns = nullptr;
            const QString number = p->GetNumberText(ns);
            // The blank makes the number a word of its own: "1." and "Text", not "1.Text".
            if (!number.isEmpty()) text += number + QLatin1Char(' ');
        }
        for (int32_t i = 0; i < p->CharCount; ++i) {
            if (p->IsCharObject(i)) {
                TWPTextObj* o = p->GetObjectRef(i);
                if (o && o->ObjType() == wpobjTextObject && o->NameIs(QStringLiteral("UNICODEC")))
                    text += QChar(char16_t(o->CParam()));
                if (o && o->ObjType() == wpobjTextObject && o->NameIs(QStringLiteral("SYMBOL"))) {
                    // The last blank-separated part of the source is the decimal code point: a
                    // source ending in " 252" gives U+00FC. Text that is no decimal number gives
                    // 0. Going through UCS-4 lets values above U+FFFF become surrogate pairs.
                    const uint32_t cp = o->StoredSource().section(QLatin1Char(' '), -1).toUInt();
                    text += QString::fromUcs4(reinterpret_cast<const char32_t*>(&cp), 1);
                }
                // Other objects add not even a blank, so "a", a picture and "b" make the one word
                // "ab".
                continue;
            }
            text += QChar(p->CharItem[size_t(i)]);
        }
        text += QLatin1Char('\n');
    }
    // NFC joins a letter and its combining mark, so both spellings of an umlaut compare equal. The
    // pattern matches ASCII blanks only; a no-break space stays inside its word.
    return text.normalized(QString::NormalizationForm_C)
        .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

bool KeepForPeers(const QString& name, const QByteArray& rtf, TWPRTFDataBlock* body) {
    const QString dir = qEnvironmentVariable("KESTO_RTF_PEER_DIR");
    // Without the variable there is nothing to keep, and that counts as success.
    if (dir.isEmpty()) return true;
    QDir().mkpath(dir);
    QFile r(dir + QLatin1Char('/') + name + QStringLiteral(".rtf"));
    QFile w(dir + QLatin1Char('/') + name + QStringLiteral(".words"));
    if (!r.open(QIODevice::WriteOnly) || !w.open(QIODevice::WriteOnly)) return false;
    const QStringList words = PeerBodyWords(body);
    // One word a line, with a final line end only when there are words, so the number of lines
    // equals the number of words and an empty body gives an empty file.
    return r.write(rtf) == rtf.size() &&
           w.write(words.join(QLatin1Char('\n')).toUtf8() + (words.isEmpty() ? "" : "\n")) >= 0;
}

QString DumpDocument(TWPRTFDataCollectionBase& doc) {
    QString out;
    // Blocks, styles and variables are listed in the order of their collections; the same content
    // stored in another order gives a different picture.
    for (int i = 0; i < doc.Count(); ++i) {
        TWPRTFDataBlock* b = doc.Items(i);
        out += QStringLiteral("block %1 %2 %3 ro%4\n")
                   .arg(WPPagePropertyKindName(b->Kind()))
                   .arg(WPPagePropertyRangeName(b->Range()))
                   .arg(b->Name())
                   .arg(b->Readonly());
        for (const QString& entry : DumpEntries(b->_FFirstPar(), DumpLevel::Attributes))
            out += QStringLiteral("  ") + entry + QLatin1Char('\n');
    }
    TWPRTFStyleCollection* styles = doc.RTFProps()->ParStyles();
    for (int i = 0; i < styles->Count(); ++i) {
        TWPRTFStyleElement* e = styles->Items(i);
        out += QStringLiteral("style %1 base=%2 next=%3 default=%4: %5\n")
                   .arg(e->Name())
                   .arg(styles->GetStyleName(e->TextStyle()->Style()))
                   .arg(e->NextStyleName())
                   .arg(e->IsDefault())
                   .arg(DumpAttributes(e->TextStyle()));
    }
    if (TWPRTFExtraDataCollection* vars = doc.RTFVariables())
        for (int i = 0; i < vars->Count(); ++i)
            out += QStringLiteral("var %1 mode%2 %3 %4\n")
                       .arg(vars->Items(i)->Name())
                       .arg(int(vars->Items(i)->Mode()))
                       .arg(vars->Items(i)->text())
                       .arg(QString::fromLatin1(vars->Items(i)->DataBytes().toHex()));
    out +=
        QStringLiteral("page ") + QString::fromLatin1(doc.Header()->AGetWPSS()) + QLatin1Char('\n');
    out += QStringLiteral("default ") + QString::fromUtf8(doc.DefaultAttr()->AGetWPSS()) +
           QLatin1Char('\n');
    return out;
}

int CountOf(const QByteArray& hay, const QByteArray& needle) {
    // Overlapping matches count too: "aa" occurs three times in "aaaa".
    return int(hay.count(needle));
}

std::vector<TParagraph*> ParagraphsDepthFirst(TWPRTFDataBlock* block) {
    std::vector<TParagraph*> out, pending;
    for (TParagraph* p = block ? block->_FFirstPar() : nullptr; p; p = p->NextPar())
        pending.push_back(p);
    // The stack is popped from its back, so siblings go in last first. With A (children B and C)
    // followed by D, it holds D, A; popping A leaves D, C, B, and the result is A, B, C, D. The
    // explicit stack keeps deep nesting off the call stack.
    std::reverse(pending.begin(), pending.end());
    while (!pending.empty()) {
        TParagraph* p = pending.back();
        pending.pop_back();
        out.push_back(p);
        std::vector<TParagraph*> below;
        for (TParagraph* c = p->ChildPar(); c; c = c->NextPar())
            below.push_back(c);
        pending.insert(pending.end(), below.rbegin(), below.rend());
    }
    return out;
}

QString SourceRoot() {
    QString root = qEnvironmentVariable("KESTO_SOURCE_DIR");
    // The link in /proc resolves to the running test program, so the fallback does not depend on
    // the working directory. A value from the environment is used as given.
    if (root.isEmpty())
        root = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath())
                   .absolutePath() +
               QStringLiteral("/../../..");
    return root;
}

} // namespace verbora::testing
