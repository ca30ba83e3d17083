#include "browser/webengineenv.h"

#include "core/appinfo.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QString>
#include <QWebEngineUrlScheme>
#include <QtGlobal>

#include <unistd.h>

namespace {

QtMessageHandler g_previousHandler = nullptr;

// On the offscreen platform the engine finds neither GLX nor EGL and says
// so once, then renders in software, which is what we asked for; and the
// platform says that it has no window manager to pass size hints to. These
// notices are dropped; every other message goes where it went before.
void offscreenMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg
        && (message.trimmed() == QLatin1String("No suitable graphics backend found")
            || message == QLatin1String("This plugin does not support propagateSizeHints()")))
        return;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

bool offscreenPlatform()
{
    return qgetenv("QT_QPA_PLATFORM").trimmed() == "offscreen";
}

} // namespace

namespace webengineenv {

void registerAppScheme()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // The program's own pages: local, so no web page may load, link to or
    // frame them, and served only by the program's handler.
    QWebEngineUrlScheme scheme(appinfo::AppScheme.toLatin1());
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void prepareProcess()
{
    // Chromium refuses to start its sandbox as root (CI and containers run as
    // root); only then is the sandbox switched off. This is the one place that
    // decides it. The switch goes to the engine's own flags rather than to
    // QTWEBENGINE_DISABLE_SANDBOX, which would announce itself on stderr at
    // every start.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        if (!flags.split(' ').contains("--no-sandbox")) {
            flags = (flags.trimmed() + " --no-sandbox").trimmed();
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
        }
    }
    // The engine's start-up report (its GL set-up and switches) is for
    // debugging it; QT_LOGGING_RULES can still turn it on.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    // As Qt documents for Qt WebEngine: contexts shared, set before the
    // application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The offscreen platform has no OpenGL: the scene graph the web views
    // draw through is told to render in software, so the engine does not
    // look for a GL context it cannot get.
    if (offscreenPlatform()) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        g_previousHandler = qInstallMessageHandler(offscreenMessageHandler);
    }
    registerAppScheme();
}

} // namespace webengineenv
