/*
 * Creates the program's web profile on first use, gives every profile the same settings and
 * download handling, and runs setups queued before creation. A test profile, when set, takes
 * precedence over the persistent one. Each download goes through onDownloadRequested: the
 * installed chooser or a save dialog supplies a path. An empty answer cancels the download;
 * otherwise the download is redirected and accepted, and a later interruption is reported as an
 * error.
 */
#include "browser/webprofile.h"

#include "core/apppaths.h"
#include "core/messages.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <utility>

namespace webprofile {

namespace {

// QPointer members become null if their profile is deleted, so profile() then creates a fresh one.
QPointer<QWebEngineProfile> g_profile;
QPointer<QWebEngineProfile> g_testProfile;
// Empty by default, in which case the modal save dialog is used.
DownloadPathChooser g_chooser;

QString askForDownloadPath(const QString &suggestedPath)
{
    // The engine needs the answer before downloadRequested returns (a request
    // that is not accepted there is dropped), so this dialog is modal.
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), QObject::tr("Save File"),
                                        suggestedPath);
}

void onDownloadRequested(QWebEngineDownloadRequest *download)
{
    // Pages saved by the user ("Save As") come through here as well; they are
    // already placed and accepted.
    if (download->isSavePageDownload())
        return;
    // The engine's suggested folder and file name joined: "/d" and "a.zip" give "/d/a.zip".
    const QString suggested = QDir(download->downloadDirectory()).filePath(download->downloadFileName());
    const QString path = g_chooser ? g_chooser(suggested) : askForDownloadPath(suggested);
    if (path.isEmpty()) {
        download->cancel();
        return;
    }
    // The chosen path is split back into the folder and the file name the engine stores
    // separately.
    const QFileInfo target(path);
    download->setDownloadDirectory(target.absolutePath());
    download->setDownloadFileName(target.fileName());
    // The download itself is the context, so the connection ends with it.
    QObject::connect(download, &QWebEngineDownloadRequest::stateChanged, download,
                     [download](QWebEngineDownloadRequest::DownloadState state) {
                         if (state == QWebEngineDownloadRequest::DownloadInterrupted)
                             messages().error(QObject::tr("Download of %1 failed: %2")
                                                  .arg(download->downloadFileName(),
                                                       download->interruptReasonString()));
                     });
    download->accept();
}

void configure(QWebEngineProfile *profile)
{
    QWebEngineSettings *settings = profile->settings();
    settings->setAttribute(QWebEngineSettings::AutoLoadImages, true);
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
    settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, true);
    // The engine offers no form autocomplete of its own; the nearest it has
    // is keeping what the user typed in the persistent profile's storage.
    QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile, &onDownloadRequested);
}

struct ProfileSetup
{
    // Becomes null when its object is destroyed; its setup is then skipped.
    QPointer<QObject> context;
    std::function<void(QWebEngineProfile *)> setup;
};
QList<ProfileSetup> g_setups;

} // namespace

void whenProfileReady(QObject *context, std::function<void(QWebEngineProfile *)> setup)
{
    // With a test profile set, the setup runs on it at once, and the persistent profile is not
    // created.
    if (g_testProfile || g_profile) {
        setup(profile());
        return;
    }
    g_setups.append({context, std::move(setup)});
}

QWebEngineProfile *profile()
{
    if (g_testProfile)
        return g_testProfile;
    if (!g_profile) {
        // A named profile with a storage path is persistent. Its parent is the application, so it
        // lives as long as the program.
        auto *p = new QWebEngineProfile(QStringLiteral("varembra"), qApp);
        const QString root = apppaths::dataDirectory() + QStringLiteral("/profile");
        p->setPersistentStoragePath(root);
        p->setCachePath(root + QStringLiteral("/cache"));
        p->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
        p->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
        configure(p);
        g_profile = p;
        // g_profile is set and the list emptied before the setups run. A setup that calls
        // profile() or whenProfileReady then gets the profile at once instead of being queued
        // again.
        const QList<ProfileSetup> setups = std::exchange(g_setups, {});
        for (const ProfileSetup &s : setups) {
            if (s.context)
                s.setup(p);
        }
    }
    return g_profile;
}

void setProfileForTesting(QWebEngineProfile *profile)
{
    // Passing nullptr makes profile() return the persistent profile again.
    g_testProfile = profile;
}

QWebEngineProfile *createOffTheRecordProfile(QObject *parent)
{
    // A profile built without a name is off-the-record. configure() gives it the same settings and
    // download handling as the persistent one.
    auto *p = new QWebEngineProfile(parent);
    configure(p);
    return p;
}

void setDownloadPathChooser(DownloadPathChooser chooser)
{
    g_chooser = std::move(chooser);
}

} // namespace webprofile
