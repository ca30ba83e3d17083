// The program's web profile: settings every page gets, and file downloads
// going where the user chose (or nowhere when refused).
#include "browser/embeddedwb.h"
#include "browser/webprofile.h"

#include "util/httpserver.h"
#include "util/testmain.h"
#include "util/webutil.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

// One off-the-record profile is created in initTestCase and installed with setProfileForTesting.
// Each TEmbeddedWB built in the tests is expected to use it.
class TestWebProfile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_profile = webprofile::createOffTheRecordProfile(this);
        webprofile::setProfileForTesting(m_profile);
        QVERIFY(m_server.start());
        HttpResponse file;
        file.contentType = "application/octet-stream";
        file.body = "feed data\n";
        // Served as an octet-stream attachment named feeds.dat, so a click on the link becomes a
        // download with that suggested name.
        file.headers.append(qMakePair(QByteArray("Content-Disposition"), QByteArray("attachment; filename=\"feeds.dat\"")));
        m_server.setResponse("/feeds.dat", file);
        m_server.setPage("/page", "<html><body><a id='dl' href='/feeds.dat'>get</a></body></html>");
    }

    void cleanupTestCase()
    {
        // Clears the chooser and profile at the end, so no lambda capturing a finished test's
        // locals remains installed.
        webprofile::setDownloadPathChooser(nullptr);
        webprofile::setProfileForTesting(nullptr);
    }

    void controlsUseTheProgramsProfile()
    {
        TEmbeddedWB wb;
        // A newly built TEmbeddedWB uses the program's profile, not a default one.
        QCOMPARE(wb.page()->profile(), m_profile);
        QVERIFY(m_profile->isOffTheRecord());
        // Images load automatically, media may play without a user gesture, and scripts may open
        // windows.
        QVERIFY(m_profile->settings()->testAttribute(QWebEngineSettings::AutoLoadImages));
        QVERIFY(!m_profile->settings()->testAttribute(QWebEngineSettings::PlaybackRequiresUserGesture));
        QVERIFY(m_profile->settings()->testAttribute(QWebEngineSettings::JavascriptCanOpenWindows));
    }

    void downloadGoesWhereChosen()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath("saved.dat");
        QString suggested;
        // The chooser gets the suggested path and returns where to save. It captures locals by
        // reference, so it is valid only during this test and is replaced by the next test or
        // cleared in cleanupTestCase.
        webprofile::setDownloadPathChooser([&](const QString &path) {
            suggested = path;
            return target;
        });
        QSignalSpy downloads(m_profile, &QWebEngineProfile::downloadRequested);
        TEmbeddedWB wb;
        QVERIFY(webutil::loadSync(*wb.page(), m_server.url("/page")));
        webutil::evaluateJavaScriptSync(*wb.page(), "document.getElementById('dl').click(); true");
        QTRY_COMPARE(downloads.size(), 1);
        // The suggested path ends with the name from Content-Disposition, while the file is
        // written to the chosen target instead.
        QVERIFY(suggested.endsWith("feeds.dat"));
        auto *download = downloads.first().value(0).value<QWebEngineDownloadRequest *>();
        QVERIFY(download);
        QTRY_COMPARE(download->state(), QWebEngineDownloadRequest::DownloadCompleted);
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("feed data\n"));
    }

    void refusedDownloadWritesNothing()
    {
        QTemporaryDir dir;
        // Returning an empty path refuses the download. It ends cancelled and nothing is written
        // into the directory.
        webprofile::setDownloadPathChooser([](const QString &) { return QString(); });
        QSignalSpy downloads(m_profile, &QWebEngineProfile::downloadRequested);
        TEmbeddedWB wb;
        QVERIFY(webutil::loadSync(*wb.page(), m_server.url("/page")));
        webutil::evaluateJavaScriptSync(*wb.page(), "document.getElementById('dl').click(); true");
        QTRY_COMPARE(downloads.size(), 1);
        auto *download = downloads.first().value(0).value<QWebEngineDownloadRequest *>();
        QVERIFY(download);
        QTRY_COMPARE(download->state(), QWebEngineDownloadRequest::DownloadCancelled);
        QVERIFY(QDir(dir.path()).isEmpty());
    }

private:
    QWebEngineProfile *m_profile = nullptr;
    HttpServer m_server;
};

VAREMBRA_TEST_MAIN(TestWebProfile)
#include "tst_webprofile.moc"
