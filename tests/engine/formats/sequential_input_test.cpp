// Every reader takes a stream that cannot seek (a pipe, a network reply),
// handed out in pieces of any size, exactly as it takes the same bytes in
// memory: the readers look ahead and push back across the refills of the
// input buffer, which such a stream cannot read again.
#include "format_fixture.h"

#include "../document/reader_fixture.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace verbora {
namespace {

using testing::ChunkedDevice;
using testing::Document;
using testing::DumpDocument;
using testing::ReadAs;
using testing::ReadFrom;
using testing::SourceRoot;
using testing::WriteAs;

QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(SequentialInput, ReadsAsFromMemory) {
    testing::FormatUnits units;
    struct Input {
        QString name;
        QByteArray bytes;
        QString format;
    };
    std::vector<Input> inputs;
    const QString root = SourceRoot() + QStringLiteral("/tests/engine/formats/");
    for (const QString& dir : {QStringLiteral("rtf_peers"), QStringLiteral("html")}) {
        const bool rtf = dir == QLatin1String("rtf_peers");
        for (const QString& name :
             QDir(root + dir).entryList({rtf ? QStringLiteral("*.rtf") : QStringLiteral("*.html")}))
            inputs.push_back({name, FileBytes(root + dir + QLatin1Char('/') + name),
                              rtf ? QStringLiteral("RTF") : QStringLiteral("HTML")});
    }
    ASSERT_GE(inputs.size(), 6u) << root.toStdString();
    // The native format and plain text of the first RTF file.
    {
        Document d;
        ASSERT_NE(ReadAs(d.doc, inputs.front().bytes, QStringLiteral("RTF")), nullptr);
        inputs.push_back({QStringLiteral("native"), WriteAs(d.doc, QStringLiteral("VERBORA")),
                          QStringLiteral("VERBORA")});
        inputs.push_back({QStringLiteral("text"), WriteAs(d.doc, QStringLiteral("ANSI")),
                          QStringLiteral("ANSI")});
    }
    for (const Input& in : inputs) {
        SCOPED_TRACE(in.name.toStdString());
        ASSERT_FALSE(in.bytes.isEmpty());
        Document fromMemory;
        ASSERT_NE(ReadAs(fromMemory.doc, in.bytes, in.format), nullptr);
        const QString expected = DumpDocument(fromMemory.doc);
        for (int chunk : {1, 5, 4096, 8192}) {
            SCOPED_TRACE(chunk);
            Document fromPipe;
            ChunkedDevice pipe(in.bytes, chunk, true);
            ASSERT_NE(ReadFrom(fromPipe.doc, pipe, in.format), nullptr);
            EXPECT_EQ(DumpDocument(fromPipe.doc), expected);
        }
    }
}

} // namespace
} // namespace verbora
