/*
 * Classifies a site from one load. failureVerdict names the state and text of a load that failed,
 * and loadedState grades a page that loaded, checking for parked, moved, ready, login and no-form
 * in a fixed order. dryRunFill runs the form filler on deep copies of a page snapshot three times:
 * once with the real feed values, once with marker values and once in submit mode. It reads the
 * recorded operations to learn which fields would be filled, which boxes ticked and which button
 * clicked, without touching the page. formSignature hashes the form controls so that a later check
 * can tell whether the form changed.
 */
#include "submit/check/sitecheck.h"

#include "submit/dispatcher.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>
#include <QRegularExpression>

#include <array>
#include <memory>

namespace sitecheck {

const QStringList &states()
{
    static const QStringList all{Timeout, Gone, Error, Parked, Moved, Ready, Login, NoForm};
    return all;
}

// An empty state counts as not loaded, as do the three failure states; every other state means the
// page loaded.
bool isLoadedState(const QString &state)
{
    return state != Timeout && state != Gone && state != Error && !state.isEmpty();
}

} // namespace sitecheck

namespace {

// The engine's network error numbers the verdict tells apart.
constexpr int kNetAborted = -3;
constexpr int kNetTimedOut = -7;
constexpr int kNetConnectionClosed = -100;
constexpr int kNetConnectionReset = -101;
constexpr int kNetConnectionRefused = -102;
constexpr int kNetNameNotResolved = -105;
constexpr int kNetInternetDisconnected = -106;
constexpr int kNetSslProtocolError = -107;
constexpr int kNetAddressUnreachable = -109;
constexpr int kNetConnectionTimedOut = -118;
constexpr int kNetNameResolutionFailed = -137;
constexpr int kNetEmptyResponse = -324;
constexpr int kNetTooManyRedirects = -310;

// Codes not listed give an empty reason, and the verdict then shows only the number.
QString httpReason(int status)
{
    switch (status) {
    case 400: return QStringLiteral("Bad Request");
    case 401: return QStringLiteral("Unauthorized");
    case 403: return QStringLiteral("Forbidden");
    case 404: return QStringLiteral("Not Found");
    case 405: return QStringLiteral("Method Not Allowed");
    case 408: return QStringLiteral("Request Timeout");
    case 410: return QStringLiteral("Gone");
    case 429: return QStringLiteral("Too Many Requests");
    case 500: return QStringLiteral("Internal Server Error");
    case 502: return QStringLiteral("Bad Gateway");
    case 503: return QStringLiteral("Service Unavailable");
    case 504: return QStringLiteral("Gateway Timeout");
    default: return QString();
    }
}

// Example: -105 gives "host not found", and -250 falls in the certificate range and gives "TLS
// certificate error (-250)". An unlisted error keeps the engine's text without tags and with its
// blanks collapsed, with the number appended.
QString networkText(int error, const QString &engineText)
{
    switch (error) {
    case kNetConnectionRefused: return QStringLiteral("connection refused");
    case kNetNameNotResolved:
    case kNetNameResolutionFailed: return QStringLiteral("host not found");
    case kNetAborted: return QStringLiteral("the load was cancelled");
    case kNetTimedOut:
    case kNetConnectionTimedOut: return QStringLiteral("the connection timed out");
    case kNetConnectionClosed: return QStringLiteral("the connection was closed");
    case kNetConnectionReset: return QStringLiteral("the connection was reset");
    case kNetInternetDisconnected: return QStringLiteral("no network connection");
    case kNetAddressUnreachable: return QStringLiteral("address unreachable");
    case kNetSslProtocolError: return QStringLiteral("TLS protocol error");
    case kNetEmptyResponse: return QStringLiteral("empty response");
    case kNetTooManyRedirects: return QStringLiteral("too many redirects");
    default: break;
    }
    // Certificate errors are numbered from -200 to -299.
    if (error <= -200 && error > -300)
        return QStringLiteral("TLS certificate error (%1)").arg(error);
    // The engine's own text is a fragment of its error page: keep its words.
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    QString text = engineText;
    text.remove(tags);
    text = text.simplified();
    if (text.isEmpty())
        return QStringLiteral("network error %1").arg(error);
    return QStringLiteral("%1 (network error %2)").arg(text).arg(error);
}

// Copying DocumentData copies the frame pointers, so child documents would still be shared. Each
// frame gets its own copy, recursively, so a dry run's edits cannot reach the snapshot.
std::shared_ptr<DocumentData> deepCopy(const DocumentData &data)
{
    auto copy = std::make_shared<DocumentData>(data);
    for (FrameData &frame : copy->frames) {
        if (frame.document)
            frame.document = deepCopy(*frame.document);
    }
    return copy;
}

// The path lists frame indices from the top document down. An empty path is the top document
// itself, and an index out of range or a frame without a document gives nullptr.
const DocumentData *documentAt(const DocumentData &top, const QList<int> &path)
{
    const DocumentData *document = &top;
    for (int index : path) {
        if (index < 0 || index >= document->frames.size())
            return nullptr;
        document = document->frames[index].document.get();
        if (!document)
            return nullptr;
    }
    return document;
}

const ElementData *elementAt(const DocumentData &top, const QList<int> &path, int index)
{
    const DocumentData *document = documentAt(top, path);
    if (!document || index < 0 || index >= document->elements.size())
        return nullptr;
    return &document->elements[index];
}

struct DryRun
{
    ProcessResult process;
    QList<DocumentOp> ops;
};

// Runs the filler on a MemoryDocument over a fresh copy, which records each operation. The user
// name and password callbacks return empty text.
DryRun runOnCopy(const DocumentData &snapshot, const QString &mode, const FeedInfo &feed)
{
    MemoryDocument document(deepCopy(snapshot));
    ProcessContext context;
    context.feed = feed;
    context.userName = [] { return QString(); };
    context.password = [] { return QString(); };
    // The button Submit form would click, also where it would first ask
    // about an empty captcha field.
    context.submitDespiteEmptyCaptcha = true;
    DryRun run;
    run.process = ProcessPage(&document, mode, context);
    run.ops = document.operations();
    return run;
}

using FeedField = QString FeedInfo::*;
// The three values the check reports, in the order of the report.
const std::array<FeedField, 3> kReported{&FeedInfo::Url, &FeedInfo::EMail, &FeedInfo::Category};

// Values no page field holds: they tell which feed value a write carries.
FeedInfo markerFeed(const FeedInfo &feed)
{
    // Only the three reported values are replaced; every other feed value is kept.
    FeedInfo marked = feed;
    marked.Url = QStringLiteral("\u2063varembra-check-url\u2063");
    marked.EMail = QStringLiteral("\u2063varembra-check-email\u2063");
    marked.Category = QStringLiteral("\u2063varembra-check-category\u2063");
    return marked;
}

} // namespace

// Order matters: a timeout wins over everything, then an HTTP status of 400 or more, then the
// network error. Example: 404 gives Gone with "HTTP 404 Not Found", 499 gives Error with "HTTP
// 499", and a timeout of 2500 ms reads "no answer within 2.5 s".
FailureVerdict failureVerdict(const LoadOutcome &outcome, int timeoutMs)
{
    if (outcome.kind == LoadOutcome::Kind::TimedOut) {
        return {sitecheck::Timeout,
                QStringLiteral("no answer within %1 s").arg(QString::number(timeoutMs / 1000.0))};
    }
    if (outcome.httpStatus && *outcome.httpStatus >= 400) {
        const int status = *outcome.httpStatus;
        const QString reason = httpReason(status);
        const QString text = reason.isEmpty() ? QStringLiteral("HTTP %1").arg(status)
                                              : QStringLiteral("HTTP %1 %2").arg(status).arg(reason);
        return {status == 404 || status == 410 ? sitecheck::Gone : sitecheck::Error, text};
    }
    const int error = outcome.netError;
    // Only a refused connection or an unresolvable host means the site is gone; every other
    // network error gives Error.
    const bool gone = error == kNetConnectionRefused || error == kNetNameNotResolved
        || error == kNetNameResolutionFailed;
    return {gone ? sitecheck::Gone : sitecheck::Error, networkText(error, outcome.engineText)};
}

bool looksParked(const QString &pageText)
{
    // What parking and domain-sale pages say of themselves.
    static const std::array<QLatin1String, 22> phrases{
        QLatin1String("domain is for sale"),
        QLatin1String("buy this domain"),
        QLatin1String("this domain may be for sale"),
        QLatin1String("domain parking"),
        QLatin1String("domain name is for sale"),
        QLatin1String("this domain is parked"),
        QLatin1String("domain has been parked"),
        QLatin1String("this domain has expired"),
        QLatin1String("domain name has expired"),
        QLatin1String("parked free"),
        QLatin1String("parked domain"),
        QLatin1String("this web page is parked"),
        QLatin1String("this page is parked"),
        QLatin1String("is parked free of charge"),
        QLatin1String("make an offer on this domain"),
        QLatin1String("inquire about this domain"),
        QLatin1String("this domain is available for purchase"),
        QLatin1String("this domain name may be for sale"),
        QLatin1String("purchase this domain"),
        QLatin1String("the domain owner may be willing to sell"),
        QLatin1String("domain for sale"),
        QLatin1String("get this domain"),
    };
    // Line breaks and runs of blanks between words count as one space.
    const QString text = pageText.simplified();
    // A phrase matches anywhere in the text, in any case, so a page that merely quotes one of them
    // also counts as parked.
    for (QLatin1String phrase : phrases) {
        if (text.contains(phrase, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool hostMoved(const QUrl &listed, const QUrl &final)
{
    auto bare = [](const QUrl &url) {
        QString host = url.host().toLower();
        if (host.endsWith(QLatin1Char('.')))
            host.chop(1);
        if (host.startsWith(QLatin1String("www.")))
            host.remove(0, 4);
        return host;
    };
    if (final.isEmpty() || final.host().isEmpty())
        return false;
    return bare(listed) != bare(final);
}

QUrl siteUrl(const QString &listedAddress)
{
    return QUrl::fromUserInput(listedAddress.trimmed());
}

// Each control adds a line made of its frame path, then its tag, type and name, each prefixed by
// its byte length. Frame [1], input, text, q gives 1. then tab 5:input tab 4:text tab 1:q and a
// line feed. Values are not hashed, so filled fields leave the signature unchanged, while a change
// in the order of controls changes it.
QString formSignature(const QList<FormControl> &controls)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const FormControl &control : controls) {
        QByteArray line;
        for (int index : control.frame)
            line += QByteArray::number(index) + '.';
        // Fields are separated by a character no tag, type or name holds in
        // practice; the lengths keep even such names apart.
        for (const QString *part : {&control.tag, &control.type, &control.name}) {
            const QByteArray bytes = part->toUtf8();
            line += '\t' + QByteArray::number(bytes.size()) + ':' + bytes;
        }
        hash.addData(line + '\n');
    }
    return QString::fromLatin1(hash.result().toHex());
}

DryRunFacts dryRunFill(const DocumentData &snapshot, const FeedInfo &feed)
{
    DryRunFacts facts;
    const DryRun fill = runOnCopy(snapshot, QString(), feed);
    // The same run with values no field holds tells which feed value each
    // write carries even when two values are equal (or both empty).
    const DryRun marked = runOnCopy(snapshot, QString(), markerFeed(feed));
    const FeedInfo markers = markerFeed(feed);
    // Maps a field, as frame path and element index, to the reported value its marker write
    // carried: 0 for URL, 1 for e-mail, 2 for category.
    QHash<QPair<QList<int>, int>, int> markedField;
    for (const DocumentOp &op : marked.ops) {
        if (op.kind != DocumentOp::Kind::SetValue)
            continue;
        for (int f = 0; f < int(kReported.size()); ++f) {
            if (op.value == markers.*kReported[f])
                markedField.insert({op.frame, op.index}, f);
        }
    }

    QList<QStringList *> lists{&facts.url, &facts.email, &facts.category};
    QSet<QPair<QList<int>, int>> written;
    // Ticks count on every SetChecked with true. Only the first value write to a field counts, so
    // a field written twice is reported once.
    for (const DocumentOp &op : fill.ops) {
        const QPair<QList<int>, int> key{op.frame, op.index};
        if (op.kind == DocumentOp::Kind::SetChecked) {
            if (op.checked)
                ++facts.checkboxes;
            continue;
        }
        if (op.kind != DocumentOp::Kind::SetValue || written.contains(key))
            continue;
        written.insert(key);
        ++facts.fieldsWritten;
        int field = markedField.value(key, -1);
        // Fields the marker run did not tag fall back to a comparison with the real values, taking
        // the first match in report order: if URL and e-mail are equal, URL wins.
        for (int f = 0; field < 0 && f < int(kReported.size()); ++f) {
            if (op.value == feed.*kReported[f])
                field = f;
        }
        const ElementData *element = elementAt(snapshot, op.frame, op.index);
        // The smart matcher picks a category list's option by the category's
        // text (which the markers have not) and writes the option's value.
        if (field < 0 && element && element->tag == QLatin1String("select"))
            field = 2;
        // A write to an element the snapshot lacks still counts in fieldsWritten but names no
        // field.
        if (field >= 0 && element)
            lists[field]->append(element->name);
    }

    // Password inputs count only in documents the fill processed, with the type compared in any
    // case.
    for (const QList<int> &path : std::as_const(fill.process.processedDocuments)) {
        const DocumentData *document = documentAt(snapshot, path);
        if (!document)
            continue;
        for (const ElementData &element : document->elements) {
            if (element.isInput() && element.type.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0)
                ++facts.passwordFields;
        }
    }

    // The submit-mode run is read only for clicks.
    const DryRun submit = runOnCopy(snapshot, QStringLiteral("submit"), feed);
    for (const DocumentOp &op : submit.ops) {
        if (op.kind != DocumentOp::Kind::Click)
            continue;
        // Should it click in several frames, the last click is reported.
        if (const ElementData *element = elementAt(snapshot, op.frame, op.index))
            facts.submit = SubmitButton{element->name, element->value};
    }
    return facts;
}

QString loadedState(const SiteCheckResult &facts, const QUrl &listed, const QString &pageText,
                    int fieldsWritten)
{
    // Parked wins over all other states, so a login form on a domain-sale page is Parked. Written
    // fields win over password fields, so a page with both is Ready.
    if (looksParked(pageText) || looksParked(facts.title))
        return sitecheck::Parked;
    if (hostMoved(listed, QUrl(facts.finalUrl)))
        return sitecheck::Moved;
    if (fieldsWritten > 0)
        return sitecheck::Ready;
    if (facts.passwordFields > 0)
        return sitecheck::Login;
    return sitecheck::NoForm;
}
