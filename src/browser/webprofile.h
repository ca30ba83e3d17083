// The one place that sets up the web engine for the whole program: every
// browser control uses profile().
#pragma once

#include <QString>

#include <functional>

class QObject;
class QWebEngineProfile;

namespace webprofile {

// The program's profile, created on first use: persistent under
// apppaths::dataDirectory() + "/profile", so cookies and logins survive a
// restart; images, videos and sounds load without asking; file downloads ask
// where to save.
QWebEngineProfile *profile();

// Calls `setup` with profile() once it exists: at once when it does, else
// when it is first created (creating it starts the engine, which a window
// does not need before its first page). Nothing happens after `context` is
// destroyed.
void whenProfileReady(QObject *context, std::function<void(QWebEngineProfile *)> setup);

// Tests run on a fresh off-the-record profile; nullptr goes back to the
// persistent one. The caller keeps ownership of `profile`.
void setProfileForTesting(QWebEngineProfile *profile);

// An off-the-record profile with the same settings as the program's.
QWebEngineProfile *createOffTheRecordProfile(QObject *parent);

// Asks where a download goes: given the suggested full path, returns the
// chosen one or an empty string to refuse the download. The default shows a
// file dialog; tests install their own.
using DownloadPathChooser = std::function<QString(const QString &suggestedPath)>;
void setDownloadPathChooser(DownloadPathChooser chooser);

} // namespace webprofile
