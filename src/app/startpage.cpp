/*
 * Builds the start page as one UTF-8 HTML document with a title, fixed instructions, a feed table,
 * a "Next site to do" link and a table of site counts by state. Every text taken from the feed,
 * the states or the product title is HTML-escaped. Every link address comes from the caller's
 * `command` callback, so the page does not know how commands are addressed or checked.
 */
#include "app/startpage.h"

#include "core/appinfo.h"
#include "submit/ledger/ledger.h"

namespace {
QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// Label and value are both escaped. An empty value shows the markup "not set" instead, so the row
// still appears.
QString feedRow(const QString &label, const QString &value)
{
    return QStringLiteral("<tr><th>%1</th><td>%2</td></tr>\n")
        .arg(escaped(label), value.isEmpty() ? QStringLiteral("<em>not set</em>") : escaped(value));
}
} // namespace

QByteArray startPageHtml(const FeedInfo &feed, const QHash<QString, int> &counts,
                         const std::function<QUrl(const QString &path, const QString &state)> &command)
{
    QString html;
    html += QStringLiteral(
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>\n"
        "<style>body{font-family:sans-serif;margin:2em;max-width:50em}"
        "th{text-align:left;padding-right:1em;font-weight:normal;color:#555}"
        "table.counts td{padding-right:1.5em}"
        "a.next{display:inline-block;margin:1em 0;padding:.5em 1em;background:#2e7d32;color:#fff;"
        "text-decoration:none;border-radius:4px}</style></head>\n<body>\n<h1>%1</h1>\n")
                .arg(escaped(appinfo::ProductTitle));
    html += QStringLiteral(
        "<h2>How to begin</h2>\n<ol>\n"
        "<li>Enter your feed information with <b>RSS &gt; RSS feeds...</b>.</li>\n"
        "<li>Press <b>Next site to do</b> (F4): the next directory opens in a tab and is filled for you.</li>\n"
        "<li>Check the page, log in or add what was missed, then <b>Submission &gt; Submit form</b>.</li>\n"
        "</ol>\n");
    html += QStringLiteral("<h2>Your feed</h2>\n<table>\n");
    html += feedRow(QStringLiteral("Feed URL"), feed.Url);
    html += feedRow(QStringLiteral("E-mail"), feed.EMail);
    html += feedRow(QStringLiteral("Category"), feed.Category);
    // URL, e-mail and category always get a row, even when they are empty; title and site get one
    // only when set.
    if (!feed.Title.isEmpty())
        html += feedRow(QStringLiteral("Title"), feed.Title);
    if (!feed.SiteUrl.isEmpty())
        html += feedRow(QStringLiteral("Site"), feed.SiteUrl);
    html += QStringLiteral("</table>\n");
    // The command address is escaped as well, because a query with several items contains "&",
    // which must be written as "&amp;" inside the attribute.
    html += QStringLiteral("<p><a class=\"next\" id=\"next\" href=\"%1\">Next site to do</a></p>\n")
                .arg(escaped(command(QStringLiteral("next"), QString()).toString(QUrl::FullyEncoded)));
    html += QStringLiteral("<h2>Sites</h2>\n<table class=\"counts\">\n");
    int total = 0;
    // Rows follow the order of ledgerstate::all(), and a state missing from `counts` reads as 0. A
    // state with no sites gets no row but still adds to the total: counts A=3 and B=0 give one row
    // for A and an "all" count of 3.
    for (const QString &state : ledgerstate::all()) {
        const int n = counts.value(state);
        total += n;
        if (n == 0)
            continue;
        html += QStringLiteral("<tr><td><a class=\"state\" data-state=\"%1\" href=\"%2\">%1</a></td><td>%3</td></tr>\n")
                    .arg(escaped(state),
                         escaped(command(QStringLiteral("report"), state).toString(QUrl::FullyEncoded)),
                         QString::number(n));
    }
    // The "all" row is always written, even when the total is 0, and its empty state asks the
    // report for every state.
    html += QStringLiteral("<tr><td><a class=\"state\" data-state=\"\" href=\"%1\">all</a></td><td>%2</td></tr>\n")
                .arg(escaped(command(QStringLiteral("report"), QString()).toString(QUrl::FullyEncoded)),
                     QString::number(total));
    html += QStringLiteral("</table>\n</body></html>\n");
    return html.toUtf8();
}
