// The program kesto: one window around one document.
#include "app/school/school_units.h"
#include "app/shell/main_program.h"

#include <QApplication>

int main(int argc, char** argv) {
    kesto::KtProcessStartup();
    QApplication app(argc, argv);
    kesto::RegisterSchoolUnits();
    return kesto::KtProgramMain(QCoreApplication::applicationFilePath(),
                                QCoreApplication::arguments().mid(1));
}
