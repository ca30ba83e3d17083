// The headless commands: "rss-submitter COMMAND ...". Each lives in a file of
// its own under app/commands/ and is listed once in commands.cpp.
#pragma once

#include <QString>

#include <span>

struct HeadlessCommand
{
    const char *name;    // as typed after the program's name
    const char *summary; // one line for the program's --help
    int (*run)(int argc, char *argv[]); // argv[1] is the command's name
};

// Every command, in the order --help lists them.
std::span<const HeadlessCommand> headlessCommands();

// The command named by argv[1], or nullptr when the start is not a command.
const HeadlessCommand *findHeadlessCommand(int argc, char *argv[]);
