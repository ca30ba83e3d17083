// Synchronous helpers for tests only: load a page, run a script and wait.
// Product code never waits in nested event loops.
#pragma once

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>

// QTRY_VERIFY_WITH_TIMEOUT that only waits (no test failure) for use in helpers.
#ifndef QTRY_VERIFY_WITH_TIMEOUT_NOFAIL
#define QTRY_VERIFY_WITH_TIMEOUT_NOFAIL(expr, timeout)                                     \
    do {                                                                                   \
        QElapsedTimer qtry_timer;                                                          \
        qtry_timer.start();                                                                \
        while (!(expr) && qtry_timer.elapsed() < (timeout))                                \
            QTest::qWait(5);                                                               \
    } while (false)
#endif

namespace webutil {

// Loads `url` and waits for loadFinished; returns its ok flag (false on timeout).
inline bool loadSync(QWebEnginePage &page, const QUrl &url, int timeoutMs = 30000)
{
    QSignalSpy spy(&page, &QWebEnginePage::loadFinished);
    page.load(url);
    if (!spy.wait(timeoutMs))
        return false;
    return spy.takeFirst().value(0).toBool();
}

inline bool setHtmlSync(QWebEnginePage &page, const QString &html, const QUrl &baseUrl, int timeoutMs = 30000)
{
    QSignalSpy spy(&page, &QWebEnginePage::loadFinished);
    page.setHtml(html, baseUrl);
    if (!spy.wait(timeoutMs))
        return false;
    return spy.takeFirst().value(0).toBool();
}

// Runs `script` in the page's main world (where page scripts run) unless a
// world is given, and waits for its result.
inline QVariant evaluateJavaScriptSync(QWebEnginePage &page, const QString &script,
                                       quint32 worldId = QWebEngineScript::MainWorld, int timeoutMs = 30000)
{
    QVariant result;
    bool done = false;
    page.runJavaScript(script, worldId, [&](const QVariant &v) {
        result = v;
        done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT_NOFAIL(done, timeoutMs);
    return result;
}

} // namespace webutil

