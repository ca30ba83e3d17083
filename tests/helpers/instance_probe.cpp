// A small program for the single-instance tests: it runs TOneInstance as the
// application does and appends what happens to the file named by
// VAREMBRA_PROBE_LOG, one JSON object per line:
//   {"pid":..,"event":"running","args":[..]}          it is the running copy (its own arguments)
//   {"pid":..,"event":"received","args":[..],"minimized":false}  a hand-over arrived
//   {"pid":..,"event":"error","text":".."}            check() failed
// A later start that handed over exits with status 0 and logs nothing.
// The running copy ends when its standard input reaches its end or gets a line.
#include "app/singleinstance.h"
#include "core/apperror.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QWidget>

#include <unistd.h>

namespace {

void writeLog(QJsonObject entry)
{
    entry.insert(QStringLiteral("pid"), qint64(::getpid()));
    QFile file(qEnvironmentVariable("VAREMBRA_PROBE_LOG"));
    if (!file.open(QIODevice::Append | QIODevice::Unbuffered))
        return;
    // One write per line: lines of processes logging together never mix.
    file.write(QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n');
}

} // namespace

int main(int argc, char *argv[])
{
    // Taken before QApplication, which removes the options it knows.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    QApplication app(argc, argv);
    TOneInstance one;
    try {
        if (!one.check(arguments))
            return 0;
    } catch (const AppError &e) {
        writeLog({{QStringLiteral("event"), QStringLiteral("error")}, {QStringLiteral("text"), e.text()}});
        return 2;
    }

    QWidget window;
    window.setWindowTitle(QStringLiteral("instance probe"));
    window.showMinimized();
    one.setWindow(&window);
    QObject::connect(&one, &TOneInstance::instanceStarted, &window, [&window](const QStringList &list) {
        writeLog({{QStringLiteral("event"), QStringLiteral("received")},
                  {QStringLiteral("args"), QJsonArray::fromStringList(list)},
                  {QStringLiteral("minimized"), window.isMinimized()}});
    });
    writeLog({{QStringLiteral("event"), QStringLiteral("running")},
              {QStringLiteral("args"), QJsonArray::fromStringList(arguments)}});

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&input] {
        input.setEnabled(false);
        QCoreApplication::quit();
    });
    return app.exec();
}
