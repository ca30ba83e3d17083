/*
 * Builds two versions of each test file from fixed data and moves them to and from disk only
 * through the program's own writers and readers, so a file's content shows which version it holds.
 * prepare seeds the folder with hand-written lines and then writes version A of every file. write
 * dispatches on the file kind. readVersion reads the file back and compares it with each version's
 * data in turn, returning 0 when neither matches. toggle combines the two, and ledgerWrite keeps
 * one ledger per process in a static pointer that is opened at its first call.
 */
#include "killwriter.h"

#include "core/browsersettings.h"
#include "core/inifile.h"
#include "core/urlshortcut.h"
#include "submit/ledger/ledger.h"
#include "submit/setupunit.h"
#include "ui/typedaddresses.h"

#include <QDir>
#include <QFile>

namespace killwriter {

namespace {

// The versions differ in band order, visibility and widths, so comparing the whole list tells them
// apart.
QList<BandState> layout(char version)
{
    using B = BrowserSettings;
    if (version == 'A')
        return { { B::MenuBarBand, true, 310 }, { B::AddressBand, true, 520 }, { B::ButtonBand, false, 170 } };
    return { { B::ButtonBand, true, 233 }, { B::MenuBarBand, false, 144 }, { B::AddressBand, true, 655 } };
}

// B's address carries 300 extra characters, so the two versions differ in length as well as in
// content.
FeedInfo feed(char version)
{
    FeedInfo info;
    info.Category = version == 'A' ? QStringLiteral("Blogs") : QStringLiteral("Science");
    info.Url = version == 'A' ? QStringLiteral("http://a.example/feed.xml")
                              : QStringLiteral("http://b.example/rss?x=") + QString(300, u'b');
    info.EMail = version == 'A' ? QStringLiteral("a@a.example") : QStringLiteral("b@b.example");
    return info;
}

QStringList addresses(char version)
{
    QStringList list;
    for (int i = 0; i < typedaddresses::MaxEntries; ++i)
        list.append(QStringLiteral("http://%1%2.example/").arg(QLatin1Char(version)).arg(i)
                    + QString(80, QLatin1Char(version)));
    return list;
}

// A adds 10 'u' characters after the base address and B adds 900.
QString url(char version)
{
    return QStringLiteral("http://%1.example/favorite/").arg(QLatin1Char(version)) + QString(version == 'A' ? 10 : 900, u'u');
}

} // namespace

// The version letter only selects the data; the program's writer for that file kind does the
// writing at path(folder, file).
void write(const QString &folder, File file, char version)
{
    const QString p = path(folder, file);
    switch (file) {
    case File::Settings:
        SaveBandLayout(p, layout(version));
        break;
    case File::FeedSetup:
        writeFeedInfo(p, feed(version));
        break;
    case File::TypedAddresses:
        typedaddresses::save(p, addresses(version));
        break;
    case File::Favorite:
        WriteInternetShortcut(p, url(version));
        break;
    }
}

namespace {

// A failure to open is ignored. Only prepare uses this, to seed text before the program's writers
// touch the file.
void writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(text);
}

} // namespace

// The favorite lives in the Favorites subfolder, which prepare creates. A value outside the enum
// gives an empty name.
QString name(File file)
{
    switch (file) {
    case File::Settings: return QStringLiteral("vuduradeze.ini");
    case File::FeedSetup: return QStringLiteral("rssetup.ini");
    case File::TypedAddresses: return QStringLiteral("typed-addresses.txt");
    case File::Favorite: return QStringLiteral("Favorites/Feed statistics.url");
    }
    return {};
}

QString path(const QString &folder, File file)
{
    return folder + QLatin1Char('/') + name(file);
}

void prepare(const QString &folder)
{
    // This must come before any write, because the favorite's path lies inside Favorites.
    QDir(folder).mkpath(QStringLiteral("Favorites"));
    // What the user wrote by hand stays through every write.
    writeText(path(folder, File::Settings),
              "; home pages\r\n[Internet Config]\r\nOption=2\r\n[MstURL]\r\nhome1=http://example.org/my-feed-page\r\n"
              "[HotURL]\r\nF7=http://example.org/stats\r\n");
    writeText(path(folder, File::FeedSetup), "[RSS]\r\nTitle=My feed\r\n");
    writeText(path(folder, File::Favorite), "[DEFAULT]\r\nBASEURL=http://example.org/\r\n");
    // Version A is written last, so a freshly prepared folder reads back as 'A' for every file.
    for (int f = 0; f < FileCount; ++f)
        write(folder, File(f), 'A');
}

char readVersion(const QString &folder, File file)
{
    const QString p = path(folder, file);
    // A is tried first. A file that matches neither version leaves same false on both passes and
    // falls through to 0.
    for (char version : { 'A', 'B' }) {
        bool same = false;
        switch (file) {
        case File::Settings: {
            // If the reader gives no layout, that counts as no match.
            const auto stored = readBandLayout(BrowserSettings(p));
            same = stored && *stored == layout(version);
            break;
        }
        case File::FeedSetup: {
            const FeedInfo info = readFeedInfo(p);
            const FeedInfo expected = feed(version);
            // Only the three fields this writer sets are compared, so other keys in the file, such
            // as the hand-written Title, take no part.
            same = info.Category == expected.Category && info.Url == expected.Url && info.EMail == expected.EMail;
            break;
        }
        case File::TypedAddresses: {
            const typedaddresses::LoadResult loaded = typedaddresses::load(p);
            // A load that reports an error counts as neither version, even if some addresses were
            // read.
            same = loaded.error.isEmpty() && loaded.addresses == addresses(version);
            break;
        }
        case File::Favorite:
            same = ResolveInternetShortcut(p) == url(version);
            break;
        }
        if (same)
            return version;
    }
    return 0;
}

QString ledgerPath(const QString &folder)
{
    return folder + QStringLiteral("/ledger.sqlite");
}

bool ledgerWrite(const QString &folder, const QString &token)
{
    // One ledger for the process, opened at its first write.
    static Ledger *ledger = nullptr;
    // The ledger is created and opened on the first call only; later calls reuse the same object.
    if (!ledger) {
        ledger = new Ledger(ledgerPath(folder));
        if (!ledger->open())
            return false;
    }
    const QString site = QStringLiteral("http://%1.example/add").arg(token);
    ledger->recordFilled(site, site, { token });
    // recordFilled's result is not used; success is judged from isWritable after the write.
    return ledger->isWritable();
}

void toggle(const QString &folder, File file)
{
    // A file that reads as neither version (0) gets version A.
    write(folder, file, readVersion(folder, file) == 'A' ? 'B' : 'A');
}

} // namespace killwriter
