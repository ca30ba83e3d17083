// A web page in place of a feed: most pages name their feeds in
// <link rel="alternate" type="application/rss+xml" href="...">, which is
// what the user meant to give us.
#pragma once

#include <QByteArray>
#include <QStringList>
#include <QUrl>

// Whether the bytes are an HTML page rather than an XML feed: a doctype or
// root element "html", or an HTML content type with no feed root element.
bool looksLikeHtml(const QByteArray &bytes, const QByteArray &contentType);

// The absolute addresses of the RSS and Atom feeds the page declares, in
// page order without repeats; relative ones are resolved against the page's
// <base href> if it has one, else against `pageUrl`.
QStringList htmlFeedAlternates(const QByteArray &html, const QUrl &pageUrl);
