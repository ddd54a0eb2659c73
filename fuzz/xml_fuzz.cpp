// Feeds arbitrary bytes to the XML reader and tree, then writes the tree
// and reads the output back. The first byte picks the reader's switches.
#include "engine/xml/xml_tree.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t flags = data[0];
    const QByteArray input(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    verbora::TWPXMLTree tree;
    tree.SetUTF8(flags & 1);
    tree.HTMLMode = flags & 2;
    tree.AllowTextOutsideOfTags = flags & 4;
    tree.LoadEmptyParams = flags & 8;
    tree.WriteIndented = flags & 16;
    tree.UseOnlyXMLEntities = !(flags & 32);
    tree.DontSaveEmptyTags = flags & 64;
    tree.DontAllowMultTagsOnFirstLevel = flags & 128;
    if (flags & 128) tree.IgnoredTags << QStringLiteral("b");
    try {
        tree.LoadFromString(input);
    } catch (const verbora::EWPXMLMultipleEntriesOnFirstLevelError&) {
        // The documented answer to a second top-level element.
    }
    const QByteArray written = tree.AsString();
    verbora::TWPXMLTree back;
    back.SetUTF8(tree.UTF8());
    back.AllowTextOutsideOfTags = tree.AllowTextOutsideOfTags;
    back.LoadFromString(written);
    (void)back.AsString();

    // Lookups over whatever was read.
    if (verbora::TWPXMLOneLevel* first = tree.Tree()->GetSubElement(0)) {
        (void)first->FindRecursive("a");
        (void)tree.Find(first->Name() + "/x");
        (void)first->ParamValueDef(QStringLiteral("w"), 7);
        (void)first->ParamValueDef(QStringLiteral("w"), 1.5);
        QStringList list;
        tree.GetList(list);
        (void)tree.AsCommaText(true, "_");
        (void)first->AsString();
    }
    return 0;
}
