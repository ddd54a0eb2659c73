// Loading a paragraph's content from a stream and writing a paragraph (or
// its children) to one, through the document's format readers and writers.
#include "engine/model/attr_cache.h"
#include "engine/model/block_link.h"
#include "engine/model/document_link.h"
#include "engine/model/format_names.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "platform/codepage.h"

#include <QBuffer>
#include <QFile>
#include <QStringDecoder>

namespace verbora {

namespace {

// Switches are appended to the format name and found there by searching the text, so each keeps
// its leading dash.
constexpr char kUseWriteAttrSwitch[] = "-usewriteattr";
constexpr char kUtf8Switch[] = "-utf8";

// Frees the temporary block whatever happens to the load.
struct LoadedContent {
    TWPDocumentLink* doc;
    TWPBlockLink* block;
    ~LoadedContent() {
        if (doc && block) doc->FreeParagraphContent(block);
    }
};

void DeleteCodes(TParagraph* first, std::initializer_list<uint8_t> codes) {
    for (TParagraph* p = first; p; p = p->Next())
        for (uint8_t c : codes)
            p->ADel(c);
}

// Cuts the switches off at the first dash: "RTF-utf8" gives "RTF", and a name without a dash comes
// back whole.
QString FormatName(const QString& Format) {
    const qsizetype dash = Format.indexOf(QLatin1Char('-'));
    return dash < 0 ? Format : Format.left(dash);
}

} // namespace

bool TParagraph::LoadFromStream(QIODevice* Stream, const QString& Format,
                                const QString& FilenameAndPath, TWPParLoadOptions Options) {
    TWPDocumentLink* doc = OwnerDocument();
    if (!Stream || !doc) return false;
    const bool asChildren = Options.contains(wploadpar_AsChildrenPar);
    TWPAttrCache* cache = FRTFProps ? FRTFProps->Attributes() : nullptr;

    QString format = Format;
    uint32_t base = 0;
    if (Options.contains(wploadpar_UseWritingAttr)) {
        format += QLatin1String(kUseWriteAttrSwitch);
    } else {
        TWPCharAttr def;
        if (cache && doc->DefaultCharAttr(def)) base = uint32_t(cache->GetIndex(def));
    }
    // The paragraph's own first character attribute, or that of its first child, replaces the
    // default found above. The default, or 0 without one, stands only when children are loaded
    // into a paragraph that has none yet.
    if (!asChildren)
        base = GetFirstCharAttr();
    else if (FChildPar)
        base = FChildPar->GetFirstCharAttr();
    if (Options.contains(wploadpar_ClearDefaultCharStyles) && cache) {
        // The second call starts from the index the first one returned, so base ends up with both
        // codes changed.
        base = cache->GetNewIndex(base, WPAT_CharStyleON, -1);
        base = cache->GetNewIndex(base, WPAT_CharStyleMask, -1);
    }

    LoadedContent loaded{doc, doc->LoadParagraphContent(Stream, format, base, FilenameAndPath)};
    if (!loaded.block) return false;

    // The old content goes only once the load has produced a block, so a load that returns none
    // leaves the text and children as they were.
    if (!asChildren)
        ClearText(true);
    else
        SetChildPar(nullptr);

    TParagraph* V = loaded.block->FirstPar();
    // V may still be null here; the loop in DeleteCodes then does nothing.
    if (Options.contains(wploadpar_ClearIndents))
        DeleteCodes(V, {WPAT_IndentLeft, WPAT_IndentRight, WPAT_IndentFirst, WPAT_BoxMarginLeft});
    if (Options.contains(wploadpar_ClearShading))
        DeleteCodes(V, {WPAT_FGColor, WPAT_BGColor, WPAT_ShadingValue, WPAT_ShadingType});

    // A block without paragraphs counts as a failed load although the old content is already gone.
    // With wploadpar_MinOneChild a new child carrying base takes its place.
    if (!V) {
        if (Options.contains(wploadpar_MinOneChild) && asChildren)
            AppendChild()->SetLoadedCharAttr(base);
        return false;
    }
    // The loaded chain leaves the temporary block and joins this tree.
    auto takeAll = [&loaded](TParagraph* first) {
        // The block has to let go of the chain before this function returns, because the
        // destructor of loaded frees the block on every way out.
        loaded.block->SetFirstPar(nullptr);
        first->UnlinkParagraphList();
        return first;
    };
    if (asChildren) {
        SetLastChild(takeAll(V));
    } else if (!V->NextPar() && !V->ChildPar()) {
        // V is not unlinked in this case: its text is inserted at position 0 and V itself stays in
        // the block, to be released with it.
        Insert(0, V, V->CharCount);
    } else if (prop.contains(paprIsTable) || V->ChildPar()) {
        // Only codes that V really has are copied, so a code set on this paragraph alone keeps its
        // value.
        for (uint8_t code = 1; code <= 59; ++code) {
            int32_t v = 0;
            if (V->AGet(code, v)) ASet(code, v);
        }
        TabstopAssign(V);
        SetLastChild(takeAll(V));
        DeleteParagraphEnd();
    } else {
        // With loaded paragraphs A, B and C, the text of A goes into this paragraph while B and C
        // become its children. The link to B must be read before A is deleted.
        Insert(0, V, V->CharCount);
        TParagraph* rest = V->NextPar();
        V->DeleteParagraph();
        if (rest) SetLastChild(takeAll(rest));
        // Only a paragraph inside this one is joined: joining this one
        // would pull the document's next paragraph into the loaded text.
        TParagraph* last = LastInnerChild();
        if (last && last != this) last->DeleteParagraphEnd();
    }
    NotifyChanged();
    return true;
}

bool TParagraph::LoadFromString(const QByteArray& aString, const QString& Format,
                                const QString& FilenameAndPath, TWPParLoadOptions Options) {
    // QBuffer needs a QByteArray it may write to, so it works on a local copy that outlives the
    // load.
    QByteArray data = aString;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return LoadFromStream(&buffer, Format, FilenameAndPath, Options);
}

bool TParagraph::LoadFromString(const QByteArray& aString, TWPParLoadOptions Options) {
    return LoadFromString(aString, QLatin1String(kAutoFormat), QString(), Options);
}

bool TParagraph::LoadFromFile(const QString& FileName, const QString& Format,
                              TWPParLoadOptions Options) {
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) return false;
    return LoadFromStream(&file, Format, FileName, Options);
}

// Writes from the start of this paragraph, or of its first child, to the end of the innermost last
// child. The result is 1 for success and 0 for failure, not a byte count; a request for children
// where there are none gives 0.
int32_t TParagraph::SaveToStream(QIODevice* Stream, bool OnlyChildren, const QString& Format) {
    TWPDocumentLink* doc = OwnerDocument();
    if (!doc || !Stream) return 0;
    TParagraph* start = this;
    if (OnlyChildren) {
        if (!FChildPar) return 0;
        start = FChildPar;
    }
    TParagraph* end = FChildPar ? LastInnerChild() : this;
    return doc->SaveSectionToStream(start, end, 0, end->CharCount, Stream, Format, QString()) ? 1
                                                                                              : 0;
}

QString TParagraph::SaveToString(bool OnlyChildren, const QString& Format) {
    QByteArray data;
    {
        // The inner scope closes the buffer before the bytes are decoded. The result of the save
        // is not checked, so when nothing was written the string is empty.
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        SaveToStream(&buffer, OnlyChildren, Format);
    }
    // The bytes are read in the encoding the writer used: UTF-16 for the
    // Unicode formats, UTF-8 when asked for, else the 8-bit code page.
    if (FormatName(Format).contains(QLatin1String(kUnicodeFormat), Qt::CaseInsensitive)) {
        QStringDecoder decode(QStringDecoder::Utf16LE);
        return decode(data);
    }
    if (Format.contains(QLatin1String(kUtf8Switch), Qt::CaseInsensitive)) {
        QStringDecoder decode(QStringDecoder::Utf8);
        return decode(data);
    }
    return kesto::platform::FromCp1252(data);
}

} // namespace verbora
