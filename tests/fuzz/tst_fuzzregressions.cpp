// Replays, through the fuzz targets' own entry points and with the normal
// build, every input that ever made a fuzz target fail (fuzz/regressions/)
// and the seed corpus (fuzz/corpus/). Each fault fixed stays fixed.
#include "targets/fuzzcheck.h"
#include "targets/targets.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>

class TestFuzzRegressions : public QObject
{
    Q_OBJECT
private slots:
    void replay_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("path");
        int kept = 0;
        for (int t = 0; t < int(std::size(fuzz::Targets)); ++t) {
            const QString name = QString::fromLatin1(fuzz::Targets[t].name);
            for (const char *folder : { "regressions", "corpus" }) {
                const QDir dir(QStringLiteral(VAREMBRA_FUZZ_DIR "/%1/%2").arg(QLatin1String(folder), name));
                const QStringList files = dir.entryList(QDir::Files, QDir::Name);
                for (const QString &file : files) {
                    QTest::addRow("%s/%s/%s", folder, qPrintable(name), qPrintable(file)) << t << dir.filePath(file);
                    kept += folder == QLatin1String("regressions");
                }
            }
            // Every target has its seeds.
            QVERIFY2(!QDir(QStringLiteral(VAREMBRA_FUZZ_DIR "/corpus/%1").arg(name)).isEmpty(QDir::Files),
                     qPrintable(name));
        }
        QVERIFY(kept > 0);
    }

    void replay()
    {
        QFETCH(int, target);
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        const QByteArray input = file.readAll();
        try {
            fuzz::Targets[target].run(reinterpret_cast<const std::uint8_t *>(input.constData()),
                                      std::size_t(input.size()));
        } catch (const fuzz::Failure &failure) {
            QFAIL(failure.what());
        }
    }
};

QTEST_GUILESS_MAIN(TestFuzzRegressions)
#include "tst_fuzzregressions.moc"
