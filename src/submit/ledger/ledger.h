// The submission ledger: what was done on every directory site, kept in one
// SQLite database (ledger.sqlite in the user's data folder).
//
// Two tables: `sites` holds the current state of each site, `events` is an
// append-only history (time, site, kind, detail as JSON). Every write goes
// through this class, each in its own immediate transaction, so the window
// and a headless command may write at the same moment without losing
// anything.
//
// A ledger that cannot be opened or written never stops the program: the
// write is dropped, and the first failure is reported once through
// problem().
#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QSqlQuery;

namespace ledgerstate {
inline const QString New = QStringLiteral("new");
inline const QString Opened = QStringLiteral("opened");
inline const QString Filled = QStringLiteral("filled");
inline const QString Login = QStringLiteral("login");
inline const QString Submitted = QStringLiteral("submitted");
inline const QString Failed = QStringLiteral("failed");
inline const QString Listed = QStringLiteral("listed");
inline const QString Skipped = QStringLiteral("skipped");
// The site check's own states (login is shared with the user's work).
inline const QString Timeout = QStringLiteral("timeout");
inline const QString Gone = QStringLiteral("gone");
inline const QString Error = QStringLiteral("error");
inline const QString Parked = QStringLiteral("parked");
inline const QString Moved = QStringLiteral("moved");
inline const QString Ready = QStringLiteral("ready");
inline const QString NoForm = QStringLiteral("no-form");

// Every state, in the order the counts are shown.
QStringList all();
// States "Next site to do" picks.
bool isToDo(const QString &state);
} // namespace ledgerstate

// The key a site is stored under: scheme and host in lower case, a default
// port and trailing "/" dropped, the rest as written.
QString ledgerSiteKey(const QString &address);

struct SiteCheckRecord
{
    QString state;
    QString finalUrl;
    std::optional<int> httpStatus;
    QString error;
    QString title;
    bool captcha = false;
    QString signature;
    QJsonObject detail;
};

struct PingRecord
{
    QString service;
    QString result;
    QString method;
    QString message;
    QDateTime at;
};

// One row of the sites table.
struct LedgerSite
{
    QString key;
    QString address;
    QString state = ledgerstate::New;
    QDateTime changedAt;
    QDateTime submittedAt;
    QString answerUrl;
    QString answerTitle;
    QString answerCopy; // path of the saved answer page, empty when none
    QStringList filled;
    QString note;
    QString error;
    // The last site check, when there was one.
    QString checkState;
    std::optional<int> checkHttpStatus;
    bool checkCaptcha = false;
    std::optional<bool> checkChanged;
    QDateTime checkedAt;
};

struct LedgerSiteState
{
    QString state;
    bool formChanged = false; // the last check found a changed form
};

class Ledger : public QObject
{
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    enum class Access { ReadWrite, ReadOnly };

    // The schema version this program writes.
    static constexpr int SchemaVersion = 2;

    // $XDG_DATA_HOME/varembra-rss-submitter/ledger.sqlite
    static QString defaultPath();

    explicit Ledger(const QString &path = defaultPath(), Access access = Access::ReadWrite,
                    QObject *parent = nullptr);
    ~Ledger() override;

    // Opens the database: creates it (and its folder) when missing, moves a
    // corrupt file aside and starts a new one (recovered() tells), brings an
    // older schema up to date. False when it cannot be used: problem() tells.
    bool open();
    // Reads every page of the database to find damage (which open() finds
    // only where it reads): a damaged file is moved aside and a new one
    // started, as by open(). Takes a while on a large ledger, so the window
    // runs it once it is shown. False when the ledger is not usable after it.
    bool verify();
    // open() verifies at once (for commands that read the whole ledger anyway).
    void setVerifyOnOpen(bool verify) { m_verifyOnOpen = verify; }

    // Groups many writes into one transaction (each write is otherwise its
    // own): for importing and for tests that fill a large ledger.
    class Batch
    {
    public:
        explicit Batch(Ledger &ledger);
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

    private:
        Ledger &m_ledger;
    };

    QString path() const { return m_path; }
    // Folder of saved answer pages, beside the database.
    QString answersDirectory() const;
    // Whether the database could be opened (and, read-write, brought up to date).
    bool isOpen() const { return m_open; }
    // Whether writes go to the database (false after a failed write).
    bool isWritable() const { return m_open && m_writable; }
    // Text of the last failure; empty when none.
    QString errorText() const { return m_error; }
    // Where a corrupt file was moved when this ledger was opened; empty if none.
    QString movedAsidePath() const { return m_movedAside; }
    // The database connection's name, for models reading it directly.
    QString connectionName() const { return m_connection; }

    void setClock(Clock clock) { m_clock = std::move(clock); }

    // The site list's addresses in order: each gets a row (state new when it
    // had none) and its list position; sites no longer listed keep their
    // rows and lose their position.
    void syncSiteList(const QStringList &addresses);
    // The same with each address's key already worked out (ledgerSiteKey).
    void syncSiteList(const QStringList &addresses, const QStringList &keys);

    // The user's work on a site's page. Automatic events never overwrite
    // submitted, listed or skipped, nor a further step of the work with an
    // earlier one; they are always recorded as events.
    void recordOpened(const QString &siteAddress, const QString &pageUrl);
    void recordFilled(const QString &siteAddress, const QString &pageUrl, const QStringList &fieldNames);
    void recordLogin(const QString &siteAddress, const QString &pageUrl);
    void recordSubmitted(const QString &siteAddress, const QString &answerUrl,
                         const QString &answerTitle, const QString &answerCopy);
    void recordFailed(const QString &siteAddress, const QString &pageUrl, const QString &errorText);

    // The user's marks.
    void markListed(const QString &siteAddress);
    void markSkipped(const QString &siteAddress);
    // Back to new: the work's results are cleared, the note and the check kept.
    void reset(const QString &siteAddress);
    void setNote(const QString &siteAddress, const QString &note);

    // Records a site check as an event; the site's state takes the check's
    // state only while it is new, failed or an earlier check's state, never
    // over the user's work (opened, filled, login, submitted) or marks.
    void recordCheck(const QString &siteAddress, const SiteCheckRecord &record);
    // The signature of the site's last check that loaded a page.
    std::optional<QString> lastCheckSignature(const QString &siteAddress) const;

    void recordPing(const PingRecord &record);
    // The latest ping of that service.
    std::optional<PingRecord> lastPing(const QString &service) const;

    std::optional<LedgerSite> site(const QString &siteAddress) const;
    // Every site row: listed ones in list order, then the others.
    QList<LedgerSite> sites() const;
    // Every site's state, by key: the light read for the site list.
    QHash<QString, LedgerSiteState> siteStates() const;
    // Number of sites per state (listed sites only when `listedOnly`).
    QHash<QString, int> counts(bool listedOnly = true) const;
    // Number of events recorded for a site (every site when empty).
    int eventCount(const QString &siteAddress = QString()) const;

signals:
    // A site's row changed (key as ledgerSiteKey gives it).
    void siteChanged(const QString &key);
    // The ledger cannot be used or written: the text to show the user.
    // Emitted once per ledger.
    void problem(const QString &text);
    // A corrupt database was moved aside and a new one started: the text to
    // show the user.
    void recovered(const QString &text);

private:
    bool openConnection();
    void closeConnection();
    bool moveAside();
    bool quickCheck();
    bool migrate();
    // Runs `body` in an immediate transaction (or the open batch); false and
    // the failure reported when anything fails.
    bool transact(const std::function<bool()> &body);
    // Writes an event and, when `rule` allows, the site's new state.
    void recordWork(const QString &siteAddress, const QString &state, const QJsonObject &detail,
                    const std::function<bool(const QString &key)> &extra = {});
    void recordMark(const QString &siteAddress, const QString &kind, const QJsonObject &detail,
                    const std::function<bool(const QString &key)> &update);
    bool ensureSite(const QString &key, const QString &address);
    bool addEvent(const QString &key, const QString &kind, const QJsonObject &detail);
    void fail(const QString &reason);
    // Runs a prepared statement; a failure is recorded as fail() does.
    bool execOrFail(QSqlQuery &query);
    QString now() const;
    QString siteColumns() const;

    QString m_path;
    QString m_connection;
    Access m_access;
    int m_version = 0;
    int m_batchDepth = 0;
    bool m_batchFailed = false;
    bool m_verifyOnOpen = false;

    bool m_open = false;
    bool m_writable = false;
    bool m_problemReported = false;
    QString m_error;
    QString m_movedAside;
    Clock m_clock;
};
