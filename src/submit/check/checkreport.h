// The site check's results as the headless command prints them: one JSON
// object, or CSV (RFC 4180, UTF-8) with one row per site.
#pragma once

#include "submit/check/sitecheck.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>

QJsonObject siteCheckJson(const SiteCheckResult &result);
// {"sites": [...], "counts": {state: n}} with the sites in the given order;
// counts name only the states that occur.
QJsonObject checkReportJson(const QList<SiteCheckResult> &results);
QByteArray checkReportCsv(const QList<SiteCheckResult> &results);
