// "rss-submitter ping [--jobs N] [--timeout SECONDS] [--force]": tells the
// ping services of pingservers.dat, and the feed's WebSub hub, that the feed
// of rssetup.ini changed, and prints each one's result as JSON.
#pragma once

#include "submit/ping/pingengine.h"

#include <QJsonObject>

enum PingExit {
    PingExitOk = 0,          // every service was tried or skipped
    PingExitBadArguments = 2,
    PingExitNoInput = 3,     // pingservers.dat cannot be read, or no feed URL is set
};

// {"feed", "services": [{"url", "result", "method", "message"}], "hub"}
QJsonObject pingReportJson(const QString &feedUrl, const QList<PingServiceResult> &services,
                           const std::optional<PingServiceResult> &hub);

int runPingCommand(int argc, char *argv[]);
