#pragma once
// A GUI application for test programs that measure or draw text (fonts
// need one), and the test fonts loaded by file so that no test depends on
// what fontconfig would pick for a name. A test folder registers the
// environment once:
//   const auto* const g_env = ::testing::AddGlobalTestEnvironment(new GuiApplicationEnvironment);
// (widget tests: new ApplicationEnvironment<QApplication>).
#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

// App is the application class: QGuiApplication for measuring and
// drawing, QApplication (from <QApplication>) for test programs that make
// widgets.
template <class App> class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (QCoreApplication::instance()) return;
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "kesto_test";
        static char* argv[] = {name, nullptr};
        FApp = std::make_unique<App>(argc, argv);
    }
    void TearDown() override { FApp.reset(); }

private:
    std::unique_ptr<App> FApp;
};

using GuiApplicationEnvironment = ApplicationEnvironment<QGuiApplication>;

// The path of a font file of the system's font folder, for example
// "liberation2/LiberationSans-Regular.ttf".
inline QString TestFontPath(const char* relative) {
    return QStringLiteral("/usr/share/fonts/truetype/") + QString::fromUtf8(relative);
}

// The family name of Liberation Sans loaded from its file; empty when the
// file is missing.
inline QString TestSansFamily() {
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(
            TestFontPath("liberation2/LiberationSans-Regular.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    }();
    return family;
}
