#pragma once
// Helpers of the format tests: the document and format units started, a
// small embedded-object class that keeps its bytes, writing and reading
// through the registered classes, and a picture of a whole document.
#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/environment.h"
#include "engine/document/text_block.h"
#include "engine/formats/formats_startup.h"
#include "engine/formats/native_reader.h"
#include "engine/formats/native_writer.h"
#include "engine/model/rtf_props.h"
#include "engine/model/wp_object.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

namespace verbora::testing {

// An embedded object that holds opaque bytes.
class BlobObject : public TWPObject {
public:
    using TWPObject::TWPObject;
    static constexpr char kClassName[] = "TKestoTestBlob";
    QString ClassName() const override { return QLatin1String(kClassName); }
    QString CurrentExt() const override { return QStringLiteral("BLB"); }
    bool LoadFromStream(QIODevice* Source) override {
        Bytes = Source ? Source->readAll() : QByteArray();
        return true;
    }
    bool SaveToStream(QIODevice* Dest) const override {
        return Dest && Dest->write(Bytes) == Bytes.size();
    }
    QByteArray Bytes;

protected:
    std::unique_ptr<TWPObject> NewInstance(TWPDocumentLink* RTFData) const override {
        return std::make_unique<BlobObject>(RTFData);
    }
};

const TWPObjectClass* BlobObjectClass();

// Document and format units for the test's lifetime, with the blob class
// registered.
struct FormatUnits {
    FormatUnits();
    ~FormatUnits();
};

struct Document {
    Document() { doc.MakeRTFProps(); }
    TWPRTFDataCollectionBase doc;
    TWPRTFProps* props() const { return doc.RTFProps(); }
    TWPRTFDataBlock* body() { return doc.Get(wpIsBody, wpraOnAllPages, QString()); }
};

// Writes `block` (the body when none) with the writer the format names.
QByteArray WriteAs(TWPRTFDataCollectionBase& doc, const QString& format,
                   TWPRTFDataBlock* block = nullptr);
// Where a reader's page words go: only to the reader, or also to the
// document's page defaults, as the document's own load does.
enum class PageWords { ReaderOnly, ToDocument };
// Reads with the reader the format names; the loaded block becomes the
// document's body. Problems are collected in `problems` when given.
TWPRTFDataBlock* ReadAs(TWPRTFDataCollectionBase& doc, const QByteArray& data,
                        const QString& format, QStringList* problems = nullptr,
                        PageWords page = PageWords::ReaderOnly);
// The same from a device.
TWPRTFDataBlock* ReadFrom(TWPRTFDataCollectionBase& doc, QIODevice& input, const QString& format,
                          QStringList* problems = nullptr, PageWords page = PageWords::ReaderOnly);

// A text picture of a whole document: every block with its paragraphs one
// a line as document_dump.h shows them at the Attributes level (styles and
// numbering by what they are, not by their ids), then the styles,
// variables, page settings and default attributes.
QString DumpDocument(TWPRTFDataCollectionBase& doc);

// The body's words as other programs should show it as text: paragraph by
// paragraph (cells in order), the number text first unless `withNumbers`
// is false (readers of HTML number list items in their own way), UNICODEC
// and SYMBOL objects as their characters, other objects as nothing; words
// are runs of non-blank characters after NFC.
QStringList PeerBodyWords(TWPRTFDataBlock* body, bool withNumbers = true);
// For the peer check (tests/peers/run.sh): with KESTO_RTF_PEER_DIR set,
// keeps `rtf` there as `name`.rtf and the body's words as `name`.words.
// Answers false when the files could not be written.
bool KeepForPeers(const QString& name, const QByteArray& rtf, TWPRTFDataBlock* body);

// The source tree (KESTO_SOURCE_DIR, or three folders above the test
// program), where the fuzz corpora and sample files lie.
QString SourceRoot();

// The number of a format's occurrences of `needle`.
int CountOf(const QByteArray& hay, const QByteArray& needle);

// The paragraphs of a block in reading order, each followed by the ones
// below it (depth first); none for no block.
std::vector<TParagraph*> ParagraphsDepthFirst(TWPRTFDataBlock* block);

} // namespace verbora::testing
