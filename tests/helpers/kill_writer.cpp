// The writer the crash-safety test kills. It is a fork server: started once,
// it forks one writer child per "go" line on its standard input, so each of
// the test's many kills costs a fork instead of a program start. The server
// itself stays single-threaded (no application object), which keeps fork()
// safe.
//
// Usage: kill_writer FOLDER
//   stdin  "go R\n" fork a child for round R; it prints "pid N\n", then writes the
//                   files again and again with the program's own writers,
//                   printing "b\n" before and "w\n" after each write
//          "reap\n" wait for the child (the test has killed it), then print
//                   "reaped\n"
// Each write toggles one file between two versions, A and B (which one it
// holds is read with the program's own reader when the child starts):
//   vuduradeze.ini   the cool-bar layout (SaveBandLayout)
//   rssetup.ini      the feed information (writeFeedInfo)
//   typed-addresses.txt  the typed addresses (typedaddresses::save)
//   Favorites/Feed.url   a favorite (WriteInternetShortcut)
// and every fifth write is an event recorded in ledger.sqlite, a fill whose
// field name is "r<round>w<write>" ("go ROUND" starts round ROUND).
#include "killwriter.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void say(const char *text)
{
    // One write per line: a pipe keeps lines up to PIPE_BUF whole, so the
    // server's and the child's lines never mix.
    const size_t n = std::strlen(text);
    while (::write(STDOUT_FILENO, text, n) < 0 && errno == EINTR) {
    }
}

[[noreturn]] void writeForever(const QString &folder, const QString &round)
{
    char line[64];
    std::snprintf(line, sizeof line, "pid %d\n", int(::getpid()));
    say(line);
    // The versions are read once; the loop then only writes, so that most
    // kills fall into a write.
    char versions[killwriter::FileCount];
    for (int f = 0; f < killwriter::FileCount; ++f)
        versions[f] = killwriter::readVersion(folder, killwriter::File(f));
    for (int i = 0;; ++i) {
        say("b\n");
        if (i % (killwriter::FileCount + 1) == killwriter::FileCount) {
            if (!killwriter::ledgerWrite(folder, QStringLiteral("r%1w%2").arg(round).arg(i)))
                say("error ledger\n");
        } else {
            const int f = i % (killwriter::FileCount + 1);
            versions[f] = versions[f] == 'A' ? 'B' : 'A';
            killwriter::write(folder, killwriter::File(f), versions[f]);
        }
        say("w\n");
    }
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kill_writer FOLDER\n");
        return 2;
    }
    // The ledger's database driver is a plug-in: found through the
    // application object. It starts no thread, so forking stays safe.
    QCoreApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    pid_t child = -1;
    std::string command;
    for (int c; (c = std::getchar()) != EOF;) {
        if (c != '\n') {
            command += char(c);
            continue;
        }
        if (command.rfind("go ", 0) == 0) {
            child = ::fork();
            if (child == 0)
                writeForever(folder, QString::fromStdString(command.substr(3)));
            if (child < 0)
                say("error fork\n");
        } else if (command == "reap" && child > 0) {
            int status = 0;
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            child = -1;
            say("reaped\n");
        }
        command.clear();
    }
    return 0;
}
