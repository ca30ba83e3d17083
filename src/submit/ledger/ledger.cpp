// Opening the ledger: connection, journal, schema versions, a corrupt file
// moved aside; and reading it.
#include "submit/ledger/ledger.h"

#include "core/apppaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>

namespace {
// SQLite's result codes that mean the file is not a sound database.
constexpr int SqliteCorrupt = 11;
constexpr int SqliteNotADatabase = 26;

// Passed to the driver as QSQLITE_BUSY_TIMEOUT, so a connection waits up to 15 s for a lock held
// by another process instead of failing at once.
constexpr int BusyTimeoutMs = 15000;

// A code that is empty or not a number gives 0, which matches neither corruption code. For
// example, an extended code of 267 masks to 11 and counts as corrupt.
int nativeCode(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    // Extended codes carry the primary code in their low byte.
    return ok ? (code & 0xff) : 0;
}

// Decides whether a failure may move the file aside. Busy, permission and other errors are only
// reported.
bool isCorruption(const QSqlError &error)
{
    const int code = nativeCode(error);
    return code == SqliteCorrupt || code == SqliteNotADatabase;
}

// The schema, one step per version: step n brings version n-1 to n.
const QList<QStringList> &migrationSteps()
{
    // Step n sits at index n-1. migrate() runs every step from the stored user_version up to the
    // end, so a new version is added by appending a step. A file already past a step never runs it
    // again. In step 2, the UPDATE fills state_kind for rows written under schema 1.
    static const QList<QStringList> steps = {
        // 1: sites and the event history.
        {
            QStringLiteral("CREATE TABLE sites(key TEXT PRIMARY KEY, address TEXT NOT NULL, list_pos INTEGER,"
                           " state TEXT NOT NULL DEFAULT 'new', changed_at TEXT, submitted_at TEXT,"
                           " answer_url TEXT, answer_title TEXT, answer_copy TEXT, filled TEXT,"
                           " note TEXT, error TEXT)"),
            QStringLiteral("CREATE TABLE events(id INTEGER PRIMARY KEY AUTOINCREMENT, at TEXT NOT NULL,"
                           " site TEXT NOT NULL, kind TEXT NOT NULL, detail TEXT NOT NULL DEFAULT '{}')"),
            QStringLiteral("CREATE INDEX events_site ON events(site, id)"),
        },
        // 2: who set the state (the user's work, the user's mark or a site
        // check), and the last site check's results.
        {
            QStringLiteral("ALTER TABLE sites ADD COLUMN state_kind TEXT NOT NULL DEFAULT 'none'"),
            QStringLiteral("UPDATE sites SET state_kind = CASE WHEN state = 'new' THEN 'none'"
                           " WHEN state IN ('listed', 'skipped') THEN 'user' ELSE 'work' END"),
            QStringLiteral("ALTER TABLE sites ADD COLUMN check_state TEXT"),
            QStringLiteral("ALTER TABLE sites ADD COLUMN check_status INTEGER"),
            QStringLiteral("ALTER TABLE sites ADD COLUMN check_captcha INTEGER"),
            QStringLiteral("ALTER TABLE sites ADD COLUMN check_changed INTEGER"),
            QStringLiteral("ALTER TABLE sites ADD COLUMN check_signature TEXT"),
            QStringLiteral("ALTER TABLE sites ADD COLUMN checked_at TEXT"),
            // The list's order, unlisted sites last: how every report reads them.
            QStringLiteral("CREATE INDEX sites_order ON sites(list_pos IS NULL, list_pos)"),
        },
    };
    return steps;
}

// A NULL column or a text that does not parse gives an invalid QDateTime. The report code turns
// that into null or an empty cell. A valid time is returned in UTC.
QDateTime parseTime(const QVariant &value)
{
    if (value.isNull())
        return {};
    QDateTime t = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    return t.isValid() ? t.toUTC() : t;
}

// The filled column holds a JSON array of field names. Text that is not an array gives an empty
// list, and an element that is not a string becomes an empty name.
QStringList parseNames(const QVariant &value)
{
    QStringList names;
    const QJsonArray array = QJsonDocument::fromJson(value.toString().toUtf8()).array();
    for (const QJsonValue &v : array)
        names.append(v.toString());
    return names;
}
} // namespace

namespace ledgerstate {
// The order here is the order in which the counts are shown.
QStringList all()
{
    return {New, Opened, Filled, Login, Submitted, Failed, Listed, Skipped,
            Ready, NoForm, Moved, Parked, Timeout, Gone, Error};
}

// Only the unfinished work states and failed are offered. Submitted, the user's marks and every
// check-only state are never picked.
bool isToDo(const QString &state)
{
    return state == New || state == Opened || state == Filled || state == Login || state == Failed;
}
} // namespace ledgerstate

QString ledgerSiteKey(const QString &address)
{
    const QString trimmed = address.trimmed();
    QUrl url(trimmed);
    if (!url.isValid() || url.host().isEmpty())
        return trimmed;
    const QString scheme = url.scheme().toLower();
    url.setScheme(scheme);
    url.setHost(url.host().toLower());
    const int port = url.port();
    if ((port == 80 && scheme == u"http") || (port == 443 && scheme == u"https")
        || (port == 21 && scheme == u"ftp"))
        url.setPort(-1);
    QString path = url.path(QUrl::FullyEncoded);
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path, QUrl::TolerantMode);
    return url.toString(QUrl::FullyEncoded);
}

QString Ledger::defaultPath()
{
    return apppaths::dataDirectory() + QStringLiteral("/ledger.sqlite");
}

// The UUID makes the connection name unique, so several Ledger objects in one process never share
// or remove each other's QSqlDatabase connection. Nothing is opened until open(). The clock stamps
// every time written and the date in a moved-aside name, and setClock() replaces it.
Ledger::Ledger(const QString &path, Access access, QObject *parent)
    : QObject(parent)
    , m_path(path)
    , m_connection(QStringLiteral("ledger-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    , m_access(access)
    , m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
}

Ledger::~Ledger()
{
    closeConnection();
}

QString Ledger::answersDirectory() const
{
    return QFileInfo(m_path).absolutePath() + QStringLiteral("/answers");
}

// The inner scope destroys the handle before removeDatabase(), which expects no handle to that
// connection to remain. database(name, false) fetches the handle without opening it.
void Ledger::closeConnection()
{
    if (QSqlDatabase::contains(m_connection)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
    m_open = false;
}

// Any earlier connection is closed first, so reopening after moveAside() opens the new file at the
// same path. On failure, m_error holds the driver's text and m_open stays false.
bool Ledger::openConnection()
{
    closeConnection();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(m_path);
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs);
    if (m_access == Access::ReadOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    db.setConnectOptions(options);
    if (!db.open()) {
        m_error = db.lastError().text();
        return false;
    }
    m_open = true;
    return true;
}

// There are at most two passes. If the first finds the file corrupt and the access is read-write,
// the file is moved aside and the second pass opens a new file at the same path, which migrate()
// fills with the schema. A read-only ledger is never moved or created. Each failure goes through
// fail(), so problem() is emitted once.
bool Ledger::open()
{
    m_error.clear();
    if (m_access == Access::ReadOnly && !QFileInfo::exists(m_path)) {
        m_error = tr("The file does not exist.");
        fail(m_error);
        return false;
    }
    // The folder is made so that SQLite can create the file in it.
    if (m_access == Access::ReadWrite)
        QDir().mkpath(QFileInfo(m_path).absolutePath());
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!openConnection()) {
            fail(m_error);
            return false;
        }
        bool corrupt = false;
        bool usable = false;
        {
            QSqlQuery q(QSqlDatabase::database(m_connection));
            // Reading the schema is the first thing that touches the file's
            // pages: a file that is no database fails here.
            if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !q.next()) {
                corrupt = isCorruption(q.lastError());
                m_error = q.lastError().text();
            } else if (m_verifyOnOpen && !quickCheck()) {
                corrupt = true;
            } else if (m_access == Access::ReadOnly) {
                // A read-only ledger is not migrated. Its version is read so that siteColumns()
                // and the other readers leave out columns an older schema lacks.
                usable = q.exec(QStringLiteral("PRAGMA user_version")) && q.next();
                if (usable)
                    m_version = q.value(0).toInt();
                else
                    m_error = q.lastError().text();
            } else {
                // The finished SELECT is released before migrate() starts its transaction on the
                // same connection.
                q.finish();
                usable = migrate();
                // Only a successful migration makes the ledger writable, so a read-only ledger
                // never is.
                m_writable = usable;
            }
        }
        if (usable)
            return true;
        // The loop gives up if the failure is not damage, the ledger is read-only, or the new file
        // from the second pass fails as well.
        if (!corrupt || m_access == Access::ReadOnly || attempt > 0) {
            closeConnection();
            fail(m_error);
            return false;
        }
        closeConnection();
        if (!moveAside()) {
            fail(m_error);
            return false;
        }
    }
    return false;
}

// quick_check(1) stops at the first problem and returns one row. That row is "ok" for a sound
// file; otherwise its text becomes m_error.
bool Ledger::quickCheck()
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    if (!q.exec(QStringLiteral("PRAGMA quick_check(1)")) || !q.next()) {
        m_error = q.lastError().text();
        // Only damage counts: a busy or unreadable file is no reason to
        // move the user's ledger away.
        return !isCorruption(q.lastError());
    }
    if (q.value(0).toString() == u"ok")
        return true;
    m_error = q.value(0).toString();
    return false;
}

// When the check fails on a read-write ledger, the file is moved aside and open() starts a new
// one. open()'s result is the result. A read-only ledger is only closed and reported.
bool Ledger::verify()
{
    if (!m_open)
        return false;
    if (quickCheck())
        return true;
    if (m_access == Access::ReadOnly) {
        closeConnection();
        fail(m_error);
        return false;
    }
    closeConnection();
    m_writable = false;
    if (!moveAside()) {
        fail(m_error);
        return false;
    }
    return open();
}

// Example: a damaged ledger.sqlite becomes ledger.sqlite.corrupt-<UTC date>. If that name is
// taken, the names -<date>-2, -<date>-3 and so on are tried. A journal file that fails to move
// does not stop the recovery.
bool Ledger::moveAside()
{
    const QString date = m_clock().toUTC().toString(QStringLiteral("yyyy-MM-dd"));
    QString target = m_path + QStringLiteral(".corrupt-") + date;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = m_path + QStringLiteral(".corrupt-%1-%2").arg(date).arg(n);
    if (!QFile::rename(m_path, target)) {
        m_error = tr("The damaged file could not be moved aside to %1.").arg(target);
        return false;
    }
    // The journal files belong to the damaged database.
    for (const char *suffix : {"-wal", "-shm"}) {
        const QString journal = m_path + QLatin1String(suffix);
        if (QFileInfo::exists(journal))
            QFile::rename(journal, target + QLatin1String(suffix));
    }
    // movedAsidePath() reports this name to callers.
    m_movedAside = target;
    emit recovered(tr("The submission ledger %1 was damaged. It has been moved aside as %2 and a new, empty ledger was started.")
                       .arg(QDir::toNativeSeparators(m_path), QDir::toNativeSeparators(target)));
    return true;
}

// In WAL mode, readers in other processes can go on while one process writes. BEGIN IMMEDIATE
// takes the write lock before the version is read, so two processes cannot both see the old
// version and both run the steps; the busy timeout makes the second one wait. Example: version 1
// runs only step 2 and sets user_version to 2, while a new file at version 0 runs both steps.
bool Ledger::migrate()
{
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !q.next()) {
        m_error = q.lastError().text();
        return false;
    }
    // Another process may be migrating at this moment: the version is read
    // and raised inside one immediate transaction.
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        m_error = q.lastError().text();
        return false;
    }
    // The error text is taken before ROLLBACK runs on a separate query, so the failing statement's
    // message is kept.
    auto rollback = [&] {
        m_error = q.lastError().text();
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return false;
    };
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        return rollback();
    m_version = q.value(0).toInt();
    const QList<QStringList> &steps = migrationSteps();
    // A file from a newer schema is left untouched rather than written in an older shape.
    if (m_version > steps.size()) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        m_error = tr("It was written by a newer version of the program (schema %1).").arg(m_version);
        return false;
    }
    for (int v = m_version; v < steps.size(); ++v) {
        for (const QString &sql : steps[v]) {
            if (!q.exec(sql))
                return rollback();
        }
    }
    // user_version is written only when a step ran.
    if (m_version != steps.size()
        && !q.exec(QStringLiteral("PRAGMA user_version=%1").arg(steps.size())))
        return rollback();
    if (!q.exec(QStringLiteral("COMMIT")))
        return rollback();
    m_version = steps.size();
    return true;
}

// Each failure stores its reason and stops further writes until the next successful open(). Only
// the first failure emits problem(); later ones only replace m_error.
void Ledger::fail(const QString &reason)
{
    m_error = reason;
    m_writable = false;
    if (m_problemReported)
        return;
    m_problemReported = true;
    emit problem(tr("The submission ledger %1 cannot be written: %2\n\n"
                    "Browsing goes on, but what you do on the directory sites is not recorded until the program is started again.")
                     .arg(QDir::toNativeSeparators(m_path), reason));
}

bool Ledger::execOrFail(QSqlQuery &query)
{
    if (query.exec())
        return true;
    fail(query.lastError().text());
    return false;
}

// Times are stored as ISO text with milliseconds in UTC, the form parseTime() reads back.
QString Ledger::now() const
{
    return m_clock().toUTC().toString(Qt::ISODateWithMs);
}

// The column order must match the indexes in siteFromQuery(), 0 to 15. A schema-1 file gets five
// NULLs in place of the check columns, so the indexes stay the same and the check fields read as
// absent.
QString Ledger::siteColumns() const
{
    const QString common = QStringLiteral(
        "key, address, state, changed_at, submitted_at, answer_url, answer_title, answer_copy, filled, note, error");
    if (m_version >= 2)
        return common + QStringLiteral(", check_state, check_status, check_captcha, check_changed, checked_at");
    return common + QStringLiteral(", NULL, NULL, NULL, NULL, NULL");
}

namespace {
// A NULL status or changed flag stays nullopt, so "not checked" differs from 0 or false. A NULL
// captcha reads as false.
LedgerSite siteFromQuery(const QSqlQuery &q)
{
    LedgerSite s;
    s.key = q.value(0).toString();
    s.address = q.value(1).toString();
    s.state = q.value(2).toString();
    s.changedAt = parseTime(q.value(3));
    s.submittedAt = parseTime(q.value(4));
    s.answerUrl = q.value(5).toString();
    s.answerTitle = q.value(6).toString();
    s.answerCopy = q.value(7).toString();
    s.filled = parseNames(q.value(8));
    s.note = q.value(9).toString();
    s.error = q.value(10).toString();
    s.checkState = q.value(11).toString();
    if (!q.value(12).isNull())
        s.checkHttpStatus = q.value(12).toInt();
    s.checkCaptcha = q.value(13).toInt() != 0;
    if (!q.value(14).isNull())
        s.checkChanged = q.value(14).toInt() != 0;
    s.checkedAt = parseTime(q.value(15));
    return s;
}
} // namespace

// The lookup goes through ledgerSiteKey(), so any spelling of the address that maps to the same
// key finds the row. The result is nullopt when the ledger is closed, the query fails or there is
// no row.
std::optional<LedgerSite> Ledger::site(const QString &siteAddress) const
{
    if (!m_open)
        return std::nullopt;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("SELECT %1 FROM sites WHERE key = ?").arg(siteColumns()));
    q.addBindValue(ledgerSiteKey(siteAddress));
    if (!q.exec() || !q.next())
        return std::nullopt;
    return siteFromQuery(q);
}

// "list_pos IS NULL" is 0 for listed rows, so they come first in list order. rowid then orders the
// unlisted rows as they were inserted.
QList<LedgerSite> Ledger::sites() const
{
    QList<LedgerSite> result;
    if (!m_open)
        return result;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT %1 FROM sites ORDER BY list_pos IS NULL, list_pos, rowid")
                    .arg(siteColumns())))
        return result;
    while (q.next())
        result.append(siteFromQuery(q));
    return result;
}

QHash<QString, LedgerSiteState> Ledger::siteStates() const
{
    QHash<QString, LedgerSiteState> result;
    if (!m_open)
        return result;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.setForwardOnly(true);
    // On schema 1, the NULL reads as 0, so formChanged is false.
    if (!q.exec(m_version >= 2 ? QStringLiteral("SELECT key, state, check_changed FROM sites")
                               : QStringLiteral("SELECT key, state, NULL FROM sites")))
        return result;
    result.reserve(20000);
    while (q.next())
        result.insert(q.value(0).toString(), {q.value(1).toString(), q.value(2).toInt() != 0});
    return result;
}

// Only states that occur appear in the hash; a missing state means zero.
QHash<QString, int> Ledger::counts(bool listedOnly) const
{
    QHash<QString, int> result;
    if (!m_open)
        return result;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    if (!q.exec(QStringLiteral("SELECT state, count(*) FROM sites %1 GROUP BY state")
                    .arg(listedOnly ? QStringLiteral("WHERE list_pos IS NOT NULL") : QString())))
        return result;
    while (q.next())
        result.insert(q.value(0).toString(), q.value(1).toInt());
    return result;
}

// If the query fails, next() is false and the count is 0.
int Ledger::eventCount(const QString &siteAddress) const
{
    if (!m_open)
        return 0;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    if (siteAddress.isEmpty()) {
        q.exec(QStringLiteral("SELECT count(*) FROM events"));
    } else {
        q.prepare(QStringLiteral("SELECT count(*) FROM events WHERE site = ?"));
        q.addBindValue(ledgerSiteKey(siteAddress));
        q.exec();
    }
    return q.next() ? q.value(0).toInt() : 0;
}

std::optional<QString> Ledger::lastCheckSignature(const QString &siteAddress) const
{
    // Schema 1 has no check_signature column, so there is nothing to read.
    if (!m_open || m_version < 2)
        return std::nullopt;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("SELECT check_signature FROM sites WHERE key = ?"));
    q.addBindValue(ledgerSiteKey(siteAddress));
    if (!q.exec() || !q.next() || q.value(0).isNull())
        return std::nullopt;
    return q.value(0).toString();
}

// The service name is used as the site column as it is, without ledgerSiteKey(). The highest id is
// the latest ping. Keys missing from detail give empty strings.
std::optional<PingRecord> Ledger::lastPing(const QString &service) const
{
    if (!m_open)
        return std::nullopt;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("SELECT at, detail FROM events WHERE site = ? AND kind = 'ping' ORDER BY id DESC LIMIT 1"));
    q.addBindValue(service);
    if (!q.exec() || !q.next())
        return std::nullopt;
    const QJsonObject detail = QJsonDocument::fromJson(q.value(1).toString().toUtf8()).object();
    PingRecord record;
    record.service = service;
    record.result = detail.value(QStringLiteral("result")).toString();
    record.method = detail.value(QStringLiteral("method")).toString();
    record.message = detail.value(QStringLiteral("message")).toString();
    record.at = parseTime(q.value(0));
    return record;
}
