/*
 * Serves one page with a form of 10000 labelled text fields. Then, for seven rounds, it runs each
 * probe script named on the command line against that page and prints the results of a round on
 * one line, separated by " | ".
 */
#include "util/httpserver.h"
#include "util/webutil.h"
#include "browser/webengineenv.h"
#include <QApplication>
#include <QFile>
#include <QWebEngineProfile>
#include <cstdio>
int main(int argc, char *argv[])
{
    webengineenv::prepareProcess();
    QApplication app(argc, argv);
    HttpServer server; server.start();
    QWebEngineProfile profile; QWebEnginePage page(&profile);
    int count = 10000;
    QByteArray html = "<!DOCTYPE html><html><head><title>Bench</title></head><body><h1>Submit your feed</h1><form action=\"/submit\" method=\"post\">";
    for (int i = 0; i < count; ++i) html += "<div><label>Field " + QByteArray::number(i) + "</label><input type=\"text\" name=\"f" + QByteArray::number(i) + "\"></div>";
    html += "</form></body></html>";
    server.setPage("/p", html);
    QStringList probes;
    for (int i = 1; i < argc; ++i) { QFile f(argv[i]); f.open(QIODevice::ReadOnly); probes << QString::fromUtf8(f.readAll()); }
    for (int r = 0; r < 7; ++r) {
        for (const QString &probe : probes) {
            // Reloading before each probe gives every script a fresh page, so one probe's changes
            // to the form never reach the next.
            webutil::loadSync(page, server.url("/p"));
            QTest::qWait(300);
            QVariant v = webutil::evaluateJavaScriptSync(page, probe, 1);
            printf("%s | ", qPrintable(v.toString()));
        }
        printf("\n");
    }
}
