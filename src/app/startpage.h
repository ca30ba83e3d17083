// The program's start page: the product, how to begin, the feed
// information, the sites counted by state (each count opens the report
// filtered) and "Next site to do".
#pragma once

#include "submit/feedinfo.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>

#include <functional>

// `command(path, state)` gives the address of a command link: "next", or
// "report" with a state (empty: every state).
QByteArray startPageHtml(const FeedInfo &feed, const QHash<QString, int> &counts,
                         const std::function<QUrl(const QString &path, const QString &state)> &command);
