// Feeds arbitrary bytes to the markup tag reader (through the reader base,
// in memory or through its buffer) and to the format switch parser. The
// first byte picks the reader's modes.
#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/format_switches.h"
#include "engine/document/markup_tag.h"
#include "engine/document/text_reader.h"
#include "engine/model/text_obj.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>

namespace {

// A device that hands out at most a few bytes per read, so that push-backs
// cross buffer refills.
class TrickleDevice : public QIODevice {
public:
    explicit TrickleDevice(const QByteArray& data) : FData(data) { open(QIODevice::ReadOnly); }
    qint64 size() const override { return FData.size(); }

protected:
    qint64 readData(char* out, qint64 maxlen) override {
        // Hands out what was asked for, what is left or 3 bytes, whichever is least: 8 bytes read
        // in large requests arrive as 3, 3 and 2. At the end n is 0, and after a seek past it
        // negative; both return 0 before memcpy sees the count.
        const qint64 n = std::min<qint64>({maxlen, 3, FData.size() - pos()});
        if (n <= 0) return 0;
        memcpy(out, FData.constData() + pos(), size_t(n));
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray FData;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (verbora::VerboraDocumentStartup(), true);
    (void)started;
    // The mode byte must exist: without this, size - 1 below would wrap round for an empty input.
    if (size == 0) return 0;
    const uint8_t flags = data[0];
    QByteArray input(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    // Switches, as Latin-1 and as UTF-8 text.
    verbora::TWPFormatSwitches sw;
    // Latin-1 turns each byte into one character, while UTF-8 decoding replaces malformed
    // sequences. Both calls share sw, so the second starts from what the first left there.
    verbora::ParseFormatSwitches(QString::fromLatin1(input), sw);
    verbora::ParseReaderSwitches(QString::fromUtf8(input), sw);

    verbora::TWPRTFDataCollectionBase doc;
    doc.MakeRTFProps();
    // Declared after doc, so the reader is destroyed before the document it points to.
    verbora::TWPCustomTextReader reader(&doc);
    // The low four bits combine freely: 11 (1 + 2 + 8) sets FNowUTF8 and fXMLExpectPrefix and
    // reads through the trickle device.
    reader.FNowUTF8 = flags & 1;
    reader.fXMLExpectPrefix = flags & 2;
    reader.FOptUnicode = flags & 4;
    QBuffer buffer(&input);
    buffer.open(QIODevice::ReadOnly);
    TrickleDevice trickle(input);
    if (flags & 8)
        reader.InitReadBuffer(&trickle);
    else
        reader.InitReadBuffer(&buffer);

    int tags = 0;
    // A negative character ends the loop. The cap counts tags only; the '&' and '#' branches leave
    // it alone.
    for (int32_t c; (c = reader.ReadChar()) >= 0 && tags < 10000;) {
        if (c == '&') {
            (void)reader.ReadInteger();
            int32_t v;
            (void)reader.ReadHexByte(v);
            continue;
        }
        if (c == '#') {
            QBuffer sink;
            sink.open(QIODevice::WriteOnly);
            (void)reader.ReadBase64Block(&sink);
            continue;
        }
        if (c != '<') continue;
        ++tags;
        // Taken after the '<' was consumed. An undefined tag may give back what it read itself,
        // but not the '<': with 11 here, ending at 11 passes and 10 aborts.
        const int64_t before = reader.GetReadPosition();
        verbora::TWPCustomHTMLTag tag;
        tag.ReadCreate(&reader);
        if (tag.Typ() == verbora::wpXMLUndefined && reader.GetReadPosition() < before) abort();
        // Names come from the tag itself, so the lookups by name ask for parameters it reports.
        for (int i = 0; i < tag.ParamCount(); ++i) {
            const QString name = tag.ParamName(i);
            (void)tag.ParamValue(name, 0);
            (void)tag.ParamValue(i, 0);
            (void)tag.NormalizedParamString(name, QString(), flags & 16);
            (void)tag.ParamEqualsTrue(name);
            (void)tag.ParamStringInArray(name, {QStringLiteral("a"), QStringLiteral("b")}, false,
                                         0);
        }
    }
    return 0;
}
