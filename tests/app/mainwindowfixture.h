// The real main window as the program builds it, in a scratch folder (see
// MainWindowEnv): the setup dialog publishes the feed information, the
// start-up settings run and the window is shown; message boxes are recorded.
#pragma once

#include "core/appinfo.h"
#include "core/apppaths.h"
#include "app/mainwindow.h"
#include "core/runningflag.h"
#include "browser/tabmanager.h"
#include "browser/zktabsheet.h"
#include "submit/setupunit.h"
#include "ui/page95control.h"

#include "util/mainwindowenv.h"
#include "util/recordingmessages.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QTest>
#include <QUrl>

#include <memory>

class MainWindowFixture
{
public:
    // Settings without home pages at start: a fresh settings file would open
    // the start page in a tab.
    static constexpr const char *QuietSettings = "[Internet Config]\r\nOption=0\r\n";

    MainWindowFixture()
    {
        // A window of an earlier test cleared it at its end.
        setRunningFlag(true);
        writeFile(appinfo::SettingsFileName, QuietSettings);
    }

    ~MainWindowFixture()
    {
        destroyWindow();
        setRunningFlag(true);
    }

    bool isValid() const { return m_env.isValid(); }
    // A file in the folder that is both the current and the program directory.
    QString path(const QString &name) const { return QDir(m_env.programDir()).filePath(name); }

    // A path in the user's data directory ($XDG_DATA_HOME) of this fixture.
    QString dataPath(const QString &name) const { return QDir(m_env.dataDir()).filePath(name); }

    bool writeFile(const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    QByteArray readFile(const QString &name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Start-up as the program runs it: the main window, the setup dialog
    // (which publishes the feed information), the start-up settings, shown.
    TfrmBrwMain *createWindow()
    {
        m_window = m_env.createWindow();
        auto *setup = new TSetupForm(
            apppaths::settingsFile(appinfo::FeedFileName),
            [window = m_window.get()](const FeedInfo &info) { window->feedInfo() = info; }, m_window.get());
        setup->setObjectName(QStringLiteral("SetupForm"));
        m_window->setSetupForm(setup);
        m_window->LoadStartupSettings();
        m_window->show();
        if (!QTest::qWaitForWindowExposed(m_window.get()))
            return nullptr;
        return m_window.get();
    }

    TfrmBrwMain *window() const { return m_window.get(); }
    TabManager *tabs() const { return m_window->tabs(); }

    void destroyWindow() { m_window.reset(); }

    RecordingMessages messages;

private:
    MainWindowEnv m_env;
    std::unique_ptr<TfrmBrwMain> m_window;
};
