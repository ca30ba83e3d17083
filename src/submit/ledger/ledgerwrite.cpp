// Writing the ledger: every change of a site is one immediate transaction
// that appends an event and, when the rules allow, moves the site's state.
#include "submit/ledger/ledger.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {
// Who set a site's state.
const QString KindNone = QStringLiteral("none");
const QString KindWork = QStringLiteral("work");
const QString KindUser = QStringLiteral("user");
const QString KindCheck = QStringLiteral("check");

// How far the user's work on a site has come; a later automatic event never
// takes a site back to an earlier step.
int workRank(const QString &state)
{
    if (state == ledgerstate::Opened || state == ledgerstate::Failed)
        return 1;
    if (state == ledgerstate::Login)
        return 2;
    if (state == ledgerstate::Filled)
        return 3;
    if (state == ledgerstate::Submitted)
        return 4;
    return 0;
}

QString json(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString jsonArray(const QStringList &list)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(list)).toJson(QJsonDocument::Compact));
}
} // namespace

Ledger::Batch::Batch(Ledger &ledger)
    : m_ledger(ledger)
{
    if (m_ledger.m_batchDepth++ == 0 && m_ledger.isWritable()) {
        QSqlQuery q(QSqlDatabase::database(m_ledger.m_connection));
        m_ledger.m_batchFailed = !q.exec(QStringLiteral("BEGIN IMMEDIATE"));
        if (m_ledger.m_batchFailed)
            m_ledger.fail(q.lastError().text());
    }
}

Ledger::Batch::~Batch()
{
    if (--m_ledger.m_batchDepth > 0 || !m_ledger.m_open || m_ledger.m_batchFailed)
        return;
    QSqlQuery q(QSqlDatabase::database(m_ledger.m_connection));
    if (!m_ledger.m_writable) {
        q.exec(QStringLiteral("ROLLBACK"));
        return;
    }
    if (!q.exec(QStringLiteral("COMMIT"))) {
        const QString reason = q.lastError().text();
        QSqlQuery(QSqlDatabase::database(m_ledger.m_connection)).exec(QStringLiteral("ROLLBACK"));
        m_ledger.fail(reason);
    }
}

bool Ledger::transact(const std::function<bool()> &body)
{
    if (!isWritable())
        return false;
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    if (m_batchDepth > 0) {
        if (m_batchFailed)
            return false;
        return body();
    }
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        fail(q.lastError().text());
        return false;
    }
    if (!body()) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    if (!q.exec(QStringLiteral("COMMIT"))) {
        const QString reason = q.lastError().text();
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        fail(reason);
        return false;
    }
    return true;
}

bool Ledger::ensureSite(const QString &key, const QString &address)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("INSERT OR IGNORE INTO sites(key, address, state, state_kind) VALUES(?, ?, 'new', 'none')"));
    q.addBindValue(key);
    q.addBindValue(address.trimmed());
    if (!execOrFail(q))
        return false;
    return true;
}

bool Ledger::addEvent(const QString &key, const QString &kind, const QJsonObject &detail)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("INSERT INTO events(at, site, kind, detail) VALUES(?, ?, ?, ?)"));
    q.addBindValue(now());
    q.addBindValue(key);
    q.addBindValue(kind);
    q.addBindValue(json(detail));
    if (!execOrFail(q))
        return false;
    return true;
}

void Ledger::syncSiteList(const QStringList &addresses)
{
    QStringList keys;
    keys.reserve(addresses.size());
    for (const QString &address : addresses)
        keys.append(ledgerSiteKey(address));
    syncSiteList(addresses, keys);
}

void Ledger::syncSiteList(const QStringList &addresses, const QStringList &keys)
{
    // Only what differs is written, so an unchanged list costs one read.
    QHash<QString, int> positions;
    QHash<QString, QString> firstAddress;
    for (int i = 0; i < addresses.size() && i < keys.size(); ++i) {
        const QString &key = keys[i];
        if (key.isEmpty() || positions.contains(key))
            continue;
        positions.insert(key, i);
        firstAddress.insert(key, addresses[i]);
    }
    if (!isWritable())
        return;
    QHash<QString, QVariant> stored;
    {
        QSqlQuery q(QSqlDatabase::database(m_connection));
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT key, list_pos FROM sites"))) {
            fail(q.lastError().text());
            return;
        }
        while (q.next())
            stored.insert(q.value(0).toString(), q.value(1));
    }
    bool differs = false;
    for (auto it = positions.cbegin(); it != positions.cend() && !differs; ++it) {
        const auto found = stored.constFind(it.key());
        differs = found == stored.cend() || found->isNull() || found->toInt() != it.value();
    }
    for (auto it = stored.cbegin(); it != stored.cend() && !differs; ++it)
        differs = !it.value().isNull() && !positions.contains(it.key());
    if (!differs)
        return;
    transact([&] {
        QSqlDatabase db = QSqlDatabase::database(m_connection);
        QSqlQuery clear(db);
        if (!clear.exec(QStringLiteral("UPDATE sites SET list_pos = NULL WHERE list_pos IS NOT NULL"))) {
            fail(clear.lastError().text());
            return false;
        }
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT INTO sites(key, address, list_pos, state, state_kind) VALUES(?, ?, ?, 'new', 'none')"
                                      " ON CONFLICT(key) DO UPDATE SET list_pos = excluded.list_pos"));
        for (auto it = positions.cbegin(); it != positions.cend(); ++it) {
            insert.addBindValue(it.key());
            insert.addBindValue(firstAddress.value(it.key()).trimmed());
            insert.addBindValue(it.value());
            if (!execOrFail(insert))
                return false;
        }
        return true;
    });
}

void Ledger::recordWork(const QString &siteAddress, const QString &state, const QJsonObject &detail,
                        const std::function<bool(const QString &key)> &extra)
{
    const QString key = ledgerSiteKey(siteAddress);
    if (key.isEmpty())
        return;
    const bool written = transact([&] {
        if (!ensureSite(key, siteAddress) || !addEvent(key, state, detail))
            return false;
        QSqlDatabase db = QSqlDatabase::database(m_connection);
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT state, state_kind FROM sites WHERE key = ?"));
        q.addBindValue(key);
        if (!q.exec() || !q.next()) {
            fail(q.lastError().text());
            return false;
        }
        const QString current = q.value(0).toString();
        const QString kind = q.value(1).toString();
        const bool moves = kind == KindNone || kind == KindCheck
            || (kind == KindWork && workRank(state) >= workRank(current));
        if (!moves)
            return true;
        QSqlQuery u(db);
        u.prepare(QStringLiteral("UPDATE sites SET state = ?, state_kind = 'work', changed_at = ? WHERE key = ?"));
        u.addBindValue(state);
        u.addBindValue(now());
        u.addBindValue(key);
        if (!execOrFail(u))
            return false;
        return !extra || extra(key);
    });
    if (written)
        emit siteChanged(key);
}

void Ledger::recordOpened(const QString &siteAddress, const QString &pageUrl)
{
    recordWork(siteAddress, ledgerstate::Opened, {{QStringLiteral("url"), pageUrl}});
}

void Ledger::recordFilled(const QString &siteAddress, const QString &pageUrl, const QStringList &fieldNames)
{
    QJsonObject detail{{QStringLiteral("url"), pageUrl},
                       {QStringLiteral("fields"), QJsonArray::fromStringList(fieldNames)}};
    recordWork(siteAddress, ledgerstate::Filled, detail, [&](const QString &key) {
        // The names of every fill of this site since it was last reset, in
        // the order they were first filled.
        QSqlDatabase db = QSqlDatabase::database(m_connection);
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT filled FROM sites WHERE key = ?"));
        q.addBindValue(key);
        QStringList names;
        if (q.exec() && q.next()) {
            const QJsonArray stored = QJsonDocument::fromJson(q.value(0).toString().toUtf8()).array();
            for (const QJsonValue &v : stored)
                names.append(v.toString());
        }
        for (const QString &name : fieldNames) {
            if (!names.contains(name))
                names.append(name);
        }
        QSqlQuery u(db);
        u.prepare(QStringLiteral("UPDATE sites SET filled = ?, error = NULL WHERE key = ?"));
        u.addBindValue(jsonArray(names));
        u.addBindValue(key);
        if (!execOrFail(u))
            return false;
        return true;
    });
}

void Ledger::recordLogin(const QString &siteAddress, const QString &pageUrl)
{
    recordWork(siteAddress, ledgerstate::Login, {{QStringLiteral("url"), pageUrl}});
}

void Ledger::recordSubmitted(const QString &siteAddress, const QString &answerUrl,
                             const QString &answerTitle, const QString &answerCopy)
{
    QJsonObject detail{{QStringLiteral("answer_url"), answerUrl},
                       {QStringLiteral("answer_title"), answerTitle},
                       {QStringLiteral("answer_copy"), answerCopy}};
    recordWork(siteAddress, ledgerstate::Submitted, detail, [&](const QString &key) {
        QSqlQuery u(QSqlDatabase::database(m_connection));
        u.prepare(QStringLiteral("UPDATE sites SET submitted_at = ?, answer_url = ?, answer_title = ?,"
                                 " answer_copy = ?, error = NULL WHERE key = ?"));
        u.addBindValue(now());
        u.addBindValue(answerUrl);
        u.addBindValue(answerTitle);
        u.addBindValue(answerCopy.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(answerCopy));
        u.addBindValue(key);
        if (!execOrFail(u))
            return false;
        return true;
    });
}

void Ledger::recordFailed(const QString &siteAddress, const QString &pageUrl, const QString &errorText)
{
    QJsonObject detail{{QStringLiteral("url"), pageUrl}, {QStringLiteral("error"), errorText}};
    recordWork(siteAddress, ledgerstate::Failed, detail, [&](const QString &key) {
        QSqlQuery u(QSqlDatabase::database(m_connection));
        u.prepare(QStringLiteral("UPDATE sites SET error = ? WHERE key = ?"));
        u.addBindValue(errorText);
        u.addBindValue(key);
        if (!execOrFail(u))
            return false;
        return true;
    });
}

void Ledger::recordMark(const QString &siteAddress, const QString &kind, const QJsonObject &detail,
                        const std::function<bool(const QString &key)> &update)
{
    const QString key = ledgerSiteKey(siteAddress);
    if (key.isEmpty())
        return;
    const bool written = transact([&] {
        return ensureSite(key, siteAddress) && addEvent(key, kind, detail) && update(key);
    });
    if (written)
        emit siteChanged(key);
}

namespace {
bool runUpdate(const QString &connection, const QString &sql, const QVariantList &values, QString *error)
{
    QSqlQuery u(QSqlDatabase::database(connection));
    u.prepare(sql);
    for (const QVariant &v : values)
        u.addBindValue(v);
    if (u.exec())
        return true;
    *error = u.lastError().text();
    return false;
}
} // namespace

void Ledger::markListed(const QString &siteAddress)
{
    recordMark(siteAddress, ledgerstate::Listed, {}, [&](const QString &key) {
        QString error;
        if (runUpdate(m_connection, QStringLiteral("UPDATE sites SET state = 'listed', state_kind = 'user', changed_at = ? WHERE key = ?"),
                      {now(), key}, &error))
            return true;
        fail(error);
        return false;
    });
}

void Ledger::markSkipped(const QString &siteAddress)
{
    recordMark(siteAddress, ledgerstate::Skipped, {}, [&](const QString &key) {
        QString error;
        if (runUpdate(m_connection, QStringLiteral("UPDATE sites SET state = 'skipped', state_kind = 'user', changed_at = ? WHERE key = ?"),
                      {now(), key}, &error))
            return true;
        fail(error);
        return false;
    });
}

void Ledger::reset(const QString &siteAddress)
{
    recordMark(siteAddress, QStringLiteral("reset"), {}, [&](const QString &key) {
        QString error;
        if (runUpdate(m_connection, QStringLiteral("UPDATE sites SET state = 'new', state_kind = 'none', changed_at = ?,"
                                                   " submitted_at = NULL, answer_url = NULL, answer_title = NULL,"
                                                   " answer_copy = NULL, filled = NULL, error = NULL WHERE key = ?"),
                      {now(), key}, &error))
            return true;
        fail(error);
        return false;
    });
}

void Ledger::setNote(const QString &siteAddress, const QString &note)
{
    recordMark(siteAddress, QStringLiteral("note"), {{QStringLiteral("note"), note}}, [&](const QString &key) {
        QString error;
        if (runUpdate(m_connection, QStringLiteral("UPDATE sites SET note = ? WHERE key = ?"),
                      {note.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(note), key}, &error))
            return true;
        fail(error);
        return false;
    });
}

void Ledger::recordCheck(const QString &siteAddress, const SiteCheckRecord &record)
{
    const QString key = ledgerSiteKey(siteAddress);
    if (key.isEmpty())
        return;
    QJsonObject detail{
        {QStringLiteral("state"), record.state},
        {QStringLiteral("final_url"), record.finalUrl},
        {QStringLiteral("http_status"), record.httpStatus ? QJsonValue(*record.httpStatus) : QJsonValue()},
        {QStringLiteral("error"), record.error},
        {QStringLiteral("title"), record.title},
        {QStringLiteral("captcha"), record.captcha},
        {QStringLiteral("signature"), record.signature},
        {QStringLiteral("detail"), record.detail},
    };
    const bool written = transact([&] {
        if (!ensureSite(key, siteAddress) || !addEvent(key, QStringLiteral("check"), detail))
            return false;
        QSqlDatabase db = QSqlDatabase::database(m_connection);
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT state, state_kind, check_signature FROM sites WHERE key = ?"));
        q.addBindValue(key);
        if (!q.exec() || !q.next()) {
            fail(q.lastError().text());
            return false;
        }
        const QString current = q.value(0).toString();
        const QString kind = q.value(1).toString();
        const QVariant previous = q.value(2);
        // Changed compares with the last check that loaded a page; unknown
        // on the first one and for a page that did not load.
        QVariant changed{QMetaType(QMetaType::Int)};
        if (!record.signature.isEmpty() && !previous.isNull())
            changed = previous.toString() != record.signature ? 1 : 0;
        QString error;
        if (!runUpdate(m_connection,
                       QStringLiteral("UPDATE sites SET check_state = ?, check_status = ?, check_captcha = ?,"
                                      " check_changed = ?, check_signature = coalesce(?, check_signature), checked_at = ?"
                                      " WHERE key = ?"),
                       {record.state,
                        record.httpStatus ? QVariant(*record.httpStatus) : QVariant(QMetaType(QMetaType::Int)),
                        record.captcha ? 1 : 0, changed,
                        record.signature.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(record.signature),
                        now(), key},
                       &error)) {
            fail(error);
            return false;
        }
        const bool moves = kind == KindNone || kind == KindCheck
            || (kind == KindWork && current == ledgerstate::Failed);
        if (!moves)
            return true;
        if (!runUpdate(m_connection,
                       QStringLiteral("UPDATE sites SET state = ?, state_kind = 'check', changed_at = ? WHERE key = ?"),
                       {record.state, now(), key}, &error)) {
            fail(error);
            return false;
        }
        return true;
    });
    if (written)
        emit siteChanged(key);
}

void Ledger::recordPing(const PingRecord &record)
{
    if (record.service.isEmpty())
        return;
    QJsonObject detail{{QStringLiteral("result"), record.result},
                       {QStringLiteral("method"), record.method.isEmpty() ? QJsonValue() : QJsonValue(record.method)},
                       {QStringLiteral("message"), record.message}};
    transact([&] {
        QSqlQuery q(QSqlDatabase::database(m_connection));
        q.prepare(QStringLiteral("INSERT INTO events(at, site, kind, detail) VALUES(?, ?, 'ping', ?)"));
        q.addBindValue(record.at.isValid() ? record.at.toUTC().toString(Qt::ISODateWithMs) : now());
        q.addBindValue(record.service);
        q.addBindValue(json(detail));
        if (!execOrFail(q))
            return false;
        return true;
    });
}
