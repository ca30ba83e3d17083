// The feed check as the RSS feeds dialog shows it: a "Check feed" button,
// the result under it, and "Use these" to take the feed's own title, site
// link and description.
#pragma once

#include "submit/feed/feedcheck.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

class FeedCheckPanel : public QWidget
{
    Q_OBJECT
public:
    // `feedUrl` gives the address to check (the dialog's Feed URL text).
    explicit FeedCheckPanel(std::function<QString()> feedUrl, QWidget *parent = nullptr);

    // Checks the feed now; the result is shown when it comes.
    void check();
    // Forgets the result (the address changed); a running check is stopped.
    void clear();
    bool isChecking() const { return m_check.isRunning(); }

    // The last result, and the address text it is for.
    const std::optional<FeedCheckResult> &result() const { return m_result; }
    QString checkedText() const { return m_checkedText; }

    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

signals:
    void checked(const FeedCheckResult &result);
    // "Use these": the feed's title, site link and description (null when the
    // feed has none).
    void useThese(const QString &title, const QString &link, const QString &description);
    // The result shown changed, and with it the panel's height.
    void resized();

private:
    void show(const FeedCheckResult &result);

    std::function<QString()> m_feedUrl;
    FeedCheck m_check;
    QPushButton *m_checkButton;
    QPushButton *m_useButton;
    QLabel *m_label;
    std::optional<FeedCheckResult> m_result;
    QString m_checkedText;
    std::chrono::milliseconds m_timeout = FeedCheck::DefaultTimeout;
};
