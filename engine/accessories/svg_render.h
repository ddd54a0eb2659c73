#pragma once
// The engine's small SVG renderer: it draws the icon sheets and ruler
// markers into 32-bit images. It knows the subset of SVG that vector icons
// use (containers, basic shapes, paths, text, embedded PNG and JPEG
// images, `use`, clip paths, linear gradients, presentation attributes and
// `style`, transforms, `viewBox` scaling) and lets a caller override
// attributes of every node whose id begins with a given text.
#include "engine/xml/xml_tree.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QStringList>

#include <cstdint>
#include <memory>

class QIODevice;

namespace verbora {

// The renderer as the icon lists see it.
class IInkmoorSvgRenderComponent {
public:
    virtual ~IInkmoorSvgRenderComponent() = default;
    // Clears the document and, when a stream is given, reads it.
    virtual void LoadFromStream(QIODevice* Stream) = 0;
    // The drawing's size in user units; -1, -1 without "svg" element or
    // with a `viewBox` that is not four numbers.
    virtual void GetBounds(int& Width, int& Height) = 0;
    // Renders into Width x Height 32-bit pixels at `Bitmap`, bottom row
    // first as bitmaps lie in memory.
    virtual void Render(void* Bitmap, int Width, int Height, bool HasAlpha) = 0;
    // Sets an attribute of the node with that id; false when there is none.
    virtual bool Modify(const QString& tag_id, const QString& paramName,
                        const QString& paramValue) = 0;
    // 1: stretch the viewBox to the image (1) or not (0); 2: dark mode on
    // (> 0) or off; 3: the dark-mode colour. False for other ids.
    virtual bool SetOption(int id, int value) = 0;
    // Appends "idname=param:value"; three empty texts clear the list.
    virtual void AddParamOverride(const QString& idname, const QString& param,
                                  const QString& value) = 0;
};

// An icon list that takes an SVG renderer for its sheet.
class IInkmoorImageList {
public:
    virtual ~IInkmoorImageList() = default;
    virtual void SetSVGComponent(QObject* ISvgRender, int ColCount, int RowCount) = 0;
};

class TWPSvgXMLNode;

// The document tree; keeps every id's node (the first with an id wins).
class TWPSVGXMLTree : public TWPCustomXMLTree {
public:
    TWPSVGXMLTree();
    void Clear() override;
    TWPSvgXMLNode* NodeById(const QString& id) const { return FIDList.value(id, nullptr); }
    void RegisterId(const QString& id, TWPSvgXMLNode* node);

private:
    friend class TWPSvgXMLNode;
    QHash<QString, TWPSvgXMLNode*> FIDList;
};

class TWPSvgXMLNode : public TWPXMLOneLevel {
public:
    explicit TWPSvgXMLNode(TWPCustomXMLTree* aOwner);
    ~TWPSvgXMLNode() override;
    const QString& Id() const { return FId; }
    // The `style` declarations as "name=value" entries, untrimmed; null
    // without a `style` attribute.
    const QStringList* Style() const { return FStyle.get(); }
    void ParamsLoaded() override;

private:
    QString FId;
    std::unique_ptr<QStringList> FStyle;
};

enum class TWPSvgStackDrawMode : int { wpdmDarkMode = 0 };

class TWPSvgGDIRenderComponent : public QObject, public IInkmoorSvgRenderComponent {
public:
    explicit TWPSvgGDIRenderComponent(QObject* aOwner = nullptr);
    ~TWPSvgGDIRenderComponent() override;

    void LoadFromStream(QIODevice* Stream) override;
    void GetBounds(int& Width, int& Height) override;
    void Render(void* Bitmap, int Width, int Height, bool HasAlpha) override;
    bool Modify(const QString& tag_id, const QString& paramName,
                const QString& paramValue) override;
    bool SetOption(int id, int value) override;
    void AddParamOverride(const QString& idname, const QString& param,
                          const QString& value) override;

    // A new ARGB32 premultiplied image (transparent with Alpha, else white);
    // a null image when the bounds are unknown or a side would exceed
    // kMaxBitmapSide. A 0 side keeps the drawing's aspect ratio.
    QImage GetBitmap(int Width, int Height, bool Alpha);
    void SetParamOverwrite(const QStringList& List) { FParamOverwrite = List; }
    const QStringList& ParamOverwrite() const { return FParamOverwrite; }
    TWPSVGXMLTree& Tree() { return *svg; }

    static constexpr int kMaxBitmapSide = 16384;
    // One rendering draws at most kMinElementBudget elements plus
    // kElementsPerNode for each node of the document (`use` and clip paths
    // draw their targets again); the rest of a drawing that asks for more
    // is left out.
    static constexpr int64_t kMinElementBudget = 10000;
    static constexpr int64_t kElementsPerNode = 16;
    // The elements (containers included) the last GetBitmap drew.
    int64_t ElementsRendered() const { return FElementsRendered; }

private:
    std::unique_ptr<TWPSVGXMLTree> svg;
    QStringList FParamOverwrite;
    bool FDarkMode = false;
    int FDarkModeColor = -1;
    int FStretch = 1;
    int64_t FElementsRendered = 0;
};

// The colour of an SVG colour text as $00BBGGRR, or the default.
uint32_t SvgStrToColor(const QString& text, uint32_t defaultColor);

} // namespace verbora
