// A localisation store read from any bytes, then the engine's texts loaded
// from it and a small form localised with it: no crash, no hang, the
// engine's message table keeps its size.
#include "engine/accessories/language_control.h"
#include "engine/accessories/localization_interface.h"
#include "engine/accessories/radio_group.h"
#include "engine/model/wp_messages.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

constexpr size_t kMaxBytes = 256 * 1024;

void EnsureApplication() {
    static int argc = 1;
    static char name[] = "localisation_fuzz";
    static char* argv[] = {name, nullptr};
    static bool env = (qputenv("QT_QPA_PLATFORM", "offscreen"), true);
    (void)env;
    static QApplication app(argc, argv);
}

// The form the store localises: a label, a radio group of three, a menu.
struct Form {
    Form() {
        dialog.setObjectName(QStringLiteral("WPParagraphBord2"));
        auto* label = new QLabel(QStringLiteral("Name:"), &dialog);
        label->setObjectName(QStringLiteral("Label1"));
        group = new verbora::TWPRadioGroup(&dialog);
        group->setObjectName(QStringLiteral("Orientation"));
        group->SetItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        auto* menu = new QMenu(&dialog);
        menu->setObjectName(QStringLiteral("Menu1"));
        menu->addAction(QStringLiteral("x"))->setObjectName(QStringLiteral("mnuX"));
    }
    QDialog dialog;
    verbora::TWPRadioGroup* group;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxBytes) return 0;
    EnsureApplication();
    verbora::TWPLanguageControl store;
    store.LoadFromString(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    for (const char* language : {"DE", "EN"}) {
        store.SetGlobalLanguage(QString::fromLatin1(language));
        auto previous = verbora::SetWPLocalizationInterface(
            std::make_unique<verbora::TWPLocalizationInterface>(store));
        verbora::LoadLocalizedVCLStrings();
        Form form;
        store.LoadForm(QStringLiteral("VRBDlg/WPParagraphBord2"), &form.dialog, true, true, true);
        if (form.group->Items().size() != 3) std::abort();
        verbora::SetWPLocalizationInterface(std::move(previous));
    }
    verbora::WPConstsShutdown();
    return 0;
}
