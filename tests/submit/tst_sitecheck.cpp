// The site check's rules on plain data: which failures are "gone", parking
// texts, moved hosts, the form signature, the dry run of the fill on a
// snapshot, and the CSV quoting.

#include "submit/check/checkreport.h"
#include "submit/check/sitecheck.h"
#include "util/testmain.h"

#include <QTest>

class TestSiteCheck : public QObject
{
    Q_OBJECT

private slots:
    // A status of 0 leaves the outcome without an HTTP status; netError 0 means no network error.
    // The rows expect 404, 410, a refused connection and an unknown host to read as "gone", other
    // failures as "error", and a timed-out load as "timeout".
    void failures_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("status"); // 0 for none
        QTest::addColumn<int>("netError");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("error");
        const int failed = int(LoadOutcome::Kind::Failed);
        QTest::newRow("404") << failed << 404 << 0 << "gone" << "HTTP 404 Not Found";
        QTest::newRow("410") << failed << 410 << 0 << "gone" << "HTTP 410 Gone";
        QTest::newRow("403") << failed << 403 << 0 << "error" << "HTTP 403 Forbidden";
        QTest::newRow("500") << failed << 500 << 0 << "error" << "HTTP 500 Internal Server Error";
        // A status without a known reason phrase is reported by its number alone.
        QTest::newRow("unnamed status") << failed << 599 << 0 << "error" << "HTTP 599";
        QTest::newRow("refused") << failed << 0 << -102 << "gone" << "connection refused";
        QTest::newRow("no such host") << failed << 0 << -105 << "gone" << "host not found";
        QTest::newRow("name resolution failed") << failed << 0 << -137 << "gone" << "host not found";
        QTest::newRow("reset") << failed << 0 << -101 << "error" << "the connection was reset";
        QTest::newRow("certificate") << failed << 0 << -202 << "error" << "TLS certificate error (-202)";
        // The timeout text is built from the limit passed to failureVerdict in milliseconds: 2500
        // gives "2.5 s".
        QTest::newRow("timeout") << int(LoadOutcome::Kind::TimedOut) << 0 << 0 << "timeout" << "no answer within 2.5 s";
    }
    void failures()
    {
        QFETCH(int, kind);
        QFETCH(int, status);
        QFETCH(int, netError);
        QFETCH(QString, state);
        QFETCH(QString, error);
        LoadOutcome outcome;
        outcome.kind = LoadOutcome::Kind(kind);
        // Only a nonzero status is assigned, so the rows for network errors keep httpStatus at its
        // default.
        if (status)
            outcome.httpStatus = status;
        outcome.netError = netError;
        const FailureVerdict verdict = failureVerdict(outcome, 2500);
        QCOMPARE(verdict.state, state);
        QCOMPARE(verdict.error, error);
    }

    void unknownNetworkErrorKeepsTheEnginesWords()
    {
        LoadOutcome outcome;
        outcome.kind = LoadOutcome::Kind::Failed;
        outcome.netError = -999;
        outcome.engineText = QStringLiteral("The page at <strong jscontent=\"x\"></strong> is\n odd");
        // For an unlisted network error the engine's text is kept with its tags removed and runs
        // of whitespace collapsed to single spaces, then the code is appended: here "(network
        // error -999)".
        QCOMPARE(failureVerdict(outcome, 1000).error, QStringLiteral("The page at is odd (network error -999)"));
    }

    // Matching ignores case and tolerates a line break or doubled spaces inside a phrase, while
    // ordinary text about domains or a parking lot, and empty text, are not taken as parked.
    void parking_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("parked");
        QTest::newRow("for sale") << "The domain is for sale. Contact us." << true;
        QTest::newRow("buy") << "BUY THIS DOMAIN today" << true;
        QTest::newRow("may be for sale") << "This domain\nmay be  for sale" << true;
        QTest::newRow("parking service") << "Free domain parking by a registrar" << true;
        QTest::newRow("parked") << "This domain is parked free of charge" << true;
        QTest::newRow("expired") << "This domain has expired and is pending renewal" << true;
        QTest::newRow("directory") << "Submit your RSS feed. Domains and hosting category." << false;
        QTest::newRow("parking lot") << "Find a parking lot near you" << false;
        QTest::newRow("empty") << "" << false;
    }
    void parking()
    {
        QFETCH(QString, text);
        QFETCH(bool, parked);
        QCOMPARE(looksParked(text), parked);
    }

    void moved_data()
    {
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QString>("final");
        QTest::addColumn<bool>("moved");
        QTest::newRow("same") << "http://feeds.example/add" << "http://feeds.example/new/add.php" << false;
        QTest::newRow("www added") << "http://feeds.example/add" << "https://www.feeds.example/add" << false;
        QTest::newRow("www dropped") << "http://WWW.Feeds.example/" << "http://feeds.example/" << false;
        QTest::newRow("other port") << "http://127.0.0.1:8000/" << "http://127.0.0.1:9000/" << false;
        QTest::newRow("other host") << "http://feeds.example/" << "http://parking.example/feeds" << true;
        QTest::newRow("subdomain") << "http://feeds.example/" << "http://blog.feeds.example/" << true;
        QTest::newRow("www in the middle") << "http://feeds.example/" << "http://feedswww.example/" << true;
    }
    void moved()
    {
        QFETCH(QString, listed);
        QFETCH(QString, final);
        QFETCH(bool, moved);
        QCOMPARE(hostMoved(siteUrl(listed), QUrl(final)), moved);
    }

    void signatureFollowsTheControls()
    {
        // In each control the first field is the frame path and the last two are the type and the
        // name.
        const QList<FormControl> form{{{}, "input", "text", "rss_url"}, {{}, "button", "submit", "go"}};
        const QString signature = formSignature(form);
        QCOMPARE(signature, formSignature(form)); // stable
        // The signature is always 64 characters long for this form.
        QCOMPARE(signature.size(), 64);
        QList<FormControl> renamed = form;
        renamed[0].name = QStringLiteral("feed_url");
        QList<FormControl> retyped = form;
        retyped[0].type = QStringLiteral("url");
        QList<FormControl> framed = form;
        framed[0].frame = {0};
        QList<FormControl> reordered{form[1], form[0]};
        // Joined fields must not run into each other.
        const QList<FormControl> shifted{{{}, "input", "text", "rss_url\tbutton"}};
        // Changing a name, a type, the frame or the order, or giving an empty form, must each
        // yield a different signature.
        for (const QList<FormControl> &other : {renamed, retyped, framed, reordered, shifted, QList<FormControl>()})
            QVERIFY(formSignature(other) != signature);
    }

    void dryRunReportsWithoutChangingTheSnapshot()
    {
        DocumentData page;
        page.bodyText = QStringLiteral("Add your feed");
        auto input = [](const QString &type, const QString &name, const QString &value = QString()) {
            ElementData e;
            e.type = type;
            e.name = name;
            e.value = value;
            return e;
        };
        page.elements = {input("text", "feed_url"), input("text", "contact_mail", "old@example.org"),
                         input("text", "homepage"), input("checkbox", "agree"), input("radio", "size"),
                         input("password", "pw"), input("submit", "cancel", "No thanks"),
                         input("submit", "send", "Add")};
        // Two feed values alike (both empty) are still told apart.
        FeedInfo feed;
        feed.Category = QStringLiteral("News");
        const DryRunFacts facts = dryRunFill(page, feed);
        // Both plain text fields named like addresses take the feed URL, while contact_mail takes
        // the e-mail even though it already holds a value.
        QCOMPARE(facts.url, (QStringList{"feed_url", "homepage"}));
        QCOMPARE(facts.email, QStringList{"contact_mail"});
        QCOMPARE(facts.category, QStringList());
        // Three fields written: two for the address and one for the e-mail; no category field
        // matched.
        QCOMPARE(facts.fieldsWritten, 3);
        // The checkbox and the radio button are counted together.
        QCOMPARE(facts.checkboxes, 2);
        QCOMPARE(facts.passwordFields, 1);
        QVERIFY(facts.submit);
        // The button labelled "Add" is chosen over the one labelled "No thanks".
        QCOMPARE(facts.submit->name, QStringLiteral("send"));
        QCOMPARE(facts.submit->value, QStringLiteral("Add"));
        // The snapshot must be left untouched: the old value, the unchecked box and no clicks on
        // the chosen button.
        QCOMPARE(page.elements[1].value, QStringLiteral("old@example.org"));
        QCOMPARE(page.elements[3].checked, false);
        QCOMPARE(page.elements[7].clicks, 0);
    }

    // The top page has no body text and no elements, so the fill looks into its frames: the first
    // holds only a menu, the second an untyped element named "rss", which takes the address.
    void dryRunOnAFramesetUsesItsFrames()
    {
        auto frame = std::make_shared<DocumentData>();
        frame->bodyText = QStringLiteral("Submit a feed");
        ElementData url;
        url.name = QStringLiteral("rss");
        frame->elements = {url};
        DocumentData top;
        top.bodyText = QString(); // a frameset page has no body text
        top.frames = {FrameData{FrameData::Kind::Document, std::make_shared<DocumentData>()},
                      FrameData{FrameData::Kind::Document, frame}};
        top.frames[0].document->bodyText = QStringLiteral("Menu");
        const DryRunFacts facts = dryRunFill(top, FeedInfo{});
        QCOMPARE(facts.url, QStringList{"rss"});
        QCOMPARE(facts.submit.has_value(), false);
        // The frame's element is shared with the snapshot through the pointer, so an empty value
        // shows the dry run wrote nothing.
        QCOMPARE(frame->elements[0].value, QString());
    }

    void csvQuotesWhatNeedsIt()
    {
        SiteCheckResult result;
        result.url = QStringLiteral("http://a.example/add");
        result.state = sitecheck::Ready;
        result.title = QStringLiteral("Say \"hi\",\nthen go: é");
        result.wouldFillUrl = {QStringLiteral("a"), QStringLiteral("b")};
        result.submit = SubmitButton{QStringLiteral("go"), QStringLiteral("Add, now")};
        result.changed = true;
        const QByteArray csv = checkReportCsv({result});
        // Skips the header up to and including the first CRLF, leaving the single data row.
        const QByteArray row = csv.mid(csv.indexOf("\r\n") + 2);
        // A field holding a quote, comma or newline is wrapped in quotes with inner quotes
        // doubled; é appears as its UTF-8 bytes, the two field names are joined by a space, the
        // submit button is written as name=value and quoted for its comma, and booleans are
        // lowercase.
        QCOMPARE(row, QByteArray("http://a.example/add,,ready,,,\"Say \"\"hi\"\",\nthen go: \xc3\xa9\",a b,,,0,0,"
                                 "\"go=Add, now\",false,,true,0\r\n"));
    }
};

VAREMBRA_TEST_MAIN(TestSiteCheck)
#include "tst_sitecheck.moc"
