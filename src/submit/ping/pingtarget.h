// What a ping announces: the feed's name and site from the feed information,
// or else from the feed itself.
#pragma once

#include "submit/feed/feedparser.h"
#include "submit/feedinfo.h"
#include "submit/ping/pingengine.h"

// `read` is the feed as the feed check read it, or nullptr when it could not
// be fetched (there is then no hub either).
inline PingTarget pingTargetFor(const FeedInfo &info, const FeedDocument *read)
{
    PingTarget target;
    target.feedUrl = info.Url.trimmed();
    target.name = info.Title.trimmed();
    target.site = info.SiteUrl.trimmed();
    if (read) {
        if (target.name.isEmpty())
            target.name = read->title;
        if (target.site.isEmpty())
            target.site = read->link;
        target.hub = read->hub;
    }
    // A service wants some name and address; the feed's own is the last resort.
    if (target.site.isEmpty())
        target.site = target.feedUrl;
    if (target.name.isEmpty())
        target.name = target.site;
    return target;
}
