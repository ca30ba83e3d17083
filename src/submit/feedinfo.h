// The feed information written into directory sites' forms.
#pragma once

#include <QString>

struct FeedInfo
{
    QString Category;
    QString Url;
    QString EMail;
};
