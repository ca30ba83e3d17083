// The feed information written into directory sites' forms.
#pragma once

#include <QString>

struct FeedInfo
{
    QString Category;
    QString Url;
    QString EMail;
    // What the label-reading matcher and the feed tools also use.
    QString Title;
    QString SiteUrl;
    QString Description;
    QString Tags;
    QString Owner;
    // How the fields of a page are matched: false, the keywords in their
    // names (the default); true, what their labels say (the smart matcher).
    bool SmartFill = false;
};
