/*
 * Checks IniFile against real files in temporary folders. Section and key names match without
 * regard to case, and blanks around values are trimmed. The first of duplicate keys wins, a
 * byte-order mark is ignored, and long values are cut to MaxValueBytes without splitting a UTF-8
 * character. A write changes only the line it targets: a new key goes at the end of its section
 * and a new section at the end of the file, using the file's own line ending, and line breaks in
 * values become spaces. A failed write raises AppError naming the path and leaves the file as it
 * was.
 */
#include "core/apperror.h"
#include "core/inifile.h"

#include "util/testmain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// Writes the raw bytes, so every test file has exactly the line endings and byte-order mark it
// gives.
void writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}
} // namespace

class TestIniFile : public QObject
{
    Q_OBJECT
private slots:
    void readString_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // One file serves most rows: a comment, two sections that both hold URL, and a value
        // padded with blanks.
        const QByteArray file = "; a comment\r\n[RSS]\r\nCategory=Blogs\r\nURL = http://x/feed \r\n\r\n[Other]\r\nURL=no\r\n";
        QTest::newRow("plain") << file << "RSS" << "Category" << "Blogs";
        QTest::newRow("section case") << file << "rss" << "Category" << "Blogs";
        QTest::newRow("key case") << file << "RSS" << "CATEGORY" << "Blogs";
        QTest::newRow("blanks trimmed") << file << "RSS" << "URL" << "http://x/feed";
        QTest::newRow("other section") << file << "Other" << "URL" << "no";
        QTest::newRow("missing key") << file << "RSS" << "EMail" << "default";
        QTest::newRow("missing section") << file << "Nope" << "URL" << "default";
        QTest::newRow("LF endings") << QByteArray("[A]\nk=v\n") << "A" << "k" << "v";
        QTest::newRow("BOM ignored") << QByteArray("\xEF\xBB\xBF[A]\r\nk=v") << "A" << "k" << "v";
        QTest::newRow("empty value") << QByteArray("[A]\r\nk=\r\n") << "A" << "k" << "";
        QTest::newRow("first of duplicates") << QByteArray("[A]\r\nk=1\r\nk=2\r\n") << "A" << "k" << "1";
        QTest::newRow("utf8") << QByteArray("[A]\r\nk=Kat\xC3\xA9gorie\r\n") << "A" << "k" << QString::fromUtf8("Katégorie");
    }
    void readString()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath("t.ini");
        writeAll(path, contents);
        QCOMPARE(IniFile(path).readString(section, key, "default"), expected);
    }

    // Every reader falls back to its default for a missing file, and reading never creates the
    // file.
    void missingFileGivesDefaults()
    {
        QTemporaryDir dir;
        IniFile ini(dir.filePath("none.ini"));
        QCOMPARE(ini.readString("A", "k", "d"), QString("d"));
        QCOMPARE(ini.readInteger("A", "k", 7), 7);
        QCOMPARE(ini.readBool("A", "k", true), true);
        QVERIFY(!ini.sectionExists("A"));
        QVERIFY(ini.readSectionKeys("A").isEmpty());
        QVERIFY(!QFile::exists(dir.filePath("none.ini")));
    }

    void longValueIsCut()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("t.ini");
        // 2046 ASCII bytes and then a two-byte character: the cut at 2047
        // bytes must not split it.
        writeAll(path, "[A]\r\nk=" + QByteArray(2046, 'x') + "\xC3\xA9" + "tail\r\n");
        const QString value = IniFile(path).readString("A", "k");
        // 2046 x's plus the two-byte é would take 2048 bytes, one past the cut, so the é and
        // everything after it go.
        QCOMPARE(value, QString(2046, 'x'));
        writeAll(path, "[A]\r\nk=" + QByteArray(3000, 'y') + "\r\n");
        // Every character here is one byte, so the cut leaves exactly MaxValueBytes characters.
        QCOMPARE(IniFile(path).readString("A", "k").size(), IniFile::MaxValueBytes);
    }

    // The whole trimmed value must be an integer. "12abc", text, an empty value, and "99999999999"
    // (beyond the int range) all give the default 99.
    void readInteger_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("number") << QByteArray("42") << 42;
        QTest::newRow("negative") << QByteArray("-5") << -5;
        QTest::newRow("blanks") << QByteArray(" 7 ") << 7;
        QTest::newRow("text") << QByteArray("abc") << 99;
        QTest::newRow("trailing text") << QByteArray("12abc") << 99;
        QTest::newRow("empty") << QByteArray("") << 99;
        QTest::newRow("overflow") << QByteArray("99999999999") << 99;
    }
    void readInteger()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath("t.ini");
        writeAll(path, "[A]\r\nk=" + value + "\r\n");
        QCOMPARE(IniFile(path).readInteger("A", "k", 99), expected);
    }

    // A number reads as false when it is 0 and true otherwise. A non-number gives the caller's
    // default, and writeBool stores 1 or 0.
    void booleans()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("t.ini");
        writeAll(path, "[A]\r\nzero=0\r\ntwo=2\r\nword=yes\r\n");
        IniFile ini(path);
        QCOMPARE(ini.readBool("A", "zero", true), false);
        QCOMPARE(ini.readBool("A", "two", false), true);
        QCOMPARE(ini.readBool("A", "word", true), true);
        QCOMPARE(ini.readBool("A", "word", false), false);
        ini.writeBool("A", "flag", true);
        ini.writeBool("A", "off", false);
        QCOMPARE(ini.readString("A", "flag"), QString("1"));
        QCOMPARE(ini.readString("A", "off"), QString("0"));
    }

    void sectionKeysInFileOrder()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("t.ini");
        writeAll(path, "[MstURL]\r\nzeta=1\r\n; note\r\nAlpha=2\r\nmid=\r\nALPHA=3\r\n[Next]\r\nx=1\r\n");
        // Keys come in file order, and the comment line is skipped. "ALPHA" counts as a repeat of
        // "Alpha" and is dropped, while "mid", with an empty value, is still listed.
        QCOMPARE(IniFile(path).readSectionKeys("msturl"), QStringList({"zeta", "Alpha", "mid"}));
        QVERIFY(IniFile(path).sectionExists("NEXT"));
    }

    void writeKeepsOtherLines()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("t.ini");
        writeAll(path, "; keep me\r\n[RSS]\r\nCategory=Old\r\nUnknown=stay\r\n\r\n[Z]\r\nq=1\r\n");
        IniFile ini(path);
        ini.writeString("rss", "category", "New");
        ini.writeString("RSS", "EMail", "a@b.c");
        ini.writeString("Added", "k", "v");
        // Category keeps its spelling in the file though it was written as "category". EMail goes
        // after the last key of RSS, before the blank line, and [Added] follows the last line with
        // no blank line before it.
        QCOMPARE(readAll(path),
                 QByteArray("; keep me\r\n[RSS]\r\nCategory=New\r\nUnknown=stay\r\nEMail=a@b.c\r\n\r\n[Z]\r\nq=1\r\n"
                            "[Added]\r\nk=v\r\n"));
    }

    void writeCreatesFileWithCrLf()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("new.ini");
        IniFile ini(path);
        ini.writeString("RSS", "Category", "Blogs");
        ini.writeString("RSS", "URL", "http://x");
        ini.writeString("RSS", "EMail", "");
        // In a new file the lines end in CR LF, and an empty value is still written as "EMail=".
        QCOMPARE(readAll(path), QByteArray("[RSS]\r\nCategory=Blogs\r\nURL=http://x\r\nEMail=\r\n"));
    }

    void writeKeepsLfFiles()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("lf.ini");
        writeAll(path, "[A]\nk=1\n");
        IniFile(path).writeString("A", "j", "2");
        // A file that uses LF keeps LF for the line that gets added.
        QCOMPARE(readAll(path), QByteArray("[A]\nk=1\nj=2\n"));
    }

    // A write changes the written line only: a byte-order mark and a CR at
    // the very end of the file stay (both were once dropped).
    void writeKeepsEveryOtherByte_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[A]\r\nk=1\r\n")
                                         << QByteArray("\xEF\xBB\xBF[A]\r\nk=1\r\nj=2\r\n");
        QTest::newRow("byte-order mark, new section") << QByteArray("\xEF\xBB\xBF")
                                                      << QByteArray("\xEF\xBB\xBF[A]\r\nj=2\r\n");
        // The lone CR stays part of the last line, and the file's CR LF ending is added after it
        // before the new section.
        QTest::newRow("last line ends in CR") << QByteArray("[Z]\r\nx=1\r")
                                              << QByteArray("[Z]\r\nx=1\r\r\n[A]\r\nj=2\r\n");
        // In a file that uses LF, the same case gets LF added, which turns the final CR into a CR
        // LF.
        QTest::newRow("last line ends in CR, same section") << QByteArray("[A]\nx=1\r")
                                                            << QByteArray("[A]\nx=1\r\nj=2\n");
    }
    void writeKeepsEveryOtherByte()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QByteArray, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath("t.ini");
        writeAll(path, contents);
        IniFile ini(path);
        // Reading before the write shows that the trailing CR is trimmed from the value ("1"), and
        // that the byte-order mark does not hide the first section.
        QCOMPARE(ini.readString("Z", "x", "none"), contents.contains("[Z]") ? QString("1") : QString("none"));
        ini.writeString("A", "j", "2");
        QCOMPARE(readAll(path), expected);
        // The same object sees its own write when reading afterwards.
        QCOMPARE(ini.readString("A", "j"), QString("2"));
    }

    // Several keys in one replacement: the file ends as the single writes
    // would leave it.
    void writeStringsEqualsSingleWrites()
    {
        QTemporaryDir dir;
        const QByteArray start = "; mine\n[cb0]\nobj=2\n[Other]\nx=1\n";
        // "CB0" matches [cb0], so brk joins that section. [cb1] is new and goes at the end, and
        // "line\nbreak" is stored as "line break".
        const QList<IniFile::Entry> entries = {
            { "cb0", "obj", "0" }, { "cb0", "Width", "120" }, { "cb1", "obj", "1" }, { "CB0", "brk", "line\nbreak" },
        };
        writeAll(dir.filePath("one.ini"), start);
        writeAll(dir.filePath("many.ini"), start);
        IniFile(dir.filePath("one.ini")).writeStrings(entries);
        IniFile many(dir.filePath("many.ini"));
        for (const IniFile::Entry &e : entries)
            many.writeString(e.section, e.key, e.value);
        QCOMPARE(readAll(dir.filePath("one.ini")), readAll(dir.filePath("many.ini")));
        QCOMPARE(readAll(dir.filePath("one.ini")),
                 QByteArray("; mine\n[cb0]\nobj=0\nWidth=120\nbrk=line break\n[Other]\nx=1\n[cb1]\nobj=1\n"));
    }

    void writeValueWithLineBreakStaysOneKey()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("t.ini");
        IniFile ini(path);
        // The CR LF turns into a space, so "[B]" stays inside the value of k and never forms a
        // section.
        ini.writeString("A", "k", "one\r\n[B]\r\nx=evil");
        QVERIFY(!ini.sectionExists("B"));
        QCOMPARE(ini.readSectionKeys("A"), QStringList({"k"}));
    }

    void failedWriteRaisesAndKeepsFile()
    {
        // Root ignores directory permissions, so as root the write is tried
        // from a child process running as an unprivileged user.
        QTemporaryDir dir;
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
        const QString sub = dir.filePath("ro");
        QVERIFY(QDir().mkpath(sub));
        const QString path = sub + "/t.ini";
        writeAll(path, "[A]\r\nk=old\r\n");
        ::chmod(QFile::encodeName(path).constData(), 0644);
        ::chmod(QFile::encodeName(sub).constData(), 0555);
        const QString expected = QString("Unable to write to %1").arg(path);
        // Gives 0 for the expected error, 2 for an error with another message, and 1 when nothing
        // was raised. The child also exits with 3 if it cannot drop its rights.
        auto attempt = [&]() -> int {
            try {
                IniFile(path).writeString("A", "k", "new");
            } catch (const AppError &e) {
                return e.text() == expected ? 0 : 2;
            }
            return 1;
        };
        int result = -1;
        if (::geteuid() == 0) {
            const pid_t child = ::fork();
            if (child == 0) {
                // The group must be set first: after setuid the process no longer has the right to
                // change its group.
                if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                    ::_exit(3);
                ::_exit(attempt());
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            // A child that did not exit normally counts as -1, which fails the comparison.
            result = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        } else {
            result = attempt();
        }
        ::chmod(QFile::encodeName(sub).constData(), 0755);
        QCOMPARE(result, 0);
        // After the failed write the file still holds its old bytes.
        QCOMPARE(readAll(path), QByteArray("[A]\r\nk=old\r\n"));
    }

    void failedWriteAsRootToo()
    {
        // A path whose directory does not exist cannot be written by anyone,
        // root included: the message names the full path.
        QTemporaryDir dir;
        // The write does not create the missing folders, so the error is raised whoever runs it.
        const QString path = dir.filePath("missing/dir/t.ini");
        IniFile ini(path);
        try {
            ini.writeString("A", "k", "v");
            QFAIL("no error raised");
        } catch (const AppError &e) {
            QCOMPARE(e.text(), QString("Unable to write to %1").arg(path));
        }
    }
};

VAREMBRA_TEST_MAIN(TestIniFile)
#include "tst_inifile.moc"
