// Reads a fetched feed document: RSS 0.91, 0.92 and 2.0, RSS 1.0 (RDF) and
// Atom 1.0, in one streaming pass, and notes what a directory would reject
// (errors) or a reader would trip on (warnings). An HTML page in place of a
// feed gives the feeds it declares instead.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

struct FeedProblem
{
    enum Severity { Error, Warning };
    Severity severity = Error;
    QString text;

    bool operator==(const FeedProblem &) const = default;
};

struct FeedDocument
{
    // "RSS 0.91", "RSS 0.92", "RSS 2.0", "RSS 1.0", "Atom 1.0"; null when
    // the document is not a feed of these.
    QString format;
    // Null when the feed does not have them. Addresses are absolute.
    QString title;
    QString link;
    QString description;
    QString hub;
    QString self;
    int items = 0;
    QDateTime newest; // of the items' dates, UTC; invalid when none
    bool isHtml = false;
    QStringList alternates; // the feeds an HTML page declares
    QList<FeedProblem> problems;

    bool hasErrors() const;
};

// `base` is the document's address (the final one, after redirects): the
// feed's own links are made absolute against it. `contentType` is the
// answer's Content-Type, when there is one. Never throws; any input gives a
// document with its problems listed.
FeedDocument parseFeed(const QByteArray &bytes, const QUrl &base, const QByteArray &contentType = {});
