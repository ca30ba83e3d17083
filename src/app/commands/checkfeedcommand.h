// "rss-submitter check-feed [URL] [--timeout SECONDS]": fetches and reads a
// feed (by default the one of rssetup.ini) and prints what a directory would
// see of it as one JSON object.
#pragma once

enum CheckFeedExit {
    CheckFeedExitOk = 0,          // the feed is usable
    CheckFeedExitFeedErrors = 1,  // a document came and has errors
    CheckFeedExitBadArguments = 2,
    CheckFeedExitNotFetched = 3,  // no document could be fetched, or no URL is set
};

int runCheckFeedCommand(int argc, char *argv[]);
