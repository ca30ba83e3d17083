/*
 * Finds the feeds an HTML page names, for when a feed address turns out to be a web page.
 * looksLikeHtml decides from the first element in the bytes, and uses the Content-Type only when
 * that element is no feed root. htmlFeedAlternates walks the page's start tags with forEachTag, a
 * tolerant scanner that keeps each tag's name and attributes, and collects the alternate links
 * typed as RSS or Atom. Those addresses are resolved only after the walk, against the page's first
 * <base href> or else the page address.
 */
#include "submit/feed/htmlalternates.h"

#include <QHash>
#include <QString>

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == ':'
        || c == '_';
}

// The few character references that occur in addresses.
QString decodeEntities(const QString &value)
{
    if (!value.contains(QLatin1Char('&')))
        return value;
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != QLatin1Char('&')) {
            out += value[i];
            continue;
        }
        // A reference runs from the '&' to the next ';'. An unknown name, or an '&' with no ';'
        // after it, is copied as a plain '&' and scanning goes on; a known one moves i to the ';'.
        // Example: "a&amp;b&x" gives "a&b&x".
        const qsizetype semi = value.indexOf(QLatin1Char(';'), i);
        const QString name = semi > i ? value.mid(i + 1, semi - i - 1) : QString();
        QChar replacement;
        if (name == QLatin1String("amp"))
            replacement = QLatin1Char('&');
        else if (name == QLatin1String("quot"))
            replacement = QLatin1Char('"');
        else if (name == QLatin1String("apos") || name == QLatin1String("#39"))
            replacement = QLatin1Char('\'');
        else if (name == QLatin1String("lt"))
            replacement = QLatin1Char('<');
        else if (name == QLatin1String("gt"))
            replacement = QLatin1Char('>');
        if (replacement.isNull()) {
            out += value[i];
        } else {
            out += replacement;
            i = semi;
        }
    }
    return out;
}

struct Tag
{
    QByteArray name; // lower case
    QHash<QByteArray, QString> attributes; // lower-case names
};

// Walks the start tags of a page, skipping comments and the insides of
// script and style elements, and hands each to `visit`.
template<typename Visit>
void forEachTag(const QByteArray &html, Visit visit)
{
    const qsizetype n = html.size();
    // This lower-case copy lets the closing script or style tag be found in any case; toLower
    // keeps each byte in place, so its positions match those in html.
    const QByteArray lower = html.toLower();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype lt = html.indexOf('<', i);
        if (lt < 0 || lt + 1 >= n)
            return;
        i = lt + 1;
        // A comment is skipped whole, so tags written inside it are not visited; an unterminated
        // comment ends the walk.
        if (html.mid(i, 3) == "!--") {
            const qsizetype end = html.indexOf("-->", i + 3);
            if (end < 0)
                return;
            i = end + 3;
            continue;
        }
        // The tag name is the run of name characters right after '<'. When there is none, i is
        // already past the '<', and the search resumes from there.
        qsizetype p = i;
        while (p < n && isNameChar(html[p]))
            ++p;
        if (p == i)
            continue; // "</...", "<!DOCTYPE", a lone "<"
        Tag tag;
        tag.name = html.mid(i, p - i).toLower();
        // Attributes up to the closing ">".
        for (;;) {
            while (p < n && (isSpace(html[p]) || html[p] == '/'))
                ++p;
            if (p >= n || html[p] == '>')
                break;
            const qsizetype nameStart = p;
            while (p < n && !isSpace(html[p]) && html[p] != '=' && html[p] != '>' && html[p] != '/')
                ++p;
            const QByteArray name = html.mid(nameStart, p - nameStart).toLower();
            while (p < n && isSpace(html[p]))
                ++p;
            QByteArray value;
            if (p < n && html[p] == '=') {
                ++p;
                while (p < n && isSpace(html[p]))
                    ++p;
                // A quoted value runs to the matching quote and may hold spaces and '>'. Without a
                // closing quote it takes the rest of the input, and p lands past the end, which
                // ends both the tag and the walk.
                if (p < n && (html[p] == '"' || html[p] == '\'')) {
                    const char quote = html[p];
                    const qsizetype close = html.indexOf(quote, p + 1);
                    const qsizetype end = close < 0 ? n : close;
                    value = html.mid(p + 1, end - p - 1);
                    p = end + 1;
                } else {
                    const qsizetype valueStart = p;
                    while (p < n && !isSpace(html[p]) && html[p] != '>')
                        ++p;
                    value = html.mid(valueStart, p - valueStart);
                }
            }
            if (!name.isEmpty() && !tag.attributes.contains(name))
                tag.attributes.insert(name, decodeEntities(QString::fromUtf8(value)));
            if (p == nameStart)
                ++p; // never stall on a stray character
        }
        // i moves past the '>' before the visit, so a tag cut off by the end of input is still
        // visited.
        i = p + 1;
        visit(tag);
        // Script and style bodies are jumped to their closing tag, so markup inside them is never
        // visited; with no closing tag the walk ends. i lands on that tag's '<', which the next
        // round passes as a nameless tag.
        if (tag.name == "script" || tag.name == "style") {
            const qsizetype end = lower.indexOf("</" + tag.name, i);
            if (end < 0)
                return;
            i = end;
        }
    }
}

} // namespace

bool looksLikeHtml(const QByteArray &bytes, const QByteArray &contentType)
{
    // Only the first 4096 bytes are read, lower-cased so names match in any case; a leading UTF-8
    // byte-order mark is dropped.
    QByteArray head = bytes.left(4096).toLower();
    if (head.startsWith("\xef\xbb\xbf"))
        head.remove(0, 3);
    // The first element, past the declaration, comments and the doctype.
    qsizetype i = 0;
    QByteArray root;
    while (i < head.size()) {
        const qsizetype lt = head.indexOf('<', i);
        if (lt < 0)
            break;
        if (head.mid(lt, 4) == "<!--") {
            const qsizetype end = head.indexOf("-->", lt + 4);
            i = end < 0 ? head.size() : end + 3;
            continue;
        }
        if (head.mid(lt, 2) == "<?") {
            i = lt + 2;
            continue;
        }
        // A doctype naming html settles the matter; any other doctype is passed, and the search
        // goes on to the first element.
        if (head.mid(lt, 9) == "<!doctype") {
            qsizetype p = lt + 9;
            while (p < head.size() && isSpace(head[p]))
                ++p;
            if (head.mid(p, 4) == "html")
                return true;
            i = p;
            continue;
        }
        qsizetype p = lt + 1;
        while (p < head.size() && isNameChar(head[p]))
            ++p;
        root = head.mid(lt + 1, p - lt - 1);
        break;
    }
    if (root == "html" || root == "head" || root == "body")
        return true;
    const bool feedRoot = root == "rss" || root == "feed" || root.endsWith(":rdf") || root == "rdf"
        || root.endsWith(":feed") || root.endsWith(":rss");
    // Only the media type counts: "text/html; charset=utf-8" gives "text/html". An rss root served
    // as text/html is still a feed, while a head with no element leaves root empty, so the content
    // type decides.
    const QByteArray type = contentType.split(';').first().trimmed().toLower();
    return !feedRoot && (type == "text/html" || type == "application/xhtml+xml");
}

QStringList htmlFeedAlternates(const QByteArray &html, const QUrl &pageUrl)
{
    QUrl base = pageUrl;
    bool baseSeen = false;
    QStringList hrefs;
    forEachTag(html, [&](const Tag &tag) {
        // Only the first <base> with an href counts. It is resolved against the page address, so a
        // relative base works too.
        if (tag.name == "base" && !baseSeen && tag.attributes.contains("href")) {
            baseSeen = true;
            base = pageUrl.resolved(QUrl(tag.attributes.value("href").trimmed()));
            return;
        }
        if (tag.name != "link")
            return;
        const QStringList rel = tag.attributes.value("rel").toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString type = tag.attributes.value("type").section(QLatin1Char(';'), 0, 0).trimmed().toLower();
        const QString href = tag.attributes.value("href").trimmed();
        if (rel.contains(QLatin1String("alternate")) && !href.isEmpty()
            && (type == QLatin1String("application/rss+xml") || type == QLatin1String("application/atom+xml")))
            hrefs.append(href);
    });
    // Resolving waits until the whole page has been walked, so a <base> placed after the links
    // still applies. Example: href "feed.xml" on a page at /blog/post resolves to /blog/feed.xml.
    QStringList out;
    for (const QString &href : hrefs) {
        // An address that is not one (a comma in its host...) resolves to
        // nothing: it is no feed to offer.
        const QUrl resolved = base.resolved(QUrl(href));
        if (!resolved.isValid() || resolved.isRelative())
            continue;
        const QString absolute = resolved.toString(QUrl::FullyEncoded);
        if (!absolute.isEmpty() && !out.contains(absolute))
            out.append(absolute);
    }
    return out;
}
