// The SVG renderer component: the document tree with its id list, and the
// walk that renders containers and elements through the canvas.
#include "engine/accessories/svg_render.h"
#include "engine/accessories/svg_render_p.h"
#include "engine/model/base64_decode.h"

#include <QBuffer>
#include <QSet>

#include <cmath>
#include <cstring>
#include <vector>

namespace verbora {

namespace {

// Loads an SVG document into a tree with an id index and renders it to an image. GetBitmap settles
// the size, sets up the root state and lets an SvgWalker go down the tree; the walker resolves
// clips, transforms and references and passes shapes to the canvas. Each level works on its own
// TWPSvgStack made from its parent's, while painter changes are undone by a scope object. The id
// index points at nodes owned by the tree, so loading, clearing and destroying nodes have to keep
// it in step. Options and overrides are stored in the component and take effect at the next
// rendering.
std::unique_ptr<TWPXMLOneLevel> NewSvgNode(TWPCustomXMLTree* tree) {
    return std::make_unique<TWPSvgXMLNode>(tree);
}

// Nesting deeper than this is not drawn: icons nest a handful of levels,
// and the walk must not run out of stack on hostile files.
constexpr int kMaxRenderDepth = 200;

// The nodes of the document (elements and texts), counted without
// recursion.
int64_t CountNodes(const TWPXMLOneLevel* root) {
    // The root is counted too: a root with an svg that holds two rects gives 4.
    int64_t count = 0;
    std::vector<const TWPXMLOneLevel*> pending{root};
    while (!pending.empty()) {
        const TWPXMLOneLevel* n = pending.back();
        pending.pop_back();
        ++count;
        for (int i = 0; i < n->Count(); ++i)
            pending.push_back(n->GetSubElement(i));
    }
    return count;
}

// Compared exactly with the part of the href before its comma; an image with any other prefix is
// not drawn.
const char kPngData[] = "data:image/png;base64";
const char kJpegData[] = "data:image/jpeg;base64";

// Decides between RenderContainer and RenderElement. A clipPath or a gradient is not listed, so
// when the walk meets one it goes to RenderElement, which has no branch for it and draws nothing.
bool IsContainer(const TWPXMLOneLevel* n) {
    return n->NameEqual("g") || n->NameEqual("svg") || n->NameEqual("symbol") ||
           n->NameEqual("a") || n->NameEqual("switch");
}

// An svg directly under the root wins over one nested deeper. The result is null when there is
// none.
const TWPSvgXMLNode* SvgElement(TWPSVGXMLTree& tree) {
    TWPXMLOneLevel* root = tree.Tree();
    for (int i = 0; i < root->Count(); ++i)
        if (root->GetSubElement(i)->NameEqual("svg"))
            return dynamic_cast<const TWPSvgXMLNode*>(root->GetSubElement(i));
    return dynamic_cast<const TWPSvgXMLNode*>(root->FindRecursive("svg"));
}

// Collapses white space as SVG text does by default.
QString CollapseSpace(const QString& text) {
    QString out;
    out.reserve(text.size());
    // Remembers a run of white space until the next visible character, so a leading run
    // disappears.
    bool space = false;
    for (QChar c : text) {
        if (c.isSpace()) {
            space = true;
            continue;
        }
        if (space && !out.isEmpty()) out.append(u' ');
        space = false;
        out.append(c);
    }
    // A trailing run stays as one blank, which keeps this text apart from the next run: "  a   b "
    // gives "a b ". DrawTextElement removes the blank at the very end.
    if (space && !out.isEmpty()) out.append(u' ');
    return out;
}

// One walker serves one rendering, since its count of drawn nodes only grows. It holds references
// to the canvas and the tree, which must outlive it.
class SvgWalker {
public:
    // Each `use` draws its target once more, and targets may be groups of
    // further `use`s: a few hundred bytes can ask for millions of
    // elements. What one rendering draws is bounded by the document's own
    // size; a drawing that asks for more is drawn up to the bound.
    SvgWalker(TWPSvgGPCanvas& canvas, TWPSVGXMLTree& tree)
        : FCanvas(canvas), FTree(tree),
          FBudget(TWPSvgGDIRenderComponent::kMinElementBudget +
                  TWPSvgGDIRenderComponent::kElementsPerNode * CountNodes(tree.Tree())) {}
    int64_t Rendered() const { return FRendered; }

    void RenderContainer(const TWPXMLOneLevel* node, const TWPSvgStack& parent);
    void RenderElement(const TWPXMLOneLevel* node, const TWPSvgStack& parent);

private:
    // Marks a node as being rendered for the life of the scope; refuses
    // (Entered false) a node already on the way and nesting too deep.
    struct Enter {
        SvgWalker& w;
        const TWPXMLOneLevel* node;
        bool Entered = false;
        Enter(SvgWalker& walker, const TWPXMLOneLevel* n) : w(walker), node(n) {
            // A node already in FActive means that a reference leads back to one of its ancestors;
            // entering it again would recurse without end.
            if (w.FDepth >= kMaxRenderDepth || w.FActive.contains(n)) return;
            if (w.FRendered >= w.FBudget) return;
            // Unlike the depth and the mark, this is not given back on leaving, so repeated use of
            // one target keeps eating into the budget.
            ++w.FRendered;
            w.FActive.insert(n);
            ++w.FDepth;
            Entered = true;
        }
        ~Enter() {
            // A refused scope changed nothing. Removing the node here anyway would take away the
            // mark of the outer scope that is still rendering it.
            if (!Entered) return;
            w.FActive.remove(node);
            --w.FDepth;
        }
    };
    // Saves the painter at the first need and restores it when the scope ends, on early returns
    // too. Nodes without a clip or transform cost no save.
    struct SavedState {
        QPainter* p;
        bool saved = false;
        explicit SavedState(QPainter* painter) : p(painter) {}
        void Save() {
            // Clip, matrix and use offset may each ask for a save in one scope; a single save must
            // match the single restore.
            if (saved) return;
            p->save();
            saved = true;
        }
        ~SavedState() {
            if (saved) p->restore();
        }
    };

    void ApplyClipPath(const TWPSvgXMLNode* node, const TWPSvgStack& stack, SavedState& state);
    void RenderChild(const TWPXMLOneLevel* child, const TWPSvgStack& stack);
    void DrawTextElement(const TWPSvgXMLNode* node, TWPSvgStack& stack);

    TWPSvgGPCanvas& FCanvas;
    TWPSVGXMLTree& FTree;
    // The nodes on the way from the root to the current one, not all those visited, so the same
    // target may be drawn again by a later sibling.
    QSet<const TWPXMLOneLevel*> FActive;
    int FDepth = 0;
    int64_t FBudget;
    int64_t FRendered = 0;
};

// Collects the shapes of the referenced node as a clip for whatever is drawn until state restores
// the painter.
void SvgWalker::ApplyClipPath(const TWPSvgXMLNode* node, const TWPSvgStack& stack,
                              SavedState& state) {
    QString ref;
    if (!node || !node->GetParam(QStringLiteral("clip-path"), ref)) return;
    ref = ref.trimmed();
    // Accepts "url(#a)", "#a" and "a"; all of them end up as the id "a".
    if (ref.startsWith(QLatin1String("url("), Qt::CaseInsensitive)) {
        ref = ref.mid(4);
        // Without a closing bracket indexOf gives -1, which is raised to 0 and leaves an empty
        // reference.
        ref.truncate(std::max<qsizetype>(0, ref.indexOf(u')')));
        ref = ref.trimmed();
    }
    if (ref.startsWith(u'#')) ref.remove(0, 1);
    const TWPSvgXMLNode* clip = FTree.NodeById(ref);
    // A clip that refers to itself from inside must stop here. RenderContainer would refuse it,
    // and an empty clip would then be set.
    if (!clip || FActive.contains(clip)) return;
    // Must come before the clip is set, or the clip would outlast this element.
    state.Save();
    FCanvas.BeginClipPath();
    // Called directly, since RenderChild would not take a clipPath for a container. Its shapes are
    // collected instead of painted while the canvas is between the begin and end calls.
    RenderContainer(clip, stack);
    FCanvas.EndClipPath();
}

void SvgWalker::RenderChild(const TWPXMLOneLevel* child, const TWPSvgStack& stack) {
    // Nodes without a name are text, which DrawTextElement reads from its parent.
    if (!child || child->Name().isEmpty()) return;
    // The contents of defs are drawn only when a use or a clip-path refers to them by id.
    if (child->NameEqual("defs")) return;
    if (IsContainer(child))
        RenderContainer(child, stack);
    else
        RenderElement(child, stack);
}

// Draws the children under the container's own state and transform. Enter comes first so that a
// refused node touches neither the painter nor the state.
void SvgWalker::RenderContainer(const TWPXMLOneLevel* n, const TWPSvgStack& parent) {
    Enter enter(*this, n);
    if (!enter.Entered) return;
    const auto* node = dynamic_cast<const TWPSvgXMLNode*>(n);
    TWPSvgStack stack(parent, 0);
    SavedState state(FCanvas.Graphics);
    // Without Stretch, an svg element sets the size that its contents are measured against. This
    // has to happen before ApplyAttributes and before any child is drawn.
    if (n->NameEqual("svg") && !stack.FStackParams->Stretch) {
        const double w =
            stack.ReadSVGValue(node, QStringLiteral("width"), wpreadX, parent.BoundsRect.width());
        const double h =
            stack.ReadSVGValue(node, QStringLiteral("height"), wpreadY, parent.BoundsRect.height());
        stack.BoundsRect.setSize(QSizeF(w, h));
        stack.FStackParams->BoundsRect.setSize(QSizeF(w, h));
    } else {
        ApplyClipPath(node, stack, state);
    }
    stack.ApplyAttributes(node);
    if (stack.MatrixDirty) {
        // MultiplyMatrix changes the painter for good, so the state must be saved first or the
        // transform would leak to the siblings.
        state.Save();
        FCanvas.MultiplyMatrix(stack.Matrix);
    }
    if (n->NameEqual("switch")) {
        // Only the last child: the fallback that every viewer can show.
        for (int i = n->Count() - 1; i >= 0; --i) {
            const TWPXMLOneLevel* c = n->GetSubElement(i);
            // Text between the tags is a node as well and must not be taken for the last child.
            if (c->Name().isEmpty()) continue;
            RenderChild(c, stack);
            break;
        }
        return;
    }
    for (int i = 0; i < n->Count(); ++i)
        RenderChild(n->GetSubElement(i), stack);
}

// x runs along as the pen position: each run is drawn there and DrawText returns where the next
// one begins.
void SvgWalker::DrawTextElement(const TWPSvgXMLNode* node, TWPSvgStack& stack) {
    double x = stack.ReadSVGValue(node, QStringLiteral("x"), wpreadX, 0);
    const double y = stack.ReadSVGValue(node, QStringLiteral("y"), wpreadY, 0);
    if (node->Count() == 0) {
        // Text read into the element itself.
        const QString t = CollapseSpace(node->ContentW()).trimmed();
        if (!t.isEmpty()) FCanvas.DrawText(x, y, t, stack);
        return;
    }
    for (int i = 0; i < node->Count(); ++i) {
        const auto* child = dynamic_cast<const TWPSvgXMLNode*>(node->GetSubElement(i));
        if (!child) continue;
        QString text = CollapseSpace(child->ContentW());
        if (i == 0 && text.startsWith(u' ')) text.remove(0, 1);
        if (i == node->Count() - 1 && text.endsWith(u' ')) text.chop(1);
        double px = x, py = y;
        if (!child->Name().isEmpty()) {
            // A child's own x replaces the running position, and dx is added to either. After a
            // run from 10 with an advance of 30, a child with dx = 5 starts at 45.
            px = stack.ReadSVGValue(child, QStringLiteral("x"), wpreadX, x);
            py = stack.ReadSVGValue(child, QStringLiteral("y"), wpreadY, y);
            px += stack.ReadSVGValue(child, QStringLiteral("dx"), wpreadX, 0);
            py += stack.ReadSVGValue(child, QStringLiteral("dy"), wpreadY, 0);
            stack.ApplyAttributes(child);
        }
        // An empty child draws nothing but can still move the pen.
        if (text.isEmpty()) {
            x = px;
            continue;
        }
        x = FCanvas.DrawText(px, py, text, stack);
    }
}

// Handles the drawable elements by name; an unknown name falls through and draws nothing. Node
// types other than TWPSvgXMLNode are ignored.
void SvgWalker::RenderElement(const TWPXMLOneLevel* n, const TWPSvgStack& parent) {
    Enter enter(*this, n);
    if (!enter.Entered) return;
    const auto* node = dynamic_cast<const TWPSvgXMLNode*>(n);
    if (!node) return;
    TWPSvgStack stack(parent, 0);
    SavedState state(FCanvas.Graphics);
    ApplyClipPath(node, stack, state);
    stack.ApplyAttributes(node);
    if (stack.MatrixDirty) {
        state.Save();
        FCanvas.MultiplyMatrix(stack.Matrix);
    }
    auto len = [&](const char* name, TWPReadSVGValue mode) {
        return stack.ReadSVGValue(node, QLatin1String(name), mode, 0);
    };
    if (n->NameEqual("circle")) {
        const double cx = len("cx", wpreadX), cy = len("cy", wpreadY);
        // The radius is read once per axis, so a circle may come out as an ellipse.
        const double rx = len("r", wpreadX), ry = len("r", wpreadY);
        // Set before drawing because FillBrush places gradients by this box.
        stack.BoundsRect = QRectF(QPointF(cx - rx, cy - ry), QPointF(cx + rx, cy + ry));
        FCanvas.DrawEllipse(cx, cy, rx, ry, stack);
    } else if (n->NameEqual("ellipse")) {
        const double cx = len("cx", wpreadX), cy = len("cy", wpreadY);
        const double rx = len("rx", wpreadX), ry = len("ry", wpreadY);
        stack.BoundsRect = QRectF(QPointF(cx - rx, cy - ry), QPointF(cx + rx, cy + ry));
        FCanvas.DrawEllipse(cx, cy, rx, ry, stack);
    } else if (n->NameEqual("image")) {
        QString href;
        if (!node->GetParam(QStringLiteral("xlink:href"), href))
            node->GetParam(QStringLiteral("href"), href);
        // Position of the comma counted from 1, so 0 means there is none. For
        // "data:image/png;base64,..." it is 22: the first 21 characters are the prefix and the
        // data starts at character 23.
        const int comma = int(href.indexOf(u',')) + 1;
        // At least six characters must follow the comma for decoding to be tried.
        if (comma > 0 && comma < href.size() - 5) {
            const QString kind = href.left(comma - 1);
            const char* format = kind == QLatin1String(kPngData)    ? "PNG"
                                 : kind == QLatin1String(kJpegData) ? "JPEG"
                                                                    : nullptr;
            if (format) {
                QByteArray data;
                QBuffer out(&data);
                out.open(QIODevice::WriteOnly);
                Base64DecodeString(href, comma + 1, &out);
                // Data that decodes to nothing is skipped before any geometry is read.
                if (!data.isEmpty()) {
                    const double x = len("x", wpreadX), y = len("y", wpreadY);
                    const double w = len("width", wpreadX), h = len("height", wpreadY);
                    stack.BoundsRect = QRectF(x, y, w, h);
                    FCanvas.DrawImage(x, y, w, h, data, format, stack);
                }
            }
        }
    } else if (n->NameEqual("line")) {
        const double x1 = len("x1", wpreadX), y1 = len("y1", wpreadY);
        const double x2 = len("x2", wpreadX), y2 = len("y2", wpreadY);
        // A line may run leftwards or upwards; normalized() turns the box so that its size is not
        // negative.
        stack.BoundsRect = QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized();
        FCanvas.DrawLine(x1, y1, x2, y2, stack);
    } else if (n->NameEqual("path")) {
        QString d;
        if (node->GetParam(QStringLiteral("d"), d)) FCanvas.DrawPath(d, stack);
    } else if (n->NameEqual("polygon") || n->NameEqual("polyline")) {
        const QString pts = node->GetParamValue(QStringLiteral("points"));
        std::vector<QPointF> points;
        int pos = 1;
        double x = 0, y = 0;
        // Takes numbers in pairs and stops at the first one that cannot be read. A lone number at
        // the end is dropped: "1,2 3,4 5" gives two points.
        while (pos <= pts.size() && SvgReadNumber(pts, pos, x) && SvgReadNumber(pts, pos, y))
            points.emplace_back(x, y);
        if (!points.empty()) {
            QRectF box(points.front(), QSizeF(0, 0));
            for (const QPointF& p : points)
                box |= QRectF(p, QSizeF(0, 0));
            stack.BoundsRect = box;
            FCanvas.DrawPoly(points, n->NameEqual("polygon"), stack);
        }
    } else if (n->NameEqual("rect")) {
        const double x = len("x", wpreadX), y = len("y", wpreadY);
        const double w = len("width", wpreadX), h = len("height", wpreadY);
        // Rounded corners are read but not drawn.
        (void)len("rx", wpreadX);
        (void)len("ry", wpreadY);
        stack.BoundsRect = QRectF(x, y, w, h);
        FCanvas.DrawRect(x, y, w, h, stack);
    } else if (n->NameEqual("text")) {
        DrawTextElement(node, stack);
    } else if (n->NameEqual("use")) {
        QString href;
        // The plain href is consulted only when xlink:href is absent.
        if (!node->GetParam(QStringLiteral("xlink:href"), href))
            node->GetParam(QStringLiteral("href"), href);
        href = href.trimmed();
        if (href.startsWith(QLatin1String("url("), Qt::CaseInsensitive)) {
            href = href.mid(4);
            href.truncate(std::max<qsizetype>(0, href.indexOf(u')')));
        }
        if (href.startsWith(u'#')) href.remove(0, 1);
        const TWPSvgXMLNode* target = FTree.NodeById(href);
        if (!target) return;
        const double x = parent.ReadSVGValue(node, QStringLiteral("x"), wpreadX, 0);
        const double y = parent.ReadSVGValue(node, QStringLiteral("y"), wpreadY, 0);
        if (x != 0 || y != 0) {
            state.Save();
            // Added after the element's own matrix, so the offset is measured in its coordinates:
            // with a scale of 2 and x = 5 the target's origin moves by 10.
            FCanvas.MultiplyMatrix(QTransform::fromTranslate(x, y));
        }
        // The target is drawn with this element's stack as its parent, so it takes over the state
        // of the use and not that of the place where it was defined. A target that is an ancestor
        // is refused by Enter.
        if (IsContainer(target))
            RenderContainer(target, stack);
        else
            RenderElement(target, stack);
    }
}

} // namespace

// --- the document tree -----------------------------------------------------

TWPSVGXMLTree::TWPSVGXMLTree() : TWPCustomXMLTree(&NewSvgNode) {}

// The index goes first because it points into the nodes that the base class is about to destroy;
// their destructors then find no entry to remove.
void TWPSVGXMLTree::Clear() {
    FIDList.clear();
    TWPCustomXMLTree::Clear();
}

void TWPSVGXMLTree::RegisterId(const QString& id, TWPSvgXMLNode* node) {
    // With duplicate ids the first node registered keeps the id, and later ones cannot be reached
    // by it.
    if (!id.isEmpty() && !FIDList.contains(id)) FIDList.insert(id, node);
}

TWPSvgXMLNode::TWPSvgXMLNode(TWPCustomXMLTree* aOwner) : TWPXMLOneLevel(aOwner) {}

TWPSvgXMLNode::~TWPSvgXMLNode() {
    if (FId.isEmpty()) return;
    if (auto* tree = dynamic_cast<TWPSVGXMLTree*>(OwnerTree())) {
        const auto it = tree->FIDList.find(FId);
        // Another node with the same id may own the entry, so it is erased only if it points to
        // this node.
        if (it != tree->FIDList.end() && it.value() == this) tree->FIDList.erase(it);
    }
}

// Derives the id entry, the style list and the text flag from the parameters. It must run again
// after a parameter changes, as Modify does.
void TWPSvgXMLNode::ParamsLoaded() {
    FId = GetParamValue(QStringLiteral("id"));
    if (auto* tree = dynamic_cast<TWPSVGXMLTree*>(OwnerTree())) tree->RegisterId(FId, this);
    QString style;
    if (GetParam(QStringLiteral("style"), style)) {
        // Brings "fill:red;stroke:blue" into the form "fill=red;stroke=blue", which then splits
        // into one entry per property.
        style.replace(u':', u'=');
        FStyle = std::make_unique<QStringList>(style.split(u';'));
    } else {
        // Drops the list of an earlier call when the node no longer has a style.
        FStyle.reset();
    }
    if (NameEqual("text")) IsTextElement = true;
}

// --- the component -----------------------------------------------------------

TWPSvgGDIRenderComponent::TWPSvgGDIRenderComponent(QObject* aOwner)
    : QObject(aOwner), svg(std::make_unique<TWPSVGXMLTree>()) {}

TWPSvgGDIRenderComponent::~TWPSvgGDIRenderComponent() = default;

// The old document is dropped even when Stream is null, which leaves an empty one.
void TWPSvgGDIRenderComponent::LoadFromStream(QIODevice* Stream) {
    svg->Clear();
    if (Stream) svg->LoadFromStream(Stream);
}

// Gives the size from the viewBox or, without one, from width and height. Both results stay -1 if
// there is no svg element or the viewBox is malformed, and GetBitmap takes that as a failure.
void TWPSvgGDIRenderComponent::GetBounds(int& Width, int& Height) {
    Width = -1;
    Height = -1;
    const TWPSvgXMLNode* root = SvgElement(*svg);
    if (!root) return;
    // The limits lie just inside the range of int, so a huge number in the document cannot
    // overflow the conversion.
    auto toInt = [](double v) { return int(std::lround(std::clamp(v, -2e9, 2e9))); };
    QString box;
    if (root->GetParam(QStringLiteral("viewBox"), box)) {
        // Room for one number more than a viewBox has, so that a fifth is noticed and the box
        // rejected.
        double v[5] = {};
        int count = 0, pos = 1;
        while (count < 5 && SvgReadNumber(box, pos, v[count]))
            ++count;
        if (count != 4) return;
        Width = toInt(v[2]);
        Height = toInt(v[3]);
        return;
    }
    auto number = [&](const char* name) {
        int pos = 1;
        double d = 0;
        // A missing or unreadable value counts as 0, not as a failure.
        return SvgReadNumber(root->GetParamValue(QLatin1String(name)), pos, d) ? d : 0.0;
    };
    Width = toInt(number("width"));
    Height = toInt(number("height"));
}

// A size of 0 means that side is derived: both from the document, or one from the other in the
// document's proportions. A null image is returned on failure, also when both sides are given but
// GetBounds finds no usable size.
QImage TWPSvgGDIRenderComponent::GetBitmap(int Width, int Height, bool Alpha) {
    int bw = 0, bh = 0;
    GetBounds(bw, bh);
    if (bw < 0 || bh < 0) return {};
    // 64 bits, because a derived side can exceed int before the limit below is checked.
    int64_t w = Width, h = Height;
    if (Width == 0 && Height == 0) {
        w = bw;
        h = bh;
    } else if (Width == 0) {
        if (bh == 0) return {};
        // With bounds of 200 by 100 and a Height of 50 this gives a width of 100. The test above
        // keeps the division from having a zero divisor.
        w = std::llround(double(bw) / bh * Height);
    } else if (Height == 0) {
        if (bw == 0) return {};
        h = std::llround(double(bh) / bw * Width);
    }
    // Catches negative arguments and sides that rounded down to 0 as well as oversized ones,
    // before any memory is taken.
    if (w <= 0 || h <= 0 || w > kMaxBitmapSide || h > kMaxBitmapSide) return {};
    QImage image(int(w), int(h), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {};
    image.fill(Alpha ? Qt::transparent : Qt::white);

    TWPSvgStack root(svg.get(), QRectF(0, 0, double(w), double(h)));
    TWPSvgStackParams& params = *root.FStackParams;
    // A negative FStretch means that the option is not set and the default in params stands;
    // FDarkModeColor works the same way. All of this must be in place before the walk starts.
    if (FStretch >= 0) params.Stretch = FStretch > 0;
    params.FParamOverwrite = FParamOverwrite;
    params.DarkMode = FDarkMode;
    if (FDarkModeColor >= 0) params.DarkModeColor = uint32_t(FDarkModeColor);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::TextAntialiasing);
    TWPSvgGPCanvas canvas(&painter);
    SvgWalker walker(canvas, *svg);
    walker.RenderContainer(svg->Tree(), root);
    // Painting has to be finished before the image is handed out.
    painter.end();
    FElementsRendered = walker.Rendered();
    return image;
}

// Bitmap must have room for Width * Height * 4 bytes, with rows packed without padding. Pixels are
// 32-bit ARGB with premultiplied colour.
void TWPSvgGDIRenderComponent::Render(void* Bitmap, int Width, int Height, bool HasAlpha) {
    if (!Bitmap || Width <= 0 || Height <= 0) return;
    const QImage image = GetBitmap(Width, Height, HasAlpha);
    // A failed rendering is a null image with width 0, so it ends here and the caller's buffer
    // stays as it was.
    if (image.width() != Width || image.height() != Height) return;
    auto* out = static_cast<uchar*>(Bitmap);
    // Rows are written bottom-up: with a Height of 3, output row 0 receives image row 2.
    for (int row = 0; row < Height; ++row)
        std::memcpy(out + size_t(row) * size_t(Width) * 4, image.constScanLine(Height - 1 - row),
                    size_t(Width) * 4);
}

// Returns false if no node has the id. Nothing is redrawn; the change shows in the next GetBitmap
// or Render.
bool TWPSvgGDIRenderComponent::Modify(const QString& tag_id, const QString& paramName,
                                      const QString& paramValue) {
    TWPSvgXMLNode* node = svg->NodeById(tag_id);
    if (!node) return false;
    node->SetParamValue(paramName, paramValue);
    // Without this the style list and the id index would still reflect the old parameters.
    node->ParamsLoaded();
    return true;
}

// Returns false for an unknown id. For options 1 and 3 a negative value goes back to the default,
// while option 2 is on only for values above 0.
bool TWPSvgGDIRenderComponent::SetOption(int id, int value) {
    switch (id) {
    case 1:
        FStretch = value;
        return true;
    case 2:
        FDarkMode = value > 0;
        return true;
    case 3:
        FDarkModeColor = value;
        return true;
    }
    return false;
}

void TWPSvgGDIRenderComponent::AddParamOverride(const QString& idname, const QString& param,
                                                const QString& value) {
    // Three empty strings clear the whole list instead of adding an entry.
    if (idname.isEmpty() && param.isEmpty() && value.isEmpty()) {
        FParamOverwrite.clear();
        return;
    }
    // Stored as one text, for example "a=fill:red" for the id a. Entries add up in the order of
    // the calls, and GetBitmap copies the list into the parameters of each rendering.
    FParamOverwrite.append(idname + u'=' + param + u':' + value);
}

} // namespace verbora
