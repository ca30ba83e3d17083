#include "browser/webengineenv.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <unistd.h>

namespace webengineenv {

void prepareProcess()
{
    // Chromium refuses to start its sandbox as root (CI and containers run as
    // root); only then is the sandbox switched off. This is the one place that
    // decides it.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

} // namespace webengineenv
