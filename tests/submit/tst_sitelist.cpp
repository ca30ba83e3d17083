/*
 * Tests parseSiteList, which turns the bytes of a site-list file into SiteEntry items, and
 * readSiteListFile, which reads such a file from disk. In the table-driven cases the first line is
 * a version and never becomes a site. Every later line becomes one entry. Its address is the line
 * exactly as written. Its caption drops the "(pop)" and "(bad)" markers and trims blanks and
 * control characters. The other tests cover bytes that are not valid UTF-8, a long list, and paths
 * that cannot be read.
 */
#include "submit/sitelist.h"

#include "util/testmain.h"

#include <QFile>
#include <QTemporaryDir>

class TestSiteList : public QObject
{
    Q_OBJECT
private slots:
    // Each row gives the raw file bytes and the captions and addresses expected, in entry order;
    // two empty lists mean no entries at all.
    void parse_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QStringList>("addresses");

        QTest::newRow("empty file") << QByteArray() << QStringList() << QStringList();
        // A version line alone gives no entries, whether or not it ends with a line break.
        QTest::newRow("only version") << QByteArray("12\r\n") << QStringList() << QStringList();
        QTest::newRow("version without break") << QByteArray("12") << QStringList() << QStringList();
        QTest::newRow("two sites") << QByteArray("1\r\nhttp://a/\r\nhttp://b/\r\n")
                                   << QStringList{"http://a/", "http://b/"} << QStringList{"http://a/", "http://b/"};
        QTest::newRow("no final break") << QByteArray("1\r\nhttp://a/")
                                        << QStringList{"http://a/"} << QStringList{"http://a/"};
        // The address keeps leading blanks and the marker, while the caption loses both, along
        // with the blank before the marker.
        QTest::newRow("markers and blanks") << QByteArray("1\r\n  http://a/ (pop)\r\n")
                                            << QStringList{"http://a/"} << QStringList{"  http://a/ (pop)"};
        QTest::newRow("both markers") << QByteArray("1\r\nhttp://a/(bad)x(pop)\r\n")
                                      << QStringList{"http://a/x"} << QStringList{"http://a/(bad)x(pop)"};
        // A line made only of markers still yields an entry, with an empty caption.
        QTest::newRow("markers only") << QByteArray("1\r\n(bad)(pop)\r\n")
                                      << QStringList{""} << QStringList{"(bad)(pop)"};
        // Marker matching is case-sensitive, so "(POP)" and "(Bad)" stay in the caption.
        QTest::newRow("other capitals stay") << QByteArray("1\r\nhttp://a/ (POP) (Bad)\r\n")
                                             << QStringList{"http://a/ (POP) (Bad)"} << QStringList{"http://a/ (POP) (Bad)"};
        // Removing "(pop)" once joins "(p" and "op)" into a new "(pop)", which stays.
        QTest::newRow("joined marker stays") << QByteArray("1\r\nx(p(pop)op)\r\n")
                                             << QStringList{"x(pop)"} << QStringList{"x(p(pop)op)"};
        // Removing "(bad)" first can form a "(pop)" that the second pass removes.
        QTest::newRow("bad then pop") << QByteArray("1\r\nx(po(bad)p)y\r\n")
                                      << QStringList{"xy"} << QStringList{"x(po(bad)p)y"};
        // Blank lines count as entries. The final break only ends the third line and does not open
        // a fourth.
        QTest::newRow("empty lines kept") << QByteArray("1\r\n\r\nhttp://a/\r\n\r\n")
                                          << QStringList{"", "http://a/", ""} << QStringList{"", "http://a/", ""};
        // A lone CR, a lone LF and CRLF each end a line, and the last line needs no break.
        QTest::newRow("lone CR and LF") << QByteArray("1\rhttp://a/\nhttp://b/\r\nhttp://c/")
                                        << QStringList{"http://a/", "http://b/", "http://c/"}
                                        << QStringList{"http://a/", "http://b/", "http://c/"};
        QTest::newRow("NUL ends the text") << QByteArray("1\r\nhttp://a/\r\nhttp://b/\0http://c/\r\n", 35)
                                           << QStringList{"http://a/", "http://b/"} << QStringList{"http://a/", "http://b/"};
        // Tab, 0x01 and 0x1f are trimmed from the caption like blanks, while the address keeps
        // them.
        QTest::newRow("control chars trimmed") << QByteArray("1\r\n\t\x01http://a/\x1f \r\n")
                                               << QStringList{"http://a/"} << QStringList{"\t\x01http://a/\x1f "};
        // Captions and addresses are decoded as UTF-8, and the marker is removed after decoding.
        QTest::newRow("utf8") << QByteArray("1\r\nhttp://b\xC3\xBC""cher.example/ (bad)\r\n")
                              << QStringList{QString::fromUtf8("http://b\xC3\xBC""cher.example/")}
                              << QStringList{QString::fromUtf8("http://b\xC3\xBC""cher.example/ (bad)")};
    }
    void parse()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QStringList, captions);
        QFETCH(QStringList, addresses);
        // Captions and addresses are collected in entry order, so each comparison checks both
        // order and count.
        const QList<SiteEntry> entries = parseSiteList(contents);
        QStringList gotCaptions, gotAddresses;
        for (const SiteEntry &e : entries) {
            gotCaptions << e.caption;
            gotAddresses << e.address;
        }
        QCOMPARE(gotCaptions, captions);
        QCOMPARE(gotAddresses, addresses);
    }

    void invalidBytesDoNotCrash()
    {
        // The first line has undecodable bytes after the readable address, and the second line
        // starts with undecodable bytes before a marker.
        const QByteArray bad("1\r\nhttp://a/\xff\xfe\xc3\r\n\x80\x80(pop)\r\n");
        const QList<SiteEntry> entries = parseSiteList(bad);
        // Bad bytes neither drop nor split lines, and marker removal still works on a line whose
        // start does not decode.
        QCOMPARE(entries.size(), 2);
        QVERIFY(entries[0].caption.startsWith("http://a/"));
        QVERIFY(!entries[1].caption.contains("(pop)"));
    }

    void manySites()
    {
        // The version number here is 7 rather than 1, and the 150 sites follow it.
        QByteArray data = "7\r\n";
        for (int i = 0; i < 150; ++i)
            data += "http://site" + QByteArray::number(i) + ".example/\r\n";
        const QList<SiteEntry> entries = parseSiteList(data);
        QCOMPARE(entries.size(), 150);
        // Checking the last address shows that the end of a long input is neither cut off nor
        // reordered.
        QCOMPARE(entries[149].address, QString("http://site149.example/"));
    }

    void unreadableFileGivesNothing()
    {
        // A fresh temporary directory is empty, so "missing.dat" cannot exist in it.
        QTemporaryDir dir;
        QVERIFY(readSiteListFile(dir.filePath("missing.dat")).isEmpty());
        // A directory path opens as no readable file and also yields an empty list.
        QVERIFY(readSiteListFile(dir.path()).isEmpty()); // a directory
    }
};

VAREMBRA_TEST_MAIN(TestSiteList)
#include "tst_sitelist.moc"
