#pragma once
// TWPCustomRtfEdit: the window in which a document is shown and edited. It
// owns one paint engine (painting on the viewport), a caret and a few
// helpers, forwards most properties to the engine or the document, and turns
// every change into deferred update work: an operation asks for an update
// code, the window posts itself one update event per pending code, and the
// code's action runs when the event loop reaches it, so a burst of edits
// costs one reformat and one repaint.
//
// One class, its definitions by concern. Each concern declares its members
// (public, protected and private together) in one block headed by its source
// file's name. The blocks live in declaration fragments in rtf_edit_decl/,
// which the class body below includes in this order and nothing else
// includes; each fragment, and each block in it, states its access first.
// The nested types stay in this file; the enums, constants and event types
// declared before the class are in rtf_edit_types.h, which code that needs
// only them includes instead of this header.
//
// rtf_edit_decl/rtf_edit.decl.h
//   rtf_edit.cpp             creation, destruction, the window handle, the owned objects and the
//                            properties that live in the window or go straight to the engine
//   rtf_edit_binding.cpp     the document and format tables the engine is bound to, the design
//                            values held until a document exists, the active text and the
//                            document's resource hooks
//   rtf_edit_properties.cpp  view, layout, option and attribute-set properties kept in the engine
//                            or the document, with the display work a change needs
// rtf_edit_decl/rtf_edit_view.decl.h
//   rtf_edit_view.cpp        zoom, resize, focus, scroll bars, update and screen locks
//   rtf_edit_view_points.cpp
//                            window points, touch gestures and the dynamic objects (drag markers)
//   rtf_edit_view_items.cpp  the cursor to the next item of a kind
//   rtf_edit_updates.cpp     update requests, the update event, broadcasts and the window timer
//   rtf_edit_paint.cpp       the paint event, the page hint and painting onto other canvases
// rtf_edit_decl/rtf_edit_cursor.decl.h
//   rtf_edit_cursor.cpp      hit testing, cursor moves, the caret and scrolling into view
//   rtf_edit_geometry.cpp    cursor and selection geometry, pages and counts
//   rtf_edit_positions.cpp   the cursor's position, paragraphs and characters
//   rtf_edit_select.cpp      selections by unit
//   rtf_edit_select_input.cpp
//                            the selection and input operations the link, contents and search
//                            commands are built on
//   rtf_edit_changes.cpp     the change frame
//   rtf_edit_attr.cpp        attribute codes and tab stops of the selection or of the text typed
//                            next, the default attribute record and the style name at the cursor
//   rtf_edit_brush.cpp       the format brush, one for the whole program, and its clipboard text
// rtf_edit_decl/rtf_edit_keyboard.decl.h
//   rtf_edit_keyboard.cpp    key events, typed text, typed links and the history of typed
//                            characters
//   rtf_edit_messages.cpp    the edit-control messages (text, selection and character format for
//                            screen readers and dictation)
//   rtf_edit_scroll.cpp      scroll events of the two scroll bars
//   rtf_edit_wheel.cpp       the mouse wheel
//   rtf_edit_ime.cpp         input-method composition
//   rtf_edit_accessible.cpp  the accessibility bridge
// rtf_edit_decl/rtf_edit_mouse.decl.h
//   rtf_edit_mouse.cpp       mouse presses and releases, clicks on links and objects, the mouse
//                            state the handlers keep
//   rtf_edit_mouse_move.cpp  mouse moves
//   rtf_edit_mouse_drags.cpp
//                            table-border drags, objects moved and sized through the frame
//   rtf_edit_mouse_markers.cpp
//                            the markers over a page (cursor and selection markers, sort and
//                            collapse symbols) and the preview mark
//   rtf_edit_dragdrop.cpp    drag and drop between editors and files dropped from the desktop
//   rtf_edit_clipboard.cpp   copy, cut and paste
// rtf_edit_decl/rtf_edit_codes.decl.h
//   rtf_edit_codes.cpp       codes and text objects
//   rtf_edit_fields.cpp      merge fields and edit fields
//   rtf_edit_merge.cpp       the mail merge over the document
//   rtf_edit_links.cpp       hyperlinks, bookmarks, footnotes and object lists
//   rtf_edit_toc.cpp         the table of contents
//   rtf_edit_find.cpp        find and replace
// rtf_edit_decl/rtf_edit_tables.decl.h
//   rtf_edit_tables.cpp      commands on every table of the document, and a row inserted at the
//                            cursor
//   rtf_edit_table_interface.cpp
//                            the table, row and cell at the cursor, moves to cells and tables,
//                            named paragraphs, sorting and filtering rows
//   rtf_edit_table_commands.cpp
//                            table commands
//   rtf_edit_borders.cpp     borders and shading of cells
//   rtf_edit_table_text.cpp  tables written out as plain paragraphs
//   rtf_edit_table_add.cpp   making tables at the cursor
//   rtf_edit_grid.cpp        data-bound grids
// rtf_edit_decl/rtf_edit_load.decl.h
//   rtf_edit_cleanup.cpp     clean-up after a merge or an import, font lists, characters deleted
//                            and counted
//   rtf_edit_blocks.cpp      clearing, header and footer blocks, display settings of another
//                            editor, the paragraph styles
//   rtf_edit_load.cpp        loading files, streams and strings, the remembered file name, another
//                            editor's document, CSS style sheets
//   rtf_edit_save.cpp        saving files, streams and strings, CSS style sheets
//   rtf_edit_program_input.cpp
//                            text put in by program code
//   rtf_edit_input_append.cpp
//                            objects at the cursor, leaving a header, other editors' text appended,
//                            colours
// rtf_edit_decl/rtf_edit_spell.decl.h
//   rtf_edit_spell.cpp       the spell checker's interface, undo and redo
//   rtf_edit_print.cpp       printing
// What only these sources share (the mouse handlers' guard and hit record)
// is in rtf_edit_p.h, which nothing else includes.
#include "engine/document/attr_emulator.h"
#include "engine/document/document_calc.h"
#include "engine/document/document_collection.h"
#include "engine/document/engine_basis.h"
#include "engine/document/load_save_types.h"
#include "engine/document/rtf_control_base.h"
#include "engine/editor/edit_control_messages.h"
#include "engine/editor/field_types.h"
#include "engine/editor/key_codes.h"
#include "engine/editor/links_find_types.h"
#include "engine/editor/print_types.h"
#include "engine/editor/rtf_edit_types.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/editor/shift_state.h"
#include "engine/editor/table_add_types.h"
#include "engine/editor/table_command_types.h"
#include "engine/model/guarded_text_obj.h"
#include "engine/model/paragraph_list.h"
#include "engine/model/text_obj.h"
#include "engine/model/text_obj_list.h"
#include "platform/enum_set.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QTimer;
class QIODevice;
class QKeyEvent;
class QMouseEvent;
class QContextMenuEvent;
class QGestureEvent;
class QWheelEvent;
class QInputMethodEvent;
class QEnterEvent;
class QDrag;
class QDragEnterEvent;
class QDragMoveEvent;
class QDragLeaveEvent;
class QDropEvent;

namespace kesto::platform {
class Canvas;
class StringList;
} // namespace kesto::platform

namespace verbora {

class TWPCaret;
class TWPDrawFrameVar;
class TWPPaperDefinitionCollection;
class TWPEditBoxLinkCollection;
class TWPRTFBlobContents;
class TTextHeader;
class TWPRTFExtraDataCollection;
class TWPPrintParameter;
class TWPFont;
class TWPAbstractCustomSyntax;
class TWPRTFDataBlock;
class TWPCursorCharAttrInterface;
class TWPSelectedTextAttrInterface;
class IWPEditLinkCheck;
class TWPObjectEnv;
class TWPTextFinder;
class TWPEnvironmentLink;
class TWPCustomTextReader;
class TWPCustomTextWriter;
class TWPCustomRtfEdit;
class TWPRTFSectionProps;
class TWPVirtPage;
class TWPDynamicObject;
class TWPAbstractCharAttrInterface;
class TWPMMInsertTextContents;
class TWPInplaceEditorList;

class TWPCustomRtfEdit : public QAbstractScrollArea, public TWPCustomRTFControl {
    // =======================================================================
    // Types: the nested types the declarations below use.
    // =======================================================================
public:
    // What lies under a window point, all in one: the page and its margin
    // area first, then the hit test in that page's twips.
    struct WindowHit {
        int32_t PaintPageNr = -1;
        int32_t X = 0, Y = 0; // twips of the page
        TWPMouseMarginArea MarginArea = wpInsidePaintPage;
        TWPRTFDataBlock* RTFData = nullptr;
        TParagraph* Par = nullptr;
        int32_t PosInPar = 0;
        TWPFrameBorder FrameBorder;
        TWPTextObj* TextObject = nullptr;
        TWPPaintSizerRects SizerElement = wpSizerNone;
        TWPPageHoverRects* PageHoverLink = nullptr;
        bool Found = false; // the hit test's answer
    };
    // How a drag leaves this editor: by default QDrag::exec; tests put a
    // drop of their own in its place.
    using DragExecFunction = std::function<Qt::DropAction(QDrag* drag)>;
    // An edit box that grows with its text is about to take a new size.
    using TWPChangeBoxEvent = std::function<void(TWPCustomRtfEdit* Sender, int32_t& NewWidth,
                                                 int32_t& NewHeight, bool& Change)>;
    using TWPMailMergeGetTextEditEvent = std::function<void(
        TWPCustomRtfEdit* Sender, const QString& inspname, TWPMMInsertTextContents* Contents)>;
    enum TWPSaveToFileState : int { wpInSaveTextToFile, wpInSaveSelectionToFile };
    enum TWPInputSectionModeItem : int { wpCreateParAtStartOfText, wpWithoutUNDO, wpStartNewPage };
    using TWPInputSectionMode = kesto::platform::EnumSet<TWPInputSectionModeItem>;
    enum TWPAppendAsSectionOption : int {
        wpDontSetPageBreak,
        wpRemovePageBreak,
        wpUseAttributeEvenIfSingleParagraph
    };
    using TWPAppendAsSectionOptions = kesto::platform::EnumSet<TWPAppendAsSectionOption>;
    enum TWPFastAppendTextModeItem : int {
        wpCreateNewPage,
        wpReuseLastPar,
        wpCombineTableIfPossible
    };
    using TWPFastAppendTextMode = kesto::platform::EnumSet<TWPFastAppendTextModeItem>;

private:
    // One paragraph looked at for a contents entry.
    struct TocState;
    // The counts of one pass over a text (rtf_edit_geometry.cpp).
    struct TextCounts;
    // The pieces the mouse handlers share, defined in rtf_edit_p.h.
    struct MouseHandlerGuard;
    struct MouseHit;
    friend class QuietAfterLoadText;

    // The window itself, the document it is bound to and its properties.
#include "engine/editor/rtf_edit_decl/rtf_edit.decl.h"

    // The view: zoom, scrolling, window points, updates and painting.
#include "engine/editor/rtf_edit_decl/rtf_edit_view.decl.h"

    // The cursor, selections, the change frame and attributes.
#include "engine/editor/rtf_edit_decl/rtf_edit_cursor.decl.h"

    // Keys, edit-control messages, scroll bars, the wheel, input methods.
#include "engine/editor/rtf_edit_decl/rtf_edit_keyboard.decl.h"

    // The mouse, drag and drop and the clipboard.
#include "engine/editor/rtf_edit_decl/rtf_edit_mouse.decl.h"

    // Codes, fields, the merge, links, contents and find.
#include "engine/editor/rtf_edit_decl/rtf_edit_codes.decl.h"

    // Tables.
#include "engine/editor/rtf_edit_decl/rtf_edit_tables.decl.h"

    // The document as a whole: clean-up, blocks, loading, saving, program input.
#include "engine/editor/rtf_edit_decl/rtf_edit_load.decl.h"

    // Spelling, undo and printing.
#include "engine/editor/rtf_edit_decl/rtf_edit_spell.decl.h"
};

// A picture object for a file, made for the editor's document through the
// class registered for the file's extension (a linked file of unknown kind
// takes the "BMP" class): linked, it keeps the file name and size 0;
// embedded, it is loaded and sized from the picture. nullptr without a
// class; an exception while loading frees the object and is passed on.
std::unique_ptr<TWPObject> CreateImageObjectForFile(TWPCustomRtfEdit* Editor,
                                                    const QString& FileName, bool Link);

} // namespace verbora
