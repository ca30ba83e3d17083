// Makes a folder unwritable for the test's own thread, also when the tests
// run as root: the folder loses its write bits and, under root, the thread's
// file-system user becomes "nobody" (which drops root's permission override)
// until the guard goes out of scope. Only file access from this thread is
// affected.
#pragma once

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString &dir)
        : m_dir(QFile::encodeName(dir))
    {
        // Readable and searchable by everybody so "nobody" can still read.
        ::chmod(m_dir.constData(), 0555);
        if (::geteuid() == 0) {
            ::setfsuid(NobodyId);
            m_switched = true;
        }
    }
    ~ReadOnlyFolder()
    {
        if (m_switched)
            ::setfsuid(0);
        ::chmod(m_dir.constData(), 0700);
    }
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    // Whether creating a file in the folder really fails now.
    bool effective() const
    {
        const QByteArray probe = m_dir + "/.write-probe";
        const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0)
            return true;
        ::close(fd);
        ::unlink(probe.constData());
        return false;
    }

private:
    static constexpr uid_t NobodyId = 65534;
    QByteArray m_dir;
    bool m_switched = false;
};
