// The ping-server list's update: when [Update] PingURL is set, "Update RSS
// sites" also fetches the published pingservers.dat and, when its version
// line is higher, puts it in place of the local one (kept as .bak), by the
// site list's rules. It runs beside the site-list dialog and says nothing
// unless asked: the dialog's own messages stay those of the site list.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>

class QNetworkAccessManager;
class QNetworkReply;

class PingListUpdate : public QObject
{
    Q_OBJECT
public:
    enum class Outcome { Replaced, UpToDate, Failed };
    static constexpr std::chrono::milliseconds DownloadWait{59000};

    explicit PingListUpdate(QObject *parent = nullptr);
    ~PingListUpdate() override;

    // Fetches `url` and updates `localPath`; finished() follows once. A run
    // already going on is left alone.
    void start(const QUrl &url, const QString &localPath);
    bool isRunning() const { return m_reply != nullptr; }
    void setDownloadWait(std::chrono::milliseconds wait) { m_wait = wait; }

signals:
    void finished(PingListUpdate::Outcome outcome, const QString &detail);

private:
    void onFinished();
    void end(Outcome outcome, const QString &detail);

    QNetworkAccessManager *m_network;
    QPointer<QNetworkReply> m_reply;
    QTimer m_deadline;
    QByteArray m_body;
    QString m_localPath;
    std::chrono::milliseconds m_wait = DownloadWait;
};
