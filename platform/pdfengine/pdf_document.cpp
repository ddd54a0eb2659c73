#include "platform/pdfengine/pdf_document.h"

#include "platform/pdfengine/pdf_encryption.h"
#include "platform/pdfengine/pdf_util.h"
#include "platform/pdfengine/srgb_icc.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

namespace kesto::pdfengine {

namespace {

constexpr int32_t kFail = -1;

std::string Dirname(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Writes the spooled bytes through a temporary file in the target's folder,
// flushed to disk, then renamed over the target; on any failure the
// temporary file goes and the target stays as it was.
bool WriteFileSafely(const std::string& target, const Spool& bytes) {
    if (bytes.failed()) return false;
    std::string temp = target + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    bool ok = true;
    std::string chunk;
    for (uint64_t at = 0; ok && at < bytes.size(); at += chunk.size()) {
        chunk.resize(size_t(std::min<uint64_t>(bytes.size() - at, ObjectStore::kPieceBytes)));
        if (!bytes.read(at, chunk.size(), chunk.data())) {
            ok = false;
            break;
        }
        size_t done = 0;
        while (done < chunk.size()) {
            const ssize_t n = ::write(fd, chunk.data() + done, chunk.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ok = false;
                break;
            }
            done += size_t(n);
        }
    }
    if (ok && ::fsync(fd) != 0) ok = false;
    // The file gets the permissions a new file of the user gets.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (ok) ::fchmod(fd, 0666 & ~mask);
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) ok = false;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

// Bytes on their way into a spool, gathered into larger writes, with the
// hash of everything written.
class SpoolWriter {
public:
    explicit SpoolWriter(Spool& out) : FOut(out) {}
    ~SpoolWriter() { flush(); }
    // The buffer is never longer than a piece of the store's: a long piece
    // (a page's packed content, read back a piece at a time) goes out as
    // it is rather than behind the buffer, which would double its room.
    static constexpr size_t kBufferBytes = ObjectStore::kPieceBytes;
    void put(std::string_view bytes) {
        if (FBuffer.size() + bytes.size() > kBufferBytes) flush();
        if (bytes.size() >= kBufferBytes) {
            FHash.add(bytes);
            FOut.append(bytes);
            return;
        }
        if (FBuffer.capacity() < kBufferBytes) FBuffer.reserve(kBufferBytes);
        FBuffer += bytes;
    }
    uint64_t size() const { return FOut.size() + FBuffer.size(); }
    void flush() {
        FHash.add(FBuffer);
        FOut.append(FBuffer);
        FBuffer.clear();
    }
    // The hashes of the bytes put so far (after a flush).
    std::pair<uint64_t, uint64_t> hash() const { return FHash.value(); }

private:
    Spool& FOut;
    std::string FBuffer;
    StreamHash FHash;
};

// The records of a long document's structure tree and the buffers of
// putting the file together are freed by the time it is finished, but the
// allocator keeps their room for later (hundreds of megabytes after a
// document of millions of paragraphs, in the page thread's arena as well
// as the main one): it goes back to the system.
void GiveBackFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace

Document::Document(WPPDF_Callback callback, void* user)
    : FCallback(callback), FUser(user), FFonts(FStore) {
    FFonts.setCidChoice(CidChoice::None);
}

Document::~Document() {
    // What the page thread was still given is done, and its reports are
    // handed on, as they would have been without the thread.
    try {
        setPageThread(false);
    } catch (...) {
    }
}

void Document::report(int32_t number, const std::string& text) {
    if (!FCallback) return;
    std::u16string w = Utf8ToUtf16(text);
    if (FPageThread && FPageThread->onThread()) {
        const std::lock_guard<std::mutex> lock(FLaterMutex);
        FLaterReports.emplace_back(number, std::move(w));
        return;
    }
    deliverReports();
    FCallback(FUser, WPPDF_CB_ERROR, number, w.data());
}

int32_t Document::setIProp(int32_t id, int32_t value) {
    settlePages();
    switch (id) {
    case WPPDF_IPROP_COMPRESSSTREAM:
        FCompress = value != 0;
        // Fast deflate packs pages of text about a tenth larger in half the
        // time.
        FStore.setDeflateLevel(value == kCompressFastDeflate ? Deflater::Level::Fast
                                                             : Deflater::Level::Default);
        break;
    case WPPDF_IPROP_UNICODE:
        FUnicode = value != 0;
        break;
    case WPPDF_IPROP_FONTMODE:
    case WPPDF_IPROP_CIDFONTMODE:
        (id == WPPDF_IPROP_FONTMODE ? FFontMode : FCidFontMode) = value;
        // CID-keyed fonts when the font mode or the CID font mode asks for
        // them (the latter perhaps for symbol fonts only); simple TrueType
        // fonts otherwise.
        FFonts.setCidChoice(FFontMode == kFontModeCid || FCidFontMode == kCidUnicode
                                ? CidChoice::All
                            : FCidFontMode == kCidSymbolOnly ? CidChoice::SymbolOnly
                                                             : CidChoice::None);
        break;
    case WPPDF_IPROP_ENCRYPTION:
        FEncryption = value;
        break;
    case WPPDF_IPROP_THUMBNAILS:
        FThumbnails = value != 0;
        break;
    case WPPDF_IPROP_PAGEMODE:
        FPageMode = value;
        break;
    case WPPDF_IPROP_SECURITY:
        FSecurity = value;
        break;
    case WPPDF_IPROP_PDFAMODE:
        FPdfA = (value >= 0 && value <= 3) ? PdfA(value) : PdfA::Off;
        break;
    case WPPDF_IPROP_SPILLBYTES:
        FSpillBytes = value;
        if (FOpen) FStore.setSpill(spoolFolder(), FSpillBytes);
        break;
    case WPPDF_IPROP_PAGETHREAD:
        setPageThread(value != 0);
        break;
    case WPPDF_PROBE_VERSION4:
    case WPPDF_PROBE_VERSION5:
    case WPPDF_PROBE_VERSION6:
    case WPPDF_PROBE_VERSION7:
    case WPPDF_PROBE_UNICODE:
        return 1;
    default:
        // Every other property is taken.
        break;
    }
    return 1;
}

void Document::setSProp(int32_t id, std::u16string value) {
    settlePages();
    FStrings[id] = std::move(value);
}

std::string ResourceDict(const Content& c) {
    // No /ProcSet: it is obsolete and only costs room on every page.
    std::string resources = "<<";
    if (!c.fonts.empty()) {
        resources += " /Font <<";
        for (int ref : c.fonts)
            resources += " /F" + Int(ref) + ' ' + Ref(ref);
        resources += " >>";
    }
    if (!c.xobjects.empty()) {
        resources += " /XObject <<";
        for (const auto& [name, id] : c.xobjects)
            resources += ' ' + Name(name) + ' ' + Ref(id);
        resources += " >>";
    }
    if (!c.extGStates.empty()) {
        resources += " /ExtGState <<";
        for (const auto& [name, id] : c.extGStates)
            resources += ' ' + Name(name) + ' ' + Ref(id);
        resources += " >>";
    }
    if (!c.shadings.empty()) {
        resources += " /Shading <<";
        for (const auto& [name, id] : c.shadings)
            resources += ' ' + Name(name) + ' ' + Ref(id);
        resources += " >>";
    }
    resources += " >>";
    return resources;
}

std::string Document::fileName(const void* name) const {
    if (!name) return std::string();
    if (FUnicode) return Utf16ToUtf8(static_cast<const char16_t*>(name));
    return static_cast<const char*>(name);
}

int32_t Document::startDoc(const void* name) {
    if (FOpen) {
        report(WPPDF_ERR_ORDER, "A document is already started");
        return 1;
    }
    FMemory = name == nullptr;
    FTarget = fileName(name);
    if (!FMemory) {
        if (FTarget.empty()) {
            report(WPPDF_ERR_WRITE, "No target file");
            return 1;
        }
        if (!IsDirectory(Dirname(FTarget))) {
            report(WPPDF_ERR_WRITE, "The folder of " + FTarget + " does not exist");
            return 2;
        }
    }
    FOpen = true;
    FStore.setSpill(spoolFolder(), FSpillBytes);
    FPagesId = FStore.reserve();
    return 0;
}

std::string Document::spoolFolder() const {
    // Beside the target, where the file is going to need the room anyway;
    // a document made in memory uses the temporary folder.
    return FMemory ? TempFolder() : Dirname(FTarget);
}

int32_t Document::startPage(bool announce) {
    if (!FOpen || FEnded) {
        report(WPPDF_ERR_ORDER, "A page can only be started within a document");
        return kFail;
    }
    if (FPageOpen) endPage();
    if (announce && FCallback) FCallback(FUser, WPPDF_CB_ERROR, WPPDF_MSG_STARTPAGE, nullptr);
    TWPPDF_InitRec init = FInit;
    if (!FHasInit || init.xres <= 0 || init.yres <= 0 || init.pagew <= 0 || init.pageh <= 0) {
        // A4 at 72 dpi when no page was described.
        init.pagew = 595;
        init.pageh = 842;
        init.xres = init.yres = 72;
    }
    PageInfo info;
    info.object = FStore.reserve();
    FPages.push_back(info);
    PageShape& shape = FPageShape;
    shape.xres = init.xres;
    shape.yres = init.yres;
    shape.width = double(init.pagew) * 72.0 / init.xres;
    shape.height = double(init.pageh) * 72.0 / init.yres;
    shape.rotation = ((init.rotation % 360) + 360) % 360 / 90 * 90;
    FPage = Content();
    // Pages of a document are mostly alike: room for as much content as
    // the page before had, instead of growing to it a doubling at a time.
    FPage.ops.reserve(FLastPageOps);
    FPage.width = shape.width;
    FPage.height = shape.height;
    FPage.xres = shape.xres;
    FPage.yres = shape.yres;
    FPage.pageIndex = int(FPages.size()) - 1;
    FPageOpen = true;
    FPageHasTags = false;
    FMarked.clear();
    // A thumbnail when the document or this page asks for one.
    FThumb.reset();
    if (FThumbnails || (FHasInit && FInit.thumbnails))
        FThumb = std::make_unique<Thumbnail>(shape.width, shape.height);
    return 0;
}

int32_t Document::endPage() {
    if (!FPageOpen) {
        report(WPPDF_ERR_ORDER, "No page is open");
        return kFail;
    }
    while (!FMarked.empty())
        endMarked();
    const PageShape& shape = FPageShape;
    FLastPageOps = FPage.ops.size();
    // Packed while the next page is painted.
    const int contents = FStore.addStreamBeside("", std::move(FPage.ops), FCompress);
    // Pages of one document mostly use the same fonts: a resource
    // dictionary met a second time becomes an object of its own that
    // every further page refers to.
    std::string resources = ResourceDict(FPage);
    auto shared = FSharedResources.try_emplace(resources, 0);
    if (!shared.second) {
        if (shared.first->second == 0) shared.first->second = FStore.add(resources);
        resources = Ref(shared.first->second);
    }
    std::string page = "<< /Type /Page /Parent " + Ref(FPagesId) + " /MediaBox [0 0 " +
                       Num(shape.width) + ' ' + Num(shape.height) + "] /Resources " + resources +
                       " /Contents " + Ref(contents);
    if (shape.rotation) page += " /Rotate " + Int(shape.rotation);
    if (FThumb) {
        const int thumb = FStore.addStream("/Width " + Int(FThumb->width()) + " /Height " +
                                               Int(FThumb->height()) +
                                               " /ColorSpace /DeviceRGB /BitsPerComponent 8",
                                           FThumb->rgb(), true);
        page += " /Thumb " + Ref(thumb);
        FThumb.reset();
        FAnyThumbnail = true;
    }
    // The annotations are added when the document ends (fields and links
    // may still come for this page through later calls): the body is read
    // back then and given again. Until then it need not wait in memory,
    // where a long document's pages would hold a hundred bytes and more
    // each.
    FStore.set(FPages.back().object, page, ObjectStore::Body::Final);
    FPageOpen = false;
    FPage = Content();
    return 0;
}

int32_t Document::endDoc() {
    if (!FOpen) {
        report(WPPDF_ERR_ORDER, "No document is open");
        return kFail;
    }
    if (FEnded) return 0;
    if (FPageOpen) endPage();
    if (FForm) formAction(WPPDF_ACT_ENDFORM, nullptr);
    // No page comes after: the page thread and the room kept for page
    // streams go before the file is put together.
    setPageThread(false);
    FReadPage = PageStream();
    finish();
    FEnded = true;
    GiveBackFreedMemory();
    return 0;
}

int32_t Document::memoryOutput(intptr_t size, void* buffer) {
    if (!FOpen) {
        report(WPPDF_ERR_ORDER, "No document is open");
        return kFail;
    }
    if (!FEnded) endDoc();
    if (outputLost()) return kFail;
    if (!buffer) return int32_t(std::min<uint64_t>(FOutput.size(), INT32_MAX));
    const size_t n = size_t(std::min<uint64_t>(uint64_t(std::max<intptr_t>(size, 0)),
                                               std::min<uint64_t>(FOutput.size(), INT32_MAX)));
    if (!FOutput.read(0, n, static_cast<char*>(buffer))) {
        report(WPPDF_ERR_WRITE, "The temporary file of the document could not be read");
        return kFail;
    }
    return int32_t(n);
}

int32_t Document::save(const void* name) {
    if (!FOpen) {
        report(WPPDF_ERR_ORDER, "No document is open");
        return 1;
    }
    if (FSaved) {
        report(WPPDF_ERR_ORDER, "The document is already saved");
        return 1;
    }
    if (!FEnded) endDoc();
    std::string target = fileName(name);
    if (target.empty()) target = FTarget;
    if (target.empty()) {
        report(WPPDF_ERR_WRITE, "No target file");
        return 1;
    }
    if (outputLost()) return 1;
    if (!WriteFileSafely(target, FOutput)) {
        report(WPPDF_ERR_WRITE,
               "The file " + target + " could not be written: " + std::strerror(errno));
        return 1;
    }
    FSaved = true;
    return 0;
}

void Document::initializePage(const TWPPDF_InitRec* rec) {
    if (!rec) return;
    TWPPDF_InitRec copy;
    std::memcpy(&copy, rec, sizeof copy);
    if (FPageThread) {
        deliverReports();
        beside([this, copy] { initializePageNow(copy); });
        return;
    }
    initializePageNow(copy);
}

void Document::initializePageNow(const TWPPDF_InitRec& rec) {
    FInit = rec;
    FHasInit = true;
}

int32_t Document::actionNow(int32_t id, intptr_t value, void* data) {
    switch (id) {
    case WPPDF_ACT_STARTDOC:
        return startDoc(data);
    case WPPDF_ACT_ENDDOC:
        return endDoc();
    case WPPDF_ACT_STARTPAGE:
        return startPage();
    case WPPDF_ACT_ENDPAGE:
        return endPage();
    case WPPDF_ACT_MEMORY:
        return memoryOutput(value, data);
    case WPPDF_ACT_SAVE:
        return save(data);
    case WPPDF_ACT_CLOSE:
        if (FOpen && !FEnded) endDoc();
        FOpen = false;
        return 0;
    case WPPDF_ACT_LINKAREA:
    case WPPDF_ACT_BOOKMARK: {
        const auto* cmd = static_cast<const PDFCommandRecord*>(data);
        if (!cmd || FPages.empty()) return kFail;
        const std::string name(cmd->bookmark, strnlen(cmd->bookmark, sizeof cmd->bookmark));
        if (name.empty()) return kFail;
        const int page = int(FPages.size()) - 1;
        if (id == WPPDF_ACT_BOOKMARK) {
            addBookmark(name, page, px(cmd->x), py(cmd->y));
            return 0;
        }
        return addLink(page, px(cmd->x), py(cmd->y + cmd->h), px(cmd->x + cmd->w), py(cmd->y),
                       "#" + name) > 0
                   ? 0
                   : kFail;
    }
    case WPPDF_ACT_OUTLINE:
        return outlineAction(static_cast<const PDFCommandRecord*>(data));
    case WPPDF_ACT_DRAWPAGE: {
        const auto* stream = reinterpret_cast<const WPPDF_PageStream*>(value);
        if (!stream || stream->size < 0) {
            FPageFailed = true;
            report(WPPDF_ERR_PAGESTREAM, "No page stream");
            return kFail;
        }
        return drawPageStream(stream->data, size_t(stream->size),
                              static_cast<const PDFCommandRecord*>(data));
    }
    case WPPDF_ACT_DRAWPAGEMEM: {
        const auto* cmd = static_cast<const PDFCommandRecord*>(data);
        if (!cmd || !cmd->data || cmd->datalen < 0) {
            FPageFailed = true;
            report(WPPDF_ERR_PAGESTREAM, "No page stream");
            return kFail;
        }
        return drawPageStream(cmd->data, size_t(cmd->datalen), cmd);
    }
    case WPPDF_ACT_STARTFORM:
    case WPPDF_ACT_ENDFORM:
    case WPPDF_ACT_USEFORM:
        return formAction(id, static_cast<const PDFCommandRecord*>(data));
    case WPPDF_ACT_COMMAND:
    case WPPDF_ACT_INITDC:
        return 0;
    case WPPDF_ACT_IMAGE:
        return imageAction(static_cast<PDFImageRecord*>(data));
    case WPPDF_ACT_STATISTICS: {
        auto* stats = static_cast<WPPDF_Statistics*>(data);
        if (!stats || !FEnded) return -1;
        stats->subsetMicros = FSubsetMicros;
        stats->fonts = int32_t(FFonts.count());
        stats->subsets = FFonts.subsets();
        stats->pages = int32_t(FPages.size());
        stats->objects = int32_t(FStore.count());
        stats->spilledBytes = FStore.spilledBytes();
        stats->peakHeldBytes = FStore.peakHeldBytes();
        stats->pageRecordBytes = int64_t(pageRecordBytes());
        return 0;
    }
    case WPPDF_ACT_PAGEFAILED:
        return FPageFailed ? 1 : 0;
    case WPPDF_ACT_EMBEDDATA:
    case WPPDF_ACT_ATTACHMENT:
        return embedAction(static_cast<const PDFEmbedRecord*>(data));
    case WPPDF_ACT_ANNOTATION:
        return annotationAction(static_cast<const PDFAnnotationRecord*>(data));
    default:
        return kFail;
    }
}

double Document::px(double x) const {
    const double xres = FPages.empty() ? 72.0 : FPageShape.xres;
    return x * 72.0 / xres;
}

double Document::py(double y) const {
    if (FPages.empty()) return y;
    return FPageShape.height - y * 72.0 / FPageShape.yres;
}

namespace {

std::string InfoString(const std::map<int32_t, std::u16string>& strings, int32_t id) {
    auto it = strings.find(id);
    return it == strings.end() ? std::string() : Utf16ToUtf8(it->second);
}

} // namespace

std::string Document::pdfaParts(const std::string& infoId) {
    // The document information mirrored in XMP, which PDF/A requires and
    // which does no harm elsewhere.
    const std::string title = InfoString(FStrings, WPPDF_SPROP_TITLE);
    const std::string author = InfoString(FStrings, WPPDF_SPROP_AUTHOR);
    const std::string subject = InfoString(FStrings, WPPDF_SPROP_SUBJECT);
    const std::string keywords = InfoString(FStrings, WPPDF_SPROP_KEYWORDS);
    const std::string producer = InfoString(FStrings, WPPDF_SPROP_PRODUCER);
    const std::string created = XmpDate(InfoString(FStrings, WPPDF_SPROP_CREATIONDATE));
    const std::string modified = XmpDate(InfoString(FStrings, WPPDF_SPROP_MODDATE));
    std::string x = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                    "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                    "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"";
    x += ">\n<dc:format>application/pdf</dc:format>\n";
    if (!title.empty())
        x += "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + XmlEscape(title) +
             "</rdf:li></rdf:Alt></dc:title>\n";
    if (!author.empty())
        x += "<dc:creator><rdf:Seq><rdf:li>" + XmlEscape(author) +
             "</rdf:li></rdf:Seq></dc:creator>\n";
    if (!subject.empty())
        x += "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">" + XmlEscape(subject) +
             "</rdf:li></rdf:Alt></dc:description>\n";
    x += "</rdf:Description>\n"
         "<rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n";
    if (!producer.empty()) x += "<pdf:Producer>" + XmlEscape(producer) + "</pdf:Producer>\n";
    if (!keywords.empty()) x += "<pdf:Keywords>" + XmlEscape(keywords) + "</pdf:Keywords>\n";
    x += "</rdf:Description>\n"
         "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n";
    if (!producer.empty()) x += "<xmp:CreatorTool>" + XmlEscape(producer) + "</xmp:CreatorTool>\n";
    if (!created.empty()) x += "<xmp:CreateDate>" + created + "</xmp:CreateDate>\n";
    if (!modified.empty()) x += "<xmp:ModifyDate>" + modified + "</xmp:ModifyDate>\n";
    x += "</rdf:Description>\n";
    if (FPdfA != PdfA::Off) {
        const bool three = FPdfA == PdfA::Level3B;
        x += "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n"
             "<pdfaid:part>" +
             std::string(three ? "3" : "1") + "</pdfaid:part>\n<pdfaid:conformance>" +
             (FPdfA == PdfA::LevelA ? "A" : "B") + "</pdfaid:conformance>\n</rdf:Description>\n";
    }
    const auto extraIt = FStrings.find(WPPDF_SPROP_XMPINFO);
    if (extraIt != FStrings.end()) x += Utf16ToUtf8(extraIt->second) + "\n";
    x += "</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
    (void)infoId;
    const int metadata = FStore.add(FStore.stream("/Type /Metadata /Subtype /XML", x, false));
    std::string parts = " /Metadata " + Ref(metadata);
    if (FPdfA != PdfA::Off) {
        const int icc = FStore.addStream(
            "/N 3", std::string_view(reinterpret_cast<const char*>(kSrgbIcc), kSrgbIccSize),
            FCompress);
        const int intent = FStore.add(
            "<< /Type /OutputIntent /S /GTS_PDFA1 /OutputConditionIdentifier (sRGB IEC61966-2.1)"
            " /Info (sRGB IEC61966-2.1) /RegistryName (http://www.color.org) /DestOutputProfile " +
            Ref(icc) + " >>");
        parts += " /OutputIntents [" + Ref(intent) + "]";
    }
    return parts;
}

void Document::finish() {
    FFonts.write(FCompress, FSubsetMicros);

    // Pages with their annotations. More pages than PDF/A-1's arrays hold
    // hang below intermediate page tree nodes of as many pages each as
    // can be, the page's /Parent its node.
    const size_t nodeCount = (FPages.size() + kMaxArrayLength - 1) / kMaxArrayLength;
    std::vector<int> nodes;
    std::vector<std::string> nodeKids;
    if (nodeCount > 1) {
        for (size_t n = 0; n < nodeCount; ++n)
            nodes.push_back(FStore.reserve());
        nodeKids.resize(nodeCount);
    }
    const std::string rootParent = "<< /Type /Page /Parent " + Ref(FPagesId) + ' ';
    std::string kids;
    // The annotations by page, each page's in the order they were made.
    std::stable_sort(FPageAnnots.begin(), FPageAnnots.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    size_t annot = 0;
    for (size_t i = 0; i < FPages.size(); ++i) {
        const PageInfo& p = FPages[i];
        // Pages spread evenly over the nodes: node n holds [n*N/k, (n+1)*N/k).
        const size_t node = nodes.empty() ? 0 : i * nodeCount / FPages.size();
        (nodes.empty() ? kids : nodeKids[node]) += Ref(p.object) + ' ';
        std::string body = FStore.body(p.object);
        if (body.empty()) continue;
        if (!nodes.empty() && body.compare(0, rootParent.size(), rootParent) == 0)
            body.replace(0, rootParent.size(), "<< /Type /Page /Parent " + Ref(nodes[node]) + ' ');
        while (annot < FPageAnnots.size() && FPageAnnots[annot].first < i)
            ++annot;
        if (annot < FPageAnnots.size() && FPageAnnots[annot].first == i) {
            body += " /Annots [";
            for (; annot < FPageAnnots.size() && FPageAnnots[annot].first == i; ++annot)
                body += Ref(FPageAnnots[annot].second) + ' ';
            body += "]";
        }
        if (p.structParents >= 0) body += " /StructParents " + Int(p.structParents) + " /Tabs /S";
        body += " >>";
        FStore.set(p.object, body, ObjectStore::Body::Final);
    }
    for (size_t n = 0; n < nodes.size(); ++n) {
        const size_t first = (n * FPages.size() + nodeCount - 1) / nodeCount;
        const size_t end = ((n + 1) * FPages.size() + nodeCount - 1) / nodeCount;
        FStore.set(nodes[n], "<< /Type /Pages /Parent " + Ref(FPagesId) + " /Kids [" + nodeKids[n] +
                                 "] /Count " + Int(int64_t(end - first)) + " >>");
        kids += Ref(nodes[n]) + ' ';
    }
    std::vector<std::string>().swap(nodeKids);
    FStore.set(FPagesId, "<< /Type /Pages /Kids [" + kids + "] /Count " +
                             Int(int64_t(FPages.size())) + " >>");

    std::string info = "<<";
    static const std::pair<int32_t, const char*> infoKeys[] = {
        {WPPDF_SPROP_TITLE, "Title"},
        {WPPDF_SPROP_AUTHOR, "Author"},
        {WPPDF_SPROP_SUBJECT, "Subject"},
        {WPPDF_SPROP_KEYWORDS, "Keywords"},
        {WPPDF_SPROP_PRODUCER, "Producer"},
        // The program that made the pages is the one that hands them over.
        {WPPDF_SPROP_PRODUCER, "Creator"},
    };
    for (const auto& [id, key] : infoKeys) {
        auto it = FStrings.find(id);
        if (it != FStrings.end() && !it->second.empty())
            info += std::string(" /") + key + ' ' + TextString(it->second);
    }
    for (const auto& [id, key] :
         {std::pair<int32_t, const char*>{WPPDF_SPROP_CREATIONDATE, "CreationDate"},
          {WPPDF_SPROP_MODDATE, "ModDate"}}) {
        const std::string d = InfoString(FStrings, id);
        if (!XmpDate(d).empty())
            info += std::string(" /") + key + ' ' + LiteralString(d.substr(0, 16));
    }
    info += " >>";
    const int infoId = FStore.add(info);

    std::string catalog = "<< /Type /Catalog /Pages " + Ref(FPagesId);
    catalog += catalogParts(FPagesId);
    catalog += pdfaParts(Ref(infoId));
    catalog += " >>";
    const int catalogId = FStore.add(catalog);

    // The file. The ID follows the content and the dates, so the same
    // calls give the same file; an encrypted file is encrypted with the ID
    // of its plain form.
    std::string id;
    serialize(catalogId, infoId, 0, nullptr, id);
    if (encrypting()) {
        std::string firstId;
        for (size_t i = 1; i + 1 < id.size() - 1; i += 2)
            firstId += char(std::stoi(id.substr(i, 2), nullptr, 16));
        const Encryption crypt(FEncryption, FSecurity != 0, Latin1(WPPDF_SPROP_USERPASSWORD),
                               Latin1(WPPDF_SPROP_OWNERPASSWORD), firstId);
        // Nothing changes an object after it is encrypted.
        for (size_t i = 1; i <= FStore.count(); ++i)
            FStore.set(int(i), crypt.encryptObject(int(i), FStore.body(int(i))),
                       ObjectStore::Body::Final);
        const int encryptId = FStore.add(crypt.dictionary());
        serialize(catalogId, infoId, encryptId, &id, id);
    }
}

void Document::serialize(int catalogId, int infoId, int encryptId, const std::string* fixedId,
                         std::string& id) {
    const bool three = FPdfA == PdfA::Level3B;
    FOutput.reset(spoolFolder());
    SpoolWriter out(FOutput);
    out.put(three ? "%PDF-1.7\n" : "%PDF-1.4\n");
    out.put("%\xE2\xE3\xCF\xD3\n");
    // Where each object starts follows from the bodies' sizes: counted
    // again for the cross-reference table rather than kept for every
    // object.
    const uint64_t firstObject = out.size();
    for (size_t i = 1; i <= FStore.count(); ++i) {
        out.put(Int(int64_t(i)) + " 0 obj\n");
        // A long body (the parent tree of a long document) goes out in
        // pieces, never whole in memory.
        bool any = false;
        FStore.forPieces(int(i), [&](std::string_view piece) {
            any = true;
            out.put(piece);
        });
        if (!any) out.put("null");
        out.put("\nendobj\n");
    }
    const uint64_t xref = out.size();
    out.put("xref\n0 " + Int(int64_t(FStore.count() + 1)) + "\n0000000000 65535 f \n");
    char line[32];
    uint64_t at = firstObject;
    for (size_t i = 1; i <= FStore.count(); ++i) {
        std::snprintf(line, sizeof line, "%010llu 00000 n \n", static_cast<unsigned long long>(at));
        out.put(line);
        const uint64_t size = FStore.bodySize(int(i));
        at += Int(int64_t(i)).size() + std::string_view(" 0 obj\n").size() + (size ? size : 4) +
              std::string_view("\nendobj\n").size();
    }
    // A body that could not be read back wrote less than its size: the
    // table would not fit the file.
    if (at != xref) FOutputLost = true;
    out.flush();
    if (fixedId) {
        id = *fixedId;
    } else {
        // Two hashes of everything so far, taken as it was written (the
        // file is read back where it is copied or handed over, which
        // reports a spool that cannot be read).
        const auto [h1, h2] = out.hash();
        std::string idBytes;
        for (uint64_t h : {h1, h2})
            for (int k = 7; k >= 0; --k)
                idBytes += char((h >> (k * 8)) & 0xFF);
        id = HexString(idBytes);
    }
    std::string trailer = "trailer\n<< /Size " + Int(int64_t(FStore.count() + 1)) + " /Root " +
                          Ref(catalogId) + " /Info " + Ref(infoId);
    if (encryptId) trailer += " /Encrypt " + Ref(encryptId);
    trailer += " /ID [" + id + ' ' + id + "] >>\nstartxref\n" + Int(int64_t(xref)) + "\n%%EOF\n";
    out.put(trailer);
}

bool Document::outputLost() {
    if (!FStore.failed() && !FOutput.failed() && !FOutputLost) return false;
    report(WPPDF_ERR_WRITE, "The temporary file of the document could not be read");
    return true;
}

bool Document::encrypting() {
    if (!(FEncryption & kEncryptFile)) return false;
    if (FPdfA == PdfA::Off) return true;
    // PDF/A forbids encryption: the file is written as it is, and the
    // caller learns why.
    report(WPPDF_ERR_ENCRYPTION, "PDF/A allows no encryption; the file is written unencrypted");
    return false;
}

std::string Document::Latin1(int32_t id) const {
    std::string out;
    auto it = FStrings.find(id);
    if (it == FStrings.end()) return out;
    for (char16_t c : it->second)
        out += c <= 0xFF ? char(c) : '?';
    return out;
}

} // namespace kesto::pdfengine
