// The feed check in the RSS feeds dialog: "Check feed", "Use these", and OK
// with a feed that has errors.
#include "submit/setupunit.h"

#include "util/httpserver.h"
#include "util/recordingmessages.h"
#include "util/testmain.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

class TestSetupFeedCheck : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void useThese();
    void useTheseKeepsWhatTheFeedLacks();
    void okAsksWhenTheFeedHasErrors_data();
    void okAsksWhenTheFeedHasErrors();
    void aChangedAddressForgetsTheResult();

private:
    // Each test builds its own dialog over a fresh ini; the publish callback only counts calls, so
    // tests compare the count with a snapshot taken before OK.
    struct Dialog
    {
        QTemporaryDir dir;
        // dir is declared before ini, so it is constructed first and ini's initializer can call
        // dir.filePath.
        QString ini = dir.filePath(QStringLiteral("rssetup.ini"));
        std::unique_ptr<TSetupForm> form;
        int published = 0;

        explicit Dialog(const QByteArray &contents)
        {
            QFile f(ini);
            // If the open fails no file exists, and the dialog then starts from whatever it does
            // without one.
            if (f.open(QIODevice::WriteOnly))
                f.write(contents);
            f.close();
            // The callback captures this, so the form must not outlive the Dialog; keeping it as a
            // member, destroyed before dir, holds that.
            form = std::make_unique<TSetupForm>(ini, [this](const FeedInfo &) { ++published; });
            form->show();
        }
        // These lookups go by object name and return null when no child has that name, so a
        // renamed widget shows up as a crash here.
        QLineEdit *edit(const char *name) const { return form->findChild<QLineEdit *>(QLatin1String(name)); }
        QPushButton *button(const char *name) const { return form->findChild<QPushButton *>(QLatin1String(name)); }
        QLabel *result() const { return form->findChild<QLabel *>(QStringLiteral("LblFeedCheck")); }
        QByteArray file() const
        {
            QFile f(ini);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }
    };

    // Builds an [RSS] section with CRLF line ends whose URL points at the given path on the local
    // server; extra is appended verbatim after the EMail line.
    QByteArray iniFor(const QString &path, const QByteArray &extra = {}) const
    {
        return "[RSS]\r\nCategory=News\r\nURL=" + m_server.url(path).toEncoded() + "\r\nEMail=me@example.org\r\n" + extra;
    }

    HttpServer m_server;
};

// The pages cover a full RSS 2.0 feed with one item, a 0.91 feed with only a title, a truncated
// document and a feed without a title; /missing.xml and /elsewhere.xml are never registered, so
// the server answers 404 for them.
void TestSetupFeedCheck::initTestCase()
{
    QVERIFY(m_server.start());
    m_server.setPage("/feed.xml",
                     "<rss version='2.0'><channel><title>Lighthouse diary</title><link>http://light.test/</link>"
                     "<description>Beams and storms</description><item><link>http://light.test/1</link></item>"
                     "</channel></rss>",
                     "application/rss+xml");
    m_server.setPage("/bare.xml", "<rss version='0.91'><channel><title>Bare</title><item/></channel></rss>", "text/xml");
    m_server.setPage("/broken.xml", "<rss version='2.0'><channel><title>Half", "text/xml");
    m_server.setPage("/notitle.xml", "<rss version='2.0'><channel><link>http://x.test/</link><item/></channel></rss>", "text/xml");
}

// Until a check has run, Use these is disabled and the result is hidden; after the check, Use
// these copies title, link and description into the edits without writing the file, and only OK
// saves them.
void TestSetupFeedCheck::useThese()
{
    Dialog d(iniFor(QStringLiteral("/feed.xml")));
    QVERIFY(!d.button("BtnUseThese")->isEnabled());
    QVERIFY(!d.result()->isVisible());
    QTest::mouseClick(d.button("BtnCheckFeed"), Qt::LeftButton);
    // The check runs asynchronously, so the label is polled for up to 30 s while events are
    // processed.
    QTRY_VERIFY_WITH_TIMEOUT(d.result()->text().contains(QStringLiteral("RSS 2.0 feed \"Lighthouse diary\", 1 item(s)")), 30000);
    QVERIFY(d.result()->isVisible());
    QVERIFY2(d.result()->text().contains(QStringLiteral("Warning: ")) == false, qPrintable(d.result()->text()));
    QVERIFY(d.button("BtnUseThese")->isEnabled());
    // The dialog grows to show the whole result; its width stays.
    QTRY_VERIFY(d.result()->height() >= d.result()->heightForWidth(d.result()->width()));
    QCOMPARE(d.form->width(), 460);

    QTest::mouseClick(d.button("BtnUseThese"), Qt::LeftButton);
    QCOMPARE(d.edit("EditTitle")->text(), QStringLiteral("Lighthouse diary"));
    QCOMPARE(d.edit("EditSiteUrl")->text(), QStringLiteral("http://light.test/"));
    QCOMPARE(d.edit("EditDescription")->text(), QStringLiteral("Beams and storms"));
    // Nothing is kept before OK...
    QVERIFY(!d.file().contains("Lighthouse"));

    RecordingMessages messages;
    QTest::mouseClick(d.button("BitBtn1"), Qt::LeftButton);
    QVERIFY(messages.all.isEmpty()); // a usable feed needs no question
    QVERIFY(!d.form->isVisible());
    const QByteArray saved = d.file();
    QVERIFY2(saved.contains("Title=Lighthouse diary\r\n"), saved.constData());
    QVERIFY2(saved.contains("SiteURL=http://light.test/\r\n"), saved.constData());
    QVERIFY2(saved.contains("Description=Beams and storms\r\n"), saved.constData());
}

void TestSetupFeedCheck::useTheseKeepsWhatTheFeedLacks()
{
    // The bare feed has a title but no link or description, so Use these replaces only the title
    // and keeps the site address and description already stored.
    Dialog d(iniFor(QStringLiteral("/bare.xml"), "Title=Mine\r\nSiteURL=http://mine.test/\r\nDescription=My words\r\n"));
    QTest::mouseClick(d.button("BtnCheckFeed"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(d.button("BtnUseThese")->isEnabled(), 30000);
    QVERIFY(d.result()->text().contains(QStringLiteral("Warning: The feed has no site link")));
    QTest::mouseClick(d.button("BtnUseThese"), Qt::LeftButton);
    QCOMPARE(d.edit("EditTitle")->text(), QStringLiteral("Bare"));
    QCOMPARE(d.edit("EditSiteUrl")->text(), QStringLiteral("http://mine.test/"));
    QCOMPARE(d.edit("EditDescription")->text(), QStringLiteral("My words"));
}

// error is a fragment expected both in the result label and in the question asked on OK; answer is
// the reply the recorded message box gives.
void TestSetupFeedCheck::okAsksWhenTheFeedHasErrors_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("answer");
    QTest::newRow("broken, keep editing") << "/broken.xml" << "not well-formed" << false;
    QTest::newRow("broken, save anyway") << "/broken.xml" << "not well-formed" << true;
    QTest::newRow("no title, save anyway") << "/notitle.xml" << "The feed has no title" << true;
    QTest::newRow("not found, keep editing") << "/missing.xml" << "HTTP status 404" << false;
}

void TestSetupFeedCheck::okAsksWhenTheFeedHasErrors()
{
    QFETCH(QString, path);
    QFETCH(QString, error);
    QFETCH(bool, answer);

    // The dialog starts on the good feed, and the address is then edited to the bad one, so the
    // check and the question use the edited address rather than the stored one.
    Dialog d(iniFor(QStringLiteral("/feed.xml")));
    // Snapshot of the file before any edits, used to prove that a "keep editing" answer writes
    // nothing.
    const QByteArray before = d.file();
    d.edit("Edit1")->setText(m_server.url(path).toString());
    d.edit("EditOwner")->setText(QStringLiteral("Keeper"));
    QTest::mouseClick(d.button("BtnCheckFeed"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(d.result()->text().contains(QStringLiteral("Error: ")), 30000);
    QVERIFY2(d.result()->text().contains(error), qPrintable(d.result()->text()));

    RecordingMessages messages;
    // The queued answer replies to the single question; true saves and publishes once more, false
    // keeps the dialog open with nothing saved.
    messages.answers = {answer};
    const int publishedBefore = d.published;
    QTest::mouseClick(d.button("BitBtn1"), Qt::LeftButton);
    QCOMPARE(messages.questions.size(), 1);
    QVERIFY2(messages.questions.first().startsWith(QStringLiteral("The feed has errors:\n")), qPrintable(messages.questions.first()));
    QVERIFY(messages.questions.first().contains(error));
    if (answer) {
        QVERIFY(!d.form->isVisible());
        QVERIFY(d.file().contains("URL=" + m_server.url(path).toEncoded() + "\r\n"));
        QCOMPARE(d.published, publishedBefore + 1);
    } else {
        // Nothing saved, nothing published, the user's edits still there.
        QVERIFY(d.form->isVisible());
        QCOMPARE(d.file(), before);
        QCOMPARE(d.published, publishedBefore);
        QCOMPARE(d.edit("EditOwner")->text(), QStringLiteral("Keeper"));
    }
}

// After an error result, editing the address hides the result and disables Use these, so OK treats
// the feed as unchecked and saves without asking.
void TestSetupFeedCheck::aChangedAddressForgetsTheResult()
{
    Dialog d(iniFor(QStringLiteral("/broken.xml")));
    QTest::mouseClick(d.button("BtnCheckFeed"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(d.result()->text().contains(QStringLiteral("Error: ")), 30000);
    d.edit("Edit1")->setText(m_server.url(QStringLiteral("/elsewhere.xml")).toString());
    QVERIFY(!d.result()->isVisible());
    QVERIFY(!d.button("BtnUseThese")->isEnabled());

    RecordingMessages messages;
    QTest::mouseClick(d.button("BitBtn1"), Qt::LeftButton);
    QVERIFY(messages.all.isEmpty()); // not checked: saved as before, without a question
    QVERIFY(!d.form->isVisible());
}

VAREMBRA_TEST_MAIN(TestSetupFeedCheck)
#include "tst_setupfeedcheck.moc"
