// A real main window in a folder of its own, for tests: program directory,
// current directory and the user's data directory are temporary folders, the
// web engine runs on an off-the-record profile that lets no request leave
// 127.0.0.1 (the maker's web site, the default home page, is blocked and
// recorded instead), and links go to a recorder instead of the desktop.
#pragma once

#include "core/apppaths.h"
#include "app/mainwindow.h"
#include "core/runningflag.h"
#include "browser/tabmanager.h"
#include "browser/webprofile.h"
#include "browser/zktabsheet.h"
#include "ui/page95control.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>

#include <memory>

// Blocks every web request to a host other than the loopback address and
// records its address.
class LoopbackOnlyInterceptor : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const QUrl url = info.requestUrl();
        const QString scheme = url.scheme();
        const bool network = scheme == QLatin1String("http") || scheme == QLatin1String("https")
            || scheme == QLatin1String("ws") || scheme == QLatin1String("wss") || scheme == QLatin1String("ftp");
        if (!network)
            return;
        const QString host = url.host();
        if (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost"))
            return;
        info.block(true);
        QMutexLocker lock(&m_mutex);
        m_blocked.append(url.toString());
    }

    QStringList blocked() const
    {
        QMutexLocker lock(&m_mutex);
        return m_blocked;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_blocked.clear();
    }

private:
    mutable QMutex m_mutex;
    QStringList m_blocked;
};

class MainWindowEnv
{
public:
    // Once per test program: the profile every tab of every window uses.
    static void prepareProfile(QObject *owner, LoopbackOnlyInterceptor *interceptor)
    {
        QWebEngineProfile *profile = webprofile::createOffTheRecordProfile(owner);
        profile->setUrlRequestInterceptor(interceptor);
        webprofile::setProfileForTesting(profile);
    }

    MainWindowEnv()
        : m_oldCwd(QDir::currentPath())
        , m_oldData(qgetenv("XDG_DATA_HOME"))
        , m_oldConfig(qgetenv("XDG_CONFIG_HOME"))
    {
        QDir(m_root.path()).mkpath(QStringLiteral("program"));
        QDir(m_root.path()).mkpath(QStringLiteral("data"));
        QDir(m_root.path()).mkpath(QStringLiteral("config"));
        QDir::setCurrent(programDir());
        apppaths::setProgramDirectory(programDir());
        // Typed addresses, Favorites and Qt's own dialog settings land here.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_root.filePath(QStringLiteral("data"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_root.filePath(QStringLiteral("config"))));
    }
    ~MainWindowEnv()
    {
        QDir::setCurrent(m_oldCwd);
        apppaths::setProgramDirectory({});
        restore("XDG_DATA_HOME", m_oldData);
        restore("XDG_CONFIG_HOME", m_oldConfig);
    }
    MainWindowEnv(const MainWindowEnv &) = delete;
    MainWindowEnv &operator=(const MainWindowEnv &) = delete;

    bool isValid() const { return m_root.isValid(); }
    QString programDir() const { return m_root.filePath(QStringLiteral("program")); }
    QString dataDir() const { return m_root.filePath(QStringLiteral("data")); }
    QString iniPath() const { return programDir() + QStringLiteral("/vuduradeze.ini"); }

    // Replaces the settings file with `text` (lines as written).
    bool writeIni(const QByteArray &text) const
    {
        QFile file(iniPath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        return file.write(text) == text.size();
    }
    QByteArray readIni() const
    {
        QFile file(iniPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A window as the program builds it, with the test's clock and links.
    std::unique_ptr<TfrmBrwMain> createWindow()
    {
        // Set at each program start; the shutdown of an earlier window cleared it.
        setRunningFlag(true);
        auto window = std::make_unique<TfrmBrwMain>();
        window->setClock([this] { return today; });
        window->setLinkOpener([this](const QUrl &url) { openedLinks.append(url); });
        return window;
    }

    // The program's start-up steps up to the shown, active window.
    static bool start(TfrmBrwMain &window)
    {
        window.LoadStartupSettings();
        window.applyInitialPlacement();
        window.show();
        return QTest::qWaitForWindowActive(&window);
    }

    // Tabs plus controls still waiting for their first navigation: what has
    // been opened so far, known at once after OpenUrl.
    static int openedCount(const TfrmBrwMain &window)
    {
        return window.tabs()->tabCount() + int(window.tabs()->unplacedBrowsers().size());
    }

    // The addresses of the window's tabs, in tab order.
    static QStringList tabAddresses(const TfrmBrwMain &window)
    {
        QStringList addresses;
        for (int i = 0; i < window.tabs()->tabCount(); ++i)
            addresses.append(window.tabs()->tabAt(i)->WebBrowser()->LocationURL());
        return addresses;
    }

    QDate today = QDate(2024, 3, 15);
    QList<QUrl> openedLinks;

private:
    static void restore(const char *name, const QByteArray &value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    QTemporaryDir m_root;
    QString m_oldCwd;
    QByteArray m_oldData;
    QByteArray m_oldConfig;
};
