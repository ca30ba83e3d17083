// "rss-submitter report [--format csv|json]": prints the submission ledger
// without a window and without contacting a running copy.
#pragma once

enum ReportExit { ReportExitOk = 0, ReportExitBadArguments = 2, ReportExitUnreadable = 3 };

int runReportCommand(int argc, char *argv[]);
