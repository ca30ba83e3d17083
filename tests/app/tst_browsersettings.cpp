/*
 * Tests the settings layer that reads and writes one INI file in a temporary folder: the
 * once-a-day start-up home-page rule, home pages and hot URLs on demand, window placement,
 * side-panel defaults and the tool-band layout. init deletes the file before each test, so rows
 * with no content start from a missing file. startOn acts like one program start: it builds
 * BrowserSettings, runs applyStartupHomePageRule with a callback that opens home pages through
 * OpenHomePages, and returns what the recording opener got. Each test then rereads the file
 * through IniFile or readFile. The two failure tests make the folder read-only and expect an
 * AppError while the old bytes stay unchanged.
 */
#include "core/appinfo.h"
#include "core/browsersettings.h"
#include "core/apperror.h"
#include "core/inifile.h"

#include "util/readonlyfolder.h"
#include "util/testmain.h"

#include <QFile>
#include <QTemporaryDir>

// Registering the list type lets bandFallback_data use QList<BandState> as a data column.
Q_DECLARE_METATYPE(QList<BandState>)

namespace {

// Truncate makes the new content replace the whole file. A failed open records a test failure and
// leaves this helper early.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// An unopenable or missing file reads as an empty array, so tests can compare the bytes of a file
// that was never written.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Records what the opener was asked to open.
struct OpenedUrls
{
    QStringList urls;
    // The returned function captures this, so each OpenedUrls must outlive every call made through
    // its opener; the callers here keep it on the stack for the whole call.
    std::function<void(const QString &)> opener()
    {
        return [this](const QString &url) { urls.append(url); };
    }
};

} // namespace

class TestBrowserSettings : public QObject
{
    Q_OBJECT

private:
    // One folder serves every test of the object; only the file inside it is reset by init.
    QTemporaryDir m_dir;
    QString m_ini;

    // One start-up of the program on `today`: the home pages through the
    // real file, as the main window does it.
    QStringList startOn(QDate today)
    {
        OpenedUrls opened;
        BrowserSettings settings(m_ini);
        // The callback rereads home pages from m_ini through OpenHomePages rather than asking the
        // settings object for them.
        applyStartupHomePageRule(settings, today, [&] { OpenHomePages(m_ini, opened.opener()); });
        return opened.urls;
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_ini = m_dir.filePath(QStringLiteral("vuduradeze.ini"));
        // Removing the file gives every test a clean start, and rows with empty fileContent depend
        // on it.
        QFile::remove(m_ini);
    }

    // ---- start-up home-page rule -------------------------------------------

    void startupRule_data()
    {
        QTest::addColumn<QByteArray>("fileContent"); // empty: no file at all
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QStringList>("expectedOpened");
        QTest::addColumn<QString>("expectedEnterDate"); // null: key absent
        // Every row except the last starts on this day, so a freshly written EnterDate reads
        // 20070315.
        const QDate day(2007, 3, 15);
        const QStringList maker{appinfo::StartPageUrl};

        // With no file the option reads as its default 2 and the stored date as empty, so the
        // default start page opens and today's date is written.
        QTest::newRow("no file") << QByteArray() << day << maker << "20070315";
        QTest::newRow("option 2, first start of the day")
            << QByteArray("[PROGRAM]\r\nEnterDate=20070314\r\n[Internet Config]\r\nOption=2\r\n")
            << day << maker << "20070315";
        // The stored date equals today, so nothing opens and the date stays as it was.
        QTest::newRow("option 2, same day")
            << QByteArray("[PROGRAM]\r\nEnterDate=20070315\r\n[Internet Config]\r\nOption=2\r\n")
            << day << QStringList() << "20070315";
        // A date in another form does not match 20070315, so it counts as another day: the pages
        // open and the date is rewritten.
        QTest::newRow("option 2, date stored in another form")
            << QByteArray("[PROGRAM]\r\nEnterDate=2007-03-15\r\n") << day << maker << "20070315";
        QTest::newRow("option 1 leaves EnterDate")
            << QByteArray("[PROGRAM]\r\nEnterDate=20070315\r\n[Internet Config]\r\nOption=1\r\n")
            << day << maker << "20070315";
        // Option 1 opens on every start and never writes EnterDate, so the key stays absent.
        QTest::newRow("option 1 writes no EnterDate")
            << QByteArray("[Internet Config]\r\nOption=1\r\n") << day << maker << QString();
        QTest::newRow("option 1, other day, EnterDate untouched")
            << QByteArray("[PROGRAM]\r\nEnterDate=19991231\r\n[Internet Config]\r\nOption=1\r\n")
            << day << maker << "19991231";
        // Options 0 and 3 open nothing and leave any stored EnterDate as found.
        QTest::newRow("option 0: never")
            << QByteArray("[Internet Config]\r\nOption=0\r\n") << day << QStringList() << QString();
        QTest::newRow("option 3: never")
            << QByteArray("[PROGRAM]\r\nEnterDate=20000101\r\n[Internet Config]\r\nOption=3\r\n")
            << day << QStringList() << "20000101";
        // A value that is not a number reads as the default 2.
        QTest::newRow("option not a number reads as 2")
            << QByteArray("[Internet Config]\r\nOption=daily\r\n") << day << maker << "20070315";
        // Home pages open in file order (b before a), not sorted by key.
        QTest::newRow("home pages from the file")
            << QByteArray("[MstURL]\r\nb=http://b.test/\r\na=http://a.test/\r\n")
            << QDate(2010, 1, 2) << QStringList{"http://b.test/", "http://a.test/"} << "20100102";
    }
    void startupRule()
    {
        QFETCH(QByteArray, fileContent);
        QFETCH(QDate, today);
        QFETCH(QStringList, expectedOpened);
        QFETCH(QString, expectedEnterDate);
        // An empty content column means no file is written at all.
        if (!fileContent.isEmpty())
            writeFile(m_ini, fileContent);

        QCOMPARE(startOn(today), expectedOpened);

        // The check reads the file from disk, so it sees what was really written, not what the
        // settings object holds.
        const IniFile ini(m_ini);
        if (expectedEnterDate.isNull()) {
            QVERIFY(!ini.valueExists(QStringLiteral("PROGRAM"), QStringLiteral("EnterDate")));
        } else {
            QCOMPARE(ini.readString(QStringLiteral("PROGRAM"), QStringLiteral("EnterDate")), expectedEnterDate);
        }
    }

    void noFileCreatesIt()
    {
        // The date write creates the missing file, but it adds only that one key.
        QVERIFY(!QFile::exists(m_ini));
        startOn(QDate(2007, 3, 15));
        const QByteArray content = readFile(m_ini);
        QVERIFY(content.contains("[PROGRAM]"));
        QVERIFY(content.contains("EnterDate=20070315"));
        // Only the date is written; the other keys keep their defaults.
        QVERIFY(!content.contains("Option"));
    }

    void sameDayThenNextDay()
    {
        const QDate first(2007, 12, 31);
        // The first start writes 20071231, the second on the same day opens nothing, and the next
        // day crosses the year end and rewrites the date.
        QCOMPARE(startOn(first), QStringList{appinfo::StartPageUrl});
        QCOMPARE(startOn(first), QStringList());
        QCOMPARE(startOn(first.addDays(1)), QStringList{appinfo::StartPageUrl});
        QCOMPARE(BrowserSettings(m_ini).enterDate(), QStringLiteral("20080101"));
    }

    // These rows test the pure decision without any file: which option opens pages and which date,
    // if any, is written.
    void decision_data()
    {
        QTest::addColumn<int>("option");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("write"); // null: nothing written
        // Option 1 opens pages and asks for no write, whatever date is stored.
        QTest::newRow("1") << 1 << "20070315" << true << QString();
        QTest::newRow("2 same") << 2 << "20070315" << false << "20070315";
        // An empty stored date differs from today, so pages open and today is written.
        QTest::newRow("2 other") << 2 << "" << true << "20070315";
        // An option outside the handled values opens nothing and writes nothing.
        QTest::newRow("-1") << -1 << "" << false << QString();
    }
    void decision()
    {
        QFETCH(int, option);
        QFETCH(QString, stored);
        QFETCH(bool, open);
        QFETCH(QString, write);
        const HomePageDecision d = decideHomePages(option, stored, QDate(2007, 3, 15));
        QCOMPARE(d.open, open);
        // A write must be requested exactly when the row expects a non-null date.
        QCOMPARE(d.writeEnterDate.has_value(), !write.isNull());
        if (d.writeEnterDate)
            QCOMPARE(*d.writeEnterDate, write);
    }

    void enterDateWriteFailure()
    {
        // A stored date from the previous day makes the rule both open the pages and try to write
        // the new date.
        const QByteArray old("[PROGRAM]\r\nEnterDate=20070314\r\n");
        writeFile(m_ini, old);
        BrowserSettings settings(m_ini);
        bool opened = false;
        QString error;
        {
            // The folder is read-only only inside this block. effective() is checked so the test
            // does not pass without the restriction actually in place.
            ReadOnlyFolder readOnly(m_dir.path());
            QVERIFY(readOnly.effective());
            try {
                applyStartupHomePageRule(settings, QDate(2007, 3, 15), [&] { opened = true; });
            } catch (const AppError &e) {
                error = e.text();
            }
        }
        // The pages still open and the AppError still comes out, naming the file; the file keeps
        // its old bytes.
        QVERIFY(opened);
        QCOMPARE(error, QStringLiteral("Unable to write to %1").arg(m_ini));
        QCOMPARE(readFile(m_ini), old);
    }

    void systemClockIsToday()
    {
        const QDate before = QDate::currentDate();
        // systemClock returns a callable. Also accepting the next day covers a run that crosses
        // midnight between the two reads.
        const QDate got = systemClock()();
        QVERIFY(got == before || got == before.addDays(1));
    }

    // ---- home pages and hot URLs on demand --------------------------------

    void homePages_data()
    {
        QTest::addColumn<QByteArray>("fileContent");
        QTest::addColumn<QStringList>("expected");
        // With no [MstURL] section the built-in start page is used.
        QTest::newRow("no section") << QByteArray("[PROGRAM]\r\nMaximized=1\r\n")
                                    << QStringList{appinfo::StartPageUrl};
        // A section holding only a comment counts as having no keys, so the fallback applies;
        // [HotURL] entries are not home pages.
        QTest::newRow("section without keys")
            << QByteArray("[MstURL]\r\n; a comment only\r\n\r\n[HotURL]\r\nF2=http://hot.test/\r\n")
            << QStringList{appinfo::StartPageUrl};
        // Keys with empty values are skipped.
        QTest::newRow("empty value and a URL")
            << QByteArray("[MstURL]\r\nfirst=\r\nsecond=http://one.test/\r\n") << QStringList{"http://one.test/"};
        // A section whose keys all have empty values opens nothing and does not fall back to the
        // start page.
        QTest::newRow("only empty values") << QByteArray("[MstURL]\r\nx=\r\n") << QStringList();
        // Plain LF line endings are read as well, and order follows the file, not the key names.
        QTest::newRow("file order, names meaningless")
            << QByteArray("[MstURL]\nzz=http://z.test/\naa=http://a.test/\nmm=http://m.test/\n")
            << QStringList{"http://z.test/", "http://a.test/", "http://m.test/"};
    }
    void homePages()
    {
        QFETCH(QByteArray, fileContent);
        QFETCH(QStringList, expected);
        writeFile(m_ini, fileContent);
        OpenedUrls opened;
        OpenHomePages(m_ini, opened.opener());
        QCOMPARE(opened.urls, expected);
    }

    void hotUrl_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QStringList>("expected");
        // Hot URL n is key F<n> in [HotURL]. F1 does not match F12, so the key must match exactly;
        // an empty value opens nothing.
        QTest::newRow("F7") << 7 << QStringList{"http://seven.test/"};
        QTest::newRow("F12") << 12 << QStringList{"http://twelve.test/"};
        QTest::newRow("missing key") << 8 << QStringList();
        QTest::newRow("empty value") << 9 << QStringList();
        QTest::newRow("F1 is not F12") << 1 << QStringList();
    }
    void hotUrl()
    {
        QFETCH(int, n);
        QFETCH(QStringList, expected);
        writeFile(m_ini, "[HotURL]\r\nF7=http://seven.test/\r\nF9=\r\nF12=http://twelve.test/\r\n"
                         "[HotCap]\r\nF7=Seven\r\n");
        OpenedUrls opened;
        OpenHotUrl(n, m_ini, opened.opener());
        QCOMPARE(opened.urls, expected);
    }

    // Looking up a hot URL with no file opens nothing and does not create the file.
    void hotUrlWithoutFile()
    {
        OpenedUrls opened;
        OpenHotUrl(7, m_ini, opened.opener());
        QVERIFY(opened.urls.isEmpty());
        QVERIFY(!QFile::exists(m_ini));
    }

    void hotCaption()
    {
        writeFile(m_ini, "[HotURL]\r\nF7=http://seven.test/\r\n[HotCap]\r\nF7=Seven\r\n");
        const BrowserSettings settings(m_ini);
        // The caption comes from [HotCap] F<n>; a missing key gives an empty string.
        QCOMPARE(settings.hotCaption(7), QStringLiteral("Seven"));
        QCOMPARE(settings.hotCaption(8), QString());
    }

    // ---- window placement and side panel ----------------------------------

    void placement_data()
    {
        QTest::addColumn<QByteArray>("fileContent");
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<QRect>("geometry");
        // With no file the window starts maximized with the default rectangle 0,0,600,480.
        QTest::newRow("no file") << QByteArray() << true << QRect(0, 0, 600, 480);
        QTest::newRow("neither flag, no coordinates")
            << QByteArray("[PROGRAM]\r\nMaximized=0\r\nBeginMax=0\r\n") << false << QRect(0, 0, 600, 480);
        QTest::newRow("coordinates") << QByteArray("[PROGRAM]\r\nMaximized=0\r\nLeft=10\r\nTop=20\r\nWidth=800\r\nHeight=700\r\n")
                                     << false << QRect(10, 20, 800, 700);
        // A non-zero BeginMax is enough to maximize, even with Maximized=0.
        QTest::newRow("BeginMax alone") << QByteArray("[PROGRAM]\r\nMaximized=0\r\nBeginMax=1\r\n") << true
                                        << QRect(0, 0, 600, 480);
        QTest::newRow("any non-zero is true") << QByteArray("[PROGRAM]\r\nMaximized=0\r\nBeginMax=-3\r\n") << true
                                              << QRect(0, 0, 600, 480);
        // Values that are not numbers read as defaults: Maximized as on, Left as 0, Width as 600.
        QTest::newRow("not numbers read as defaults")
            << QByteArray("[PROGRAM]\r\nMaximized=no\r\nLeft=x\r\nWidth=wide\r\n") << true << QRect(0, 0, 600, 480);
        // A width or height of zero or less falls back to 600 or 480, while a negative Left is
        // kept.
        QTest::newRow("no size reads as default size")
            << QByteArray("[PROGRAM]\r\nMaximized=0\r\nLeft=-5\r\nWidth=0\r\nHeight=-1\r\n") << false
            << QRect(-5, 0, 600, 480);
    }
    void placement()
    {
        QFETCH(QByteArray, fileContent);
        QFETCH(bool, maximized);
        QFETCH(QRect, geometry);
        if (!fileContent.isEmpty())
            writeFile(m_ini, fileContent);
        const WindowPlacement p = BrowserSettings(m_ini).placement();
        QCOMPARE(p.maximized, maximized);
        QCOMPARE(p.geometry, geometry);
    }

    void defaultsWithoutFile()
    {
        // None of these reads create the file; each value is a default, with three bands 100 wide
        // each.
        const BrowserSettings settings(m_ini);
        QCOMPARE(settings.sidePanelWidth(), 200);
        QCOMPARE(settings.sidePanelVisible(), true);
        QCOMPARE(settings.homePageOption(), 2);
        QCOMPARE(settings.enterDate(), QString());
        QCOMPARE(settings.siteListUpdateUrl(), appinfo::SiteListDownloadUrl);
        QVERIFY(!settings.hasBandLayout());
        QCOMPARE(readBandLayout(settings), std::nullopt);
        QCOMPARE(readBandWidths(settings), (QList<int>{100, 100, 100}));
        // Reading never creates the file.
        QVERIFY(!QFile::exists(m_ini));
    }

    void sidePanelFromFile()
    {
        writeFile(m_ini, "[Favorite]\r\nWidth=321\r\nVisible=0\r\n[Update]\r\nURL=http://127.0.0.1:1/s.dat\r\n");
        const BrowserSettings settings(m_ini);
        QCOMPARE(settings.sidePanelWidth(), 321);
        QCOMPARE(settings.sidePanelVisible(), false);
        QCOMPARE(settings.siteListUpdateUrl(), QStringLiteral("http://127.0.0.1:1/s.dat"));
    }

    // ---- tool-band layout --------------------------------------------------

    void bandRoundTrip()
    {
        writeFile(m_ini, "[MstURL]\r\nhome=http://home.test/\r\n");
        // Each band is saved as section cb<i> by position, with obj as the band number, brk as 0
        // or 1 and Width.
        const QList<BandState> bands{{2, false, 250}, {0, true, 300}, {1, false, 120}};
        SaveBandLayout(m_ini, bands);

        const BrowserSettings settings(m_ini);
        // The settings object was built before the second save, yet it sees the new values, so the
        // band layout is read from the file at each call.
        QCOMPARE(readBandLayout(settings), std::optional<QList<BandState>>(bands));
        QCOMPARE(readBandWidths(settings), (QList<int>{250, 300, 120}));
        const IniFile ini(m_ini);
        QCOMPARE(ini.readString(QStringLiteral("cb0"), QStringLiteral("obj")), QStringLiteral("2"));
        QCOMPARE(ini.readString(QStringLiteral("cb0"), QStringLiteral("brk")), QStringLiteral("0"));
        QCOMPARE(ini.readString(QStringLiteral("cb1"), QStringLiteral("brk")), QStringLiteral("1"));
        QCOMPARE(ini.readString(QStringLiteral("cb2"), QStringLiteral("Width")), QStringLiteral("120"));
        // The rest of the file is kept.
        QCOMPARE(settings.homePages(), QStringList{"http://home.test/"});

        // A second save replaces the values rather than adding keys.
        const QList<BandState> again{{0, true, 90}, {1, true, 91}, {2, true, 92}};
        SaveBandLayout(m_ini, again);
        QCOMPARE(readBandLayout(settings), std::optional<QList<BandState>>(again));
        // Three obj keys after two saves show each save overwrote cb0 to cb2.
        QCOMPARE(readFile(m_ini).count("obj="), 3);
    }

    void bandFallback_data()
    {
        QTest::addColumn<QByteArray>("fileContent");
        QTest::addColumn<QList<BandState>>("expected");
        // props is used only by the "only cb0" row.
        const QByteArray props = "brk=0\r\nWidth=150\r\n";
        auto file = [](const QByteArray &o0, const QByteArray &o1, const QByteArray &o2) {
            return "[cb0]\r\nobj=" + o0 + "\r\nbrk=0\r\nWidth=150\r\n[cb1]\r\nobj=" + o1
                   + "\r\nbrk=0\r\nWidth=160\r\n[cb2]\r\nobj=" + o2 + "\r\nbrk=0\r\nWidth=170\r\n";
        };
        // A valid permutation keeps the file order, and each band takes the brk and width from its
        // own section.
        QTest::newRow("valid order") << file("1", "2", "0")
                                     << QList<BandState>{{1, false, 150}, {2, false, 160}, {0, false, 170}};
        // Band 0 named twice: its properties are in doubt; band 1 never named.
        QTest::newRow("duplicate") << file("0", "0", "2")
                                   << QList<BandState>{{0, true, 100}, {1, true, 100}, {2, false, 170}};
        // With any bad entry the layout falls back to band order. A band named exactly once and in
        // range keeps its brk and width; every other band gets brk set and width 100. Here 5 is
        // dropped, so band 1 takes cb2's 170 and band 2 gets the defaults.
        QTest::newRow("out of range") << file("0", "5", "1")
                                      << QList<BandState>{{0, false, 150}, {1, false, 170}, {2, true, 100}};
        QTest::newRow("negative") << file("2", "-1", "1")
                                  << QList<BandState>{{0, true, 100}, {1, false, 170}, {2, false, 150}};
        // When every section names the same band, the result is the built-in default layout.
        QTest::newRow("all the same") << file("1", "1", "1") << defaultBandLayout();
        // A missing or unreadable obj reads as 0.
        QTest::newRow("not a number") << file("x", "1", "2")
                                      << QList<BandState>{{0, false, 150}, {1, false, 160}, {2, false, 170}};
        // cb1 and cb2 have no obj, which reads as 0 twice, so band 0 is in doubt, band 1 is
        // missing and band 2 keeps cb0's 150.
        QTest::newRow("only cb0") << QByteArray("[cb0]\r\nobj=2\r\n" + props)
                                  << QList<BandState>{{0, true, 100}, {1, true, 100}, {2, false, 150}};
        // A width of zero or less becomes 100, and a missing brk reads as set.
        QTest::newRow("no width") << QByteArray("[cb0]\r\nobj=0\r\nWidth=0\r\n[cb1]\r\nobj=1\r\nWidth=-4\r\n"
                                                "[cb2]\r\nobj=2\r\nWidth=77\r\n")
                                  << QList<BandState>{{0, true, 100}, {1, true, 100}, {2, true, 77}};
    }
    void bandFallback()
    {
        QFETCH(QByteArray, fileContent);
        QFETCH(QList<BandState>, expected);
        writeFile(m_ini, fileContent);
        const BrowserSettings settings(m_ini);
        const auto layout = readBandLayout(settings);
        QVERIFY(layout.has_value());
        QCOMPARE(*layout, expected);
        // The widths must follow the positions of the expected layout.
        QList<int> widths;
        for (const BandState &b : expected)
            widths.append(b.width);
        QCOMPARE(readBandWidths(settings), widths);
    }

    void bandWidthsWithoutLayout()
    {
        // Without [cb0] the bands keep their built order; widths still come
        // from the file position by position.
        writeFile(m_ini, "[cb1]\r\nWidth=140\r\n");
        const BrowserSettings settings(m_ini);
        QCOMPARE(readBandLayout(settings), std::nullopt);
        // Only position 1 has a width in the file, 140; the others keep 100.
        QCOMPARE(readBandWidths(settings), (QList<int>{100, 140, 100}));
    }

    void bandSaveFailure()
    {
        // With the folder read-only the save must throw the write error and leave these bytes
        // unchanged.
        const QByteArray old("[cb0]\r\nobj=0\r\nbrk=1\r\nWidth=100\r\n");
        writeFile(m_ini, old);
        QString error;
        {
            ReadOnlyFolder readOnly(m_dir.path());
            QVERIFY(readOnly.effective());
            try {
                SaveBandLayout(m_ini, {{2, false, 10}, {1, false, 20}, {0, false, 30}});
            } catch (const AppError &e) {
                error = e.text();
            }
        }
        QCOMPARE(error, QStringLiteral("Unable to write to %1").arg(m_ini));
        QCOMPARE(readFile(m_ini), old);
    }
};

VAREMBRA_TEST_MAIN(TestBrowserSettings)
#include "tst_browsersettings.moc"
