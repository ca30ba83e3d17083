// Reading feed documents: every format, HTML pages with feed links, broken
// XML, wrong encodings, relative links and the problems each gives.
#include "submit/feed/feeddate.h"
#include "submit/feed/feedparser.h"

#include <QTest>

// Gives parseFeed literal documents and an address to resolve against. It checks the format, the
// fields read and the problems reported, split by severity with texts().
class TestFeedParser : public QObject
{
    Q_OBJECT
private slots:
    void formats_data();
    void formats();
    void notAFeed_data();
    void notAFeed();
    void htmlAlternates();
    void brokenXmlGivesLineAndColumn();
    void emptyChannel();
    void relativeLinksAfterXmlBase_data();
    void relativeLinksAfterXmlBase();
    void encoding_data();
    void encoding();
    void badDatesAreOneWarning();
    void hostileNesting();
    void textsAsAFormFieldTakesThem_data();
    void textsAsAFormFieldTakesThem();
};

namespace {

const QUrl DocUrl(QStringLiteral("http://feeds.test/news/feed.xml"));

// Collects the texts of one severity, in the order parseFeed reported them, so tests can look for
// a fragment among errors alone or warnings alone.
QStringList texts(const FeedDocument &doc, FeedProblem::Severity severity)
{
    QStringList out;
    for (const FeedProblem &p : doc.problems) {
        if (p.severity == severity)
            out.append(p.text);
    }
    return out;
}

// The title's blanks are trimmed and &amp; decoded to give Tide & Time. Items are dated three
// ways. The newest is b: 04:00 EST on 2 Dec is 09:00Z, later than a (10:00Z on 1 Dec) and c (30
// Nov). The weekdays match the dates, since formats allows no warnings.
const QByteArray Rss20 = R"(<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0" xmlns:atom="http://www.w3.org/2005/Atom" xmlns:dc="http://purl.org/dc/elements/1.1/">
<channel>
  <title> Tide &amp; Time </title>
  <link>http://tide.test/</link>
  <description>Notes on the sea</description>
  <atom:link rel="hub" href="http://hub.test/"/>
  <atom:link rel="self" type="application/rss+xml" href="http://tide.test/feed.xml"/>
  <item><title>a</title><link>http://tide.test/a</link><pubDate>Tue, 01 Dec 2026 10:00:00 GMT</pubDate></item>
  <item><title>b</title><link>http://tide.test/b</link><pubDate>Wed, 02 Dec 2026 04:00:00 EST</pubDate></item>
  <item><title>c</title><link>http://tide.test/c</link><dc:date>2026-11-30</dc:date></item>
</channel>
</rss>)";

// Declared ISO-8859-1, with a single E9 byte that must read as é; the DOCTYPE names an external
// DTD.
const QByteArray Rss091 = R"(<?xml version="1.0" encoding="ISO-8859-1"?>
<!DOCTYPE rss PUBLIC "-//Netscape Communications//DTD RSS 0.91//EN" "http://my.netscape.com/publish/formats/rss-0.91.dtd">
<rss version="0.91"><channel><title>Old news</title><link>http://old.test/</link>
<description>Caf)" "\xE9" R"( talk</description><language>fr</language>
<item><title>one</title><link>http://old.test/1</link></item></channel></rss>)";

// No XML declaration, and items with only descriptions; there are no dates, so newest stays empty.
const QByteArray Rss092 = R"(<rss version="0.92"><channel><title>Ninety-two</title><link>http://n.test/</link>
<description>d</description><item><description>only text</description></item>
<item><description>more</description></item></channel></rss>)";

// RSS 1.0 places the items beside the channel, not inside it, under the RSS 1.0 default namespace.
// The newest is 12:00+01:00, which is 11:00Z.
const QByteArray Rss10 = R"(<?xml version="1.0"?>
<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#" xmlns="http://purl.org/rss/1.0/"
         xmlns:dc="http://purl.org/dc/elements/1.1/">
  <channel rdf:about="http://rdf.test/">
    <title>Resource news</title><link>http://rdf.test/</link><description>RDF all the way</description>
    <items><rdf:Seq><rdf:li resource="http://rdf.test/1"/><rdf:li resource="http://rdf.test/2"/></rdf:Seq></items>
  </channel>
  <item rdf:about="http://rdf.test/1"><title>1</title><link>http://rdf.test/1</link><dc:date>2026-12-01T10:00:00+01:00</dc:date></item>
  <item rdf:about="http://rdf.test/2"><title>2</title><link>http://rdf.test/2</link><dc:date>2026-12-01T12:00:00+01:00</dc:date></item>
</rdf:RDF>)";

const QByteArray Atom = R"(<?xml version="1.0" encoding="utf-8"?>
<feed xmlns="http://www.w3.org/2005/Atom" xml:base="http://atom.test/blog/">
  <title type="xhtml"><div xmlns="http://www.w3.org/1999/xhtml">Atomic <b>notes</b></div></title>
  <subtitle>Small things</subtitle>
  <link rel="self" href="feed.atom"/>
  <link rel="alternate" type="text/html" href="./"/>
  <link rel="hub" href="https://hub.test/publish"/>
  <id>urn:uuid:1</id><updated>2026-12-01T10:00:00Z</updated>
  <entry><title>x</title><link href="2026/x"/><id>urn:x</id><updated>2026-12-01T09:00:00Z</updated></entry>
  <entry><title>y</title><link href="2026/y"/><id>urn:y</id><published>2026-12-01T10:00:00Z</published><updated>2026-12-01T11:30:00-00:30</updated></entry>
</feed>)";

} // namespace


// Empty QString() columns mean the field is absent; for newest, isoUtc of an invalid date is an
// empty string.
void TestFeedParser::formats_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("description");
    QTest::addColumn<int>("items");
    QTest::addColumn<QString>("newest");
    QTest::addColumn<QString>("hub");
    QTest::addColumn<QString>("self");

    QTest::newRow("RSS 2.0") << Rss20 << "RSS 2.0" << "Tide & Time" << "http://tide.test/" << "Notes on the sea" << 3
                             << "2026-12-02T09:00:00Z" << "http://hub.test/" << "http://tide.test/feed.xml";
    QTest::newRow("RSS 0.91") << Rss091 << "RSS 0.91" << "Old news" << "http://old.test/"
                              << QString::fromUtf8("Caf\u00e9 talk") << 1 << QString() << QString() << QString();
    QTest::newRow("RSS 0.92") << Rss092 << "RSS 0.92" << "Ninety-two" << "http://n.test/" << "d" << 2 << QString()
                              << QString() << QString();
    QTest::newRow("RSS 1.0") << Rss10 << "RSS 1.0" << "Resource news" << "http://rdf.test/" << "RDF all the way" << 2
                             << "2026-12-01T11:00:00Z" << QString() << QString();
    QTest::newRow("Atom 1.0") << Atom << "Atom 1.0" << "Atomic notes" << "http://atom.test/blog/" << "Small things" << 2
                              << "2026-12-01T12:00:00Z" << "https://hub.test/publish" << "http://atom.test/blog/feed.atom";
}

void TestFeedParser::formats()
{
    QFETCH(QByteArray, bytes);
    const FeedDocument doc = parseFeed(bytes, DocUrl);
    // Every sample must parse with no problem at all. On failure the message lists the errors,
    // then the warnings, joined by |.
    QVERIFY2(doc.problems.isEmpty(), qPrintable(texts(doc, FeedProblem::Error).join(u'|') + u'|'
                                                + texts(doc, FeedProblem::Warning).join(u'|')));
    QTEST(doc.format, "format");
    QTEST(doc.title, "title");
    QTEST(doc.link, "link");
    QTEST(doc.description, "description");
    QTEST(doc.items, "items");
    QTEST(isoUtc(doc.newest), "newest");
    QTEST(doc.hub, "hub");
    QTEST(doc.self, "self");
    QVERIFY(!doc.isHtml);
    QVERIFY(!doc.hasErrors());
}

void TestFeedParser::notAFeed_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");

    // Blank text and a lone declaration both count as empty.
    QTest::newRow("empty") << QByteArray("  \n") << "empty";
    QTest::newRow("other XML") << QByteArray("<?xml version='1.0'?><note><to>x</to></note>") << "root element is note";
    // <feed> without the Atom namespace is not read as Atom, only as an unknown root named feed.
    QTest::newRow("atom element outside its namespace") << QByteArray("<feed><title>t</title></feed>") << "root element is feed";
    QTest::newRow("declaration only") << QByteArray("<?xml version='1.0'?>") << "empty";
    // A channel with no title, or a title of only blanks, is refused with a no title error.
    QTest::newRow("no title") << QByteArray("<rss version='2.0'><channel><link>http://x.test/</link><item/></channel></rss>")
                              << "no title";
    QTest::newRow("blank title") << QByteArray("<rss version='2.0'><channel><title>  </title><link>http://x.test/</link><item/></channel></rss>")
                                 << "no title";
}

void TestFeedParser::notAFeed()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    const FeedDocument doc = parseFeed(bytes, DocUrl);
    QVERIFY(doc.hasErrors());
    const QStringList errors = texts(doc, FeedProblem::Error);
    // Only a fragment is compared, so the full error text may add detail around it.
    QVERIFY2(errors.join(u'|').contains(error), qPrintable(errors.join(u'|')));
}

void TestFeedParser::htmlAlternates()
{
    // The three expected links show the rules. Commented-out and script text are skipped. Tags,
    // attributes and quoting may vary in case and style. <base> resolves relative links.
    // Stylesheet and text/html alternates are not feeds. &amp; is decoded. The repeated feed.xml
    // link is listed once, and order follows the page.
    const QByteArray page = R"(<!DOCTYPE html>
<html><head><title>Blog</title>
<!-- <link rel="alternate" type="application/rss+xml" href="/commented.xml"> -->
<base href="http://www.blog.test/sub/">
<LINK REL="Alternate" TYPE="application/rss+xml" HREF="feed.xml?a=1&amp;b=2">
<link rel=alternate type=application/atom+xml href=/atom.xml>
<link rel="alternate stylesheet" type="text/css" href="x.css">
<link rel="alternate" type="text/html" hreflang="fr" href="/fr/">
<link type="application/rss+xml" rel="alternate" href='https://other.test/feed'>
<link rel="alternate" type="application/rss+xml" href="feed.xml?a=1&amp;b=2">
<script>var s = '<link rel="alternate" type="application/rss+xml" href="/script.xml">';</script>
</head><body>Hello</body></html>)";
    // The content type is passed as the third argument; here it says HTML.
    const FeedDocument doc = parseFeed(page, QUrl(QStringLiteral("http://blog.test/")), "text/html; charset=utf-8");
    QVERIFY(doc.isHtml);
    QVERIFY(doc.format.isNull());
    QCOMPARE(doc.alternates, (QStringList{QStringLiteral("http://www.blog.test/sub/feed.xml?a=1&b=2"),
                                          QStringLiteral("http://www.blog.test/atom.xml"),
                                          QStringLiteral("https://other.test/feed")}));
    QVERIFY(doc.hasErrors());
    // A page is an error, since it is not a feed even when it lists feeds.
    QVERIFY(texts(doc, FeedProblem::Error).first().contains(QStringLiteral("HTML page")));

    // Without a <base>, relative links go by the page's own address; a page
    // served as XML is still recognised by its root element.
    const FeedDocument plain = parseFeed("<html><head><link rel='alternate' type='application/atom+xml' href='f.atom'></head></html>",
                                         QUrl(QStringLiteral("http://blog.test/dir/page.html")), "application/xml");
    QVERIFY(plain.isHtml);
    QCOMPARE(plain.alternates, QStringList{QStringLiteral("http://blog.test/dir/f.atom")});

    // A feed served as text/html is still read as a feed.
    const FeedDocument mislabelled = parseFeed(Rss092, DocUrl, "text/html");
    QVERIFY(!mislabelled.isHtml);
    QCOMPARE(mislabelled.format, QStringLiteral("RSS 0.92"));
}

void TestFeedParser::brokenXmlGivesLineAndColumn()
{
    const QByteArray broken = "<?xml version=\"1.0\"?>\n<rss version=\"2.0\">\n<channel>\n<title>Broken</title>\n"
                              "<item><title>a &amp b</title></item>\n</channel></rss>";
    const FeedDocument doc = parseFeed(broken, DocUrl);
    const QStringList errors = texts(doc, FeedProblem::Error);
    // The broken entity gives exactly one error, and that error carries its position.
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(QStringLiteral("not well-formed")), qPrintable(errors.first()));
    QVERIFY2(errors.first().contains(QStringLiteral("line 5, column")), qPrintable(errors.first()));

    const FeedDocument unclosed = parseFeed("<rss version=\"2.0\"><channel><title>T</title>\n<item>", DocUrl);
    QVERIFY2(texts(unclosed, FeedProblem::Error).join(u'|').contains(QStringLiteral("line 2")),
             qPrintable(texts(unclosed, FeedProblem::Error).join(u'|')));
}

void TestFeedParser::emptyChannel()
{
    const FeedDocument doc = parseFeed("<rss version=\"2.0\"><channel><title>Quiet</title></channel></rss>", DocUrl);
    // A feed with a title but no items or link is not an error; it only warns.
    QVERIFY(!doc.hasErrors());
    QCOMPARE(doc.items, 0);
    QVERIFY(!doc.newest.isValid());
    // Absent elements leave null strings, not empty ones.
    QVERIFY(doc.link.isNull());
    QVERIFY(doc.description.isNull());
    const QStringList warnings = texts(doc, FeedProblem::Warning);
    QCOMPARE(warnings.size(), 2);
    QVERIFY(warnings.contains(QStringLiteral("The feed has no items")));
    QVERIFY(warnings.contains(QStringLiteral("The feed has no site link")));
}

void TestFeedParser::relativeLinksAfterXmlBase_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("link");     // the site link as reported
    QTest::addColumn<QString>("warning");  // expected warning fragment, empty for none

    // Two item links are relative: the first is named and the other counted as (and 1 more); the
    // absolute third is not counted.
    QTest::newRow("rss, relative item links") << QByteArray(
        "<rss version='2.0'><channel><title>T</title><link>http://s.test/</link>"
        "<item><link>/posts/1</link></item><item><link>/posts/2</link></item><item><link>http://s.test/3</link></item>"
        "</channel></rss>") << "http://s.test/" << "\"/posts/1\" (and 1 more)";
    QTest::newRow("rss, xml:base on the channel") << QByteArray(
        "<rss version='2.0'><channel xml:base='http://s.test/blog/'><title>T</title><link>./</link>"
        "<item><link>posts/1</link></item></channel></rss>") << "http://s.test/blog/" << "";
    QTest::newRow("rss, xml:base on the link itself") << QByteArray(
        "<rss version='2.0'><channel><title>T</title><link>http://s.test/</link>"
        "<item><link xml:base='http://s.test/x/'>1</link></item></channel></rss>") << "http://s.test/" << "";
    QTest::newRow("rss, relative site link") << QByteArray(
        "<rss version='2.0'><channel><title>T</title><link>/home</link><item><link>http://s.test/1</link></item>"
        "</channel></rss>") << "http://feeds.test/home" << "site link \"/home\" is relative";
    // A relative xml:base such as /blog/ has nothing absolute to join, so e1 stays relative and is
    // named in the warning.
    QTest::newRow("atom, relative xml:base stays relative") << QByteArray(
        "<feed xmlns='http://www.w3.org/2005/Atom' xml:base='/blog/'><title>T</title><link href='http://s.test/'/>"
        "<entry><link href='e1'/></entry></feed>") << "http://s.test/" << "\"e1\"";
    QTest::newRow("atom, nested xml:base") << QByteArray(
        "<feed xmlns='http://www.w3.org/2005/Atom' xml:base='http://s.test/'><title>T</title><link href='/'/>"
        "<entry xml:base='2026/'><link href='e1'/></entry></feed>") << "http://s.test/" << "";
}

void TestFeedParser::relativeLinksAfterXmlBase()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, link);
    QFETCH(QString, warning);
    const FeedDocument doc = parseFeed(bytes, DocUrl);
    QVERIFY(!doc.hasErrors());
    QCOMPARE(doc.link, link);
    const QString warnings = texts(doc, FeedProblem::Warning).join(u'|');
    // When none is expected, no warning may mention relative at all.
    if (warning.isEmpty())
        QVERIFY2(!warnings.contains(QStringLiteral("relative")), qPrintable(warnings));
    else
        QVERIFY2(warnings.contains(warning), qPrintable(warnings));
}

void TestFeedParser::encoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QString>("error");  // fragment of the encoding error; empty for none
    QTest::addColumn<QString>("title");  // read in any case

    // body spells é as the UTF-8 bytes C3 A9; latin spells it as the single Latin-1 byte E9.
    const QByteArray body = "<rss version='2.0'><channel><title>Caf\xC3\xA9</title><link>http://s.test/</link><item/></channel></rss>";
    const QByteArray latin = "<rss version='2.0'><channel><title>Caf\xE9</title><link>http://s.test/</link><item/></channel></rss>";
    const QString cafe = QString::fromUtf8("Caf\u00e9");

    QTest::newRow("utf-8 declared, utf-8 bytes") << "<?xml version='1.0' encoding='UTF-8'?>" + body << QByteArray() << "" << cafe;
    QTest::newRow("nothing declared, utf-8 bytes") << body << QByteArray() << "" << cafe;
    QTest::newRow("utf-8 with a byte-order mark") << "\xEF\xBB\xBF" + body << QByteArray() << "" << cafe;
    // Bytes that match their declaration, or a charset from the HTTP content type, read cleanly as
    // Café.
    QTest::newRow("latin-1 declared, latin-1 bytes") << "<?xml version='1.0' encoding='ISO-8859-1'?>" + latin << QByteArray() << "" << cafe;
    QTest::newRow("windows-1252 from the HTTP header") << latin << QByteArray("text/xml; charset=windows-1252") << "" << cafe;
    QTest::newRow("utf-8 declared, latin-1 bytes") << "<?xml version='1.0' encoding='utf-8'?>\n" + latin << QByteArray()
                                                   << "declares the encoding utf-8 but its bytes are not UTF-8 (first wrong byte at line 2, column 39)"
                                                   << QString::fromUtf8("Caf\uFFFD");
    QTest::newRow("nothing declared, latin-1 bytes") << latin << QByteArray() << "declares no encoding (so UTF-8) but its bytes are not UTF-8"
                                                     << QString::fromUtf8("Caf\uFFFD");
    // The two UTF-8 bytes C3 A9 read as the Latin-1 characters Ã and ©.
    QTest::newRow("latin-1 declared, utf-8 bytes") << "<?xml version='1.0' encoding='iso-8859-1'?>" + body << QByteArray()
                                                   << "declares the encoding iso-8859-1 but its bytes are UTF-8"
                                                   << QString::fromUtf8("Caf\u00c3\u00a9");
    // US-ASCII with bytes above 127, a UTF-16 declaration on 8-bit bytes, and an unknown name each
    // give one error, yet the bytes are still read as UTF-8 to give Café.
    QTest::newRow("ascii declared, 8-bit bytes") << "<?xml version='1.0' encoding='US-ASCII'?>" + body << QByteArray()
                                                 << "holds bytes above 127" << QString::fromUtf8("Caf\u00e9");
    QTest::newRow("utf-16 declared, 8-bit bytes") << "<?xml version='1.0' encoding='UTF-16'?>" + body << QByteArray()
                                                  << "declares the encoding UTF-16 but its bytes are 8-bit" << cafe;
    QTest::newRow("unknown encoding") << "<?xml version='1.0' encoding='x-martian'?>" + body << QByteArray()
                                      << "not a known encoding" << cafe;

    // Builds UTF-16 little-endian text by hand: the FF FE byte-order mark, then each code unit low
    // byte first. This document truly is UTF-16 as declared and must read cleanly.
    QString utf16Text = QStringLiteral("<?xml version='1.0' encoding='UTF-16'?>") + QString::fromUtf8(body);
    QByteArray utf16("\xFF\xFE");
    for (const QChar c : utf16Text) {
        utf16.append(char(c.unicode() & 0xFF));
        utf16.append(char(c.unicode() >> 8));
    }
    QTest::newRow("utf-16 with a byte-order mark") << utf16 << QByteArray() << "" << cafe;
}

void TestFeedParser::encoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, error);
    QFETCH(QString, title);
    const FeedDocument doc = parseFeed(bytes, DocUrl, contentType);
    const QStringList errors = texts(doc, FeedProblem::Error);
    if (error.isEmpty()) {
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'|')));
    } else {
        // One error for the encoding, and the rest of the feed still read.
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(error), qPrintable(errors.first()));
    }
    QCOMPARE(doc.title, title);
    // Encoding trouble never stops the parse: every row is still read as RSS 2.0.
    QCOMPARE(doc.format, QStringLiteral("RSS 2.0"));
}

void TestFeedParser::badDatesAreOneWarning()
{
    // Fifty unreadable pubDates, then one readable date with a wrong weekday, Mon for 1 Dec 2026.
    QByteArray feed = "<rss version='2.0'><channel><title>T</title><link>http://s.test/</link>";
    for (int i = 0; i < 50; ++i)
        feed += "<item><pubDate>the " + QByteArray::number(i) + "th of never</pubDate></item>";
    feed += "<item><pubDate>Mon, 01 Dec 2026 10:00:00 GMT</pubDate></item></channel></rss>";
    const FeedDocument doc = parseFeed(feed, DocUrl);
    QVERIFY(!doc.hasErrors());
    const QStringList warnings = texts(doc, FeedProblem::Warning);
    // Exactly two warnings. The fifty bad dates are grouped into one that names the first and
    // counts the other 49; the second is the weekday warning.
    QCOMPARE(warnings.size(), 2);
    QVERIFY2(warnings.contains(QStringLiteral("Item dates cannot be read: \"the 0th of never\" (and 49 more)")),
             qPrintable(warnings.join(u'|')));
    QVERIFY2(warnings.join(u'|').contains(QStringLiteral("weekday")), qPrintable(warnings.join(u'|')));
    // The one readable date still sets newest.
    QCOMPARE(isoUtc(doc.newest), QStringLiteral("2026-12-01T10:00:00Z"));
}

void TestFeedParser::hostileNesting()
{
    // 100000 nested <x> elements that are never closed; the parse must end with an error
    // mentioning too deeply.
    QByteArray deep = "<rss version='2.0'><channel><title>T</title>";
    for (int i = 0; i < 100000; ++i)
        deep += "<x>";
    const FeedDocument doc = parseFeed(deep, DocUrl);
    QVERIFY(doc.hasErrors());
    QVERIFY2(texts(doc, FeedProblem::Error).join(u'|').contains(QStringLiteral("too deeply")),
             qPrintable(texts(doc, FeedProblem::Error).join(u'|')));
}

// Titles and descriptions are reduced to single-line text for a form field.
void TestFeedParser::textsAsAFormFieldTakesThem_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("description");

    // XML decoding turns &amp;amp; into &amp;. The html text type is then decoded and its tags
    // dropped: &amp; becomes &, <b>Bold</b> becomes Bold, and the <br/> between One and two
    // becomes a space.
    QTest::newRow("atom html") << QByteArray("<feed xmlns='http://www.w3.org/2005/Atom'><title type='html'>&lt;b&gt;Bold&lt;/b&gt; "
                                             "&amp;amp; co</title><subtitle type='html'>&lt;p&gt;One&lt;br/&gt;two&lt;/p&gt;"
                                             "</subtitle><link href='http://s.test/'/><entry/></feed>")
                               << "Bold & co" << "One two";
    // Plain text keeps its decoded < and > as characters; there is no subtitle, so there is no
    // description.
    QTest::newRow("atom text keeps angle brackets") << QByteArray("<feed xmlns='http://www.w3.org/2005/Atom'><title>a &lt;b&gt; c"
                                                                  "</title><link href='http://s.test/'/><entry/></feed>")
                                                    << "a <b> c" << QString();
    // Line breaks, tabs, blank lines and the edges of CDATA text collapse: runs of white space
    // become one space, and the ends are trimmed.
    QTest::newRow("rss lines and blanks") << QByteArray("<rss version='2.0'><channel><title>\n  Two\n  lines </title>"
                                                        "<description><![CDATA[ Tabs\tand\n\nbreaks ]]></description>"
                                                        "<link>http://s.test/</link><item/></channel></rss>")
                                          << "Two lines" << "Tabs and breaks";
}

void TestFeedParser::textsAsAFormFieldTakesThem()
{
    QFETCH(QByteArray, bytes);
    const FeedDocument doc = parseFeed(bytes, DocUrl);
    QVERIFY(!doc.hasErrors());
    QTEST(doc.title, "title");
    QTEST(doc.description, "description");
}

QTEST_GUILESS_MAIN(TestFeedParser)
#include "tst_feedparser.moc"
