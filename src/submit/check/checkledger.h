// A site check's result in the submission ledger.
#pragma once

#include "submit/check/sitecheck.h"

class Ledger;

// Sets `result.changed` against the signature the ledger holds from the
// site's previous check (null on the first check and for a site that did not
// load), then records the check as an event of the site.
void recordSiteCheck(Ledger &ledger, SiteCheckResult &result);
