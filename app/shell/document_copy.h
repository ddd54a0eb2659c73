#pragma once
// A document copied in memory into the document of another editor, for the
// PDF export: the copy is laid out and painted with the export's settings
// while the window's document and its layout stay as they are.
namespace verbora {
class TWPCustomRtfEdit;
} // namespace verbora

namespace kesto {

// Makes `target`'s document a copy of `source`'s: page settings, sections,
// default attributes, variables and every text block with its paragraphs,
// objects (embedded objects copied) and table templates. The two share the
// source's format tables, so attribute words, styles, fonts and colours
// mean the same in both and travel unchanged; nothing goes through a text
// form. `target` must be an editor of its own whose document nothing else
// uses.
void CopyDocumentInto(verbora::TWPCustomRtfEdit& target, verbora::TWPCustomRtfEdit& source);

} // namespace kesto
