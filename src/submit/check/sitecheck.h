// The site check: what a directory site's page is (alive, fillable, behind a
// login or a captcha, parked, moved, dead), worked out without writing into
// it. This file holds the plain rules; siteprobe.h reads a real page.
#pragma once

#include "submit/feedinfo.h"
#include "submit/memorydocument.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace sitecheck {

// The states of a checked site; the first rule that applies wins, in this
// order.
inline const QString Timeout = QStringLiteral("timeout");
inline const QString Gone = QStringLiteral("gone");
inline const QString Error = QStringLiteral("error");
inline const QString Parked = QStringLiteral("parked");
inline const QString Moved = QStringLiteral("moved");
inline const QString Ready = QStringLiteral("ready");
inline const QString Login = QStringLiteral("login");
inline const QString NoForm = QStringLiteral("no-form");

// Every state, in rule order.
const QStringList &states();

// True for a state of a site whose page loaded (the facts of its page mean
// something).
bool isLoadedState(const QString &state);

} // namespace sitecheck

struct SubmitButton
{
    QString name;
    QString value;
};

// What the check found about one site.
struct SiteCheckResult
{
    QString url;      // as listed
    QString finalUrl; // after redirects; empty when nothing answered
    QString state;
    std::optional<int> httpStatus; // null only when nothing answered
    QString error;    // why the load failed; empty otherwise
    QString title;
    // The names of the fields the fill would write each feed value into, in
    // document order.
    QStringList wouldFillUrl;
    QStringList wouldFillEmail;
    QStringList wouldFillCategory;
    int checkboxes = 0;     // check boxes and radio buttons the fill would tick
    int passwordFields = 0;
    std::optional<SubmitButton> submit; // what Submit form would click
    bool captcha = false;
    QString signature;      // of the form controls; empty when not loaded
    std::optional<bool> changed; // against the previous check's signature
    qint64 ms = 0;          // time the check of this site took
};

// How the load of a site's main document ended.
struct LoadOutcome
{
    enum class Kind {
        Loaded,   // the document arrived (maybe with parts still loading)
        TimedOut, // the document had not arrived by the deadline
        Failed,   // the load failed: no host, refused, an HTTP error...
    };
    Kind kind = Kind::Loaded;
    QUrl finalUrl;
    std::optional<int> httpStatus;
    int netError = 0;    // the engine's network error number (negative) or 0
    QString engineText;  // the engine's own description of a failure
};

// The state of a site whose load did not give a document (timeout, gone or
// error), with the text for `error`.
struct FailureVerdict
{
    QString state;
    QString error;
};
FailureVerdict failureVerdict(const LoadOutcome &outcome, int timeoutMs);

// True when the page's text says the domain is parked or for sale.
bool looksParked(const QString &pageText);

// True when the final address's host differs from the listed one's, a
// leading "www." ignored on both.
bool hostMoved(const QUrl &listed, const QUrl &final);

// The listed address as the check loads it.
QUrl siteUrl(const QString &listedAddress);

// One form control as the signature sees it.
struct FormControl
{
    QList<int> frame; // frame index path; {} for the top document
    QString tag;
    QString type;
    QString name;
};
// A stable hash (hex) of the controls: frame path, tag, type and name of
// each, in order.
QString formSignature(const QList<FormControl> &controls);

// What the fill would do to a page, found by running it on a copy of the
// page's snapshot; nothing is applied to the page.
struct DryRunFacts
{
    QStringList url;
    QStringList email;
    QStringList category;
    int fieldsWritten = 0; // text fields (and lists) the fill would write
    int checkboxes = 0;
    int passwordFields = 0; // in the documents the fill would process
    std::optional<SubmitButton> submit;
};
DryRunFacts dryRunFill(const DocumentData &snapshot, const FeedInfo &feed);

// The state of a site whose document arrived.
QString loadedState(const SiteCheckResult &facts, const QUrl &listed, const QString &pageText,
                    int fieldsWritten);

Q_DECLARE_METATYPE(SiteCheckResult)
