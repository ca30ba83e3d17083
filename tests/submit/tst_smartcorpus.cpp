// The smart matcher measured on a corpus of forms written for it (link
// directories with deep-link and reciprocal fields, feed readers with
// settings in a collapsed section, news and bookmark submit forms, feed and
// podcast directories, labelled every way a page labels a field). Each field
// of a fixture says in data-expect what a person would put there: a feed
// value's key, "tick", "keep" (holds something of its own) or "" (leave it).
// The pages are filled through the real path (snapshot, matcher, apply) and
// read back; the figures are printed and held to the targets:
// precision >= 95% and recall >= 90% for the feed URL, e-mail and category,
// coverage >= 80% for the other values, no box ticked that should not be.

#include "submit/pageprocessor.h"
#include "util/httpserver.h"
#include "util/testmain.h"
#include "util/webutil.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <map>
#include <optional>

namespace {

FeedInfo corpusFeed()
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

// Which feed value a text is, "" for none.
QString keyOf(const FeedInfo &feed, const QString &value)
{
    const std::pair<const char *, QString> values[] = {
        {"feedUrl", feed.Url},       {"email", feed.EMail}, {"category", feed.Category},
        {"title", feed.Title},       {"siteUrl", feed.SiteUrl}, {"description", feed.Description},
        {"tags", feed.Tags},         {"owner", feed.Owner},
    };
    for (const auto &[key, text] : values) {
        if (value == text)
            return QLatin1String(key);
    }
    return QStringLiteral("other");
}

// Every field that has data-expect, as the page holds it now and held it
// when it was loaded. Test-only reading, in the page's own world.
const QString kReadOutcome = QStringLiteral(R"((function () {
  var out = [], els = document.querySelectorAll('input,textarea,select');
  for (var i = 0; i < els.length; ++i) {
    var e = els[i];
    if (!e.hasAttribute('data-expect')) continue;
    var o = { expect: e.getAttribute('data-expect'), name: e.name, tag: e.localName, type: e.type,
              value: e.value, initial: '', checked: !!e.checked, initialChecked: !!e.defaultChecked };
    if (e.localName === 'select') {
      var d = 0;
      for (var k = 0; k < e.options.length; ++k) if (e.options[k].defaultSelected) { d = k; break; }
      o.index = e.selectedIndex; o.initialIndex = d;
      var s = e.options[e.selectedIndex];
      o.right = !!(s && s.hasAttribute('data-right'));
    } else {
      o.initial = e.defaultValue;
    }
    out.push(o);
  }
  return JSON.stringify(out);
})())");

struct Tally
{
    int written = 0;  // fields that got this value
    int correct = 0;  // ... where a person would put it
    int expected = 0; // fields where a person would put it
};

} // namespace

class TestSmartCorpus : public QObject
{
    Q_OBJECT

    QWebEngineProfile *m_profile = nullptr;
    QWebEnginePage *m_page = nullptr;
    HttpServer m_server;
    QDir m_corpus;

    std::map<QString, Tally> m_tallies;
    int m_wrongTicks = 0;
    int m_missedTicks = 0;
    int m_ticks = 0;
    int m_keepsBroken = 0;
    int m_leftWritten = 0;
    QStringList m_misses;

private slots:
    void initTestCase()
    {
        // ctest names the source tree; run by hand, the tree is found from here.
        const QString source = qEnvironmentVariable("VAREMBRA_SOURCE_DIR");
        const QString dir = source.isEmpty() ? QFINDTESTDATA("smartcorpus")
                                             : source + QStringLiteral("/tests/submit/smartcorpus");
        QVERIFY2(QFileInfo(dir).isDir(), qPrintable(dir));
        m_corpus = QDir(dir);
        QVERIFY(m_server.start());
        m_profile = new QWebEngineProfile(this);
        m_page = new QWebEnginePage(m_profile, this);
    }

    void cleanupTestCase()
    {
        delete m_page;
        m_page = nullptr;
    }

    void fixture_data()
    {
        QTest::addColumn<QString>("file");
        const QStringList files = m_corpus.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
        QVERIFY(files.size() >= 10);
        for (const QString &file : files)
            QTest::newRow(qPrintable(file)) << file;
    }
    void fixture()
    {
        QFETCH(QString, file);
        QFile html(m_corpus.filePath(file));
        QVERIFY(html.open(QIODevice::ReadOnly));
        const QByteArray path = "/" + file.toUtf8();
        m_server.setPage(path, html.readAll());
        QVERIFY(webutil::loadSync(*m_page, m_server.url(QString::fromUtf8(path))));

        const FeedInfo feed = corpusFeed();
        ProcessContext context;
        context.feed = feed;
        std::optional<PageRunResult> result;
        QObject receiver;
        ProcessWebPage(m_page, QString(), context, &receiver, [&result](const PageRunResult &run) { result = run; });
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 30000);
        QVERIFY2(!result->process.error, qPrintable(result->process.error.value_or(QString())));

        const QJsonArray fields =
            QJsonDocument::fromJson(webutil::evaluateJavaScriptSync(*m_page, kReadOutcome).toString().toUtf8()).array();
        QVERIFY(!fields.isEmpty());
        for (const QJsonValue &value : fields) {
            const QJsonObject f = value.toObject();
            const QString expect = f.value("expect").toString();
            const QString type = f.value("type").toString();
            const QString where = QStringLiteral("%1 %2").arg(file, f.value("name").toString());
            if (type == QLatin1String("checkbox") || type == QLatin1String("radio")) {
                const bool checked = f.value("checked").toBool();
                const bool ticked = checked && !f.value("initialChecked").toBool();
                m_ticks += expect == QLatin1String("tick") ? 1 : 0;
                if (ticked && expect != QLatin1String("tick")) {
                    ++m_wrongTicks;
                    m_misses << where + QStringLiteral(": ticked");
                }
                if (!checked && expect == QLatin1String("tick")) {
                    ++m_missedTicks;
                    m_misses << where + QStringLiteral(": not ticked");
                }
                continue;
            }
            QString got;
            bool rightOption = true;
            if (f.value("tag").toString() == QLatin1String("select")) {
                if (f.value("index").toInt() != f.value("initialIndex").toInt())
                    got = QStringLiteral("category");
                if (expect == QLatin1String("category"))
                    rightOption = f.value("right").toBool();
            } else if (f.value("value").toString() != f.value("initial").toString()) {
                got = keyOf(feed, f.value("value").toString());
            }
            if (expect == QLatin1String("keep")) {
                if (!got.isEmpty()) {
                    ++m_keepsBroken;
                    m_misses << where + QStringLiteral(": its own value replaced by ") + got;
                }
                continue;
            }
            if (!expect.isEmpty())
                ++m_tallies[expect].expected;
            if (!got.isEmpty()) {
                ++m_tallies[got].written;
                if (got == expect && rightOption)
                    ++m_tallies[got].correct;
            }
            if (got != expect || !rightOption) {
                if (expect.isEmpty())
                    ++m_leftWritten;
                m_misses << QStringLiteral("%1: expected %2, got %3%4")
                                .arg(where, expect.isEmpty() ? QStringLiteral("nothing") : expect,
                                     got.isEmpty() ? QStringLiteral("nothing") : got,
                                     rightOption ? QString() : QStringLiteral(" (wrong option)"));
            }
        }
    }

    // Runs after every fixture (slots run in declaration order).
    void figures()
    {
        auto percent = [](int a, int b) { return b ? 100.0 * a / b : 100.0; };
        for (const char *key : {"feedUrl", "email", "category"}) {
            const Tally t = m_tallies[QLatin1String(key)];
            qInfo("smart corpus %s precision=%.1f%% (%d/%d) recall=%.1f%% (%d/%d)", key,
                  percent(t.correct, t.written), t.correct, t.written, percent(t.correct, t.expected), t.correct,
                  t.expected);
        }
        int covered = 0, wanted = 0;
        for (const char *key : {"title", "siteUrl", "description", "tags", "owner"}) {
            const Tally t = m_tallies[QLatin1String(key)];
            covered += t.correct;
            wanted += t.expected;
            qInfo("smart corpus %s coverage=%.1f%% (%d/%d), written elsewhere %d", key,
                  percent(t.correct, t.expected), t.correct, t.expected, t.written - t.correct);
        }
        qInfo("smart corpus title/site/description/tags/owner coverage=%.1f%% (%d/%d)", percent(covered, wanted),
              covered, wanted);
        qInfo("smart corpus boxes: %d to tick, %d missed, %d ticked wrongly; fields to leave written: %d; "
              "own values replaced: %d",
              m_ticks, m_missedTicks, m_wrongTicks, m_leftWritten, m_keepsBroken);
        for (const QString &miss : std::as_const(m_misses))
            qInfo("smart corpus miss: %s", qPrintable(miss));

        for (const char *key : {"feedUrl", "email", "category"}) {
            const Tally t = m_tallies[QLatin1String(key)];
            QVERIFY2(t.expected > 0, key);
            QVERIFY2(percent(t.correct, t.written) >= 95.0, key);
            QVERIFY2(percent(t.correct, t.expected) >= 90.0, key);
        }
        QVERIFY(wanted > 0);
        QVERIFY(percent(covered, wanted) >= 80.0);
        QCOMPARE(m_wrongTicks, 0);
        QCOMPARE(m_keepsBroken, 0);
    }
};

VAREMBRA_TEST_MAIN(TestSmartCorpus)
#include "tst_smartcorpus.moc"
