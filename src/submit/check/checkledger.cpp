/*
 * Stores one site check in the ledger, first comparing its form signature with the one from the
 * site's previous check.
 */
#include "submit/check/checkledger.h"

#include "submit/check/checkreport.h"
#include "submit/ledger/ledger.h"

void recordSiteCheck(Ledger &ledger, SiteCheckResult &result)
{
    result.changed.reset();
    // An empty signature leaves changed null, and so does a site with no earlier signature in the
    // ledger.
    if (!result.signature.isEmpty()) {
        if (const std::optional<QString> previous = ledger.lastCheckSignature(result.url))
            result.changed = *previous != result.signature;
    }
    SiteCheckRecord record;
    record.state = result.state;
    record.finalUrl = result.finalUrl;
    record.httpStatus = result.httpStatus;
    record.error = result.error;
    record.title = result.title;
    record.captcha = result.captcha;
    record.signature = result.signature;
    // The rest of what the check found, as the command prints it.
    QJsonObject detail = siteCheckJson(result);
    // Keys already stored in the record's own fields are removed, so the detail does not repeat
    // them.
    for (const char *shown : {"url", "final_url", "state", "http_status", "error", "title", "captcha", "signature"})
        detail.remove(QLatin1String(shown));
    record.detail = detail;
    ledger.recordCheck(result.url, record);
}
