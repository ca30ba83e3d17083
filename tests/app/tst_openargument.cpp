// What a command-line or handed-over argument opens.
#include "app/openargument.h"
#include "core/urlshortcut.h"

#include "util/testmain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

// Runs ::argumentToUrl and ::handOverArgument against files made in one temporary directory. That
// directory is the current directory for the whole run, so relative arguments in the rows name
// these files.
class TestOpenArgument : public QObject
{
    Q_OBJECT

private:
    // Holds every fixture file. Its path is absolute, so m_dir.filePath gives the exact absolute
    // paths that the rows expect back.
    QTemporaryDir m_dir;
    // The current directory from before initTestCase; cleanupTestCase sets it back after the
    // temporary directory has served as the current one.
    QString m_oldCurrent;

    // Writes content to a path relative to m_dir, truncating any existing file. Returns true only
    // if the file opened and every byte was written, so a short write fails the QVERIFY around it.
    bool writeFile(const QString &relative, const QByteArray &content)
    {
        QFile file(m_dir.filePath(relative));
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Relative arguments are taken from the current directory.
        m_oldCurrent = QDir::currentPath();
        // Must succeed before any row runs, because rows such as "News.URL" and "./odd
        // dir/../page.htm" are resolved against the current directory.
        QVERIFY(QDir::setCurrent(m_dir.path()));
        // A shortcut with CRLF line ends and an upper-case extension; argumentToUrl is expected to
        // return its URL= value.
        QVERIFY(writeFile(QStringLiteral("News.URL"), "[InternetShortcut]\r\nURL=http://127.0.0.1:8/news/\r\n"));
        // A shortcut that has no URL= key; the row for it expects an empty result rather than the
        // argument.
        QVERIFY(writeFile(QStringLiteral("nourl.url"), "[InternetShortcut]\nIconIndex=0\n"));
        QVERIFY(writeFile(QStringLiteral("page.htm"), "<html></html>"));
        // A directory whose name ends in .url, holding a file that contains a URL= line. The
        // "dotted directory is no extension" row expects that file opened as a file, so the
        // shortcut value inside it must not be read.
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("links.url")));
        QVERIFY(writeFile(QStringLiteral("links.url/News"), "[InternetShortcut]\nURL=http://127.0.0.1:8/wrong/\n"));
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("odd dir")));
        // The name has a space, '#', '?', '%' and a non-ASCII letter, for
        // fileNameWithAddressCharacters.
        QVERIFY(writeFile(QStringLiteral("odd dir/a #1?%é.html"), "<html></html>"));
    }

    // Puts back the directory saved in initTestCase.
    void cleanupTestCase() { QDir::setCurrent(m_oldCurrent); }

    // kind "same": the argument itself; "file": the file URL of the argument's
    // absolute path; otherwise the expected address.
    void argumentToUrl_data()
    {
        QTest::addColumn<QString>("argument");
        // Holds "same", "file", or the literal address that is expected, as argumentToUrl reads
        // them.
        QTest::addColumn<QString>("expected");

        QTest::newRow("shortcut, capital extension") << "News.URL" << "http://127.0.0.1:8/news/";
        QTest::newRow("shortcut, absolute path") << m_dir.filePath(QStringLiteral("News.URL"))
                                                 << "http://127.0.0.1:8/news/";
        // An unreadable or missing shortcut yields an empty string. A missing non-shortcut file
        // instead comes back unchanged, as in the "missing .htm file" row.
        QTest::newRow("shortcut without URL=") << "nourl.url" << "";
        QTest::newRow("missing shortcut") << "absent.url" << "";
        QTest::newRow("existing .htm file") << "page.htm" << "file";
        QTest::newRow("existing file, absolute") << m_dir.filePath(QStringLiteral("page.htm")) << "file";
        QTest::newRow("dotted directory is no extension") << "links.url/News" << "file";
        QTest::newRow("web address") << "http://127.0.0.1:8/index.htm" << "same";
        QTest::newRow("missing .htm file") << "nothere.htm" << "same";
        QTest::newRow("about page") << "about:blank" << "same";
        // A directory exists but is not opened as a file: the argument comes back as it was given.
        QTest::newRow("directory") << "odd dir" << "same";
        QTest::newRow("empty") << "" << "";
    }

    void argumentToUrl()
    {
        QFETCH(QString, argument);
        QFETCH(QString, expected);
        // The leading :: reaches the free function, which the test slot of the same name would
        // otherwise hide.
        const QString result = ::argumentToUrl(argument);
        if (expected == QLatin1String("same")) {
            QCOMPARE(result, argument);
        } else if (expected == QLatin1String("file")) {
            const QUrl url(result);
            // On failure the message prints the returned string, which shows what came back
            // instead of a file URL.
            QVERIFY2(url.isLocalFile(), qPrintable(result));
            // QFileInfo resolves a relative argument against the current directory, so "page.htm"
            // is expected as the absolute path inside m_dir.
            QCOMPARE(url.toLocalFile(), QFileInfo(argument).absoluteFilePath());
        } else {
            QCOMPARE(result, expected);
        }
    }

    void handOverArgument_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("expected");

        QTest::newRow("relative shortcut") << "News.URL" << m_dir.filePath(QStringLiteral("News.URL"));
        QTest::newRow("relative page") << "page.htm" << m_dir.filePath(QStringLiteral("page.htm"));
        // The expected value is the cleaned absolute path: the "." and "odd dir/.." segments must
        // be gone, not just prefixed with the directory.
        QTest::newRow("relative, with dots") << "./odd dir/../page.htm" << m_dir.filePath(QStringLiteral("page.htm"));
        QTest::newRow("absolute path") << m_dir.filePath(QStringLiteral("page.htm"))
                                       << m_dir.filePath(QStringLiteral("page.htm"));
        // Arguments that name no existing file, including a directory, a web address and an empty
        // string, come back exactly as given.
        QTest::newRow("missing file") << "absent.url" << "absent.url";
        QTest::newRow("directory") << "odd dir" << "odd dir";
        QTest::newRow("web address") << "http://127.0.0.1:8/page.htm" << "http://127.0.0.1:8/page.htm";
        // There is no local file by this name, so it stays as given even though it looks like a
        // file name.
        QTest::newRow("host that looks like a file") << "example.htm" << "example.htm";
        QTest::newRow("empty") << "" << "";
    }

    // A later start in another directory hands over paths that still name
    // its own files.
    void handOverArgument()
    {
        QFETCH(QString, argument);
        QFETCH(QString, expected);
        // The leading :: is needed for the same reason as in argumentToUrl.
        QCOMPARE(::handOverArgument(argument), expected);
    }

    // Characters with a meaning in addresses must not change the file opened.
    void fileNameWithAddressCharacters()
    {
        // Built with fromUtf8 so the é in the name is not mangled.
        const QString path = m_dir.filePath(QString::fromUtf8("odd dir/a #1?%é.html"));
        const QString result = ::argumentToUrl(path);
        // Both QUrl parsing and fromUserInput must map back to the same path. For that, '#', '?'
        // and '%' have to be percent-encoded in the result rather than read as a fragment, a query
        // or an escape.
        QCOMPARE(QUrl(result).toLocalFile(), path);
        QCOMPARE(QUrl::fromUserInput(result).toLocalFile(), path);
    }
};

VAREMBRA_TEST_MAIN(TestOpenArgument)
#include "tst_openargument.moc"
