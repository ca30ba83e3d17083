// The real main window as the program builds it, in a scratch folder: the
// folder is the current directory (rsssites.dat), the program directory
// (vuduradeze.ini, rssetup.ini) and holds the user's data and settings
// folders, so no test sees the user's files or another test's.
#pragma once

#include "app/appinfo.h"
#include "app/apppaths.h"
#include "app/mainwindow.h"
#include "app/runningflag.h"
#include "browser/tabmanager.h"
#include "browser/zktabsheet.h"
#include "submit/setupunit.h"
#include "ui/page95control.h"

#include "util/recordingmessages.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

class MainWindowFixture
{
public:
    // Settings without home pages at start: a fresh settings file would open
    // the maker's web site, which tests never contact.
    static constexpr const char *QuietSettings = "[Internet Config]\r\nOption=0\r\n";

    MainWindowFixture()
    {
        m_oldCwd = QDir::currentPath();
        m_oldData = qgetenv("XDG_DATA_HOME");
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        QDir(m_dir.path()).mkpath(QStringLiteral("data"));
        QDir(m_dir.path()).mkpath(QStringLiteral("config"));
        qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toLocal8Bit());
        QDir::setCurrent(m_dir.path());
        apppaths::setProgramDirectory(m_dir.path());
        // A window of an earlier test cleared it at its end.
        setRunningFlag(true);
        writeFile(appinfo::SettingsFileName, QuietSettings);
    }

    ~MainWindowFixture()
    {
        destroyWindow();
        setRunningFlag(true);
        apppaths::setProgramDirectory({});
        QDir::setCurrent(m_oldCwd);
        restore("XDG_DATA_HOME", m_oldData);
        restore("XDG_CONFIG_HOME", m_oldConfig);
    }

    bool isValid() const { return m_dir.isValid(); }
    QString path(const QString &name) const { return m_dir.filePath(name); }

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
        m_window = std::make_unique<TfrmBrwMain>();
        m_window->setLinkOpener([this](const QUrl &url) { openedLinks.append(url); });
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
    QList<QUrl> openedLinks;

private:
    static void restore(const char *name, const QByteArray &value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    QTemporaryDir m_dir;
    QString m_oldCwd;
    QByteArray m_oldData;
    QByteArray m_oldConfig;
    std::unique_ptr<TfrmBrwMain> m_window;
};
