// The command line of the program and of each headless command, read with
// QCommandLineParser: help, version, errors and exit codes handled alike.
#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <optional>

// Exit code of a command line that cannot be used.
constexpr int kExitBadArguments = 2;

// A command line with -h/--help. Its help text starts with "Usage: " and
// `usage`, then `description`, then the options the owner added to parser().
class CommandLine
{
public:
    CommandLine(QString usage, QString description);

    QCommandLineParser &parser() { return m_parser; }
    const QCommandLineParser &parser() const { return m_parser; }

    // Reads `arguments` (those after the program's or the command's name).
    // nullopt when the caller goes on; otherwise the exit code, once the help
    // (standard output, 0) or the error and usage (standard error, 2) have
    // been printed.
    std::optional<int> parse(const QStringList &arguments);

    // Text printed after the options in the help.
    void setEpilogue(const QString &text) { m_epilogue = text; }

    QString helpText() const;
    // Prints `error` and the usage on standard error; returns 2.
    int fail(const QString &error) const;

private:
    QString m_usage;
    QString m_description;
    QString m_epilogue;
    QCommandLineParser m_parser;
    QCommandLineOption m_help;
};

// Writes to a standard stream at once, whatever buffering it has.
void writeStdout(const QString &text);
void writeStderr(const QString &text);

// What a start without a command asks for.
struct ProgramStart
{
    std::optional<int> exitCode; // set: end now with it (help, version, bad option)
    QStringList addresses;       // addresses and files to open in tabs
};

// The program's own command line: -h/--help lists the commands, -v/--version
// prints the name and version, an unknown option prints the usage and
// gives 2. Options of the toolkit (-platform, -style ...) are accepted and
// left to it.
ProgramStart readProgramArguments(const QStringList &arguments);
