// Serialisation of the XML tree: the whole document, one node, or one node
// wrapped in its ancestors.
#include "engine/xml/xml_tree.h"

namespace verbora {

namespace {
// Writes the whole document, one node alone, or one node inside the tags of its named ancestors.
// DoWriteStart chooses the form from FSaveItem and FSaveItemParents; WriteNode then goes down the
// tree recursively and writes comment, start tag, content, children and end tag.
constexpr char kLineBreak[] = "\r\n";
} // namespace

void TWPCustomXMLTree::DoWriteStart() {
    // Only a node saved alone goes without the header. The flag is set before the base class
    // starts writing.
    FNoXMLHeader = FSaveItem && !FSaveItemParents;
    TWPCustomXMLInterface::DoWriteStart();
    if (!FSaveItem) {
        WriteNode(Tree());
        return;
    }
    if (!FSaveItemParents) {
        WriteNode(FSaveItem);
        return;
    }
    QList<const TWPXMLOneLevel*> ancestors;
    // Prepending puts the outermost ancestor first for the start tags; the end tags run through
    // the list backwards.
    for (const TWPXMLOneLevel* p = FSaveItem->Parent(); p; p = p->Parent())
        if (!p->Name().isEmpty()) ancestors.prepend(p);
    for (const TWPXMLOneLevel* p : ancestors)
        WriteNative("<" + p->Name() + ">");
    WriteNode(FSaveItem);
    for (qsizetype i = ancestors.size() - 1; i >= 0; --i)
        WriteNative("</" + ancestors[i]->Name() + ">");
}

void TWPCustomXMLTree::WriteNode(TWPXMLOneLevel* node) {
    // An unselected node takes its whole subtree with it, even selected children.
    if (SaveSelected && !node->Selected()) return;
    if (!node->Comment().isEmpty() && !_SkipComments) {
        WriteNative("<!-- " + XMLTextToBytes(node->Comment()) + "-->");
        if (WriteIndented) WriteLineBreakIndent(Depth());
    }

    auto writeContent = [&] {
        const QByteArray& content = node->Content();
        // With indenting on, content of nothing but white space is left out.
        if (WriteIndented && content.trimmed().isEmpty()) return;
        if (node->IsCDDATA()) {
            // "]]>" inside is split over two sections.
            QByteArray body = content;
            body.replace("]]>", "]]]]><![CDATA[>");
            WriteNative("<![CDATA[" + body + "]]>");
        } else
            Write(content);
    };

    bool leftOut = false;
    const bool empty = node->Count() == 0 && node->Content().isEmpty();
    if (node->IsText()) {
        writeContent();
    } else if (DontSaveEmptyTags && empty && node->ParamCount() == 0) {
        leftOut = true;
    } else if (empty && (node->IsClosed() || AutoCreateClosedTags)) {
        node->BeforeWriting();
        WriteTag(XMLBytesToText(node->Name()), &node->Params());
    } else {
        // A node without a name gets no tags, but its content and children are still written.
        const bool named = !node->Name().isEmpty();
        int id = 0;
        if (named) {
            node->BeforeWriting();
            id = OpenTag(XMLBytesToText(node->Name()), &node->Params());
            if (WriteIndented && node->Count() > 0) {
                WriteNative(kLineBreak);
                if (node->Content().trimmed().isEmpty()) WriteNative(QByteArray(Depth(), ' '));
            }
        }
        writeContent();
        try {
            for (int i = 0; i < node->Count(); ++i)
                WriteNode(node->GetSubElement(i));
        } catch (...) {
            // Closes the tag before passing the exception on, so the stack of open tags is back at
            // this node's level.
            if (named) CloseTagsDownTo(id, true);
            throw;
        }
        if (named) {
            // By ID, so that a node named like a stack keyword closes only
            // itself.
            CloseTagsDownTo(id, true);
            // Covers just the named nodes that the check at the end passes over, so no node gets
            // two breaks.
            if (!node->WriteLineBreak() && !WriteIndented) WriteNative(kLineBreak);
        }
    }
    if (!leftOut && node->WriteLineBreak() && !WriteIndented) WriteNative(kLineBreak);
}

} // namespace verbora
