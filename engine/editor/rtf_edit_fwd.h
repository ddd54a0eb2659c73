#pragma once
// The editor window by name only, with the kinds of dialog it asks its host
// for: what code that passes editors around needs. Including rtf_edit.h
// instead recompiles such code whenever the editor's declaration changes.
namespace verbora {

class TWPCustomRtfEdit;
enum TWPCustomRtfEditDialog : int;

} // namespace verbora
