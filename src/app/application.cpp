#include "app/application.h"

#include "core/appinfo.h"
#include "app/commands/commandline.h"
#include "app/commands/commands.h"
#include "core/apppaths.h"
#include "app/mainwindow.h"
#include "core/messages.h"
#include "app/openargument.h"
#include "app/singleinstance.h"
#include "app/unixsignals.h"
#include "browser/webengineenv.h"
#include "core/apperror.h"
#include "submit/ping/pingservers.h"
#include "submit/setupunit.h"

#include <QApplication>
#include <QIcon>

int runApplication(int argc, char *argv[])
{
    // A headless command needs no window and never meets a running copy.
    if (const HeadlessCommand *command = findHeadlessCommand(argc, argv))
        return command->run(argc, argv);

    // Read before anything starts: help, version and a bad option need no
    // display and never meet a running copy.
    QStringList given;
    for (int i = 1; i < argc; ++i)
        given.append(QString::fromLocal8Bit(argv[i]));
    const ProgramStart start = readProgramArguments(given);
    if (start.exitCode)
        return *start.exitCode;
    const QStringList &arguments = start.addresses;

    webengineenv::prepareProcess();
    QApplication app(argc, argv);
    QApplication::setApplicationName(appinfo::DataFolderName);
    QApplication::setApplicationVersion(appinfo::Version);
    // Ties the windows to the installed desktop entry (its name and icon).
    QGuiApplication::setDesktopFileName(appinfo::ApplicationId);
    QApplication::setWindowIcon(QIcon::fromTheme(
        appinfo::ApplicationId, QIcon(QStringLiteral(":/icons/%1.svg").arg(appinfo::ApplicationId))));

    TfrmBrwMain mainWindow;
    try {
        // A later start hands its arguments to the running copy and ends
        // here, before anything of the start-up is written or opened. Files
        // named relative to this start's directory are handed over by their
        // full path: the running copy's directory may be another.
        QStringList handedOver;
        for (const QString &argument : std::as_const(arguments))
            handedOver.append(handOverArgument(argument));
        if (!mainWindow.OneInstance->check(handedOver))
            return 0;
    } catch (const AppError &e) {
        reportError(e.text());
        return 1;
    }
    // An installed program's first start in a per-user folder begins with
    // the shipped lists.
    apppaths::copyShippedList(PingServersFileName);
    if (apppaths::copyShippedList(appinfo::SiteListFileName))
        mainWindow.LoadSiteList();
    mainWindow.setArguments(arguments);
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
    // Maximized or at the stored place and size from the first frame on.
    mainWindow.applyInitialPlacement();
    UnixSignalWatcher signalWatcher([&mainWindow] { mainWindow.closeQuietly(); });
    mainWindow.show();
    return app.exec();
}
