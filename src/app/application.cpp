#include "app/application.h"

#include "app/appinfo.h"
#include "app/apppaths.h"
#include "app/mainwindow.h"
#include "app/messages.h"
#include "app/unixsignals.h"
#include "browser/webengineenv.h"
#include "core/apperror.h"
#include "submit/setupunit.h"

#include <QApplication>

int runApplication(int argc, char *argv[])
{
    webengineenv::prepareProcess();
    QApplication app(argc, argv);
    QApplication::setApplicationName(appinfo::DataFolderName);

    TfrmBrwMain mainWindow;
    TSetupForm setupForm(apppaths::settingsFile(appinfo::FeedFileName),
                         [&mainWindow](const FeedInfo &info) { mainWindow.feedInfo() = info; }, &mainWindow);
    mainWindow.setSetupForm(&setupForm);

    try {
        mainWindow.LoadStartupSettings();
    } catch (const AppError &e) {
        // A settings file that cannot be written at start-up ends the program.
        reportError(e.text());
        return 1;
    }
    mainWindow.setWindowTitle(appinfo::ProductTitle);
    UnixSignalWatcher signalWatcher([&mainWindow] { mainWindow.close(); });
    mainWindow.show();
    return app.exec();
}
