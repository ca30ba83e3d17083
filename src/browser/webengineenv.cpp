#include "browser/webengineenv.h"

#include "core/appinfo.h"

#include <QCoreApplication>
#include <QWebEngineUrlScheme>
#include <QtGlobal>

#include <unistd.h>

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
    // decides it.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    registerAppScheme();
}

} // namespace webengineenv
