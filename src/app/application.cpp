#include "app/application.h"

#include "browser/webengineenv.h"

#include <QApplication>

int runApplication(int argc, char *argv[])
{
    webengineenv::prepareProcess();
    QApplication app(argc, argv);
    return 0;
}
