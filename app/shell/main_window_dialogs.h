#pragma once
// The engine's formatting dialogs of the main window: one component per
// dialog kind, owned by the window, bound to its editor and put into the
// slots of the window's dialog collection, through which the editor and
// the menu commands open them.
class QObject;

namespace verbora {
class TWPCustomRtfEdit;
class TWPDialogCollection;
} // namespace verbora

namespace kesto {

void InstallEngineDialogs(QObject* owner, verbora::TWPCustomRtfEdit* editor,
                          verbora::TWPDialogCollection& dialogs);

} // namespace kesto
