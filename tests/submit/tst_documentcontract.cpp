// One contract for both page-document implementations: every case runs on
// the in-memory document built from fixture data and on a real Qt WebEngine
// page built from the equivalent HTML (served on 127.0.0.1), where a routine
// runs on a snapshot and its changes are applied to the page afterwards.
// Cases that exist only because of the snapshot/apply design, and pins of
// the engine behaviour that design relies on, follow the contract cases.

#include "submit/memorydocument.h"
#include "submit/webpagedocument.h"
#include "util/httpserver.h"
#include "util/testmain.h"
#include "util/webutil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>

#include <memory>
#include <optional>

namespace {

using Routine = std::function<void(PageDocument &)>;
using Outcome = PageAutomation::Outcome;

// ---------------------------------------------------------------------------
// Fixtures: the same documents as HTML pages and as plain data.

struct Fixture
{
    // Pages by path; "/" is the one opened. `otherOrigin` pages are served
    // from a second server (another port, so another origin).
    QHash<QByteArray, QByteArray> pages;
    // Pages for the second server, which listens on another port and so is another origin.
    // mixedFrames uses it for the frame the page cannot reach into.
    QHash<QByteArray, QByteArray> otherOrigin;
    // Only the first server's pages use this. A path not listed is served as "text/html;
    // charset=utf-8".
    QHash<QByteArray, QByteArray> contentTypes; // path -> type when not HTML
    // Builds fresh data on every call, so each MemoryProvider::load starts from the fixture's
    // unchanged state and not from an earlier case's writes.
    std::function<std::shared_ptr<DocumentData>()> data;
};

// An element known only by its tag, with its type cleared. The contract expects such elements to
// read as non-inputs, which are the "-" entries in elementOrderAndInputs.
ElementData tag(const char *name)
{
    ElementData e;
    e.tag = QString::fromLatin1(name);
    e.type.clear();
    return e;
}

// Like the page fixtures' input builder, with a checked flag added.
ElementData input(const QString &type, const QString &name, const QString &value = {},
                  const QString &alt = {}, bool checked = false)
{
    ElementData e;
    e.type = type;
    e.name = name;
    e.value = value;
    e.alt = alt;
    e.checked = checked;
    return e;
}

// A named non-input element with a value, such as a textarea, select or button.
ElementData field(const char *tagName, const QString &name, const QString &value = {})
{
    ElementData e = tag(tagName);
    e.name = name;
    e.value = value;
    return e;
}

std::shared_ptr<DocumentData> documentOf(const QString &bodyText, QList<ElementData> elements,
                                         QList<FrameData> frames = {})
{
    auto d = std::make_shared<DocumentData>();
    d->bodyText = bodyText;
    d->elements = std::move(elements);
    d->frames = std::move(frames);
    return d;
}

// Every page gets html, head and title before the body, which is why each data list starts with
// those tags in that order. Extra head text is inserted after the title.
QByteArray page(const QByteArray &body, const QByteArray &head = {})
{
    return "<!DOCTYPE html><html><head><title>Fixture</title>" + head + "</head><body>" + body
        + "</body></html>";
}

// A page script that logs the input and change events reaching the document
// (main world, as any page script), readable as window.eventLog.
const QByteArray kEventLogger =
    "<script>window.eventLog = [];"
    "['input', 'change'].forEach(function (t) { document.addEventListener(t, function (e) {"
    " window.eventLog.push(t + ':' + e.target.name + ':' + e.bubbles); }); });</script>";

// A form with one of each kind of element. All elements, in order:
// html head title script body p form input*4 textarea select option button
// input(checkbox) input(password) input(hidden) input(image) input(submit)
Fixture mixedForm()
{
    Fixture f;
    // The types are written in mixed case and one is unknown. The page reports them normalised, so
    // the data side lists them as "text" and "checkbox". The data also holds what the engine
    // derives: the select's value is its only option's text, and the checkbox without a value
    // attribute has "on". The image input has no name.
    f.pages["/"] = page("<p>Submit your feed</p><form action=\"/submit\" method=\"get\">"
                        "<input name=\"url\">"
                        "<input type=\"Text\" name=\"Email\">"
                        "<input type=\"TEXT\" name=\"rss_category\" value=\"old\">"
                        "<input type=\"bogus\" name=\"odd\">"
                        "<textarea name=\"description\"></textarea>"
                        "<select name=\"category\"><option>News</option></select>"
                        "<button name=\"go\">Go</button>"
                        "<input type=\"CheckBox\" name=\"terms\">"
                        "<input type=\"password\" name=\"pw\">"
                        "<input type=\"hidden\" name=\"h\" value=\"secret\">"
                        "<input type=\"image\" alt=\"Send it\">"
                        "<input type=\"submit\" value=\"Submit now\" alt=\"Press\" name=\"s\">"
                        "</form>",
                        kEventLogger);
    // The list follows document order. The logger script sits in the head after the title, so
    // "script" comes before "body" and the url field lands at index 7.
    f.data = [] {
        return documentOf(QStringLiteral("Submit your feed"),
                          { tag("html"), tag("head"), tag("title"), tag("script"), tag("body"), tag("p"),
                            tag("form"), input("text", "url"), input("text", "Email"),
                            input("text", "rss_category", "old"), input("text", "odd"),
                            field("textarea", "description"), field("select", "category", "News"), tag("option"),
                            field("button", "go"), input("checkbox", "terms", "on"), input("password", "pw"),
                            input("hidden", "h", "secret"), input("image", "", {}, "Send it"),
                            input("submit", "s", "Submit now", "Press") });
    };
    return f;
}

// Positions in that order, used by both providers.
const int kUrl = 7, kEmail = 8, kCategory = 9, kOdd = 10, kTextArea = 11, kSelect = 12, kOption = 13,
          kButton = 14, kTerms = 15, kPassword = 16, kHidden = 17, kImage = 18, kSubmit = 19;

Fixture postForm()
{
    Fixture f;
    // In postForm the url field is element 6, the box 7 and the submit button 8. Its head holds no
    // script.
    f.pages["/"] = page("<p>Feed directory</p><form action=\"/submit\" method=\"post\">"
                        "<input name=\"url\"><input type=\"checkbox\" name=\"agree\" value=\"yes\">"
                        "<input type=\"submit\" value=\"Send\"></form>");
    f.data = [] {
        return documentOf(QStringLiteral("Feed directory"),
                          { tag("html"), tag("head"), tag("title"), tag("body"), tag("p"), tag("form"),
                            input("text", "url"), input("checkbox", "agree", "yes"),
                            input("submit", "", "Send") });
    };
    return f;
}

// A frameset with a navigation frame and a form frame, both same-origin.
Fixture frameset()
{
    Fixture f;
    // The top document is a frameset and has no body text. Its elements are html, head, title,
    // frameset and the two frames.
    f.pages["/"] = "<!DOCTYPE html><html><head><title>Frames</title></head>"
                   "<frameset cols=\"30%,70%\"><frame src=\"/nav\"><frame src=\"/form\"></frameset></html>";
    f.pages["/nav"] = page("<p>Navigation</p>");
    f.pages["/form"] = page("<p>Add your feed</p><form><input name=\"feed_url\"><input name=\"email\"></form>",
                            kEventLogger);
    f.data = [] {
        FrameData nav;
        nav.document = documentOf(QStringLiteral("Navigation"), { tag("html"), tag("head"), tag("title"),
                                                                  tag("body"), tag("p") });
        FrameData form;
        form.document = documentOf(QStringLiteral("Add your feed"),
                                   { tag("html"), tag("head"), tag("title"), tag("script"), tag("body"),
                                     tag("p"), tag("form"), input("text", "feed_url"), input("text", "email") });
        return documentOf(QString(), { tag("html"), tag("head"), tag("title"), tag("frameset"), tag("frame"),
                                       tag("frame") },
                          { nav, form });
    };
    return f;
}

// Frame 0 same-origin, frame 1 from another origin, frame 2 not HTML.
Fixture mixedFrames(const QUrl &otherOrigin)
{
    Fixture f;
    // The second frame's address is resolved against the second server, so it is cross-origin and
    // its document cannot be read. The third frame is an SVG image, a document that is not HTML.
    f.pages["/"] = "<!DOCTYPE html><html><head><title>Frames</title></head>"
                   "<frameset cols=\"33%,33%,34%\"><frame src=\"/same\"><frame src=\""
        + otherOrigin.resolved(QUrl(QStringLiteral("/foreign"))).toEncoded()
        + "\"><frame src=\"/picture.svg\"></frameset></html>";
    f.pages["/same"] = page("<form><input name=\"url\"></form>");
    f.otherOrigin["/foreign"] = page("<form><input name=\"url\"></form>");
    f.pages["/picture.svg"] = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
                              "<rect width=\"10\" height=\"10\"/></svg>";
    f.contentTypes["/picture.svg"] = "image/svg+xml";
    f.data = [] {
        FrameData same;
        // The same-origin page has no paragraph, so its body text is empty, and its url field is
        // element 5. The other two frames carry only a kind, no document.
        same.document = documentOf(QString(), { tag("html"), tag("head"), tag("title"), tag("body"), tag("form"),
                                                input("text", "url") });
        FrameData foreign;
        foreign.kind = FrameData::Kind::Inaccessible;
        FrameData picture;
        picture.kind = FrameData::Kind::NotHtml;
        return documentOf(QString(), { tag("html"), tag("head"), tag("title"), tag("frameset"), tag("frame"),
                                       tag("frame"), tag("frame") },
                          { same, foreign, picture });
    };
    return f;
}

// ---------------------------------------------------------------------------
// Providers: load a fixture, run a routine over its document and make the
// changes, read the resulting state.

class Provider
{
public:
    // Both implementations sit behind one interface. load takes a fixture, run runs a routine with
    // its changes made to the document, and state reads the whole resulting document back as data.
    virtual ~Provider() = default;
    virtual bool load(const Fixture &fixture) = 0;
    virtual Outcome run(const Routine &routine) = 0;
    virtual std::shared_ptr<DocumentData> state() = 0;
};

class MemoryProvider : public Provider
{
public:
    bool load(const Fixture &fixture) override
    {
        // Replaces any earlier data, so writes from a previous case do not carry over.
        m_data = fixture.data();
        return true;
    }

    Outcome run(const Routine &routine) override
    {
        // Each run makes a new MemoryDocument over the same shared data, so one run's writes are
        // seen by the next run and by state(). An AppError from the routine ends it; operations
        // recorded before the throw stay made, and opsApplied counts them.
        MemoryDocument document(m_data);
        Outcome outcome;
        try {
            routine(document);
        } catch (const AppError &error) {
            outcome.error = error.text();
        }
        outcome.ok = outcome.error.isEmpty();
        outcome.opsApplied = int(document.operations().size());
        // clicked becomes true as soon as any recorded operation is a click.
        for (const DocumentOp &op : document.operations())
            outcome.clicked = outcome.clicked || op.kind == DocumentOp::Kind::Click;
        return outcome;
    }

    // Returns the live data: a later run also changes what an earlier call returned.
    std::shared_ptr<DocumentData> state() override { return m_data; }

private:
    std::shared_ptr<DocumentData> m_data;
};

// Runs PageAutomation and waits for its single answer; counts the answers.
struct RunResult
{
    // The last answer given and the number of answers. The tests require exactly one answer and
    // poll these fields while the event loop runs.
    std::optional<Outcome> outcome;
    int calls = 0;
};

std::shared_ptr<RunResult> startRun(QWebEnginePage *page, const Routine &routine,
                                    PageAutomation::After after = PageAutomation::After::Skip)
{
    // The result lives in a shared pointer captured by the answer callback. An answer that arrives
    // after the caller has stopped waiting still has somewhere to go. The routine runs on the
    // MemoryDocument that PageAutomation hands over, seen through the PageDocument interface.
    auto result = std::make_shared<RunResult>();
    PageAutomation::run(
        page, [routine](MemoryDocument &document) { routine(document); },
        [result](const Outcome &outcome) {
            result->outcome = outcome;
            ++result->calls;
        },
        after);
    return result;
}

Outcome runSync(QWebEnginePage *page, const Routine &routine,
                PageAutomation::After after = PageAutomation::After::Skip)
{
    auto result = startRun(page, routine, after);
    // Waits up to 30 seconds while processing events, without failing the test by itself. A
    // missing answer becomes an outcome whose error says so, and the caller's own checks report
    // it.
    QTRY_VERIFY_WITH_TIMEOUT_NOFAIL(result->outcome.has_value(), 30000);
    if (!result->outcome) {
        Outcome timedOut;
        timedOut.error = QStringLiteral("(no answer from the page)");
        return timedOut;
    }
    return *result->outcome;
}

class WebProvider : public Provider
{
public:
    WebProvider(QWebEnginePage *page, HttpServer *server, HttpServer *other)
        : m_page(page), m_server(server), m_other(other)
    {
    }

    bool load(const Fixture &fixture) override
    {
        for (auto it = fixture.pages.cbegin(); it != fixture.pages.cend(); ++it)
            m_server->setPage(it.key(), it.value(), fixture.contentTypes.value(it.key(), "text/html; charset=utf-8"));
        for (auto it = fixture.otherOrigin.cbegin(); it != fixture.otherOrigin.cend(); ++it)
            m_other->setPage(it.key(), it.value());
        // Requests from earlier cases are dropped, so requestsFor sees only what this case's page
        // sends.
        m_server->clearRequests();
        // A form sent by the previous case may still be loading; its
        // cancellation then ends the first wait with a failure, so a failed
        // load is tried once more before it counts.
        return webutil::loadSync(*m_page, m_server->url()) || webutil::loadSync(*m_page, m_server->url());
    }

    // Uses After::Skip, so the outcome carries no read-back state.
    Outcome run(const Routine &routine) override { return runSync(m_page, routine); }

    std::shared_ptr<DocumentData> state() override
    {
        // An empty routine makes no changes. After::Read makes PageAutomation read the page after
        // its apply step and return it as data in outcome.after, so the web side can be compared
        // like the memory side.
        const Outcome outcome = runSync(m_page, [](PageDocument &) {}, PageAutomation::After::Read);
        return outcome.after;
    }

private:
    QWebEnginePage *m_page;
    HttpServer *m_server;
    HttpServer *m_other;
};

// Non-inputs read "-"; inputs read "type:name" as the document reports them.
QString describe(PageDocument &document, int index)
{
    PageElement *e = document.element(index);
    if (!e->isInput())
        return QStringLiteral("-");
    return e->type() + QLatin1Char(':') + e->name();
}

} // namespace

class TestDocumentContract : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    // The contract, on both implementations.
    void elementOrderAndInputs_data() { providers(); }
    void elementOrderAndInputs();
    void reads_data() { providers(); }
    void reads();
    void bodyTextLength_data();
    void bodyTextLength();
    void writesAreVisibleAfterwards_data() { providers(); }
    void writesAreVisibleAfterwards();
    void clickSubmitsTheFilledForm_data() { providers(); }
    void clickSubmitsTheFilledForm();
    void framesetFramesAreDocuments_data() { providers(); }
    void framesetFramesAreDocuments();
    void frameKinds_data() { providers(); }
    void frameKinds();
    void valuesArriveUnchanged_data();
    void valuesArriveUnchanged();
    void routineFailureKeepsEarlierChanges_data() { providers(); }
    void routineFailureKeepsEarlierChanges();

    // The snapshot/apply design on the real engine.
    void applyStopsAtElementChangedMeanwhile_data();
    void applyStopsAtElementChangedMeanwhile();
    void applyStopsAtFrameRemovedMeanwhile();
    void pageScriptsCannotRedirectWrites();
    void pageTextIsDataNotCode();
    void positionsMatchTheAllCollection();
    void documentNotHtmlIsLeftAlone();
    void pageDestroyedWhileRunning_data();
    void pageDestroyedWhileRunning();
    void noPage();

    // Engine behaviour relied on.
    void engineApplicationWorldIsIsolated();
    void engineFrameAccessFromApplicationWorld();

private:
    void providers();
    Provider *provider();
    QVariant mainWorld(const QString &script) { return webutil::evaluateJavaScriptSync(*m_page, script); }
    // Scripts run in the page's main world unless a world is given. For a frame, the script goes
    // in as the only element of a JSON array literal. The JSON encoder escapes its quotes and
    // backslashes, so the frame evaluates the text unchanged.
    QVariant mainWorldOfFrame(int frame, const QString &script)
    {
        return mainWorld(QStringLiteral("window.frames[%1].eval(%2[0])")
                             .arg(frame)
                             .arg(QString::fromUtf8(QJsonDocument(QJsonArray{ script }).toJson(QJsonDocument::Compact))));
    }

    HttpServer m_server;
    HttpServer m_other;
    QWebEngineProfile *m_profile = nullptr;
    QWebEnginePage *m_page = nullptr;
    std::unique_ptr<Provider> m_provider;
};

void TestDocumentContract::initTestCase()
{
    QVERIFY(m_server.start());
    QVERIFY(m_other.start());
    // Created with no storage name, so the profile keeps nothing between runs. Both the profile
    // and the page are children of the test object.
    m_profile = new QWebEngineProfile(this); // off the record
    m_page = new QWebEnginePage(m_profile, this);
}

void TestDocumentContract::cleanupTestCase()
{
    // The page is deleted first. As children the two would be deleted in creation order, profile
    // first, and a page must not outlive its profile.
    delete m_page;
    m_page = nullptr;
}

void TestDocumentContract::init()
{
    // Each case makes its own provider through provider(), so none carries over.
    m_provider.reset();
}

void TestDocumentContract::providers()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("memory") << QStringLiteral("memory");
    QTest::newRow("webengine") << QStringLiteral("webengine");
}

// QFETCH reads the "kind" column, so this works only in a case whose data table has that column.
// m_provider owns the provider until the next init.
Provider *TestDocumentContract::provider()
{
    QFETCH(QString, kind);
    if (kind == QLatin1String("memory"))
        m_provider = std::make_unique<MemoryProvider>();
    else
        m_provider = std::make_unique<WebProvider>(m_page, &m_server, &m_other);
    return m_provider.get();
}

void TestDocumentContract::elementOrderAndInputs()
{
    Provider *p = provider();
    QVERIFY(p->load(mixedForm()));
    // -1 shows whether the routine ran at all.
    int count = -1;
    QStringList seen;
    const Outcome outcome = p->run([&](PageDocument &document) {
        count = document.elementCount();
        for (int i = 0; i < count; ++i)
            seen << describe(document, i);
    });
    QVERIFY2(outcome.ok, qPrintable(outcome.error));
    // Twenty elements, the full list in the mixedForm data.
    QCOMPARE(count, 20);
    // Only <input> elements are inputs; the type is as the page reports it:
    // missing, differently cased and unknown types all read "text".
    const QStringList expected = { "-", "-", "-", "-", "-", "-", "-",
                                   "text:url", "text:Email", "text:rss_category", "text:odd",
                                   "-", "-", "-", "-",
                                   "checkbox:terms", "password:pw", "hidden:h", "image:", "submit:s" };
    QCOMPARE(seen, expected);
}

void TestDocumentContract::reads()
{
    Provider *p = provider();
    QVERIFY(p->load(mixedForm()));
    QStringList values;
    bool unknownThrows = false;
    const Outcome outcome = p->run([&](PageDocument &document) {
        // The image input has no name. An absent alt and an empty field value both read as empty
        // text, and the category field keeps its initial "old".
        values << document.element(kImage)->name() << document.element(kImage)->property("alt")
               << document.element(kSubmit)->property("value") << document.element(kSubmit)->property("alt")
               << document.element(kHidden)->property("value") << document.element(kCategory)->property("value")
               << document.element(kUrl)->property("value") << document.element(kUrl)->property("alt");
        // "title" is not a property the interface can read. The PageError is caught inside the
        // routine, so the run itself still succeeds.
        try {
            document.element(kUrl)->property("title");
        } catch (const PageError &) {
            unknownThrows = true;
        }
    });
    QVERIFY2(outcome.ok, qPrintable(outcome.error));
    QCOMPARE(values, QStringList({ "", "Send it", "Submit now", "Press", "secret", "old", "", "" }));
    QVERIFY(unknownThrows);
}

void TestDocumentContract::bodyTextLength_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QString>("text");     // the body text of the equivalent data
    QTest::addColumn<int>("length");       // -1: no body, the read throws
    // The rows are built per kind here instead of by providers(), so each row can also carry the
    // page's HTML and the matching data.
    for (const char *kind : { "memory", "webengine" }) {
        const QString k = QString::fromLatin1(kind);
        QTest::addRow("%s: four characters", kind) << k << page("<p>abcd</p>") << "abcd" << 4;
        QTest::addRow("%s: three characters", kind) << k << page("<p>abc</p>") << "abc" << 3;
        // One letter and one four-byte UTF-8 character. The character takes two UTF-16 units, so
        // the length is 3.
        QTest::addRow("%s: UTF-16 units", kind) << k << page("<p>a\xF0\x9F\x98\x80</p>")
                                                << QString::fromUtf8("a\xF0\x9F\x98\x80") << 3;
        // Field values and an image's alt are not body text, so the length is 0.
        QTest::addRow("%s: only fields and an image", kind)
            << k << page("<form><input name=\"a\"><input type=\"image\" alt=\"Go\"></form>") << "" << 0;
        // The script removes the body after parsing, so the web page has none, matching hasBody
        // false in the data.
        QTest::addRow("%s: no body", kind)
            << k << QByteArray("<html><head><title>x</title></head></html>"
                               "<script>document.documentElement.removeChild(document.body);</script>")
            << "" << -1;
    }
}

void TestDocumentContract::bodyTextLength()
{
    QFETCH(QByteArray, html);
    QFETCH(QString, text);
    QFETCH(int, length);
    Fixture f;
    f.pages["/"] = html;
    f.data = [text, length] {
        auto d = documentOf(text, {});
        d->hasBody = length >= 0;
        return d;
    };
    Provider *p = provider();
    QVERIFY(p->load(f));
    // -2 stays if bodyTextLength throws before its result is assigned, which the no-body row
    // checks.
    int read = -2;
    const Outcome outcome = p->run([&](PageDocument &document) { read = document.bodyTextLength(); });
    if (length < 0) {
        QVERIFY(!outcome.ok);
        QVERIFY(!outcome.error.isEmpty());
        QCOMPARE(read, -2);
    } else {
        QVERIFY2(outcome.ok, qPrintable(outcome.error));
        QCOMPARE(read, length);
    }
}

void TestDocumentContract::writesAreVisibleAfterwards()
{
    QFETCH(QString, kind);
    Provider *p = provider();
    QVERIFY(p->load(mixedForm()));
    const QString feed = QStringLiteral("http://example.org/feed.xml");
    Outcome outcome = p->run([&](PageDocument &document) {
        document.element(kUrl)->setValue(feed);
        document.element(kCategory)->setValue(QString()); // an empty value empties the field
        document.element(kTerms)->setChecked(true);
    });
    QVERIFY2(outcome.ok, qPrintable(outcome.error));
    // Three writes, each counted as applied, and no click.
    QCOMPARE(outcome.opsApplied, 3);
    QVERIFY(!outcome.clicked);

    // Visible through the interface in the next run...
    QStringList read;
    outcome = p->run([&](PageDocument &document) {
        read << document.element(kUrl)->property("value") << document.element(kCategory)->property("value");
    });
    QCOMPARE(read, QStringList({ feed, QString() }));
    // ...and in the state of the document.
    const auto state = p->state();
    QVERIFY(state);
    QCOMPARE(state->elements.value(kUrl).value, feed);
    QVERIFY(state->elements.value(kCategory).value.isEmpty());
    QVERIFY(state->elements.value(kTerms).checked);
    QVERIFY(!state->elements.value(kPassword).checked);

    // Only the real page dispatches events. Each text field sees input and then change, and the
    // box sees only change. All of them bubble, so a listener on the document sees them. Clearing
    // rss_category fires its events too.
    if (kind == QLatin1String("webengine")) {
        // The page's own listeners saw what typing would have produced.
        QCOMPARE(mainWorld(QStringLiteral("window.eventLog.join(' ')")).toString(),
                 QStringLiteral("input:url:true change:url:true input:rss_category:true change:rss_category:true "
                                "change:terms:true"));
        QCOMPARE(mainWorld(QStringLiteral("document.getElementsByName('terms')[0].checked")).toBool(), true);
    }
}

void TestDocumentContract::clickSubmitsTheFilledForm()
{
    QFETCH(QString, kind);
    Provider *p = provider();
    QVERIFY(p->load(postForm()));
    // The ?, & and = check that the value survives form encoding.
    const QString feed = QStringLiteral("http://example.org/feed.xml?a=1&b=2");
    const Outcome outcome = p->run([&](PageDocument &document) {
        document.element(6)->setValue(feed);
        document.element(7)->setChecked(true);
        document.element(8)->click();
    });
    QVERIFY2(outcome.ok, qPrintable(outcome.error));
    QCOMPARE(outcome.opsApplied, 3);
    QVERIFY(outcome.clicked);
    // The memory side has no server, so the click shows as a count on the button.
    if (kind == QLatin1String("memory")) {
        QCOMPARE(p->state()->elements.value(8).clicks, 1);
        return;
    }
    // The server received the form with the values written before the click.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.requestsFor("/submit").size(), 1, 15000);
    const HttpRequest request = m_server.requestsFor("/submit").first();
    QCOMPARE(request.method, QByteArray("POST"));
    // The body is form-urlencoded, and QUrlQuery does not read "+" as a blank, so "+" is converted
    // first. A "+" inside a value arrives percent-encoded and is not touched; FullyDecoded then
    // restores the original text.
    const QUrlQuery form(QString::fromUtf8(request.body).replace(QLatin1Char('+'), QLatin1Char(' ')));
    QCOMPARE(form.queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded), feed);
    QCOMPARE(form.queryItemValue(QStringLiteral("agree")), QStringLiteral("yes"));
}

void TestDocumentContract::framesetFramesAreDocuments()
{
    QFETCH(QString, kind);
    Provider *p = provider();
    QVERIFY(p->load(frameset()));
    int topLength = -1;
    int frames = -1;
    QStringList names;
    const Outcome outcome = p->run([&](PageDocument &document) {
        topLength = document.bodyTextLength();
        frames = document.frameCount();
        for (int f = 0; f < frames; ++f) {
            PageDocument *frame = document.frameDocument(f);
            QVERIFY(frame);
            // Each frame's own body text counts here, and both frames have more than three units.
            QVERIFY(frame->bodyTextLength() > 3);
            QCOMPARE(frame->frameCount(), 0);
            for (int i = 0; i < frame->elementCount(); ++i) {
                if (frame->element(i)->isInput())
                    names << QStringLiteral("%1:%2").arg(f).arg(frame->element(i)->name());
            }
        }
        // Element 8 of the form frame is the email field: html, head, title, script, body, p and
        // form come first, then feed_url at 7.
        document.frameDocument(1)->element(8)->setValue(QStringLiteral("me@example.org"));
    });
    QVERIFY2(outcome.ok, qPrintable(outcome.error));
    QCOMPARE(topLength, 0); // a frameset's body holds no text
    QCOMPARE(frames, 2);
    QCOMPARE(names, QStringList({ "1:feed_url", "1:email" }));
    QCOMPARE(outcome.opsApplied, 1);

    const auto state = p->state();
    QCOMPARE(state->frames.size(), 2);
    QCOMPARE(state->frames[1].kind, FrameData::Kind::Document);
    QCOMPARE(state->frames[1].document->elements.value(8).value, QStringLiteral("me@example.org"));
    QVERIFY(state->frames[1].document->elements.value(7).value.isEmpty());
    if (kind == QLatin1String("webengine")) {
        // The events reached the frame's own page, read through mainWorldOfFrame.
        QCOMPARE(mainWorldOfFrame(1, QStringLiteral("window.eventLog.join(' ')")).toString(),
                 QStringLiteral("input:email:true change:email:true"));
    }
}

void TestDocumentContract::frameKinds()
{
    Provider *p = provider();
    QVERIFY(p->load(mixedFrames(m_other.url())));
    int frames = -1;
    bool sameIsDocument = false;
    bool foreignThrows = false;
    bool pictureSkipped = false;
    const Outcome outcome = p->run([&](PageDocument &document) {
        frames = document.frameCount();
        PageDocument *same = document.frameDocument(0);
        // The same-origin frame is a full document: six elements, with the url field last.
        sameIsDocument = same && same->elementCount() == 6 && same->element(5)->name() == QLatin1String("url");
        try {
            // Asking for the cross-origin frame's document throws PageError instead of giving
            // null.
            document.frameDocument(1);
        } catch (const PageError &) {
            foreignThrows = true;
        }
        // A frame that is not HTML gives null instead of throwing.
        pictureSkipped = document.frameDocument(2) == nullptr;
    });
    QVERIFY2(outcome.ok, qPrintable(outcome.error));
    QCOMPARE(frames, 3);
    QVERIFY(sameIsDocument);
    QVERIFY(foreignThrows);
    QVERIFY(pictureSkipped);

    // A routine that does not catch the failure ends there, keeping what it
    // changed before: the same-origin frame's field stays written.
    const Outcome failed = p->run([&](PageDocument &document) {
        document.frameDocument(0)->element(5)->setValue(QStringLiteral("kept"));
        document.frameDocument(1)->element(5)->setValue(QStringLiteral("never"));
    });
    QVERIFY(!failed.ok);
    QCOMPARE(failed.opsApplied, 1);
    QCOMPARE(p->state()->frames.value(0).document->elements.value(5).value, QStringLiteral("kept"));
}

void TestDocumentContract::valuesArriveUnchanged_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("value");
    // Values with quotes, backslashes, script tags, code fragments in several quoting styles, line
    // breaks, separators, non-ASCII and control characters, and the empty text. Each must be
    // written and read back unchanged.
    const QList<QPair<QByteArray, QString>> values = {
        { "quotes", QStringLiteral("\"double\" 'single' `back`") },
        { "backslashes", QStringLiteral("C:\\feeds\\ \\\" \\' \\u0041 \\x41") },
        { "script end tag", QStringLiteral("</script><script>window.pwned = 1;</script>") },
        { "breaks out of a call", QStringLiteral("'); window.pwned = 1; ('") },
        { "breaks out of JSON", QStringLiteral("\"}); window.pwned = 1; ({\"a\":\"") },
        { "template", QStringLiteral("${window.pwned = 1}") },
        { "line breaks", QStringLiteral("one\ntwo\r\nthree\rfour") },
        { "line and paragraph separators", QString::fromUtf8("a\xE2\x80\xA8" "b\xE2\x80\xA9" "c") },
        { "non-ASCII", QString::fromUtf8("Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x93 \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x98\x80") },
        { "control characters", QString::fromUtf8("tab\there\x01\x1F end") },
        { "empty", QString() },
    };
    for (const char *kind : { "memory", "webengine" }) {
        for (const auto &v : values)
            QTest::newRow(QByteArray(kind) + ": " + v.first) << QString::fromLatin1(kind) << v.second;
    }
}

void TestDocumentContract::valuesArriveUnchanged()
{
    QFETCH(QString, kind);
    QFETCH(QString, value);
    // A hidden field keeps its value exactly (a text field would drop line
    // breaks, as the engine does for typed text too).
    Provider *p = provider();
    QVERIFY(p->load(mixedForm()));
    const Outcome outcome = p->run([&](PageDocument &document) { document.element(kHidden)->setValue(value); });
    QVERIFY2(outcome.ok, qPrintable(outcome.error));
    QString read;
    // A second run reads the value back through the interface.
    p->run([&](PageDocument &document) { read = document.element(kHidden)->property("value"); });
    QCOMPARE(read, value);
    if (kind == QLatin1String("webengine")) {
        // On the real page the value is also checked in the main world. The global some of these
        // values try to set must stay undefined in both worlds, showing the values were passed as
        // data and never ran as script.
        QCOMPARE(mainWorld(QStringLiteral("document.getElementsByName('h')[0].value")).toString(), value);
        QCOMPARE(mainWorld(QStringLiteral("typeof window.pwned")).toString(), QStringLiteral("undefined"));
        QCOMPARE(webutil::evaluateJavaScriptSync(*m_page, QStringLiteral("typeof window.pwned"),
                                                 QWebEngineScript::ApplicationWorld)
                     .toString(),
                 QStringLiteral("undefined"));
    }
}

void TestDocumentContract::routineFailureKeepsEarlierChanges()
{
    Provider *p = provider();
    QVERIFY(p->load(mixedForm()));
    const Outcome outcome = p->run([&](PageDocument &document) {
        document.element(kUrl)->setValue(QStringLiteral("first"));
        // The routine fails after one write.
        throw PageError(QStringLiteral("The page refused to read a field."));
    });
    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.error, QStringLiteral("The page refused to read a field."));
    // In both implementations the write before the throw counts as applied and stays in the state.
    QCOMPARE(outcome.opsApplied, 1);
    QCOMPARE(p->state()->elements.value(kUrl).value, QStringLiteral("first"));
}

// ---------------------------------------------------------------------------
// The snapshot/apply design.

void TestDocumentContract::applyStopsAtElementChangedMeanwhile_data()
{
    QTest::addColumn<QString>("change");
    // Each row's script changes the Email field, or the whole document, in a way the snapshot
    // cannot have seen.
    QTest::newRow("removed") << QStringLiteral("var e = document.getElementsByName('Email')[0]; e.remove();");
    QTest::newRow("renamed") << QStringLiteral("document.getElementsByName('Email')[0].name = 'login';");
    QTest::newRow("type changed") << QStringLiteral("document.getElementsByName('Email')[0].type = 'password';");
    QTest::newRow("replaced by a like element")
        << QStringLiteral("var e = document.getElementsByName('Email')[0]; var n = document.createElement('input');"
                          "n.name = 'Email'; e.replaceWith(n);");
    QTest::newRow("document rewritten")
        << QStringLiteral("var h = document.documentElement.innerHTML; document.documentElement.innerHTML = h;");
}

void TestDocumentContract::applyStopsAtElementChangedMeanwhile()
{
    QFETCH(QString, change);
    WebProvider web(m_page, &m_server, &m_other);
    QVERIFY(web.load(mixedForm()));
    // The page's script runs after the snapshot and before the apply call:
    // the engine runs the two scripts in the order they were sent.
    const Outcome outcome = web.run([&](PageDocument &document) {
        m_page->runJavaScript(change);
        document.element(kUrl)->setValue(QStringLiteral("one"));
        document.element(kEmail)->setValue(QStringLiteral("two"));
        document.element(kCategory)->setValue(QStringLiteral("three"));
    });
    // The apply step checks each element against the snapshot before writing it. The url write,
    // which comes before Email, is made; the Email write is refused, and the category write after
    // it is never made. Rewriting the whole document replaces every element, so even the first
    // write is refused.
    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.error, QStringLiteral("The page changed a field before the changes could be made."));
    if (change.contains(QLatin1String("innerHTML"))) {
        QCOMPARE(outcome.opsApplied, 0);
        return;
    }
    QCOMPARE(outcome.opsApplied, 1);
    QCOMPARE(mainWorld(QStringLiteral("document.getElementsByName('url')[0].value")).toString(), QStringLiteral("one"));
    QCOMPARE(mainWorld(QStringLiteral("document.getElementsByName('rss_category')[0].value")).toString(),
             QStringLiteral("old"));
}

void TestDocumentContract::applyStopsAtFrameRemovedMeanwhile()
{
    WebProvider web(m_page, &m_server, &m_other);
    QVERIFY(web.load(frameset()));
    const Outcome outcome = web.run([&](PageDocument &document) {
        // The second frame is removed before the apply step, so its write cannot be made and
        // nothing is applied.
        m_page->runJavaScript(QStringLiteral("document.getElementsByTagName('frame')[1].remove();"));
        document.frameDocument(1)->element(7)->setValue(QStringLiteral("never"));
    });
    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.error, QStringLiteral("A frame of the page was replaced before the changes could be made."));
    QCOMPARE(outcome.opsApplied, 0);
}

void TestDocumentContract::pageScriptsCannotRedirectWrites()
{
    // The page replaces, in its own world, everything our scripts use.
    Fixture f = mixedForm();
    // A single script takes the logger's place in the head, so element positions stay as in
    // mixedForm. In the main world it replaces property accessors, event and click methods,
    // lookups, JSON, Array.push and the Event and Map constructors, logging any call into
    // window.hijacked. It keeps a bound addEventListener taken before those changes, so
    // window.seen still records the events that reach the page.
    f.pages["/"].replace(
        kEventLogger,
        "<script>"
        "function log(list, text) { list[list.length] = text; }"
        "var add = EventTarget.prototype.addEventListener.bind(document); window.seen = []; window.hijacked = [];"
        "add('input', function (e) { log(window.seen, 'input:' + e.target.name); });"
        "add('change', function (e) { log(window.seen, 'change:' + e.target.name); });"
        "Object.defineProperty(HTMLInputElement.prototype, 'value', { configurable: true,"
        "  get: function () { log(window.hijacked, 'get'); return 'fake'; },"
        "  set: function (v) { log(window.hijacked, 'set:' + v); } });"
        "Object.defineProperty(HTMLInputElement.prototype, 'checked', { configurable: true,"
        "  get: function () { return false; }, set: function () { log(window.hijacked, 'checked'); } });"
        "Object.defineProperty(HTMLInputElement.prototype, 'type', { get: function () { return 'text'; } });"
        "window.Event = function () { log(window.hijacked, 'Event'); throw new Error('no'); };"
        "EventTarget.prototype.dispatchEvent = function () { log(window.hijacked, 'dispatch'); };"
        "HTMLElement.prototype.click = function () { log(window.hijacked, 'click'); };"
        "Element.prototype.getAttribute = function () { return 'x'; };"
        "Document.prototype.getElementsByTagName = function () { return []; };"
        "JSON.stringify = function () { return '{}'; }; JSON.parse = function () { return {}; };"
        "Array.prototype.push = function () { log(window.hijacked, 'push'); return 0; };"
        "window.Map = function () { throw new Error('no'); };"
        "</script>");
    WebProvider web(m_page, &m_server, &m_other);
    QVERIFY(web.load(f));
    QStringList read;
    Outcome outcome = web.run([&](PageDocument &document) {
        read << document.element(kPassword)->type() << document.element(kHidden)->name()
             << document.element(kCategory)->property("value");
        document.element(kUrl)->setValue(QStringLiteral("real"));
        document.element(kTerms)->setChecked(true);
    });
    QVERIFY2(outcome.ok, qPrintable(outcome.error));
    // The reads see the real type, name and value, not the page's replacements.
    QCOMPARE(read, QStringList({ "password", "h", "old" }));
    QCOMPARE(outcome.opsApplied, 2);
    // None of the replaced functions was called: reads and writes go through the application
    // world, where the page's changes do not exist.
    QCOMPARE(mainWorld(QStringLiteral("window.hijacked.join(' ')")).toString(), QString());
    QCOMPARE(mainWorld(QStringLiteral("window.seen.join(' ')")).toString(),
             QStringLiteral("input:url change:url change:terms"));
    const auto state = web.state();
    QCOMPARE(state->elements.value(kUrl).value, QStringLiteral("real"));
    QVERIFY(state->elements.value(kTerms).checked);

    // The click is the element's own: the form goes to the server.
    outcome = web.run([&](PageDocument &document) { document.element(kSubmit)->click(); });
    QVERIFY2(outcome.ok && outcome.clicked, qPrintable(outcome.error));
    QTRY_COMPARE_WITH_TIMEOUT(m_server.requestsFor("/submit").size(), 1, 15000);
    // The form has no method, so it is sent by GET and the values arrive in the path's query. The
    // box sends its default "on".
    const QByteArray query = m_server.requestsFor("/submit").first().path;
    QVERIFY2(query.contains("url=real") && query.contains("terms=on"), query.constData());
}

void TestDocumentContract::pageTextIsDataNotCode()
{
    // Names and values the page holds reach us as data, whatever they contain.
    const QString tricky = QString::fromUtf8("a\"b'c\\d</script>\xE2\x80\xA8\xC3\xA9\xF0\x9F\x98\x80");
    Fixture f;
    // The name comes from a JSON string literal with every "</" escaped, so the HTML parser does
    // not end the script inside it. The value is the name plus a line break.
    f.pages["/"] = page("<p>Some text</p><form><input id=\"t\"></form>"
                        "<script>var t = document.getElementById('t');"
                        "t.name = "
                        + QJsonDocument(QJsonArray{ tricky }).toJson(QJsonDocument::Compact).replace("</", "<\\/")
                        + "[0];"
                        "t.value = t.name + '\\n';</script>");
    WebProvider web(m_page, &m_server, &m_other);
    QVERIFY(web.load(f));
    QString name, value;
    const Outcome outcome = web.run([&](PageDocument &document) {
        // Element 6 is the input: html, head, title, body, p and form come before it, and the
        // script after the form follows it.
        name = document.element(6)->name();
        value = document.element(6)->property("value");
    });
    QVERIFY2(outcome.ok, qPrintable(outcome.error));
    QCOMPARE(name, tricky);
    QCOMPARE(value, tricky); // a text field drops the line break
}

void TestDocumentContract::positionsMatchTheAllCollection()
{
    // A page whose form elements come at an irregular pace, nested at
    // different depths, with a large stretch of other elements, an SVG
    // element and a shadow tree (whose contents are not in the collection).
    QByteArray body = "<div id=\"host\"></div><svg><g><text>svg</text></g></svg>";
    // Inputs go in at multiples of 7 or 11 and at 101 to 109. Selects go inside nested divs at
    // multiples of 13, paragraphs of varying text from 201 to 259, and lists at multiples of 3.
    // There are 89 multiples of 7 or 11 up to 399, plus eight more from 101 to 109, so the page
    // has 97 inputs.
    for (int i = 0; i < 400; ++i) {
        if (i % 7 == 0 || i % 11 == 0 || (i > 100 && i < 110))
            body += "<input name=\"f" + QByteArray::number(i) + "\">";
        if (i % 13 == 0)
            body += "<div><span><b>x</b></span><select name=\"s" + QByteArray::number(i) + "\"></select></div>";
        if (i > 200 && i < 260)
            body += "<p>" + QByteArray(i % 5, 'y') + "<i></i></p>";
        if (i % 3 == 0)
            body += "<ul><li><em>deep</em></li></ul>";
    }
    // The shadow tree's input is not in document.all, so it must not get a position from our side
    // either.
    body += "<script>document.getElementById('host').attachShadow({mode: 'open'}).innerHTML ="
            " '<input name=\"hidden-in-shadow\">';</script>";
    Fixture f;
    f.pages["/"] = page(body);
    WebProvider web(m_page, &m_server, &m_other);
    QVERIFY(web.load(f));
    QStringList ours;
    int count = -1;
    const Outcome outcome = web.run([&](PageDocument &document) {
        count = document.elementCount();
        for (int i = 0; i < count; ++i) {
            PageElement *e = document.element(i);
            if (e->isInput())
                ours << QStringLiteral("%1:%2").arg(i).arg(e->name());
        }
    });
    QVERIFY2(outcome.ok, qPrintable(outcome.error));
    // The main world lists each input's position in document.all with its name, then the
    // collection's length, in the same form as ours. One comparison then checks positions, names
    // and count.
    const QString theirs = mainWorld(QStringLiteral(
        "var all = document.all, out = [];"
        "for (var i = 0; i < all.length; ++i) if (all[i].localName === 'input') out.push(i + ':' + all[i].name);"
        "out.join(' ') + '|' + all.length")).toString();
    QCOMPARE(ours.join(QLatin1Char(' ')) + QLatin1Char('|') + QString::number(count), theirs);
    // Keeps the comparison from passing on a page that did not load most of its inputs.
    QVERIFY(ours.size() > 90);
}

void TestDocumentContract::documentNotHtmlIsLeftAlone()
{
    // An SVG document served as image/svg+xml, though it embeds an XHTML input.
    m_server.setPage("/feed.svg",
                     "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:h=\"http://www.w3.org/1999/xhtml\">"
                     "<foreignObject><h:input name=\"url\"/></foreignObject></svg>",
                     "image/svg+xml");
    QVERIFY(webutil::loadSync(*m_page, m_server.url(QStringLiteral("/feed.svg"))));
    bool called = false;
    // The routine is never called for a document that is not HTML, yet the run succeeds with
    // nothing applied.
    const Outcome outcome = runSync(m_page, [&](PageDocument &) { called = true; });
    QVERIFY2(outcome.ok, qPrintable(outcome.error));
    QVERIFY(!called);
    QCOMPARE(outcome.opsApplied, 0);
}

void TestDocumentContract::pageDestroyedWhileRunning_data()
{
    QTest::addColumn<bool>("afterApplySent");
    QTest::newRow("before the snapshot answers") << false;
    QTest::newRow("before the apply call answers") << true;
}

void TestDocumentContract::pageDestroyedWhileRunning()
{
    QFETCH(bool, afterApplySent);
    // A page of its own, sharing the profile, so destroying it leaves m_page for the other cases.
    auto *doomed = new QWebEnginePage(m_profile, this);
    m_server.setPage("/", page("<p>Some text</p><form><input name=\"url\"></form>"));
    QVERIFY(webutil::loadSync(*doomed, m_server.url()));
    // Lets the checks below tell whether the page is really gone.
    QPointer<QWebEnginePage> guard(doomed);
    bool routineRan = false;
    auto result = startRun(doomed, [&](PageDocument &document) {
        routineRan = true;
        document.element(6)->setValue(QStringLiteral("x"));
        // The apply call is sent when the routine returns; the page goes
        // before its answer.
        QTimer::singleShot(0, this, [guard] { delete guard.data(); });
    });
    // Deleted at once, before the snapshot can answer, so the routine never runs.
    if (!afterApplySent)
        delete doomed;
    QTRY_COMPARE_WITH_TIMEOUT(result->calls, 1, 15000);
    QVERIFY(guard.isNull());
    // The routine ran only when the page lasted until the snapshot answered.
    QCOMPARE(routineRan, afterApplySent);
    QVERIFY(!result->outcome->ok);
    QCOMPARE(result->outcome->error, QStringLiteral("The page was closed before the changes could be made."));
    QCOMPARE(result->outcome->opsApplied, 0);
    // Exactly once: nothing else arrives later.
    QTest::qWait(200);
    QCOMPARE(result->calls, 1);
}

void TestDocumentContract::noPage()
{
    bool ran = false;
    auto result = startRun(nullptr, [&](PageDocument &) { ran = true; });
    // Even with no page the answer is posted and never given from inside run(). It arrives once
    // events are processed.
    QCOMPARE(result->calls, 0); // never from inside run()
    QTRY_COMPARE(result->calls, 1);
    QVERIFY(!ran);
    QVERIFY(!result->outcome->ok);
}

// ---------------------------------------------------------------------------
// Engine behaviour relied on.

void TestDocumentContract::engineApplicationWorldIsIsolated()
{
    m_server.setPage("/", page("<input name=\"a\">"));
    QVERIFY(webutil::loadSync(*m_page, m_server.url()));
    const quint32 app = QWebEngineScript::ApplicationWorld;
    // Marks left in the page's own world: a global and a property on the input prototype.
    mainWorld(QStringLiteral("window.fromPage = 1; HTMLInputElement.prototype.marker = 'page';"));
    webutil::evaluateJavaScriptSync(*m_page, QStringLiteral("window.fromUs = 1;"), app);
    // Globals and prototypes are per world...
    QCOMPARE(webutil::evaluateJavaScriptSync(*m_page, QStringLiteral("typeof window.fromPage"), app).toString(),
             QStringLiteral("undefined"));
    QCOMPARE(mainWorld(QStringLiteral("typeof window.fromUs")).toString(), QStringLiteral("undefined"));
    QCOMPARE(webutil::evaluateJavaScriptSync(*m_page, QStringLiteral("typeof HTMLInputElement.prototype.marker"), app)
                 .toString(),
             QStringLiteral("undefined"));
    // ...and the globals of our world persist between calls on one document,
    QCOMPARE(webutil::evaluateJavaScriptSync(*m_page, QStringLiteral("window.fromUs"), app).toInt(), 1);
    // while the document itself is shared.
    webutil::evaluateJavaScriptSync(*m_page, QStringLiteral("document.getElementsByName('a')[0].value = 'x';"), app);
    QCOMPARE(mainWorld(QStringLiteral("document.getElementsByName('a')[0].value")).toString(), QStringLiteral("x"));
}

void TestDocumentContract::engineFrameAccessFromApplicationWorld()
{
    Fixture f = mixedFrames(m_other.url());
    WebProvider web(m_page, &m_server, &m_other);
    QVERIFY(web.load(f));
    const quint32 app = QWebEngineScript::ApplicationWorld;
    // Frame windows are reachable from the application world, and there are three.
    QCOMPARE(webutil::evaluateJavaScriptSync(*m_page, QStringLiteral("window.length"), app).toInt(), 3);
    QCOMPARE(webutil::evaluateJavaScriptSync(
                 *m_page, QStringLiteral("window[0].document.getElementsByTagName('input').length"), app)
                 .toInt(),
             1);
    // The frame from the second server refuses access to its document with SecurityError.
    QCOMPARE(webutil::evaluateJavaScriptSync(
                 *m_page, QStringLiteral("try { window[1].document; 'read' } catch (e) { e.name }"), app)
                 .toString(),
             QStringLiteral("SecurityError"));
    // The SVG frame's document is an XMLDocument, which tells it apart from an HTML one.
    QCOMPARE(webutil::evaluateJavaScriptSync(
                 *m_page, QStringLiteral("Object.prototype.toString.call(window[2].document)"), app)
                 .toString(),
             QStringLiteral("[object XMLDocument]"));
}

VAREMBRA_TEST_MAIN(TestDocumentContract)
#include "tst_documentcontract.moc"
