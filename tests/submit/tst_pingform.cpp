// The "Ping update services" window over local services: every service
// listed with its result, the progress bar, Cancel and "Ping again".
#include "submit/ping/pingform.h"

#include "util/pingserver.h"
#include "util/testmain.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>

// Each slot runs against the same five local servers and a fresh history. The form reads its
// server list from a file in m_dir and its feed details from m_info.
class TestPingForm : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void listsEveryServiceWithItsResult();
    void pingAgainIgnoresTheThirtyMinuteRule();
    void cancelStopsTheRun();
    void missingInputIsSaid();

private:
    // The form gets four things: a feed-info function, a server-list path function, the history,
    // and the clock. m_form keeps a raw pointer for column(); the caller owns the form.
    std::unique_ptr<PingForm> makeForm();
    // Collects the text of column c for each row of the form's ServiceList tree.
    QStringList column(int c) const;
    // Writes the server list file: a first line of 7, then one URL per CRLF-ended line. It fails
    // if the file cannot be opened or the write comes up short.
    bool writeServers(const QList<HttpServer *> &servers);

    QTemporaryDir m_dir;
    HttpServer m_feed;
    HttpServer m_hub;
    HttpServer m_accepts;
    HttpServer m_refuses;
    HttpServer m_silent;
    MemoryPingHistory m_history;
    QDateTime m_now = QDateTime(QDate(2026, 12, 13), QTime(9, 0), Qt::UTC);
    FeedInfo m_info;
    PingForm *m_form = nullptr;
};

void TestPingForm::init()
{
    // A nonzero port means the server already started in an earlier slot, so each server is
    // started only once.
    for (HttpServer *s : {&m_feed, &m_hub, &m_accepts, &m_refuses, &m_silent}) {
        if (!s->port())
            QVERIFY(s->start());
    }
    // The feed names its hub through a link with rel='hub', so the form finds the hub from the
    // feed itself. The title Dock becomes the ping name.
    m_feed.setPage("/feed.xml",
                   "<feed xmlns='http://www.w3.org/2005/Atom'><title>Dock</title><link href='http://dock.test/'/>"
                   "<link rel='hub' href='" + m_hub.url(QStringLiteral("/hub")).toEncoded() + "'/></feed>",
                   "application/atom+xml");
    m_hub.setResponse("/hub", HttpResponse{204, "text/plain", {}, {}, 0, false});
    makePingService(m_accepts, PingServerMode::Accept);
    makePingService(m_refuses, PingServerMode::Refuse);
    makePingService(m_silent, PingServerMode::NeverAnswer);
    // Clearing the history keeps an earlier slot's pings from triggering skips.
    m_history = MemoryPingHistory();
    m_info = FeedInfo();
    // Only the URL is set, so the name has to come from the feed.
    m_info.Url = m_feed.url(QStringLiteral("/feed.xml")).toString();
}

std::unique_ptr<PingForm> TestPingForm::makeForm()
{
    auto form = std::make_unique<PingForm>([this] { return m_info; },
                                           [this] { return m_dir.filePath(QStringLiteral("pingservers.dat")); },
                                           &m_history, [this] { return m_now; });
    m_form = form.get();
    return form;
}

QStringList TestPingForm::column(int c) const
{
    QStringList out;
    auto *list = m_form->findChild<QTreeWidget *>(QStringLiteral("ServiceList"));
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out.append(list->topLevelItem(i)->text(c));
    return out;
}

bool TestPingForm::writeServers(const QList<HttpServer *> &servers)
{
    QByteArray list = "7\r\n";
    for (HttpServer *s : servers)
        list += s->url().toEncoded() + "\r\n";
    QFile f(m_dir.filePath(QStringLiteral("pingservers.dat")));
    return f.open(QIODevice::WriteOnly) && f.write(list) == list.size();
}

void TestPingForm::listsEveryServiceWithItsResult()
{
    QVERIFY(writeServers({&m_accepts, &m_refuses}));
    auto form = makeForm();
    QSignalSpy finished(form.get(), &PingForm::runFinished);
    form->startRun();
    QVERIFY(form->isVisible());
    QCOMPARE(form->windowTitle(), QStringLiteral("Ping update services"));
    QVERIFY(finished.wait(60000));

    // The hub row comes last and is marked with a suffix.
    QCOMPARE(column(0), (QStringList{m_accepts.url().toString(), m_refuses.url().toString(),
                                     m_hub.url(QStringLiteral("/hub")).toString() + " (WebSub hub)"}));
    QCOMPARE(column(1), (QStringList{"ok", "refused", "ok"}));
    QCOMPARE(column(2).at(1), QStringLiteral("Too many pings & too soon"));
    auto *bar = form->findChild<QProgressBar *>(QStringLiteral("ProgressBar"));
    // Two services plus the hub give a maximum of 3.
    QCOMPARE(bar->maximum(), 3);
    QCOMPARE(bar->value(), 3);
    // Once the run ends, the Cancel button turns into Close.
    QCOMPARE(form->findChild<QPushButton *>(QStringLiteral("BtnCancel"))->text(), QStringLiteral("Close"));
    QVERIFY(form->findChild<QLabel *>(QStringLiteral("LblPingStatus"))->text().startsWith(QStringLiteral("Done: ")));
    // The name sent is the feed's own title: the feed information has none.
    QCOMPARE(parseReceivedCall(m_accepts.requests().last().body).params.first(), QStringLiteral("Dock"));
    QCOMPARE(m_history.lastPing(m_accepts.url().toString())->result, QStringLiteral("ok"));
}

void TestPingForm::pingAgainIgnoresTheThirtyMinuteRule()
{
    QVERIFY(writeServers({&m_accepts}));
    auto form = makeForm();
    QSignalSpy finished(form.get(), &PingForm::runFinished);
    form->startRun();
    QVERIFY(finished.wait(60000));
    const qsizetype sent = m_accepts.requests().size();

    m_now = m_now.addSecs(60);
    form->startRun();
    QVERIFY(finished.wait(60000));
    // The hub is skipped as well; the second row is the hub.
    QCOMPARE(column(1), (QStringList{"skipped", "skipped"}));
    QCOMPARE(m_accepts.requests().size(), sent);

    // Ping again forces a run, so the 30-minute rule is bypassed.
    QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("BtnPingAgain")), Qt::LeftButton);
    QVERIFY(finished.wait(60000));
    QCOMPARE(column(1), (QStringList{"ok", "ok"}));
    QCOMPARE(m_accepts.requests().size(), sent + 1);
}

void TestPingForm::cancelStopsTheRun()
{
    QVERIFY(writeServers({&m_silent, &m_accepts}));
    auto form = makeForm();
    // The long timeout keeps the silent service running until Cancel is pressed.
    form->setTimeout(std::chrono::minutes(10));
    QSignalSpy finished(form.get(), &PingForm::runFinished);
    form->startRun();
    QTRY_VERIFY_WITH_TIMEOUT(!m_silent.requests().isEmpty(), 30000);
    // Waits until the second service has answered while the silent one is still pending.
    QTRY_COMPARE_WITH_TIMEOUT(column(1).value(1), QStringLiteral("ok"), 30000);
    auto *cancel = form->findChild<QPushButton *>(QStringLiteral("BtnCancel"));
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    QTest::mouseClick(cancel, Qt::LeftButton);
    // The click finishes the run at once, without waiting.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(column(1).first(), QStringLiteral("cancelled"));
    QCOMPARE(column(1).at(1), QStringLiteral("ok"));
    QVERIFY(form->isVisible());
    // The cancelled ping leaves no history record.
    QVERIFY(!m_history.lastPing(m_silent.url().toString()));
    // A second press closes the window.
    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(!form->isVisible());
}

void TestPingForm::missingInputIsSaid()
{
    // Without the list file, startRun only reports the problem in the status label and starts
    // nothing.
    QFile::remove(m_dir.filePath(QStringLiteral("pingservers.dat")));
    auto form = makeForm();
    auto *status = form->findChild<QLabel *>(QStringLiteral("LblPingStatus"));
    form->startRun();
    QVERIFY(status->text().endsWith(QStringLiteral("pingservers.dat cannot be read.")));
    QVERIFY(!form->isRunning());

    // A URL with no host is treated as no feed URL at all.
    m_info.Url = QStringLiteral("http://");
    form->startRun();
    QVERIFY(status->text().startsWith(QStringLiteral("No feed URL is set")));
    QVERIFY(!form->isRunning());
}

VAREMBRA_TEST_MAIN(TestPingForm)
#include "tst_pingform.moc"
