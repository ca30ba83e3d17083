/*
 * Builds and reads command lines with QCommandLineParser, and prints help and errors straight to
 * the standard streams. CommandLine owns a parser that already knows -h/--help, plus a usage
 * header, a description and an epilogue. Its parse() prints help or errors itself and returns an
 * exit code only when the caller must stop. readProgramArguments builds the program's own line:
 * -v/--version, the toolkit's options hidden from help, positional addresses, and an epilogue
 * listing the headless commands from headlessCommands(). It then turns the result into a
 * ProgramStart. The epilogue must be set before parse(), because help is printed from inside
 * parse().
 */
#include "app/commands/commandline.h"

#include "app/commands/commands.h"
#include "core/appinfo.h"

#include <cstdio>

namespace {

void writeTo(FILE *stream, const QString &text)
{
    // The text is converted to the locale's encoding so a terminal shows it as typed. The flush
    // makes it appear at once, even when output to the other stream is mixed in.
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

// Options of the toolkit that a desktop user may pass; QApplication reads
// them from the original arguments.
struct ToolkitOption
{
    const char *name;
    bool takesValue;
};
// These entries are registered only so the parser does not reject them; nothing here reads their
// values. takesValue decides whether the next argument is consumed: in "-style fusion", "fusion"
// becomes the option's value instead of an address to open.
constexpr ToolkitOption kToolkitOptions[] = {
    {"platform", true}, {"platformtheme", true}, {"style", true}, {"stylesheet", true},
    {"display", true},  {"qwindowgeometry", true}, {"reverse", false},
};

} // namespace

void writeStdout(const QString &text)
{
    writeTo(stdout, text);
}

void writeStderr(const QString &text)
{
    writeTo(stderr, text);
}

CommandLine::CommandLine(QString usage, QString description)
    : m_usage(std::move(usage))
    , m_description(std::move(description))
    , m_help(QStringList{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."))
{
    // With ParseAsLongOptions, "-platform" is read as one long option rather than as the letters
    // p, l, a and so on. This is what lets the single-dash toolkit options and "-help" be
    // recognised.
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    m_parser.addOption(m_help);
}

std::optional<int> CommandLine::parse(const QStringList &arguments)
{
    // The parser skips the first argument: the program's name.
    if (!m_parser.parse(QStringList{QStringLiteral("rss-submitter")} + arguments))
        return fail(m_parser.errorText());
    // Help is looked at only after a successful parse, so "-h --bogus" reports the error instead
    // of printing help.
    if (m_parser.isSet(m_help)) {
        writeStdout(helpText());
        return 0;
    }
    // Neither help nor an error: the caller reads its own options from parser().
    return std::nullopt;
}

QString CommandLine::helpText() const
{
    // The parser's own text begins with a usage line made from the running
    // program's path; ours names the installed program.
    QString options = m_parser.helpText();
    // Cutting up to the first newline drops the parser's usage line, and trimmed() drops the blank
    // line after it. With no newline at all, indexOf gives -1 and mid(0) keeps the whole text.
    options = options.mid(options.indexOf(QLatin1Char('\n')) + 1).trimmed();
    QString text = QStringLiteral("Usage: %1\n").arg(m_usage);
    if (!m_description.isEmpty())
        text += m_description.trimmed() + QLatin1Char('\n');
    // The epilogue stays empty unless setEpilogue was called before this text is built.
    return text + QLatin1Char('\n') + options + QLatin1Char('\n') + m_epilogue;
}

int CommandLine::fail(const QString &error) const
{
    // The error comes first and the full help after it, both on standard error, so the caller only
    // has to return the value.
    writeStderr(error + QLatin1Char('\n') + helpText());
    return kExitBadArguments;
}

ProgramStart readProgramArguments(const QStringList &arguments)
{
    // The second usage line is indented to sit under the first, after the "Usage: " that helpText
    // puts in front.
    CommandLine line(QStringLiteral("rss-submitter [options] [URL|FILE...]\n"
                                    "       rss-submitter COMMAND [options]"),
                     QStringLiteral("%1: fills the submission forms of RSS directory sites\n"
                                    "with your feed's information. Addresses and files (web pages, .url shortcuts)\n"
                                    "open in tabs; when the program is already running they open in its window.")
                         .arg(appinfo::ApplicationTitle));
    QCommandLineParser &parser = line.parser();
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the program's name and version."));
    parser.addOption(version);
    for (const ToolkitOption &toolkit : kToolkitOptions) {
        QCommandLineOption option(QString::fromLatin1(toolkit.name));
        if (toolkit.takesValue)
            option.setValueName(QStringLiteral("VALUE"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    parser.addPositionalArgument(QStringLiteral("URL|FILE"), QStringLiteral("Addresses and files to open in tabs."),
                                 QStringLiteral("[URL|FILE...]"));

    // The commands, from the one table that defines them.
    qsizetype width = 0;
    // The width is the longest command name, so the summaries form one column. For example, with
    // "fill" and "check-sites" the width is 11, and "fill" is padded with seven spaces.
    for (const HeadlessCommand &command : headlessCommands())
        width = qMax(width, qsizetype(qstrlen(command.name)));
    QString commands = QStringLiteral("\nCommands:\n");
    for (const HeadlessCommand &command : headlessCommands())
        commands += QStringLiteral("  %1  %2\n").arg(QString::fromLatin1(command.name).leftJustified(width),
                                                     QString::fromUtf8(command.summary));
    commands += QStringLiteral("\nRun \"rss-submitter COMMAND --help\" for the options of a command.\n");
    line.setEpilogue(commands);

    ProgramStart start;
    start.exitCode = line.parse(arguments);
    // A set exit code means help was printed or the arguments were bad. In that case --version is
    // not looked at.
    if (start.exitCode)
        return start;
    if (parser.isSet(version)) {
        writeStdout(appinfo::ProductTitle + QLatin1Char('\n'));
        start.exitCode = 0;
        return start;
    }
    // Positional arguments are passed on exactly as typed; no URL conversion happens here.
    start.addresses = parser.positionalArguments();
    return start;
}
