// Serves the program's own pages (appinfo::AppScheme) to its tabs.
//
// A page is asked for by its path ("varembra:start"). A command ("varembra:
// next?key=...") runs in the program and then shows the start page again; it
// carries a key made at each start that only the program's own pages know,
// so no web page can make the program do anything.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <QWebEngineProfile>
#include <QWebEngineUrlSchemeHandler>

#include <functional>

class QWebEngineProfile;

class AppSchemeHandler : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT
public:
    // The HTML of the page at `path`; empty: no such page.
    using PageSource = std::function<QByteArray(const QString &path)>;
    // Runs the command `path` with the link's query.
    using CommandRunner = std::function<void(const QString &path, const QUrlQuery &query)>;

    AppSchemeHandler(PageSource pages, CommandRunner commands, QObject *parent = nullptr);
    ~AppSchemeHandler() override;

    // Installs this handler on `profile` (replacing one installed before).
    void install(QWebEngineProfile *profile);
    // The key command links must carry.
    QString key() const { return m_key; }
    // The address of command `path` with `query` and the key.
    QUrl commandUrl(const QString &path, QUrlQuery query = QUrlQuery()) const;

    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
    PageSource m_pages;
    CommandRunner m_commands;
    QString m_key;
    QPointer<QWebEngineProfile> m_profile;
};
