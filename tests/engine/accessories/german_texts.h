#pragma once
// The program's engine texts in German for the life of a test: the store
// loaded from the program's localisation data with "DE" chosen, installed
// as the global localisation interface, the engine messages reloaded; all
// put back when the object goes. Also the folder the dialog tests write
// their PNG pictures to.
#include "engine/accessories/language_control.h"
#include "engine/accessories/localization_interface.h"
#include "engine/model/edit_units.h"
#include "engine/model/text_block_names.h"
#include "engine/model/wp_messages.h"

#include <QDir>
#include <QFile>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace verbora::testing {

class GermanTexts {
public:
    GermanTexts() {
        FUnit = DefaultDialogUnit();
        FStore.SetGlobalLanguage(QStringLiteral("DE"));
        QFile data(QStringLiteral(KESTO_LOCALISATION_DATA));
        EXPECT_TRUE(data.open(QIODevice::ReadOnly));
        FStore.LoadFromStream(&data);
        FPrevious = SetWPLocalizationInterface(std::make_unique<TWPLocalizationInterface>(FStore));
        LoadLocalizedVCLStrings();
    }
    ~GermanTexts() {
        SetWPLocalizationInterface(std::move(FPrevious));
        WPConstsShutdown();
        ResetTextBlockKindNames();
        SetDefaultDialogUnit(FUnit);
    }

private:
    TWPLanguageControl FStore;
    std::unique_ptr<TWPLocalizationInterface> FPrevious;
    TWPEditUnit FUnit;
};

// Grabs a widget into <temp>/kesto-dialogs/<name>.png; the path written.
inline QString GrabToPng(QWidget* w, const QString& name) {
    const QString dir = QDir::tempPath() + QStringLiteral("/kesto-dialogs");
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    EXPECT_TRUE(w->grab().save(path)) << path.toStdString();
    return path;
}

} // namespace verbora::testing
