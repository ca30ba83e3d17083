// A second process writing the ledger, for the tests of writers at the same
// moment: ledger_writer PATH NAME COUNT records COUNT fills of one shared
// site (field NAME-i) and of a site of its own.
#include "submit/ledger/ledger.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    Ledger ledger(args[1]);
    QTextStream err(stderr);
    QObject::connect(&ledger, &Ledger::problem, [&](const QString &text) { err << text << Qt::endl; });
    if (!ledger.open())
        return 3;
    const QString name = args[2];
    const int count = args[3].toInt();
    for (int i = 0; i < count; ++i) {
        ledger.recordFilled(QStringLiteral("http://shared.example/add"), QStringLiteral("http://shared.example/add"),
                            {QStringLiteral("%1-%2").arg(name).arg(i)});
        ledger.recordOpened(QStringLiteral("http://%1.example/").arg(name), QStringLiteral("http://%1.example/").arg(name));
    }
    return ledger.isWritable() ? 0 : 1;
}
