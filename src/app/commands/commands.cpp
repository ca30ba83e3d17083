/*
 * Holds the one table of headless commands. Both the program's --help (through headlessCommands)
 * and the start-up dispatch (through findHeadlessCommand) read this table, so a row added to
 * kCommands is listed and runnable at once. Each row pairs the name typed after the program's name
 * with a one-line summary and the function that gets the full argc/argv.
 */
#include "app/commands/commands.h"

#include "app/commands/checkfeedcommand.h"
#include "app/commands/checksitescommand.h"
#include "app/commands/fillcommand.h"
#include "app/commands/pingcommand.h"
#include "app/commands/reportcommand.h"

#include <array>
#include <cstring>

namespace {

// The order of the rows is the order in which --help lists the commands.
const std::array kCommands{
    HeadlessCommand{"fill", "Load one page without a window, fill it as a tab would, print its fields as JSON",
                    &runFillCommand},
    HeadlessCommand{"check-sites", "Check every site of the site list without a window, print what answers as JSON or CSV",
                    &runCheckSitesCommand},
    HeadlessCommand{"report", "Print the submission ledger (what was done on every directory site) as JSON or CSV",
                    &runReportCommand},
    HeadlessCommand{"check-feed", "Fetch and read a feed, print what a directory would see of it as JSON", &runCheckFeedCommand},
    HeadlessCommand{"ping", "Tell the ping services and the feed's hub that the feed changed, print the results as JSON", &runPingCommand},
};

} // namespace

std::span<const HeadlessCommand> headlessCommands()
{
    return kCommands;
}

const HeadlessCommand *findHeadlessCommand(int argc, char *argv[])
{
    // With no argument after the program's name there is nothing to match.
    if (argc < 2)
        return nullptr;
    for (const HeadlessCommand &command : kCommands) {
        // The match is exact and case-sensitive, so "Fill" or "--fill" is not a command. The
        // returned pointer points into the static table and stays valid for the whole run.
        if (std::strcmp(argv[1], command.name) == 0)
            return &command;
    }
    return nullptr;
}
