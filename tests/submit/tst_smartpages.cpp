// The smart matcher on real pages served from 127.0.0.1: every way a page
// labels a field reaches it through the page snapshot, and the smart login
// sends the form a person would send.

#include "submit/pageprocessor.h"
#include "util/httpserver.h"
#include "util/testmain.h"
#include "util/webutil.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <optional>

namespace {

// Every feed field gets a distinct value, so each expected field content in everyKindOfLabelIsRead
// comes from here; Category "Science" is the text of the labelled page's option whose value is
// "s".
FeedInfo smartFeed()
{
    FeedInfo feed;
    feed.SmartFill = true;
    feed.Category = QStringLiteral("Science");
    feed.Url = QStringLiteral("http://ada.example/feed.xml");
    feed.EMail = QStringLiteral("ada@example.org");
    feed.Title = QStringLiteral("Ada's Notes");
    feed.SiteUrl = QStringLiteral("http://ada.example/");
    feed.Description = QStringLiteral("Weekly notes on science.");
    feed.Tags = QStringLiteral("science, notes");
    feed.Owner = QStringLiteral("Ada Wren");
    return feed;
}

// One field per way of labelling it; each name says what it should get.
const QByteArray kLabelledPage = R"(<!DOCTYPE html><html><head><title>Add</title></head><body>
<h1>Add a feed</h1>
<form action="/add" method="post">
<p><label for="a">RSS feed URL</label> <input id="a" name="a_feedUrl"></p>
<p><label>Your e-mail <input name="b_email"></label></p>
<p><input name="c_title" aria-label="Feed title"></p>
<p><span id="tl">Keywords</span> <input name="d_tags" aria-labelledby="tl"></p>
<p><input name="e_siteUrl" placeholder="Your website"></p>
<p><input name="f_owner" title="Your name"></p>
<table><tr><td>Description:</td><td><textarea name="g_description"></textarea></td></tr></table>
<div>Category<br><select name="h_category"><option value="">-</option><option value="s">Science</option></select></div>
<p><label for="i">Reciprocal link</label> <input id="i" name="i_none"></p>
<p><label><input type="checkbox" name="j_tick"> I agree to the terms</label></p>
<p><label><input type="checkbox" name="k_none"> Allow invalid certificates</label></p>
<p style="display:none"><label>Feed URL <input name="l_none"></label></p>
<p><input type="submit" value="Add"></p>
</form></body></html>)";

// The sign-in form sits between a search form and a registration form, and holds an off-screen
// homepage_trap input and an unticked box; only it may be sent, with just the name and password
// filled.
const QByteArray kBlogLogin = R"(<!DOCTYPE html><html><head><title>Log In</title></head><body>
<form action="/search" method="get"><input type="search" name="s" placeholder="Search"><button>Search</button></form>
<form name="signin" action="/signin" method="post">
<p><label for="u1">Login name or e-mail</label><input type="text" name="log" id="u1"></p>
<div style="position:absolute;left:-5000px"><input type="text" name="homepage_trap" tabindex="-1"></div>
<p><label for="p1">Password</label><input type="password" name="pwd" id="p1"></p>
<p><label><input name="stay" type="checkbox" value="1"> Keep me signed in</label></p>
<p><button type="submit" name="go">Sign in</button></p>
</form>
<form action="/register" method="post"><p><label>Nickname <input name="nick"></label></p>
<input type="submit" value="Register"></form>
</body></html>)";

// Parses a urlencoded POST body. QUrlQuery keeps '+' as a literal plus, so it becomes a space
// first; otherwise "Open-Sesame 9", sent as "Open-Sesame+9", would not compare equal.
QUrlQuery formOf(const HttpRequest &request)
{
    return QUrlQuery(QString::fromUtf8(request.body).replace(QLatin1Char('+'), QLatin1Char(' ')));
}

} // namespace

class TestSmartPages : public QObject
{
    Q_OBJECT

    QWebEngineProfile *m_profile = nullptr;
    QWebEnginePage *m_page = nullptr;
    HttpServer m_server;

    // Makes the callback-based ProcessWebPage blocking: the lambda stores the run, and the event
    // loop spins for up to 30 seconds until it arrives. The NOFAIL form does not fail on timeout,
    // so a warning is logged and a default PageRunResult is returned.
    PageRunResult runSync(const QString &mode, const ProcessContext &context)
    {
        std::optional<PageRunResult> result;
        QObject receiver;
        ProcessWebPage(m_page, mode, context, &receiver, [&result](const PageRunResult &run) { result = run; });
        QTRY_VERIFY_WITH_TIMEOUT_NOFAIL(result.has_value(), 30000);
        if (!result)
            qWarning("the run never ended");
        return result.value_or(PageRunResult());
    }

    // Maps each input, textarea and select name to its value, or to "[x]" or "[ ]" for a checkbox,
    // skipping submit inputs; the script returns JSON text that is parsed back. Controls sharing a
    // name overwrite each other.
    QJsonObject fieldsNow()
    {
        const QString script = QStringLiteral(
            "(function () { var o = {}, els = document.querySelectorAll('input,textarea,select');"
            " for (var i = 0; i < els.length; ++i) { var e = els[i];"
            "  if (e.type === 'submit') continue;"
            "  o[e.name] = (e.type === 'checkbox') ? (e.checked ? '[x]' : '[ ]') : e.value; }"
            " return JSON.stringify(o); })()");
        return QJsonDocument::fromJson(webutil::evaluateJavaScriptSync(*m_page, script).toString().toUtf8()).object();
    }

private slots:
    // /signin gets a page so the login form's post has an answer to load.
    void initTestCase()
    {
        QVERIFY(m_server.start());
        m_profile = new QWebEngineProfile(this);
        m_page = new QWebEnginePage(m_profile, this);
        m_server.setPage("/labelled", kLabelledPage);
        m_server.setPage("/login", kBlogLogin);
        m_server.setPage("/signin", "<html><body>Welcome back</body></html>");
    }
    void cleanupTestCase()
    {
        delete m_page;
        m_page = nullptr;
    }

    // The part of each name after the first '_' picks its expected value: "a_feedUrl" gives
    // "feedUrl", so feed.Url. The 12 controls are a to l; fieldsNow leaves out the submit input.
    void everyKindOfLabelIsRead()
    {
        QVERIFY(webutil::loadSync(*m_page, m_server.url("/labelled")));
        ProcessContext context;
        context.feed = smartFeed();
        const PageRunResult run = runSync(QString(), context);
        QVERIFY(!run.process.error);
        const FeedInfo &feed = context.feed;
        const QHash<QString, QString> wanted = {
            {"feedUrl", feed.Url},       {"email", feed.EMail}, {"title", feed.Title},
            {"tags", feed.Tags},         {"siteUrl", feed.SiteUrl}, {"owner", feed.Owner},
            {"description", feed.Description}, {"category", "s"}, {"tick", "[x]"}, {"none", ""},
        };
        const QJsonObject fields = fieldsNow();
        QCOMPARE(fields.size(), 12);
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            const QString kind = it.key().section('_', 1);
            QString expected = wanted.value(kind);
            // i_none and l_none are text inputs that must stay empty; k_none is a checkbox, so
            // staying unticked reads as "[ ]".
            if (kind == "none")
                expected = it.key() == "k_none" ? "[ ]" : "";
            QVERIFY2(it.value().toString() == expected,
                     qPrintable(QStringLiteral("%1: %2").arg(it.key(), it.value().toString())));
        }
        // Each field written says why.
        int written = 0;
        for (const WrittenField &field : run.process.fill.written) {
            ++written;
            QVERIFY2(field.reason.contains('"'), qPrintable(field.reason));
        }
        // Eight matches fields a to h, the ones taking a feed value; j_tick is the one tick, and
        // l_none, inside a display:none paragraph, is the one skipped as invisible.
        QCOMPARE(written, 8);
        QCOMPARE(run.process.fill.ticked.size(), 1);
        QCOMPARE(run.process.fill.skippedInvisible.size(), 1);
        QCOMPARE(run.process.fill.skippedInvisible.first().name, QString("l_none"));
    }

    // In "login" mode the name and password come from the context's callbacks. The post to /signin
    // may land after the run ends, so the test waits for it; a single click on "go" and no request
    // to /search or /register show that only the sign-in form went out.
    void blogLoginSendsItsOwnForm()
    {
        QVERIFY(webutil::loadSync(*m_page, m_server.url("/login")));
        ProcessContext context;
        context.feed = smartFeed();
        context.userName = [] { return QStringLiteral("ada"); };
        context.password = [] { return QStringLiteral("Open-Sesame 9"); };
        const PageRunResult run = runSync(QStringLiteral("login"), context);
        QVERIFY(!run.process.error);
        QTRY_COMPARE_WITH_TIMEOUT(m_server.requestsFor("/signin").size(), 1, 30000);
        const QUrlQuery form = formOf(m_server.requestsFor("/signin").first());
        QCOMPARE(form.queryItemValue("log", QUrl::FullyDecoded), QString("ada"));
        QCOMPARE(form.queryItemValue("pwd", QUrl::FullyDecoded), QString("Open-Sesame 9"));
        // The trap and the box nobody asked to tick stay as they were.
        QCOMPARE(form.queryItemValue("homepage_trap"), QString());
        // An unticked checkbox is left out of a submitted form, so its name is missing altogether.
        QVERIFY(!form.hasQueryItem("stay"));
        QVERIFY(m_server.requestsFor("/search").isEmpty());
        QVERIFY(m_server.requestsFor("/register").isEmpty());
        QCOMPARE(run.clicks.size(), 1);
        QCOMPARE(run.clicks.first().name, QString("go"));
    }
};

VAREMBRA_TEST_MAIN(TestSmartPages)
#include "tst_smartpages.moc"
