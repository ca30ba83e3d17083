/*
 * Turns a fetched feed's bytes into a FeedDocument: format, title, description, site link, hub and
 * self links, item count, newest item date and a list of problems. parseFeed rejects empty input
 * and HTML pages, decodes the bytes through decodeXmlDocument, and hands the text to FeedReader,
 * which streams the XML once. FeedReader keeps a stack of open elements with their namespaces and
 * xml:base, decides the feed kind from the root, and routes each element by its position to the
 * channel or item handlers. Item-level issues are counted in tallies. summarise() turns each tally
 * into at most one warning, and it runs only when the XML was read to its end without error.
 */
#include "submit/feed/feedparser.h"

#include "submit/feed/feeddate.h"
#include "submit/feed/feedencoding.h"
#include "submit/feed/htmlalternates.h"

#include <QXmlStreamReader>

namespace {

const QString AtomNs = QStringLiteral("http://www.w3.org/2005/Atom");
const QString Rss1Ns = QStringLiteral("http://purl.org/rss/1.0/");
const QString RdfNs = QStringLiteral("http://www.w3.org/1999/02/22-rdf-syntax-ns#");
const QString DcNs = QStringLiteral("http://purl.org/dc/elements/1.1/");
const QString XmlNs = QStringLiteral("http://www.w3.org/XML/1998/namespace");

// Nesting deeper than this is no feed; stopping keeps hostile input cheap.
constexpr int MaxDepth = 256;

enum class Kind { None, Rss, Rss1, Atom };

// Counts a kind of warning over all items and keeps the first example, so a
// feed with a thousand bad dates gives one line, not a thousand.
struct Tally
{
    int count = 0;
    QString first;

    // The test reads count before adding one, so the first call stores its example and later calls
    // only count.
    void add(const QString &example)
    {
        if (count++ == 0)
            first = example;
    }
};

// Reads one document into m_doc. The element stack mirrors the open elements, except that text()
// pops an element itself when it consumes that element's end.
class FeedReader
{
public:
    FeedReader(const QUrl &documentUrl, FeedDocument &doc) : m_documentUrl(documentUrl), m_doc(doc) {}

    void read(const QString &text);

private:
    void startElement();
    void root();
    void channelChild(const QUrl &base);
    void itemChild(const QUrl &base);
    QString text();
    void linkElement(const QUrl &base, bool inItem);
    QString absolute(const QUrl &base, const QString &ref) const;
    void itemDate(const QString &value, bool rfc822);
    bool isChannel(int depth) const;
    bool isItem(int depth) const;
    void error(const QString &text) { m_doc.problems.append({FeedProblem::Error, text}); }
    void warning(const QString &text) { m_doc.problems.append({FeedProblem::Warning, text}); }
    void summarise();

    struct Element
    {
        QString ns;
        QString name;
        QUrl base; // in scope for this element's content, xml:base applied
    };

    QUrl m_documentUrl;
    FeedDocument &m_doc;
    QXmlStreamReader m_xml;
    QList<Element> m_stack;
    Kind m_kind = Kind::None;
    // Set once a site link is stored, from an RSS link or an Atom alternate. After that, a later
    // Atom alternate replaces it only when its type is text/html.
    bool m_channelLinkSeen = false;
    // Reset at each item start, so only the first alternate link of an Atom entry is checked for
    // being relative.
    bool m_itemHasAtomAlternate = false;
    Tally m_badDates;
    Tally m_weekdays;
    Tally m_relativeLinks;
};

void FeedReader::read(const QString &text)
{
    m_xml.addData(text);
    // Namespace processing is needed so that namespaceUri() is filled for the comparisons with the
    // namespace constants.
    m_xml.setNamespaceProcessing(true);
    while (!m_xml.atEnd()) {
        const QXmlStreamReader::TokenType token = m_xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            // Checked before the push, so at most MaxDepth elements are open. Reading stops with
            // an error at the element that would go beyond that.
            if (m_stack.size() >= MaxDepth) {
                error(QStringLiteral("The feed nests its elements too deeply (line %1)").arg(m_xml.lineNumber()));
                return;
            }
            startElement();
            // Stops after the root when it is not a known feed kind, since root() then added an
            // error. A decoding problem added earlier does not stop reading, because a known root
            // sets m_kind.
            if (m_kind == Kind::None && !m_doc.problems.isEmpty())
                return;
        } else if (token == QXmlStreamReader::EndElement) {
            // Elements whose text was read with text() were already popped there, so the stack
            // stays in step with the open elements.
            if (!m_stack.isEmpty())
                m_stack.removeLast();
        }
    }
    if (m_xml.hasError()) {
        // A premature end with no element ever seen means the text held no element at all, such as
        // a declaration alone.
        if (m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && m_stack.isEmpty() && m_kind == Kind::None)
            error(QStringLiteral("The document is empty"));
        else
            error(QStringLiteral("The feed is not well-formed XML: %1 (line %2, column %3)")
                      .arg(m_xml.errorString())
                      .arg(m_xml.lineNumber())
                      .arg(m_xml.columnNumber()));
        return;
    }
    // Summaries run only after a full read. A malformed or too deeply nested document reports only
    // its error.
    summarise();
}

void FeedReader::startElement()
{
    // An element's base starts as its parent's, so xml:base builds up down the tree. The root
    // starts with an empty base.
    const QUrl outer = m_stack.isEmpty() ? QUrl() : m_stack.last().base;
    QUrl base = outer;
    const QStringView xmlBase = m_xml.attributes().value(XmlNs, QStringLiteral("base"));
    if (!xmlBase.isNull())
        base = outer.isEmpty() ? QUrl(xmlBase.toString()) : outer.resolved(QUrl(xmlBase.toString()));
    // Depth counts from 1 for the root, so depth here is the parent's level and depth + 1 is the
    // new element's.
    const int depth = int(m_stack.size()); // of the parent
    m_stack.append({m_xml.namespaceUri().toString(), m_xml.name().toString(), base});

    if (depth == 0) {
        root();
        return;
    }
    if (m_kind == Kind::None)
        return;
    // The item test comes before the channel test because an Atom entry is also a direct child of
    // the feed. An item's own start only counts it and resets the per-item flag.
    if (isItem(depth + 1)) {
        ++m_doc.items;
        m_itemHasAtomAlternate = false;
        return;
    }
    // In RSS, a title under rss/channel arrives with depth 2 and goes to channelChild. A pubDate
    // under rss/channel/item arrives with depth 3 and goes to itemChild. Deeper descendants reach
    // neither handler.
    if (isChannel(depth))
        channelChild(base);
    else if (isItem(depth))
        itemChild(base);
}

void FeedReader::root()
{
    const QString ns = m_xml.namespaceUri().toString();
    const QString name = m_xml.name().toString();
    if (ns.isEmpty() && name == QLatin1String("rss")) {
        m_kind = Kind::Rss;
        // An empty or missing version is read as RSS 2.0 with a warning. "2.0" passes silently,
        // and 0.91 and 0.92 are named as such.
        const QString version = m_xml.attributes().value(QStringLiteral("version")).toString().trimmed();
        if (version == QLatin1String("0.91"))
            m_doc.format = QStringLiteral("RSS 0.91");
        else if (version == QLatin1String("0.92"))
            m_doc.format = QStringLiteral("RSS 0.92");
        else {
            m_doc.format = QStringLiteral("RSS 2.0");
            if (version != QLatin1String("2.0"))
                warning(version.isEmpty() ? QStringLiteral("The rss element has no version; read as RSS 2.0")
                                          : QStringLiteral("Unknown RSS version \"%1\"; read as RSS 2.0").arg(version));
        }
    } else if (ns == RdfNs && name == QLatin1String("RDF")) {
        m_kind = Kind::Rss1;
        m_doc.format = QStringLiteral("RSS 1.0");
    } else if (ns == AtomNs && name == QLatin1String("feed")) {
        m_kind = Kind::Atom;
        m_doc.format = QStringLiteral("Atom 1.0");
    } else {
        const QString shown = ns.isEmpty() ? name : QStringLiteral("%1 in namespace %2").arg(name, ns);
        error(QStringLiteral("The document is not an RSS or Atom feed (its root element is %1)").arg(shown));
    }
}

// The element whose children describe the feed: rss/channel, rdf:RDF/channel
// or the Atom feed itself. `depth` counts from 1 for the root.
bool FeedReader::isChannel(int depth) const
{
    switch (m_kind) {
    case Kind::Rss:
        // m_stack[1] is the root's child. An RSS 2.0 channel has no namespace, while an RSS 1.0
        // channel is in the RSS 1.0 namespace.
        return depth == 2 && m_stack[1].ns.isEmpty() && m_stack[1].name == QLatin1String("channel");
    case Kind::Rss1:
        return depth == 2 && m_stack[1].ns == Rss1Ns && m_stack[1].name == QLatin1String("channel");
    case Kind::Atom:
        // Atom has no channel element; the feed root itself plays that part.
        return depth == 1;
    case Kind::None:
        break;
    }
    return false;
}

bool FeedReader::isItem(int depth) const
{
    // A level deeper than the open elements is never an item.
    if (depth > m_stack.size())
        return false;
    const Element &e = m_stack[depth - 1];
    switch (m_kind) {
    case Kind::Rss:
        // An RSS item counts only when its parent is rss/channel. RSS 1.0 items sit beside the
        // channel, directly under rdf:RDF.
        return depth == 3 && isChannel(2) && e.ns.isEmpty() && e.name == QLatin1String("item");
    case Kind::Rss1:
        return depth == 2 && e.ns == Rss1Ns && e.name == QLatin1String("item");
    case Kind::Atom:
        return depth == 2 && e.ns == AtomNs && e.name == QLatin1String("entry");
    case Kind::None:
        break;
    }
    return false;
}

// Text of an Atom construct of type "html": the markup goes, the few
// character references that remain after XML's own are decoded.
QString htmlText(const QString &html)
{
    // Tags that break a line leave a blank, inline ones nothing.
    static const QStringList breaking{QStringLiteral("br"), QStringLiteral("p"), QStringLiteral("div"),
                                      QStringLiteral("li"), QStringLiteral("tr"), QStringLiteral("td")};
    QString out;
    out.reserve(html.size());
    qsizetype tagStart = -1;
    for (qsizetype i = 0; i < html.size(); ++i) {
        const QChar c = html[i];
        if (c == QLatin1Char('<')) {
            // A '<' starts a tag, and the characters up to the next '>' are dropped.
            tagStart = i;
        } else if (c == QLatin1Char('>') && tagStart >= 0) {
            // The tag name is the tag's text with slashes removed, up to the first blank: "</P>"
            // gives "p", "<br/>" gives "br", and "<div class=x>" gives "div".
            const QString name = html.mid(tagStart + 1, i - tagStart - 1)
                                     .remove(QLatin1Char('/'))
                                     .section(QLatin1Char(' '), 0, 0)
                                     .toLower();
            if (breaking.contains(name))
                out += QLatin1Char(' ');
            tagStart = -1;
        } else if (tagStart < 0) {
            out += c;
        }
    }
    // "&amp;" comes last, so "&amp;lt;" becomes "&lt;" rather than "<".
    static const std::pair<const char *, const char *> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&apos;", "'"}, {"&nbsp;", " "}, {"&amp;", "&"},
    };
    for (const auto &[entity, character] : entities)
        out.replace(QLatin1String(entity), QLatin1String(character));
    return out;
}

// The element's text (child markup included as text, as Atom's xhtml
// content has it) on one line; the element's end has then been read.
QString FeedReader::text()
{
    // The type attribute is read before readElementText, which moves the reader past the start
    // tag.
    const bool html = m_kind == Kind::Atom && m_xml.attributes().value(QStringLiteral("type")) == QLatin1String("html");
    // Reads up to and including the end tag, so the EndElement branch in read() never sees it.
    // That is why the pop below is needed.
    QString value = m_xml.readElementText(QXmlStreamReader::IncludeChildElements);
    if (html)
        value = htmlText(value);
    // Folds line breaks and runs of blanks into single spaces.
    value = value.simplified();
    if (!m_stack.isEmpty())
        m_stack.removeLast();
    return value;
}

QString FeedReader::absolute(const QUrl &base, const QString &ref) const
{
    const QUrl url(ref.trimmed());
    const QUrl resolved = base.isEmpty() ? url : base.resolved(url);
    // Resolved twice: first against the xml:base in scope, then against the document URL. So a
    // relative href with no base still ends up absolute whenever the document URL is absolute.
    return m_documentUrl.resolved(resolved).toString();
}

void FeedReader::channelChild(const QUrl &base)
{
    const Element &e = m_stack.last();
    // Channel children are taken only from the feed's own namespace: none for RSS 2.0, the RSS 1.0
    // namespace, or the Atom namespace.
    const QString own = m_kind == Kind::Rss ? QString() : m_kind == Kind::Rss1 ? Rss1Ns : AtomNs;
    // atom:link is read in every kind of feed, since RSS channels carry their hub and self links
    // that way.
    if (e.ns == AtomNs && e.name == QLatin1String("link")) {
        linkElement(base, false);
        return;
    }
    if (e.ns != own)
        return;
    if (e.name == QLatin1String("title")) {
        m_doc.title = text();
    } else if (e.name == QLatin1String("description") && m_kind != Kind::Atom) {
        m_doc.description = text();
    } else if (e.name == QLatin1String("subtitle") && m_kind == Kind::Atom) {
        m_doc.description = text();
    } else if (e.name == QLatin1String("link") && m_kind != Kind::Atom) {
        const QString link = text();
        if (link.isEmpty())
            return;
        const QUrl resolved = base.isEmpty() ? QUrl(link) : base.resolved(QUrl(link));
        // A link that is still relative after xml:base gets a warning, but it is still stored,
        // resolved against the document URL.
        if (resolved.isRelative())
            warning(QStringLiteral("The site link \"%1\" is relative").arg(link));
        m_doc.link = m_documentUrl.resolved(resolved).toString();
        m_channelLinkSeen = true;
    }
}

void FeedReader::itemChild(const QUrl &base)
{
    const Element &e = m_stack.last();
    if (e.ns == AtomNs && e.name == QLatin1String("link")) {
        linkElement(base, true);
        return;
    }
    // Dublin Core dates are read as RFC 3339 in every kind of feed.
    if (e.ns == DcNs && e.name == QLatin1String("date")) {
        itemDate(text(), false);
        return;
    }
    switch (m_kind) {
    case Kind::Rss:
        // Namespaced RSS item children other than atom:link and dc:date are skipped.
        if (!e.ns.isEmpty())
            return;
        if (e.name == QLatin1String("pubDate")) {
            // pubDate is read with parseAnyFeedDate, so an RFC 3339 value is accepted too.
            itemDate(text(), true);
        } else if (e.name == QLatin1String("link")) {
            const QString link = text();
            if (!link.isEmpty()) {
                const QUrl resolved = base.isEmpty() ? QUrl(link) : base.resolved(QUrl(link));
                if (resolved.isRelative())
                    m_relativeLinks.add(link);
            }
        }
        return;
    case Kind::Rss1:
        if (e.ns == Rss1Ns && e.name == QLatin1String("link")) {
            const QString link = text();
            if (!link.isEmpty() && (base.isEmpty() ? QUrl(link) : base.resolved(QUrl(link))).isRelative())
                m_relativeLinks.add(link);
        }
        return;
    case Kind::Atom:
        // Both updated and published count, so newest ends up with the later of the two.
        if (e.ns == AtomNs && (e.name == QLatin1String("updated") || e.name == QLatin1String("published")))
            itemDate(text(), false);
        return;
    case Kind::None:
        return;
    }
}

// An atom:link, in Atom itself or in an RSS channel (hub and self). Its own
// xml:base is already part of `base`.
void FeedReader::linkElement(const QUrl &base, bool inItem)
{
    const QXmlStreamAttributes attributes = m_xml.attributes();
    const QString rel = attributes.value(QStringLiteral("rel")).toString().trimmed();
    const QString href = attributes.value(QStringLiteral("href")).toString().trimmed();
    if (href.isEmpty())
        return;
    // A missing or empty rel means alternate.
    const bool alternate = rel.isEmpty() || rel == QLatin1String("alternate");
    if (inItem) {
        // Only the first alternate link of each Atom entry is checked for being relative. In RSS
        // and RSS 1.0 items, atom:link is ignored.
        if (m_kind == Kind::Atom && alternate && !m_itemHasAtomAlternate) {
            m_itemHasAtomAlternate = true;
            if ((base.isEmpty() ? QUrl(href) : base.resolved(QUrl(href))).isRelative())
                m_relativeLinks.add(href);
        }
        return;
    }
    if (rel == QLatin1String("hub")) {
        // The first hub and the first self link are kept, and later ones are ignored.
        if (m_doc.hub.isNull())
            m_doc.hub = absolute(base, href);
    } else if (rel == QLatin1String("self")) {
        if (m_doc.self.isNull())
            m_doc.self = absolute(base, href);
    } else if (alternate && m_kind == Kind::Atom) {
        // The first alternate, or a later one that is the HTML page.
        const QString type = attributes.value(QStringLiteral("type")).toString();
        // For example, an alternate of type application/rss+xml followed by one of type text/html
        // leaves the text/html link as the site link.
        if (!m_channelLinkSeen || type == QLatin1String("text/html")) {
            if (!m_channelLinkSeen
                && (base.isEmpty() ? QUrl(href) : base.resolved(QUrl(href))).isRelative())
                warning(QStringLiteral("The site link \"%1\" is relative").arg(href));
            m_doc.link = absolute(base, href);
            m_channelLinkSeen = true;
        }
    }
}

void FeedReader::itemDate(const QString &value, bool rfc822)
{
    // An empty date element is neither counted as bad nor compared.
    if (value.isEmpty())
        return;
    // rfc822 is set only for RSS pubDate. Every other date is read as RFC 3339 with short forms.
    const FeedDate date = rfc822 ? parseAnyFeedDate(value) : parseRfc3339Date(value, true);
    if (!date.isValid()) {
        m_badDates.add(value);
        return;
    }
    if (!date.warning.isEmpty())
        m_weekdays.add(date.warning);
    // Ends as the latest valid item date found, compared in UTC.
    if (!m_doc.newest.isValid() || date.utc > m_doc.newest)
        m_doc.newest = date.utc;
}

void FeedReader::summarise()
{
    if (m_kind == Kind::None) {
        error(QStringLiteral("The document has no root element"));
        return;
    }
    if (m_doc.title.isEmpty()) {
        // An empty title, description or link is stored as a null QString.
        m_doc.title = QString();
        error(QStringLiteral("The feed has no title"));
    }
    if (m_doc.description.isEmpty())
        m_doc.description = QString();
    if (m_doc.link.isEmpty()) {
        m_doc.link = QString();
        warning(QStringLiteral("The feed has no site link"));
    }
    if (m_doc.items == 0)
        warning(QStringLiteral("The feed has no items"));
    auto more = [](const Tally &t) {
        // A tally of 3 gives " (and 2 more)", and a tally of one adds nothing.
        return t.count > 1 ? QStringLiteral(" (and %1 more)").arg(t.count - 1) : QString();
    };
    if (m_relativeLinks.count > 0)
        warning(QStringLiteral("Item links are relative even after xml:base: \"%1\"%2")
                    .arg(m_relativeLinks.first, more(m_relativeLinks)));
    if (m_badDates.count > 0)
        warning(QStringLiteral("Item dates cannot be read: \"%1\"%2").arg(m_badDates.first, more(m_badDates)));
    if (m_weekdays.count > 0)
        warning(QStringLiteral("Item dates: %1%2").arg(m_weekdays.first, more(m_weekdays)));
}

} // namespace

// True when any problem has Error severity; warnings alone do not count.
bool FeedDocument::hasErrors() const
{
    for (const FeedProblem &p : problems) {
        if (p.severity == FeedProblem::Error)
            return true;
    }
    return false;
}

FeedDocument parseFeed(const QByteArray &bytes, const QUrl &base, const QByteArray &contentType)
{
    FeedDocument doc;
    // Bytes that are only whitespace count as empty and stop here, before decoding.
    if (bytes.trimmed().isEmpty()) {
        doc.problems.append({FeedProblem::Error, QStringLiteral("The document is empty")});
        return doc;
    }
    // An HTML page is reported along with the feeds it declares, and it is not parsed as XML.
    if (looksLikeHtml(bytes, contentType)) {
        doc.isHtml = true;
        doc.alternates = htmlFeedAlternates(bytes, base);
        doc.problems.append({FeedProblem::Error,
                             doc.alternates.isEmpty()
                                 ? QStringLiteral("This is an HTML page, not a feed, and it declares no feed")
                                 : QStringLiteral("This is an HTML page, not a feed; it declares these feeds: %1")
                                       .arg(doc.alternates.join(QStringLiteral(", ")))});
        return doc;
    }
    const DecodedDocument decoded = decodeXmlDocument(bytes, charsetOf(contentType));
    // An encoding problem counts as an error, yet parsing goes on with the decoded text so the
    // rest can still be checked.
    if (!decoded.problem.isEmpty())
        doc.problems.append({FeedProblem::Error, decoded.problem});
    // base serves as the document URL, against which links that xml:base leaves relative are
    // resolved.
    FeedReader reader(base, doc);
    reader.read(decoded.text);
    return doc;
}
