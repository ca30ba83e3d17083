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
};
