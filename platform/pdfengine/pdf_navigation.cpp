// What a page carries besides its drawing: the comment records of the page
// stream (links, bookmarks, form fields, JPEG images, structure), and the
// document's outlines, named destinations, forms, annotations, embedded
// files and structure tree.
#include "platform/pdfengine/comment_kinds.h"
#include "platform/pdfengine/pdf_document.h"
#include "platform/pdfengine/pdf_util.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace kesto::pdfengine {

namespace {

enum : int32_t {
    kHyperlink = 501,
    kBookmark = 502,
    kBookmarkGlobal = 507,
    kCheckBox = 515,
    kFieldFont = 516,
    kFieldAlignment = 517,
    kFieldProperty = 518,
    kField = 519,
    kSaveDC = 520,
    kRestoreDC = 521,
    kFieldFontName = 530,
    kCharSpacingBegin = 604,
    kCharSpacingEnd = 605,
    kPageStart = 606,
    kImagePlacement = 2001,
    kHyperlinkPoints = 2501,
    kImageData = 3001,
    kStructElement = 3013,
    kBeginMarked = 3014,
    kEndMarked = 3015,
};

// The sub-kind of the artifact around a header or footer frame.
constexpr int32_t kFrameArtifact = 12;

constexpr std::string_view kImagePrefix = "VerboraJIF_";
// A tag record's text that gives the element's alternate description (a
// picture's title), in UTF-8 after the prefix.
constexpr std::string_view kAltPrefix = "/Alt ";

std::string AltOf(const TagRecord& t) {
    if (t.text.compare(0, kAltPrefix.size(), kAltPrefix) != 0) return std::string();
    std::string alt = t.text.substr(kAltPrefix.size());
    alt.resize(strnlen(alt.c_str(), alt.size()));
    return alt;
}
constexpr std::string_view kHint = "@@HINT@@";

// The text of a record as UTF-8 (records carry Windows-1252 or UTF-8).
std::string RecordText(const CommentRecord& c) {
    std::string d = c.data;
    d.resize(strnlen(d.c_str(), d.size()));
    if (c.magic == kCommentMagicUtf8) return d;
    return Utf16ToUtf8(Latin1ToUtf16(d));
}

std::string Rect(double x0, double y0, double x1, double y1) {
    return "[" + Num(std::min(x0, x1)) + ' ' + Num(std::min(y0, y1)) + ' ' + Num(std::max(x0, x1)) +
           ' ' + Num(std::max(y0, y1)) + "]";
}

} // namespace

void Document::paintComment(const PsRecord& r) {
    CommentRecord c;
    if (!ReadCommentRecord(r.bytes, c)) return;
    if (c.kind != kHyperlink && c.kind != kHyperlinkPoints) FLastPointsLink.clear();
    Content& content = this->content();
    const int page = content.pageIndex;
    switch (c.kind) {
    case kHyperlink:
    case kHyperlinkPoints: {
        if (page < 0) break;
        const std::string target = RecordText(c);
        if (target.empty()) break;
        // The page painting describes each link twice, in points and then
        // in device units: the second one names the same link.
        if (c.kind == kHyperlink && FLastPointsLink == target) {
            FLastPointsLink.clear();
            break;
        }
        FLastPointsLink = c.kind == kHyperlinkPoints ? target : std::string();
        if (c.kind == kHyperlink) {
            const Box b = pageBox(c.left, c.top, c.right, c.bottom);
            addLink(page, b.x0, b.y0, b.x1, b.y1, target);
        } else
            addLink(page, c.left, content.height - c.bottom, c.right, content.height - c.top,
                    target);
        break;
    }
    case kBookmark:
    case kBookmarkGlobal: {
        const std::string name = RecordText(c);
        if (page < 0 || name.empty()) break;
        // The view opens at the top left of the marked text.
        const Box b = pageBox(c.left, c.top, c.right, c.bottom);
        addBookmark(name, page, b.x0, b.y1);
        break;
    }
    case kFieldProperty: {
        const std::string t = RecordText(c);
        const size_t eq = t.find('=');
        if (eq != std::string::npos) FField.props[t.substr(0, eq)] = t.substr(eq + 1);
        break;
    }
    case kFieldFont:
        FField.font = RecordText(c);
        break;
    case kFieldFontName:
        FField.fontName = RecordText(c);
        break;
    case kFieldAlignment:
        FField.align = std::atoi(RecordText(c).c_str());
        break;
    case kField:
    case kCheckBox:
        if (page >= 0) addField(c, c.kind == kCheckBox);
        FField = FieldState();
        break;
    case kSaveDC:
        FSavedClips.emplace_back(FHasClip, FClip);
        break;
    case kRestoreDC:
        if (!FSavedClips.empty()) {
            FHasClip = FSavedClips.back().first;
            FClip = FSavedClips.back().second;
            FSavedClips.pop_back();
            beginGroup();
        }
        break;
    case kImageData: {
        // The rectangle fields: image number, colour kind, pixel width and
        // height.
        const int object = addJpeg(c.data, c.right, c.bottom, c.top);
        if (object <= 0) {
            report(WPPDF_ERR_IMAGEDATA,
                   "Image " + std::to_string(c.left) + " holds no JPEG data of the declared size");
            break;
        }
        FJpegs[c.left] = Image{object, c.right, c.bottom};
        // Kept for thumbnails only when they are made.
        if (FThumb || FThumbnails) FJpegData[c.left] = c.data;
        FJpegSmall.erase(c.left);
        break;
    }
    case kImagePlacement: {
        std::string d = c.data;
        d.resize(strnlen(d.c_str(), d.size()));
        auto it = FJpegs.end();
        if (d.compare(0, kImagePrefix.size(), kImagePrefix) == 0)
            it = FJpegs.find(std::atoi(d.c_str() + kImagePrefix.size()));
        if (it == FJpegs.end()) {
            report(WPPDF_ERR_UNKNOWNIMAGE, "No image " + d + " is known");
            break;
        }
        markUntaggedDrawing();
        const std::string name = imageName(it->second.object);
        placeImage(name, it->second.object);
        opaqueFill();
        const double w = c.right - c.left, h = c.bottom - c.top;
        content.ops += "q " + Num(w) + " 0 0 " + Num(-h) + ' ' + Num(c.left) + ' ' +
                       Num(c.top + h) + " cm " + Name(name) + " Do Q\n";
        const double m[6] = {w, 0, 0, h, double(c.left), double(c.top)};
        thumbnailJpeg(it->first, m);
        break;
    }
    case kStructElement: {
        TagRecord t;
        if (!ReadTagRecord(c, t) || t.ownId == 0) break;
        bool made = false;
        const uint32_t e = FElems.get(t.ownId, made);
        FElems.setTag(e, t.tag.empty() ? "P" : t.tag);
        if (const std::string alt = AltOf(t); !alt.empty()) FElems.setAlt(e, alt);
        if (made || !FElems.attached(e)) {
            uint32_t parent = StructTree::kNone;
            if (t.parentId != 0 && t.parentId != t.ownId) {
                // A parent named before its own record or content waits
                // unattached for them; its kids are in order below it.
                bool parentMade = false;
                parent = FElems.get(t.parentId, parentMade);
                // A paragraph, until its own record or content says more.
                if (parentMade) FElems.setTag(parent, "P");
            }
            FElems.setParent(e, parent);
            if (parent != StructTree::kNone)
                FElems.addKid(parent, StructTree::Kid::element(e));
            else
                FElems.addRoot(e);
            FElems.setAttached(e);
        }
        break;
    }
    case kBeginMarked: {
        TagRecord t;
        if (!ReadTagRecord(c, t) || page < 0) break;
        closeAutoMark();
        FPageHasTags = true;
        if (t.tag == "Layout" || t.ownId == 0)
            beginMarked("Artifact", 0, t.value);
        else
            beginMarked(t.tag.empty() ? "P" : t.tag, t.ownId, t.value, AltOf(t));
        break;
    }
    case kEndMarked:
        if (!FMarked.empty()) endMarked();
        break;
    case kCharSpacingBegin:
    case kCharSpacingEnd:
    case kPageStart:
    default:
        // Read over: the spacing is in the positions already, the version
        // text is for readers of the page, and kinds this library does not
        // know change nothing.
        break;
    }
}

void Document::beginMarked(const std::string& tag, int32_t element, int32_t kind,
                           const std::string& alt) {
    Content& c = content();
    if (tag == "Artifact") {
        // The header and footer frames of a page each open an artifact of
        // kind 12 and their layer closes it once: the frames share one.
        if (kind == kFrameArtifact)
            for (const OpenMark& m : FMarked)
                if (m.artifact && m.kind == kFrameArtifact) return;
        c.ops += "/Artifact BMC\n";
        FMarked.push_back({true, kind, 0});
        return;
    }
    bool made = false;
    const uint32_t e = FElems.get(element, made);
    if (made || !FElems.attached(e)) {
        FElems.setTag(e, tag);
        FElems.setAttached(e);
        FElems.addRoot(e);
    }
    if (!alt.empty()) FElems.setAlt(e, alt);
    const int mcid = newMcid(e);
    // The content is marked with its element's role, which a record of
    // the element may have given before (a list body, a cell).
    c.ops += Name(FElems.tag(e)) + "<</MCID " + Int(mcid) + ">>BDC\n";
    FMarked.push_back({false, kind, element});
}

int32_t Document::openElement() const {
    for (auto it = FMarked.rbegin(); it != FMarked.rend(); ++it)
        if (!it->artifact) return it->element;
    return 0;
}

int Document::annotationElement(const std::string& tag) {
    if (!tagged()) return -1;
    const int32_t id = FNextAutoId--;
    const int32_t parentId = openElement();
    const uint32_t parent = parentId != 0 ? FElems.find(parentId) : StructTree::kNone;
    bool made = false;
    const uint32_t e = FElems.get(id, made);
    FElems.setTag(e, tag);
    FElems.setAttached(e);
    FElems.setParent(e, parent);
    if (parent != StructTree::kNone)
        FElems.addKid(parent, StructTree::Kid::element(e));
    else
        FElems.addRoot(e);
    // Annotations take their keys from the count the pages take theirs
    // from: the parent tree holds both.
    const int key = FMarkedPages++;
    FAnnotParents.emplace_back(key, e);
    return key;
}

void Document::attachAnnotation(int key, int id) {
    if (key < 0) return;
    for (auto it = FAnnotParents.rbegin(); it != FAnnotParents.rend(); ++it)
        if (it->first == key) {
            FElems.addKid(it->second, StructTree::Kid::annotation(uint32_t(id)));
            return;
        }
}

void Document::closeAutoMark() {
    if (!FMarked.empty() && FMarked.back().kind == kAutoMark) endMarked();
}

void Document::markUntaggedDrawing() {
    if (!tagged() || content().pageIndex < 0) return;
    if (FPageHasTags) {
        // Between the painter's marks: rules, boxes and shading it drew
        // outside a paragraph's content.
        if (FMarked.empty()) beginMarked("Artifact", 0, kAutoMark);
        return;
    }
    if (!FMarked.empty() && FMarked.back().kind == kAutoMark && FMarked.back().artifact) return;
    closeAutoMark();
    beginMarked("Artifact", 0, kAutoMark);
}

void Document::endMarked() {
    // An artifact nothing was drawn in leaves nothing.
    static constexpr std::string_view kOpenArtifact = "/Artifact BMC\n";
    std::string& ops = content().ops;
    if (FMarked.back().artifact && ops.size() >= kOpenArtifact.size() &&
        ops.compare(ops.size() - kOpenArtifact.size(), kOpenArtifact.size(), kOpenArtifact) == 0)
        ops.resize(ops.size() - kOpenArtifact.size());
    else
        ops += "EMC\n";
    FMarked.pop_back();
}

int Document::newMcid(uint32_t element) {
    PageInfo& p = FPages[size_t(content().pageIndex)];
    // The pages with marked content are numbered in the order they get
    // their first: the count so far is the next key, kept rather than
    // counted over every page again.
    if (p.structParents < 0) p.structParents = FMarkedPages++;
    // Pages are drawn one after the other: the marked contents of a page
    // follow each other among all of the document's.
    const uint32_t serial = FElems.addMarked(element);
    if (p.markedCount++ == 0) FMarkedStarts.emplace_back(serial, uint32_t(content().pageIndex));
    FElems.addKid(element, StructTree::Kid::marked(serial));
    return int(p.markedCount) - 1;
}

size_t Document::pageOfMarked(uint32_t serial, size_t& hint) const {
    // The page whose first marked content is the last one not after
    // `serial`.
    auto firstOf = [this](size_t r) { return FMarkedStarts[r].first; };
    return FMarkedStarts[RunOf(FMarkedStarts.size(), firstOf, serial, hint)].second;
}

int32_t Document::autoParagraph() {
    const int32_t id = FNextAutoId--;
    bool made = false;
    const uint32_t e = FElems.get(id, made);
    FElems.setTag(e, "P");
    FElems.setAttached(e);
    FElems.addRoot(e);
    return id;
}

void Document::addBookmark(const std::string& name, int page, double x, double y) {
    FDests[name] =
        "[" + Ref(FPages[size_t(page)].object) + " /XYZ " + Num(x) + ' ' + Num(y) + " 0]";
}

int Document::addLink(int page, double x0, double y0, double x1, double y1,
                      const std::string& target) {
    const int key = annotationElement("Link");
    std::string annot = "<< /Type /Annot /Subtype /Link /Rect " + Rect(x0, y0, x1, y1) +
                        " /Border [0 0 0] /F 4 /P " + Ref(FPages[size_t(page)].object);
    if (key >= 0) annot += " /StructParent " + Int(key);
    if (!target.empty() && target[0] == '#')
        annot += " /Dest " + LiteralString(target.substr(1));
    else
        annot += " /A << /S /URI /URI " + LiteralString(target) + " >>";
    annot += " >>";
    const int id = FStore.add(annot);
    attachAnnotation(key, id);
    FPages[size_t(page)].annots.push_back(id);
    return id;
}

int32_t Document::outlineAction(const PDFCommandRecord* cmd) {
    if (!cmd || !FOpen) return -1;
    OutlineItem item;
    if (cmd->captionkind == 2 && cmd->wcaption) {
        item.title = cmd->wcaption;
    } else {
        item.title = Latin1ToUtf16(std::string(cmd->name, strnlen(cmd->name, sizeof cmd->name)));
    }
    item.dest = std::string(cmd->bookmark, strnlen(cmd->bookmark, sizeof cmd->bookmark));
    FOutlines.push_back(item);
    const int id = int(FOutlines.size());
    const int ref = cmd->reference;
    const bool known = ref >= 1 && ref < id;
    if (known && cmd->relation == 4) {
        FOutlines[size_t(id - 1)].parent = ref;
        auto& kids = FOutlines[size_t(ref - 1)].children;
        kids.insert(kids.begin(), id);
    } else if (known && cmd->relation == 5) {
        const int parent = FOutlines[size_t(ref - 1)].parent;
        FOutlines[size_t(id - 1)].parent = parent;
        std::vector<int>* kids = parent ? &FOutlines[size_t(parent - 1)].children : nullptr;
        if (parent) {
            auto at = std::find(kids->begin(), kids->end(), ref);
            kids->insert(at == kids->end() ? kids->end() : at + 1, id);
        } else {
            // The top level's order is kept in FTopOutlines.
            auto at = std::find(FTopOutlines.begin(), FTopOutlines.end(), ref);
            FTopOutlines.insert(at == FTopOutlines.end() ? FTopOutlines.end() : at + 1, id);
        }
    } else {
        FTopOutlines.push_back(id);
    }
    return id;
}

std::string Document::outlines() {
    if (FOutlines.empty()) return std::string();
    const int root = FStore.reserve();
    for (OutlineItem& item : FOutlines)
        item.object = FStore.reserve();
    // Counts of open descendants.
    std::function<int(int)> count = [&](int id) {
        int n = 0;
        for (int kid : FOutlines[size_t(id - 1)].children)
            n += 1 + count(kid);
        return n;
    };
    std::function<void(const std::vector<int>&, int)> write = [&](const std::vector<int>& list,
                                                                  int parentObject) {
        for (size_t i = 0; i < list.size(); ++i) {
            OutlineItem& item = FOutlines[size_t(list[i] - 1)];
            std::string body =
                "<< /Title " + TextString(item.title) + " /Parent " + Ref(parentObject);
            if (i > 0) body += " /Prev " + Ref(FOutlines[size_t(list[i - 1] - 1)].object);
            if (i + 1 < list.size())
                body += " /Next " + Ref(FOutlines[size_t(list[i + 1] - 1)].object);
            if (!item.children.empty()) {
                body += " /First " + Ref(FOutlines[size_t(item.children.front() - 1)].object) +
                        " /Last " + Ref(FOutlines[size_t(item.children.back() - 1)].object) +
                        " /Count " + Int(count(list[i]));
            }
            if (!item.dest.empty() && FDests.count(item.dest))
                body += " /Dest " + LiteralString(item.dest);
            body += " >>";
            FStore.set(item.object, body);
            write(item.children, item.object);
        }
    };
    write(FTopOutlines, root);
    int total = 0;
    for (int id : FTopOutlines)
        total += 1 + count(id);
    FStore.set(root, "<< /Type /Outlines /First " +
                         Ref(FOutlines[size_t(FTopOutlines.front() - 1)].object) + " /Last " +
                         Ref(FOutlines[size_t(FTopOutlines.back() - 1)].object) + " /Count " +
                         Int(total) + " >>");
    return " /Outlines " + Ref(root);
}

int32_t Document::formAction(int32_t id, const PDFCommandRecord* cmd) {
    if (!FOpen || FEnded) return -1;
    const double xres = FHasInit && FInit.xres > 0 ? FInit.xres : 72;
    const double yres = FHasInit && FInit.yres > 0 ? FInit.yres : 72;
    if (id == WPPDF_ACT_STARTFORM) {
        if (!cmd || FForm || cmd->w <= 0 || cmd->h <= 0) return -1;
        FFormName.assign(cmd->name, strnlen(cmd->name, sizeof cmd->name));
        FForm = std::make_unique<Content>();
        FForm->xres = xres;
        FForm->yres = yres;
        FForm->width = cmd->w * 72.0 / xres;
        FForm->height = cmd->h * 72.0 / yres;
        return 0;
    }
    if (id == WPPDF_ACT_ENDFORM) {
        if (!FForm) return -1;
        std::unique_ptr<Content> form = std::move(FForm);
        const int object =
            FStore.addStream("/Type /XObject /Subtype /Form /BBox [0 0 " + Num(form->width) + ' ' +
                                 Num(form->height) + "] /Resources " + ResourceDict(*form),
                             form->ops, FCompress);
        FForms[FFormName] = FormXObject{object, form->width, form->height};
        return 0;
    }
    // Use a form on the current page.
    if (!cmd || !FPageOpen || FForm) return -1;
    auto it = FForms.find(std::string(cmd->name, strnlen(cmd->name, sizeof cmd->name)));
    if (it == FForms.end()) return -1;
    const FormXObject& f = it->second;
    Content& c = FPage;
    const double w = cmd->w > 0 ? cmd->w * 72.0 / c.xres : f.width;
    const double h = cmd->h > 0 ? cmd->h * 72.0 / c.yres : f.height;
    const double x = cmd->x * 72.0 / c.xres, y = c.height - cmd->y * 72.0 / c.yres - h;
    const std::string name = "Fm" + Int(f.object);
    c.xobjects[name] = f.object;
    const double a = cmd->angle * M_PI / 180.0;
    // A form drawn over or under a page (a watermark, a letterhead) is no
    // part of the document's text.
    if (tagged()) c.ops += "/Artifact BMC\n";
    c.ops += "q 1 0 0 1 " + Num(x + w / 2) + ' ' + Num(y + h / 2) + " cm " + Num(std::cos(a)) +
             ' ' + Num(std::sin(a)) + ' ' + Num(-std::sin(a)) + ' ' + Num(std::cos(a)) +
             " 0 0 cm " + Num(w / f.width) + " 0 0 " + Num(h / f.height) + ' ' + Num(-w / 2) + ' ' +
             Num(-h / 2) + " cm " + Name(name) + " Do Q\n";
    if (tagged()) c.ops += "EMC\n";
    return 0;
}

FontEntry* Document::fieldFont() {
    const std::vector<std::string> used = FFonts.paths();
    for (const std::string& path : used)
        FCatalog.addFolderOf(path);
    if (!FFallbackFont.empty()) FCatalog.addFolderOf(FFallbackFont);
    const std::string path = FCatalog.pick(FField.fontName, FField.font, used);
    FontEntry* font = path.empty() ? nullptr : FFonts.get(path, 0);
    return font ? font : FFonts.get(FFallbackFont, 0);
}

void Document::addField(const CommentRecord& c, bool checkBox) {
    std::string text = RecordText(c);
    if (!text.empty() && text[0] == '@') text.erase(0, 1);
    std::string hint;
    const size_t hintAt = text.find(kHint);
    if (hintAt != std::string::npos) {
        hint = text.substr(hintAt + kHint.size());
        text.resize(hintAt);
    }
    const size_t eq = text.find('=');
    const std::string name = text.substr(0, eq);
    std::string value = eq == std::string::npos ? std::string() : text.substr(eq + 1);
    // Every line of a field's text ends with a line break; the last one
    // closes the text and is no part of the value.
    if (value.size() >= 2 && value.compare(value.size() - 2, 2, "\r\n") == 0)
        value.resize(value.size() - 2);
    if (name.empty()) return;
    const int page = content().pageIndex;
    const Box box = pageBox(c.left, c.top, c.right, c.bottom);
    const double x0 = box.x0, x1 = box.x1, y0 = box.y0, y1 = box.y1;
    const double w = std::max(1.0, x1 - x0), h = std::max(1.0, y1 - y0);
    const bool border = FField.props.count("BORDER") && FField.props["BORDER"] == "1";
    std::string borderOps =
        border ? "0 G 1 w 0.5 0.5 " + Num(w - 1) + ' ' + Num(h - 1) + " re S\n" : std::string();
    std::string annot = "<< /Type /Annot /Subtype /Widget /Rect " + Rect(x0, y0, x1, y1) +
                        " /F 4 /P " + Ref(FPages[size_t(page)].object) + " /T " +
                        TextString(Utf8ToUtf16(name));
    if (!hint.empty()) annot += " /TU " + TextString(Utf8ToUtf16(hint));
    if (checkBox) {
        const bool on = value == "1";
        const std::string box = "0 G 1 w 0.5 0.5 " + Num(w - 1) + ' ' + Num(h - 1) + " re S\n";
        const std::string cross = box + "q 1.5 w 0 G " + Num(w * 0.2) + ' ' + Num(h * 0.2) + " m " +
                                  Num(w * 0.8) + ' ' + Num(h * 0.8) + " l S " + Num(w * 0.2) + ' ' +
                                  Num(h * 0.8) + " m " + Num(w * 0.8) + ' ' + Num(h * 0.2) +
                                  " l S Q\n";
        const std::string bbox =
            "/Type /XObject /Subtype /Form /BBox [0 0 " + Num(w) + ' ' + Num(h) + "]";
        const int yes = FStore.addStream(bbox, cross, FCompress);
        const int off = FStore.addStream(bbox, box, FCompress);
        annot += " /FT /Btn /V /" + std::string(on ? "Yes" : "Off") + " /AS /" +
                 (on ? "Yes" : "Off") + " /AP << /N << /Yes " + Ref(yes) + " /Off " + Ref(off) +
                 " >> >>";
    } else {
        int size = 10;
        if (FField.props.count("SIZE")) size = std::max(1, std::atoi(FField.props["SIZE"].c_str()));
        FontEntry* font = fieldFont();
        std::string ops = "/Tx BMC\n" + borderOps;
        std::string resources = "<< >>";
        std::string da = "0 g";
        if (font) {
            // The value's glyphs, one or two bytes each; a simple font may
            // spread them over several font resources.
            std::string shown;
            double width = 0;
            int current = 0, firstFont = 0;
            std::set<int> used;
            auto flush = [&] {
                if (!shown.empty()) shown += "> Tj ";
            };
            for (char16_t ch : Utf8ToUtf16(value)) {
                const uint32_t g = font->glyph(ch);
                if (!g) continue;
                const GlyphCode code = font->encode(g, std::u16string(1, ch));
                if (code.object != current) {
                    flush();
                    shown += "/F" + Int(code.object) + ' ' + Int(size) + " Tf <";
                    current = code.object;
                    if (!firstFont) firstFont = code.object;
                    used.insert(code.object);
                }
                char buf[8];
                std::snprintf(buf, sizeof buf, code.twoBytes ? "%04X" : "%02X", code.code);
                shown += buf;
                width += font->advance1000(g) * size / 1000.0;
            }
            flush();
            // The default appearance names the value's first font (or, for
            // an empty value, the font's first resource made for it).
            if (used.empty()) {
                const uint32_t g = font->glyph(u' ');
                const GlyphCode code = font->encode(g, u" ");
                used.insert(code.object);
                current = code.object;
            }
            const int daFont = firstFont ? firstFont : current;
            da = "/F" + Int(daFont) + ' ' + Int(size) + " Tf 0 g";
            resources = "<< /Font <<";
            for (int f : used) {
                resources += " /F" + Int(f) + ' ' + Ref(f);
                FAcroFonts.insert(f);
            }
            resources += " >> >>";
            double tx = 2;
            if (FField.align == 2) tx = w - 2 - width;
            if (FField.align == 1) tx = (w - width) / 2;
            ops += "q BT 0 g " + Num(tx) + ' ' + Num((h - size * 0.7) / 2) + " Td " +
                   (shown.empty() ? "/F" + Int(daFont) + ' ' + Int(size) + " Tf " : shown) +
                   "ET Q\n";
        }
        ops += "EMC\n";
        const int ap = FStore.addStream("/Type /XObject /Subtype /Form /BBox [0 0 " + Num(w) + ' ' +
                                            Num(h) + "] /Resources " + resources,
                                        ops, FCompress);
        annot += " /FT /Tx /V " + TextString(Utf8ToUtf16(value)) + " /DA " + LiteralString(da) +
                 " /AP << /N " + Ref(ap) + " >>";
        if (FField.align == 1 || FField.align == 2) annot += " /Q " + Int(FField.align);
        if (FField.props.count("MULTI") && FField.props["MULTI"] == "1") annot += " /Ff 4096";
    }
    const int key = annotationElement("Form");
    if (key >= 0) annot += " /StructParent " + Int(key);
    annot += " >>";
    const int id = FStore.add(annot);
    attachAnnotation(key, id);
    FPages[size_t(page)].annots.push_back(id);
    FFields.push_back(id);
}

int32_t Document::annotationAction(const PDFAnnotationRecord* rec) {
    if (!rec || !rec->type || FPages.empty() || !FOpen || FEnded) return -1;
    static const char* const known[] = {"Text",      "FreeText",  "Line",      "Square",   "Circle",
                                        "Highlight", "Underline", "StrikeOut", "Squiggly", "Popup"};
    const std::string type = rec->type;
    if (std::find_if(std::begin(known), std::end(known),
                     [&](const char* k) { return type == k; }) == std::end(known))
        return -1;
    const int count = std::clamp(rec->count, 0, 8) / 2;
    if (count == 0) return -1;
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    std::string points;
    for (int i = 0; i < count; ++i) {
        const double x = px(rec->points[i * 2]), y = py(rec->points[i * 2 + 1]);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        points += Num(x) + ' ' + Num(y) + ' ';
    }
    if (maxX - minX < 1) maxX = minX + 20;
    if (maxY - minY < 1) minY = maxY - 20;
    std::string annot =
        "<< /Type /Annot /Subtype /" + type + " /Rect " + Rect(minX, minY, maxX, maxY);
    if ((rec->mode & 1) || FPdfA != PdfA::Off) annot += " /F 4";
    if (type == "Line") annot += " /L [" + points + "]";
    if (type == "Highlight" || type == "Underline" || type == "StrikeOut" || type == "Squiggly")
        annot += " /QuadPoints [" + Num(minX) + ' ' + Num(maxY) + ' ' + Num(maxX) + ' ' +
                 Num(maxY) + ' ' + Num(minX) + ' ' + Num(minY) + ' ' + Num(maxX) + ' ' + Num(minY) +
                 "]";
    if (type == "Popup") {
        if (!FAnnotIds.count(rec->popup)) return -1;
        annot += " /Parent " + Ref(FAnnotIds[rec->popup]);
    }
    if (rec->params) {
        // "Key=Value" pairs, comma separated; values may be quoted.
        std::u16string all = rec->params;
        size_t start = 0;
        while (start <= all.size()) {
            size_t end = start;
            bool quoted = false;
            while (end < all.size() && (quoted || all[end] != u',')) {
                if (all[end] == u'"') quoted = !quoted;
                ++end;
            }
            std::u16string part = all.substr(start, end - start);
            start = end + 1;
            const size_t eq = part.find(u'=');
            if (eq == std::u16string::npos) continue;
            std::u16string key = part.substr(0, eq), value = part.substr(eq + 1);
            if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"')
                value = value.substr(1, value.size() - 2);
            if (key == u"Contents") annot += " /Contents " + TextString(value);
            if (key == u"Title") annot += " /T " + TextString(value);
            if (key == u"Color" && value.size() == 6) {
                const unsigned long rgb = std::stoul(Utf16ToUtf8(value), nullptr, 16);
                annot += " /C [" + Num(((rgb >> 16) & 255) / 255.0) + ' ' +
                         Num(((rgb >> 8) & 255) / 255.0) + ' ' + Num((rgb & 255) / 255.0) + "]";
            }
        }
    }
    annot += " /P " + Ref(FPages.back().object) + " >>";
    const int id = FStore.add(annot);
    FPages.back().annots.push_back(id);
    FAnnotIds[id] = id;
    if (type == "Popup") {
        // The annotation the popup belongs to names it in turn, so that a
        // reader opens this popup for it instead of one of its own.
        const int parent = FAnnotIds[rec->popup];
        std::string body = FStore.body(parent);
        if (body.size() >= 2 && body.compare(body.size() - 2, 2, ">>") == 0 &&
            body.find(" /Popup ") == std::string::npos) {
            body.resize(body.size() - 2);
            FStore.set(parent, body + "/Popup " + Ref(id) + " >>");
        }
    }
    return id;
}

int32_t Document::embedAction(const PDFEmbedRecord* rec) {
    // PDF/A-1 allows no embedded files.
    if (!rec || !FOpen || FEnded || noTransparency()) return -1;
    if (!rec->data || rec->datalen < 0) return -1;
    std::u16string name = rec->name ? std::u16string(rec->name) : u"data.bin";
    const std::string data(static_cast<const char*>(rec->data), size_t(rec->datalen));
    std::string params = "/Size " + Int(rec->datalen);
    if (rec->moddate && std::strlen(rec->moddate) >= 16)
        params += " /ModDate " + LiteralString(std::string(rec->moddate, 16));
    std::string dict = "/Type /EmbeddedFile";
    if (rec->type && *rec->type) {
        // A media type as a name: "image/jpeg" is /image#2Fjpeg.
        dict += " /Subtype " + Name(Utf16ToUtf8(rec->type));
    }
    const int stream = FStore.addStream(dict + " /Params << " + params + " >>", data, true);
    std::string spec = "<< /Type /Filespec /F " + TextString(name) + " /UF " + TextString(name) +
                       " /EF << /F " + Ref(stream) + " /UF " + Ref(stream) + " >>";
    if (rec->description && *rec->description) spec += " /Desc " + TextString(rec->description);
    if (FPdfA == PdfA::Level3B) spec += " /AFRelationship /Unspecified";
    spec += " >>";
    FEmbedded.emplace_back(name, FStore.add(spec));
    return 0;
}

std::string Document::structureTree() {
    if (FElems.empty()) return std::string();
    // A parent named by its kids whose own record never came is read
    // where it was met, below the document.
    FElems.forInIdOrder([&](uint32_t e) {
        if (FElems.attached(e)) return;
        FElems.setAttached(e);
        FElems.addRoot(e);
    });
    const int root = FStore.reserve();
    const int document = FStore.reserve();
    // PDF/A-1 keeps an array to 8191 entries: more top-level elements than
    // that are read through grouping elements below the document, each
    // holding the next 8191 of them in order.
    std::vector<int> groups;
    if (FElems.rootCount() > kMaxArrayLength) {
        for (size_t i = 0; i < FElems.rootCount(); i += kMaxArrayLength)
            groups.push_back(FStore.reserve());
        FElems.groupRoots(kMaxArrayLength);
    }
    // The elements take the next numbers in the order of their ids, as
    // a run of the store: four bytes an element.
    const int firstElement = FStore.reserveRun(FElems.size());
    const std::vector<uint32_t> ranks = FElems.ranks();
    auto object = [&](uint32_t e) { return firstElement + int(ranks.empty() ? e : ranks[e]); };
    auto parentObject = [&](uint32_t e) {
        const uint32_t parent = FElems.parent(e);
        if (parent == StructTree::kNone) return document;
        if (StructTree::isGroup(parent)) return groups[StructTree::group(parent)];
        return object(parent);
    };
    size_t hint = 0;
    // An element names the page of its first marked content (/Pg), and the
    // marked content on that page by its bare number; only content on
    // another page needs a reference dictionary. The optional /Type is
    // left out: every element is reached as a structure element. Nothing
    // changes an element's body again: it need not wait in memory. The
    // bodies come in the order of the objects.
    std::vector<StructTree::Kid> kids;
    std::string body, list;
    FElems.forInIdOrder([&](uint32_t e) {
        FElems.kids(e, kids);
        int pg = -1;
        list.clear();
        int count = 0;
        for (const StructTree::Kid& k : kids) {
            std::string kid;
            if (k.kind == StructTree::Kid::Kind::Annotation) {
                kid = "<</Type/OBJR/Obj " + Ref(int(k.value)) + ">>";
            } else if (k.kind == StructTree::Kid::Kind::Element) {
                kid = Ref(object(k.value));
            } else {
                const int page = int(pageOfMarked(k.value, hint));
                const int mcid = int(k.value - FMarkedStarts[hint].first);
                if (pg < 0) pg = page;
                if (page == pg)
                    kid = Int(mcid);
                else
                    kid = "<</Type/MCR/Pg " + Ref(FPages[size_t(page)].object) + "/MCID " +
                          Int(mcid) + ">>";
            }
            if (count++ > 0 && list.back() != '>' && kid.front() != '<') list += ' ';
            list += kid;
        }
        body = "<</S" + Name(FElems.tag(e)) + "/P " + Ref(parentObject(e));
        if (pg >= 0) body += "/Pg " + Ref(FPages[size_t(pg)].object);
        if (const std::string* alt = FElems.alt(e)) body += "/Alt " + TextString(Utf8ToUtf16(*alt));
        if (count == 1)
            body += "/K " + list;
        else if (count > 1)
            body += "/K[" + list + ']';
        body += ">>";
        FStore.addRunBody(body);
    });
    // The two long arrays below name an object for every top-level
    // element and every MCID: they are given to the store piece by piece.
    {
        ObjectStore::Writer out(FStore, document);
        out.put("<</S/Document/P " + Ref(root) + "/K[");
        bool first = true;
        if (groups.empty()) {
            for (size_t i = 0; i < FElems.rootCount(); ++i) {
                if (!first) out.put(" ");
                first = false;
                out.put(Ref(object(FElems.root(i))));
            }
        }
        for (int group : groups) {
            if (!first) out.put(" ");
            first = false;
            out.put(Ref(group));
        }
        out.put("]>>");
    }
    for (size_t g = 0; g < groups.size(); ++g) {
        ObjectStore::Writer out(FStore, groups[g], ObjectStore::Body::Final);
        out.put("<</S/Part/P " + Ref(document) + "/K[");
        const size_t end = std::min(FElems.rootCount(), (g + 1) * kMaxArrayLength);
        for (size_t i = g * kMaxArrayLength; i < end; ++i) {
            if (i > g * kMaxArrayLength) out.put(" ");
            out.put(Ref(object(FElems.root(i))));
        }
        out.put("]>>");
    }
    // The parent tree: for each page with marked content, the element of
    // every MCID in order; for each annotation in the tree, its element.
    // Keys ascend, pages and annotations interleaved as they were met.
    // More keys than PDF/A-1's arrays hold (4095 pairs) make a number tree:
    // leaves of 4095 keys each with their first and last key, below a root
    // naming them.
    const int parentTree = FStore.reserve();
    int next = 0;
    {
        const size_t maxPairs = kMaxArrayLength / 2;
        size_t keys = FAnnotParents.size();
        for (const PageInfo& p : FPages)
            if (p.structParents >= 0) ++keys;
        const bool split = keys > maxPairs;
        std::vector<int> leaves;
        std::unique_ptr<ObjectStore::Writer> out;
        size_t inLeaf = 0;
        int firstKey = 0, lastKey = 0;
        auto closeLeaf = [&] {
            if (split)
                out->put("]/Limits[" + Int(firstKey) + ' ' + Int(lastKey) + "]>>");
            else
                out->put("]>>");
            out.reset();
        };
        // Starts the entry of `key`: its value follows.
        auto entry = [&](int key) {
            if (out && inLeaf == maxPairs) closeLeaf();
            if (!out) {
                if (split) leaves.push_back(FStore.reserve());
                out = std::make_unique<ObjectStore::Writer>(FStore,
                                                            split ? leaves.back() : parentTree);
                out->put("<</Nums[");
                inLeaf = 0;
                firstKey = key;
            } else {
                out->put(" ");
            }
            ++inLeaf;
            lastKey = key;
            out->put(Int(key));
            next = std::max(next, key + 1);
        };
        size_t annot = 0;
        auto annotationsBelow = [&](int key) {
            for (; annot < FAnnotParents.size() && FAnnotParents[annot].first < key; ++annot) {
                entry(FAnnotParents[annot].first);
                out->put(' ' + Ref(object(FAnnotParents[annot].second)));
            }
        };
        for (const auto& [firstSerial, pageIndex] : FMarkedStarts) {
            const PageInfo& p = FPages[pageIndex];
            annotationsBelow(p.structParents);
            entry(p.structParents);
            out->put("[");
            for (uint32_t m = 0; m < p.markedCount; ++m) {
                if (m > 0) out->put(" ");
                out->put(Ref(object(FElems.owner(firstSerial + m))));
            }
            out->put("]");
        }
        annotationsBelow(INT32_MAX);
        std::vector<std::pair<int, uint32_t>>().swap(FAnnotParents);
        if (out) {
            closeLeaf();
        } else if (!split) {
            FStore.set(parentTree, "<</Nums[]>>");
        }
        if (split) {
            std::string leafList;
            for (int leaf : leaves)
                leafList += (leafList.empty() ? "" : " ") + Ref(leaf);
            FStore.set(parentTree, "<</Kids[" + leafList + "]>>");
        }
    }
    // Every element is written: the file is put together without their
    // records (tens of megabytes in a long document).
    FElems = StructTree();
    std::vector<std::pair<uint32_t, uint32_t>>().swap(FMarkedStarts);
    FStore.set(root, "<</Type/StructTreeRoot/K " + Ref(document) + "/ParentTree " +
                         Ref(parentTree) + "/ParentTreeNextKey " + Int(next) + ">>");
    return " /StructTreeRoot " + Ref(root) + " /MarkInfo << /Marked true >>";
}

std::string Document::catalogParts(int pagesId) {
    (void)pagesId;
    std::string parts = " /Lang (de-DE)";
    parts += outlines();
    // Page mode 2 opens the thumbnails, when there are any.
    if (FPageMode == 2 && FAnyThumbnail)
        parts += " /PageMode /UseThumbs";
    else if (!FOutlines.empty())
        parts += " /PageMode /UseOutlines";
    std::string names;
    if (!FDests.empty()) {
        names += " /Dests << /Names [";
        for (const auto& [name, dest] : FDests)
            names += LiteralString(name) + ' ' + dest + ' ';
        names += "] >>";
    }
    if (!FEmbedded.empty()) {
        std::map<std::string, int> sorted;
        for (const auto& [name, spec] : FEmbedded)
            sorted[Utf16ToUtf8(name)] = spec;
        names += " /EmbeddedFiles << /Names [";
        for (const auto& [name, spec] : sorted)
            names += TextString(Utf8ToUtf16(name)) + ' ' + Ref(spec) + ' ';
        names += "] >>";
    }
    if (!names.empty()) parts += " /Names <<" + names + " >>";
    if (!FFields.empty()) {
        std::string fields;
        for (int f : FFields)
            fields += Ref(f) + ' ';
        std::string fonts;
        for (int f : FAcroFonts)
            fonts += "/F" + Int(f) + ' ' + Ref(f) + ' ';
        parts += " /AcroForm << /Fields [" + fields + "] /DR << /Font << " + fonts + ">> >> >>";
    }
    const std::string tree = structureTree();
    if (!tree.empty())
        parts += tree;
    else if (tagged())
        parts += " /MarkInfo << /Marked true >>";
    return parts;
}

} // namespace kesto::pdfengine
