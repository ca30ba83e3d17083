/*
 * Tests the typedaddresses functions without any widget. remember is checked row by row as a pure
 * list update; save and load are checked through real files in temporary folders. load returns a
 * LoadResult that holds the addresses and an error text, and a missing file counts as an empty
 * list with no error. Files that cannot be used give an empty list and an error that names the
 * path.
 */
#include "ui/typedaddresses.h"

#include "util/testmain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
// Counts down; for example numbered(50, 1) gives 50 entries from site50 to site1, and numbered(50,
// 2) gives 49.
QStringList numbered(int from, int to) // from down to `to`, newest first
{
    QStringList list;
    for (int i = from; i >= to; --i)
        list << QStringLiteral("http://site%1/").arg(i);
    return list;
}

// True only when the file opened and every byte was written; QFile closes the file when it goes
// out of scope.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
} // namespace

class TestTypedAddresses : public QObject
{
    Q_OBJECT
private slots:
    // Each row gives the list before, the address to remember, and the list remremember should
    // return.
    void remember_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("after");

        QTest::newRow("first") << QStringList() << "http://a/" << QStringList{"http://a/"};
        QTest::newRow("newest first") << QStringList{"b", "a"} << "c" << QStringList{"c", "b", "a"};
        QTest::newRow("duplicate moves to front") << QStringList{"c", "b", "a"} << "a" << QStringList{"a", "c", "b"};
        QTest::newRow("already first") << QStringList{"a", "b"} << "a" << QStringList{"a", "b"};
        QTest::newRow("trimmed") << QStringList{"a"} << "  b \t" << QStringList{"b", "a"};
        QTest::newRow("trimmed duplicate") << QStringList{"b", "a"} << " a " << QStringList{"a", "b"};
        QTest::newRow("blank") << QStringList{"a"} << "   " << QStringList{"a"};
        QTest::newRow("empty") << QStringList{"a"} << "" << QStringList{"a"};
        // A line break inside an address becomes a blank, so one address stays one line.
        QTest::newRow("line break") << QStringList() << "http://a/\nb" << QStringList{"http://a/ b"};
        // Comparison is case-sensitive, so both forms are kept.
        QTest::newRow("case kept apart") << QStringList{"http://a/X"} << "http://a/x" << QStringList{"http://a/x", "http://a/X"};
        // The full list plus one new address gives "new" followed by site50 to site2; the oldest,
        // site1, is dropped.
        QTest::newRow("oldest dropped at 50") << numbered(50, 1) << "new" << (QStringList{"new"} + numbered(50, 2));
        // site1 is already in the list, so it moves to the front, the count stays 50 and nothing
        // is dropped.
        QTest::newRow("full, duplicate") << numbered(50, 1) << "http://site1/" << (QStringList{"http://site1/"} + numbered(50, 2));
        // One character over MaxAddressLength leaves the list unchanged.
        QTest::newRow("too long") << QStringList{"a"} << QString(typedaddresses::MaxAddressLength + 1, u'x') << QStringList{"a"};
    }
    void remember()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, address);
        QFETCH(QStringList, after);
        QCOMPARE(typedaddresses::remember(before, address), after);
    }

    // Non-ASCII text survives the round trip, and a successful save leaves the error empty.
    void saveAndLoad()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(typedaddresses::FileName);
        const QStringList list{"http://b/", QString::fromUtf8("http://ä.example/ü"), "c"};
        QString error;
        QVERIFY(typedaddresses::save(path, list, &error));
        QVERIFY(error.isEmpty());
        const typedaddresses::LoadResult loaded = typedaddresses::load(path);
        QCOMPARE(loaded.addresses, list);
        QVERIFY(loaded.error.isEmpty());
        // Only the file itself is left (the atomic write's temporary is gone).
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{typedaddresses::FileName});
    }

    void missingFileIsEmptyWithoutError()
    {
        QTemporaryDir dir;
        const typedaddresses::LoadResult loaded = typedaddresses::load(dir.filePath("none.txt"));
        QVERIFY(loaded.addresses.isEmpty());
        QVERIFY(loaded.error.isEmpty());
    }

    // The lines read "  a  ", "", "b", "a", then site0 to site59. Trimming, dropping the blank
    // line and keeping only the first "a" give a, b, site0 and onward. The cap of 50 then ends the
    // list at site47 (2 + 48 entries).
    void loadCleansForeignText()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("t.txt");
        // Edited by hand: CRLF, blanks, duplicates, more than 50 lines.
        QByteArray bytes = "  a  \r\n\r\nb\r\na\n";
        for (int i = 0; i < 60; ++i)
            bytes += "http://site" + QByteArray::number(i) + "/\n";
        QVERIFY(writeBytes(path, bytes));
        const typedaddresses::LoadResult loaded = typedaddresses::load(path);
        QVERIFY(loaded.error.isEmpty());
        QCOMPARE(loaded.addresses.size(), typedaddresses::MaxEntries);
        QCOMPARE(loaded.addresses.mid(0, 3), QStringList({"a", "b", "http://site0/"}));
        QCOMPARE(loaded.addresses.last(), QStringLiteral("http://site47/"));
    }

    // Rows are invalid UTF-8, NUL bytes, a binary header, and 2 MiB of 'a' with no line break.
    void unusableFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not UTF-8") << QByteArray("http://a/\n\xff\xfe\xfd\n");
        QTest::newRow("NUL bytes") << QByteArray("http://a/\n\0\0\0\0", 14);
        QTest::newRow("binary") << QByteArray("\x7f" "ELF\x02\x01\x01\x00", 8);
        QTest::newRow("too large") << QByteArray(2 * 1024 * 1024, 'a');
    }
    void unusableFiles()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath("t.txt");
        QVERIFY(writeBytes(path, bytes));
        const typedaddresses::LoadResult loaded = typedaddresses::load(path);
        QVERIFY(loaded.addresses.isEmpty());
        // Each case gives an empty list and an error that contains the file path.
        QVERIFY(loaded.error.contains(path));
    }

    // A folder at the path makes load report an error and makes save fail with the exact message
    // the box shows as historyError.
    void directoryInPlaceOfFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("t.txt");
        QVERIFY(QDir().mkdir(path));
        const typedaddresses::LoadResult loaded = typedaddresses::load(path);
        QVERIFY(loaded.addresses.isEmpty());
        QVERIFY(!loaded.error.isEmpty());
        QString error;
        QVERIFY(!typedaddresses::save(path, {"a"}, &error));
        QCOMPARE(error, QStringLiteral("Unable to write to %1").arg(path));
    }
};

VAREMBRA_TEST_MAIN(TestTypedAddresses)
#include "tst_typedaddresses.moc"
