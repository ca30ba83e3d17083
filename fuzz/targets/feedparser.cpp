// The feed parser on any document a server may send: it never throws, and
// what it reports is consistent (a feed has a format, an HTML page lists
// only feeds it declares, counts are not negative, addresses are absolute).
#include "fuzzcheck.h"
#include "targets.h"

#include "submit/feed/feedparser.h"

namespace fuzz {

void feedParser(const std::uint8_t *data, std::size_t size)
{
    Input input(data, size);
    static const QByteArray types[] = { "", "application/rss+xml", "text/html; charset=iso-8859-1",
                                        "application/atom+xml; charset=utf-16", "text/xml", "image/png" };
    const QByteArray contentType = types[input.byte() % 6];
    const QByteArray bytes = input.rest();
    const FeedDocument feed = parseFeed(bytes, QUrl(QStringLiteral("http://feeds.example/dir/feed.xml")), contentType);
    FUZZ_CHECK(feed.items >= 0, QString::number(feed.items));
    // An HTML page is not a feed: it only points to feeds.
    FUZZ_CHECK(!(feed.isHtml && !feed.format.isEmpty()), feed.format);
    FUZZ_CHECK(feed.alternates.isEmpty() || feed.isHtml, show(bytes.left(200)));
    for (const QString &link : { feed.link, feed.self, feed.hub }) {
        if (!link.isEmpty())
            FUZZ_CHECK(!QUrl(link).isRelative(), link);
    }
    for (const QString &alternate : feed.alternates)
        FUZZ_CHECK(!QUrl(alternate).isRelative(), alternate);
    for (const FeedProblem &problem : feed.problems)
        FUZZ_CHECK(!problem.text.isEmpty(), QStringLiteral("a problem without a text"));
    FUZZ_CHECK(!feed.newest.isValid() || feed.newest.timeSpec() == Qt::UTC || feed.newest.offsetFromUtc() == 0,
               feed.newest.toString(Qt::ISODate));
}

} // namespace fuzz
