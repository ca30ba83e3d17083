// The settings file as the real main window uses it: the home-page rule at
// start-up, the tool-band layout from one run to the next, placement, the
// side panel, the caption and the Help menu.
#include "app/about/aboutform.h"
#include "app/about/linklabel.h"
#include "core/appinfo.h"
#include "core/inifile.h"
#include "ui/coolbar.h"

#include "util/httpserver.h"
#include "util/mainwindowenv.h"
#include "util/readonlyfolder.h"
#include "util/recordingmessages.h"
#include "util/testmain.h"

#include <QAction>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>

namespace {
// Settings that keep a test's window still: no home pages, not maximized.
const QByteArray QuietIni = "[Internet Config]\nOption=0\n[PROGRAM]\nMaximized=0\n";

// Reads the cool bar's bands in display order as tag, break and width triples, so a whole layout
// can be checked with one QCOMPARE against defaultBandLayout() or a layout read earlier.
QList<BandState> bandsOf(const TfrmBrwMain &window)
{
    QList<BandState> bands;
    const TCoolBar *bar = window.coolBar();
    for (int i = 0; i < bar->bandCount(); ++i)
        bands.append(BandState{bar->bandTag(i), bar->bandBreak(i), bar->bandWidth(i)});
    return bands;
}
} // namespace

// Registers the band list as a metatype, so the data tables can use it as a column type and QFETCH
// can read it back.
Q_DECLARE_METATYPE(QList<BandState>)

class TestMainSettings : public QObject
{
    Q_OBJECT

    HttpServer m_server;
    // Records the requests that were blocked from leaving the machine; the tests require it to
    // stay empty, which shows that start-up reached only the local server.
    LoopbackOnlyInterceptor m_interceptor;
    // Built again by init() for every test function and data row, so each run starts without a
    // settings file in its own program folder.
    std::unique_ptr<MainWindowEnv> m_env;
    // Records the messages, errors and questions the window raises; it is made new for each test,
    // so all, errors and questions start empty.
    std::unique_ptr<RecordingMessages> m_messages;

    // Gives the full address of a path on the local server as text, the form that the settings
    // file and the window's arguments take.
    QString url(const char *path) const { return m_server.url(QString::fromLatin1(path)).toString(); }

private slots:
    void initTestCase()
    {
        // Runs once, before the server starts, and hands the interceptor to the profile the
        // windows use.
        MainWindowEnv::prepareProfile(this, &m_interceptor);
        QVERIFY(m_server.start());
        // Each page's title is "Page " plus its name; the caption test relies on this ("Page a").
        for (const char *name : {"home", "other", "a"})
            m_server.setPage(QByteArray("/") + name,
                             QByteArray("<html><head><title>Page ") + name + "</title></head><body>x</body></html>");
    }

    void init()
    {
        m_env = std::make_unique<MainWindowEnv>();
        QVERIFY(m_env->isValid());
        m_messages = std::make_unique<RecordingMessages>();
        // Both records are shared by all tests, so they are emptied here to make each test see
        // only its own blocked and served requests.
        m_interceptor.clear();
        m_server.clearRequests();
    }

    void cleanup()
    {
        m_env.reset();
        m_messages.reset();
    }

    // ---- Home pages at start ------------------------------------------

    void noSettingsFileOpensTheStartPageAndRecordsTheDay()
    {
        // A fresh environment has no settings file, so every start-up default applies.
        QVERIFY(!QFile::exists(m_env->iniPath()));
        auto window = m_env->createWindow();
        QVERIFY(MainWindowEnv::start(*window));
        QTRY_COMPARE(window->tabs()->tabCount(), 1);
        // The program's own start page: nothing leaves the machine.
        QTRY_COMPARE(window->tabs()->tabAt(0)->WebBrowser()->url(), QUrl(appinfo::StartPageUrl));
        QVERIFY(m_interceptor.blocked().isEmpty());
        // The first start writes the environment's current day as EnterDate, the value that the
        // per-day option later compares against.
        QCOMPARE(IniFile(m_env->iniPath()).readString("PROGRAM", "EnterDate"), QString("20240315"));
        // With no Maximized key the window starts maximized; every other test writes Maximized=0
        // to keep the window still.
        QVERIFY(window->isMaximized());
        QVERIFY(m_messages->all.isEmpty());
    }

    void homePageSection_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QStringList>("paths"); // loopback pages expected, in file order
        QTest::addColumn<bool>("startPage");

        // The empty value opens nothing; only the loopback address counts.
        QTest::newRow("empty value and a loopback address") << QByteArray("[MstURL]\nfirst=\nsecond=%1/home\n")
                                                            << QStringList{"/home"} << false;
        // A section with no keys falls back to the program's start page, which the test expects as
        // the last tab.
        QTest::newRow("section without keys") << QByteArray("[MstURL]\n[Other]\nx=1\n") << QStringList() << true;
        // Keys are read in file order, not sorted: "zz" opens before "aa".
        QTest::newRow("two addresses") << QByteArray("[MstURL]\nzz=%1/home\naa=%1/other\n")
                                       << QStringList{"/home", "/other"} << false;
    }
    void homePageSection()
    {
        QFETCH(QByteArray, section);
        QFETCH(QStringList, paths);
        QFETCH(bool, startPage);
        // The server root without its trailing slash, so that "%1/home" leaves exactly one slash
        // between host and path.
        const QByteArray base = m_server.url(QString()).toString(QUrl::StripTrailingSlash).toUtf8();
        // Option=1 opens the home pages at every start; the row's section comes after these fixed
        // lines.
        QVERIFY(m_env->writeIni("[Internet Config]\nOption=1\n[PROGRAM]\nMaximized=0\n" + section.replace("%1", base)));

        auto window = m_env->createWindow();
        // LoadStartupSettings runs without show(), so the count below is taken before any page has
        // answered; for the keyless row, no address plus the start page gives 1.
        window->LoadStartupSettings();
        // One control per address that opens, before any page answers.
        QCOMPARE(MainWindowEnv::openedCount(*window), paths.size() + (startPage ? 1 : 0));
        window->show();
        QTRY_COMPARE(window->tabs()->tabCount(), paths.size() + (startPage ? 1 : 0));
        for (const QString &path : paths)
            QTRY_COMPARE(m_server.requestsFor(path.toUtf8()).size(), 1);
        if (startPage)
            QTRY_COMPARE(window->tabs()->tabAt(window->tabs()->tabCount() - 1)->WebBrowser()->url(),
                         QUrl(appinfo::StartPageUrl));
        QVERIFY(m_interceptor.blocked().isEmpty());
    }

    void optionDecidesWhenHomePagesOpen_data()
    {
        QTest::addColumn<int>("option");
        QTest::addColumn<QList<QDate>>("starts");
        QTest::addColumn<QList<bool>>("opened");
        QTest::addColumn<QString>("enterDateAfter");

        // Two consecutive days for the sequence of starts; the EnterDate written below is older
        // than both.
        const QDate day1(2024, 3, 15);
        const QDate day2(2024, 3, 16);
        // Option 1 opens at every start and never rewrites EnterDate, so it keeps the value
        // written first.
        QTest::newRow("option 1: every start") << 1 << QList<QDate>{day1, day1, day2} << QList<bool>{true, true, true}
                                               << QString("19990101");
        // Option 2 on the first day opens and records that day, and the second start on the same
        // day sees EnterDate equal to today and skips; the next day differs, so it opens and
        // records again, and its repeat start skips.
        QTest::newRow("option 2: first start of each day")
            << 2 << QList<QDate>{day1, day1, day2, day2} << QList<bool>{true, false, true, false} << QString("20240316");
        // Option 0 never opens and never touches EnterDate.
        QTest::newRow("option 0: never") << 0 << QList<QDate>{day1, day2} << QList<bool>{false, false}
                                         << QString("19990101");
    }
    void optionDecidesWhenHomePagesOpen()
    {
        QFETCH(int, option);
        QFETCH(QList<QDate>, starts);
        QFETCH(QList<bool>, opened);
        QFETCH(QString, enterDateAfter);
        QVERIFY(m_env->writeIni(QStringLiteral("[PROGRAM]\nEnterDate=19990101\nMaximized=0\n"
                                               "[Internet Config]\nOption=%1\n[MstURL]\nhome=%2\n")
                                    .arg(option)
                                    .arg(url("/home"))
                                    .toUtf8()));
        for (int i = 0; i < starts.size(); ++i) {
            // Set before each window is created, so that run's start-up sees this day.
            m_env->today = starts[i];
            // Each pass builds a new window on the same settings file, which stands for a separate
            // run of the program; the window goes out of scope at the end of the pass.
            auto window = m_env->createWindow();
            window->LoadStartupSettings();
            QCOMPARE(MainWindowEnv::openedCount(*window), opened[i] ? 1 : 0);
            window->show();
            // Tabs are waited for only when a page opened; otherwise the zero count above already
            // covers it.
            if (opened[i])
                QTRY_COMPARE(window->tabs()->tabCount(), 1);
        }
        QCOMPARE(IniFile(m_env->iniPath()).readString("PROGRAM", "EnterDate"), enterDateAfter);
    }

    // ---- Tool bands -------------------------------------------------------

    void bandLayoutSurvivesARestart()
    {
        QVERIFY(m_env->writeIni(QuietIni));
        QList<BandState> arranged;
        {
            auto window = m_env->createWindow();
            QVERIFY(MainWindowEnv::start(*window));
            // Quiet settings without any band sections give the default layout.
            QCOMPARE(bandsOf(*window), defaultBandLayout());
            // The user drags the button band to the top, puts the menu bar
            // beside it and widens it.
            TCoolBar *bar = window->coolBar();
            // Moves the band at index 2 to the front; the checks below confirm the order by tag,
            // with the button band first and the menu bar band second.
            bar->moveBand(2, 0);
            // Index 1 now holds the menu bar band; clearing its break puts it on the same row as
            // the button band.
            bar->setBandBreak(1, false);
            bar->setBandWidth(1, 240);
            bar->setBandWidth(2, 300);
            arranged = bandsOf(*window);
            QCOMPARE(arranged.value(0).tag, int(BrowserSettings::ButtonBand));
            QCOMPARE(arranged.value(1).tag, int(BrowserSettings::MenuBarBand));
            // Closing writes the layout; the window is gone once this block ends.
            QVERIFY(window->close());
        }
        QVERIFY(m_messages->all.isEmpty());
        // Reads the first stored band straight from the file, which shows that the save wrote the
        // moved order and that it isn't only held in the window.
        const BandState first = BrowserSettings(m_env->iniPath()).storedBand(0);
        QCOMPARE(first, arranged.value(0));

        // A second window on the same file stands for the next run.
        auto window = m_env->createWindow();
        QVERIFY(MainWindowEnv::start(*window));
        QCOMPARE(bandsOf(*window), arranged);
    }

    void unusableBandOrderFallsBack_data()
    {
        QTest::addColumn<QByteArray>("bands");
        QTest::addColumn<QList<BandState>>("expected");

        const QList<BandState> defaults = defaultBandLayout();
        QList<BandState> keepsButtons = defaults;
        // Row one: cb0 and cb1 both name band 0, so that order can't be used; band 2's own entry
        // still applies (no break, width 180), and the other slots keep their defaults.
        keepsButtons[2] = BandState{2, false, 180};
        QTest::newRow("a band named twice")
            << QByteArray("[cb0]\nobj=0\nbrk=0\nWidth=150\n[cb1]\nobj=0\nbrk=0\nWidth=160\n[cb2]\nobj=2\nbrk=0\nWidth=180\n")
            << keepsButtons;
        QList<BandState> keepsMenu = defaults;
        // Row two: cb1 names band 7, which is out of range; cb0 and cb2 still apply where they
        // name their own slot (0 with a break and width 220, 2 with width 180), and slot 1 keeps
        // its default.
        keepsMenu[0] = BandState{0, true, 220};
        keepsMenu[2] = BandState{2, false, 180};
        QTest::newRow("a value out of range")
            << QByteArray("[cb0]\nobj=0\nbrk=1\nWidth=220\n[cb1]\nobj=7\nbrk=0\nWidth=160\n[cb2]\nobj=2\nbrk=0\nWidth=180\n")
            << keepsMenu;
        // Row three: cb0 names -1, cb1 is missing and cb2 names band 1 without break or width, so
        // nothing stored is kept and the whole default layout applies.
        QTest::newRow("negative and missing") << QByteArray("[cb0]\nobj=-1\n[cb2]\nobj=1\n") << defaults;
    }
    void unusableBandOrderFallsBack()
    {
        QFETCH(QByteArray, bands);
        QFETCH(QList<BandState>, expected);
        // The band sections come after the quiet settings, in the same file.
        QVERIFY(m_env->writeIni(QuietIni + bands));
        auto window = m_env->createWindow();
        QVERIFY(MainWindowEnv::start(*window));
        QCOMPARE(bandsOf(*window), expected);
        QVERIFY(window->close());
        // What the next start reads is a proper layout again.
        QVERIFY(readBandLayout(BrowserSettings(m_env->iniPath())) == std::optional(expected));
    }

    void unwritableSettingsAtShutdownAreReportedAndShutdownGoesOn()
    {
        QVERIFY(m_env->writeIni(QuietIni));
        // The file's bytes before the run; the failed save must leave them exactly as they were.
        const QByteArray before = m_env->readIni();
        // Follows the window, so the test can see that it was destroyed once the block ended.
        QPointer<TfrmBrwMain> guard;
        {
            auto window = m_env->createWindow();
            guard = window.get();
            QVERIFY(MainWindowEnv::start(*window));
            // Made read-only only after start-up, so the one write that meets it is the save at
            // shutdown.
            ReadOnlyFolder readOnly(m_env->programDir());
            QVERIFY(readOnly.effective());
            // The close still succeeds and hides the window even though the save fails.
            QVERIFY(window->close());
            QVERIFY(!window->isVisible());
        }
        // The window was destroyed at the end of the block, so the failed save did not keep it
        // alive.
        QVERIFY(guard.isNull());
        // Exactly one error is reported, and it names the settings file's full path.
        QCOMPARE(m_messages->errors, QStringList{"Unable to write to " + m_env->iniPath()});
        QCOMPARE(m_env->readIni(), before);
    }

    // ---- Placement ----------------------------------------------------------

    void placement_data()
    {
        QTest::addColumn<QByteArray>("program");
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<QRect>("geometry");

        // Without Left, Top, Width and Height the window sits at the origin at 600 by 480;
        // BeginMax=0 doesn't maximize.
        QTest::newRow("no coordinates") << QByteArray("Maximized=0\nBeginMax=0\n") << false << QRect(0, 0, 600, 480);
        QTest::newRow("coordinates") << QByteArray("Maximized=0\nLeft=30\nTop=40\nWidth=700\nHeight=500\n") << false
                                     << QRect(30, 40, 700, 500);
        // BeginMax=1 maximizes even with Maximized=0 and a Left value; geometry is checked only
        // for rows that aren't maximized.
        QTest::newRow("BeginMax wins") << QByteArray("Maximized=0\nBeginMax=1\nLeft=30\n") << true << QRect();
        // An empty PROGRAM section maximizes, the same as having no settings file.
        QTest::newRow("defaults") << QByteArray() << true << QRect();
    }
    void placement()
    {
        QFETCH(QByteArray, program);
        QFETCH(bool, maximized);
        QFETCH(QRect, geometry);
        // Option=0 keeps home pages closed, and the row's lines make up the whole PROGRAM section.
        QVERIFY(m_env->writeIni("[Internet Config]\nOption=0\n[PROGRAM]\n" + program));
        auto window = m_env->createWindow();
        QVERIFY(MainWindowEnv::start(*window));
        QCOMPARE(window->isMaximized(), maximized);
        if (!maximized) {
            // Left and Top place the window's frame, as the desktop does.
            QCOMPARE(window->pos(), geometry.topLeft());
            QCOMPARE(window->size(), geometry.size());
        }
    }

    void secondActivationMovesNothingAndOpensNothing()
    {
        QVERIFY(m_env->writeIni(QuietIni));
        auto window = m_env->createWindow();
        // The arguments are an address and an empty string; only the address gives a tab.
        window->setArguments({url("/a"), QString()});
        QVERIFY(MainWindowEnv::start(*window));
        QTRY_COMPARE(window->tabs()->tabCount(), 1);
        QTRY_COMPARE(MainWindowEnv::tabAddresses(*window), QStringList{url("/a")});

        // The user moves the window, another window takes the focus and the
        // main window is activated again.
        const QRect moved(120, 90, 640, 470);
        window->setGeometry(moved);
        // A second top-level widget that takes activation away from the main window.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        // Activating the window again keeps the geometry the user set, opens no second control and
        // makes no second request.
        QCOMPARE(window->geometry(), moved);
        QCOMPARE(MainWindowEnv::openedCount(*window), 1);
        QCOMPARE(m_server.requestsFor("/a").size(), 1);
    }

    // ---- Side panel -----------------------------------------------------------

    void sidePanelFromSettingsAndCtrlT_data()
    {
        QTest::addColumn<QByteArray>("favorite");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<int>("width");

        // Without a Favorite section the panel shows at width 200.
        QTest::newRow("defaults") << QByteArray() << true << 200;
        QTest::newRow("wide") << QByteArray("[Favorite]\nWidth=320\nVisible=1\n") << true << 320;
        // Visible=0 hides the panel and leaves the button unchecked; the width is checked only
        // when the panel is visible.
        QTest::newRow("hidden") << QByteArray("[Favorite]\nWidth=150\nVisible=0\n") << false << 150;
    }
    void sidePanelFromSettingsAndCtrlT()
    {
        QFETCH(QByteArray, favorite);
        QFETCH(bool, visible);
        QFETCH(int, width);
        QVERIFY(m_env->writeIni(QuietIni + favorite));
        auto window = m_env->createWindow();
        QVERIFY(MainWindowEnv::start(*window));
        auto *panel = window->findChild<QTabWidget *>("pcFavorite");
        auto *browserButton = window->findChild<QToolButton *>("btn_actShowFavorite");
        QVERIFY(panel && browserButton);
        QCOMPARE(browserButton->text(), QString("Browser"));
        QCOMPARE(panel->isVisible(), visible);
        QCOMPARE(browserButton->isChecked(), visible);
        // The stored width, unless the panel's controls need more.
        if (visible)
            QCOMPARE(panel->width(), qMax(width, panel->minimumSizeHint().width()));

        for (int i = 0; i < 2; ++i) {
            // Sent to the window handle, so it goes through the window's shortcut handling; two
            // presses bring the state back to where it started, and the button's check follows
            // each one.
            QTest::keyClick(window->windowHandle(), Qt::Key_T, Qt::ControlModifier);
            visible = !visible;
            QCOMPARE(panel->isVisible(), visible);
            QCOMPARE(browserButton->isChecked(), visible);
        }
        // The button does the same.
        browserButton->click();
        // visible is back at its starting value after the even loop, so one click leaves the
        // opposite.
        QCOMPARE(panel->isVisible(), !visible);
        QCOMPARE(browserButton->isChecked(), !visible);
    }

    // ---- Caption --------------------------------------------------------------

    void captionFollowsTheCurrentTab()
    {
        QVERIFY(m_env->writeIni(QuietIni));
        auto window = m_env->createWindow();
        QVERIFY(MainWindowEnv::start(*window));
        // Room for 60 "W"s: the whole caption fits.
        const int wide = window->fontMetrics().horizontalAdvance(QLatin1Char('W')) * 60;
        // Only the width changes; the height stays as it was.
        window->resize(wide, window->height());
        const QString product = "Varembra RSS Submitter 1.0";
        QCOMPARE(window->windowTitle(), product);

        window->OpenUrl(url("/a"));
        // The caption is the page title, " - " and then the product text.
        QTRY_COMPARE(window->windowTitle(), "Page a - " + product);

        // Narrow: the page title's beginning and "..."; wide again: all of it.
        window->resize(300, window->height());
        QTRY_VERIFY(window->windowTitle().endsWith("..."));
        // With the three dots removed, what is left is a non-empty prefix of the full caption, so
        // the caption was shortened and not replaced.
        const QString cut = window->windowTitle().chopped(3);
        QVERIFY(!cut.isEmpty());
        QVERIFY(QString("Page a - " + product).startsWith(cut));
        window->resize(wide, window->height());
        QTRY_COMPARE(window->windowTitle(), "Page a - " + product);

        // Closing the only tab sets the caption back to the product text alone, at once.
        window->action("actClosePage")->trigger();
        QCOMPARE(window->tabs()->tabCount(), 0);
        QCOMPARE(window->windowTitle(), product);
    }

    // ---- Help menu ------------------------------------------------------------

    void helpMenuLinks()
    {
        QVERIFY(m_env->writeIni(QuietIni));
        // Help looks in the current directory, not beside the program.
        QDir(m_env->programDir()).mkpath("elsewhere");
        const QString elsewhere = m_env->programDir() + "/elsewhere";
        // Changes the current directory for the rest of the process; the expected help path below
        // is built from it.
        QDir::setCurrent(elsewhere);
        auto window = m_env->createWindow();
        QVERIFY(MainWindowEnv::start(*window));

        auto *help = window->findChild<QAction *>("mnuHelpPage");
        auto *homePage = window->findChild<QAction *>("mnuHomePage");
        QVERIFY(help && homePage);
        QCOMPARE(help->text(), QString("Help"));
        QCOMPARE(homePage->text(), QString("HomePage"));
        // Neither action opens a tab; both go to the environment's link recorder, in the order
        // they were triggered.
        help->trigger();
        homePage->trigger();
        // Help gives a local file in the current directory, and HomePage gives the product page.
        QCOMPARE(m_env->openedLinks,
                 (QList<QUrl>{QUrl::fromLocalFile(elsewhere + "/help.htm"), QUrl(appinfo::ProductPage)}));
        QCOMPARE(window->tabs()->tabCount(), 0);
    }

    void aboutShowsTheAboutForm()
    {
        QVERIFY(m_env->writeIni(QuietIni));
        auto window = m_env->createWindow();
        QVERIFY(MainWindowEnv::start(*window));
        auto *about = window->findChild<QAction *>("mnuAbout");
        QVERIFY(about);
        QCOMPARE(about->text(), QString("About..."));
        about->trigger();
        // The form is found as a child of the window once the action has run.
        auto *form = window->findChild<TAboutForm *>();
        QVERIFY(form);
        QTRY_VERIFY(form->isVisible());
        QVERIFY(form->isModal());
        // Its links go where the window's links go.
        QTest::mouseClick(form->webSiteLink(), Qt::LeftButton);
        // The click goes to the same openedLinks record that the Help menu uses.
        QCOMPARE(m_env->openedLinks, QList<QUrl>{QUrl(appinfo::MakerWebSite)});
        // OK hides the form; the wait below covers the hiding.
        form->okButton()->click();
        QTRY_VERIFY(!form->isVisible());
    }
};

// Provides main() for this test class.
VAREMBRA_TEST_MAIN(TestMainSettings)
#include "tst_mainsettings.moc"
