// INI layer: parse a file, write one key, parse again. The key reads back as
// written, a second write of the same value changes nothing, and every other
// line of the file keeps its bytes.
#include "fuzzcheck.h"
#include "targets.h"

#include "core/apperror.h"
#include "core/inifile.h"

#include <QList>

namespace {

struct RawLine
{
    QByteArray content; // without the line break
    QByteArray ending;  // "\r\n", "\n" or empty
};

// The file's lines as bytes, independent of the INI layer's own reading.
QList<RawLine> rawLines(QByteArray data)
{
    QList<RawLine> lines;
    qsizetype pos = 0;
    while (pos < data.size()) {
        const qsizetype lf = data.indexOf('\n', pos);
        RawLine line;
        if (lf < 0) {
            line.content = data.mid(pos);
            pos = data.size();
        } else {
            line.content = data.mid(pos, lf - pos);
            line.ending = "\n";
            if (line.content.endsWith('\r')) {
                line.content.chop(1);
                line.ending = "\r\n";
            }
            pos = lf + 1;
        }
        lines.append(line);
    }
    return lines;
}

// Section and key names as the program writes them.
bool usableName(const QString &name)
{
    if (name.isEmpty() || name != name.trimmed())
        return false;
    for (QChar c : name) {
        if (c.unicode() < 0x20 || c == u'[' || c == u']' || c == u'=' || c == u';' || c.unicode() == 0x7F
            || c.isSpace())
            return false;
    }
    return true;
}

// What a read returns for a written value: one line, blanks around it
// dropped, one pair of enclosing quotes dropped, cut to the longest value.
QString expectedRead(const QString &value)
{
    QByteArray bytes = value.toUtf8();
    bytes.replace('\r', ' ').replace('\n', ' ');
    bytes = bytes.trimmed();
    if (bytes.size() >= 2 && bytes.startsWith('"') && bytes.endsWith('"'))
        bytes = bytes.mid(1, bytes.size() - 2);
    qsizetype n = qMin<qsizetype>(bytes.size(), IniFile::MaxValueBytes);
    while (n > 0 && n < bytes.size() && (uchar(bytes.at(n)) & 0xC0) == 0x80)
        --n;
    return QString::fromUtf8(bytes.left(n));
}

QByteArray stripBom(QByteArray &data)
{
    if (data.startsWith("\xEF\xBB\xBF")) {
        data.remove(0, 3);
        return "\xEF\xBB\xBF";
    }
    return {};
}

bool sameContents(const QList<RawLine> &a, qsizetype aFrom, const QList<RawLine> &b, qsizetype bFrom, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        const QByteArray now = a[aFrom + i].content + a[aFrom + i].ending;
        const QByteArray was = b[bFrom + i].content + b[bFrom + i].ending;
        // A line keeps its bytes and its line break; only the last line may
        // gain one when something is written after it.
        if (b[bFrom + i].ending.isEmpty() ? !(now.startsWith(was) && now.size() - was.size() <= 2) : now != was)
            return false;
    }
    return true;
}

} // namespace

namespace fuzz {

void iniFile(const std::uint8_t *data, std::size_t size)
{
    Input input(data, size);
    const QString section = QString::fromUtf8(input.field(24));
    const QString key = QString::fromUtf8(input.field(24));
    const QString value = QString::fromUtf8(input.field(255) + input.field(255));
    const QByteArray before = input.rest();

    const QString path = writeScratchFile(QStringLiteral("fuzz.ini"), before);
    IniFile ini(path);

    // Every read on any bytes: no crash, values within their bounds.
    const QStringList keys = ini.readSectionKeys(section);
    for (const QString &k : keys) {
        FUZZ_CHECK(ini.valueExists(section, k), k);
        FUZZ_CHECK(ini.readString(section, k).toUtf8().size() <= IniFile::MaxValueBytes, k);
        ini.readInteger(section, k, 7);
    }
    FUZZ_CHECK(!ini.valueExists(section, key) || ini.sectionExists(section), key);

    if (!usableName(section) || !usableName(key))
        return;

    try {
        ini.writeString(section, key, value);
    } catch (const AppError &error) {
        FUZZ_CHECK(false, error.text());
    }
    const QString expected = expectedRead(value);
    FUZZ_CHECK(ini.readString(section, key, QStringLiteral("<none>")) == expected,
               ini.readString(section, key, QStringLiteral("<none>")) + QStringLiteral(" != ") + expected);
    FUZZ_CHECK(ini.readSectionKeys(section).contains(key, Qt::CaseInsensitive), key);

    QByteArray after = readScratchFile(path);
    ini.writeString(section, key, value);
    FUZZ_CHECK(readScratchFile(path) == after, QStringLiteral("a second equal write changed the file"));

    // Every line but the written one (and a new section header) keeps its
    // bytes, a byte-order mark included.
    QByteArray beforeBody = before;
    const QByteArray bomBefore = stripBom(beforeBody);
    const QByteArray bomAfter = stripBom(after);
    FUZZ_CHECK(bomBefore == bomAfter, QStringLiteral("byte-order mark changed"));
    const QList<RawLine> b = rawLines(beforeBody);
    const QList<RawLine> a = rawLines(after);
    QByteArray written = value.toUtf8();
    written.replace('\r', ' ').replace('\n', ' ');
    written.prepend('=');
    bool ok = false;
    if (a.size() == b.size()) {
        // An existing key line was replaced (or already held the value).
        qsizetype changed = 0;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (a[i].content != b[i].content) {
                ++changed;
                ok = a[i].content.endsWith(written) && a[i].ending == b[i].ending;
            }
        }
        ok = changed == 0 ? sameContents(a, 0, b, 0, b.size()) : (changed == 1 && ok);
    } else if (a.size() == b.size() + 1) {
        // A key line was inserted into the existing section.
        for (qsizetype i = 0; i < a.size() && !ok; ++i) {
            ok = a[i].content == key.toUtf8() + written && sameContents(a, 0, b, 0, i)
                && sameContents(a, i + 1, b, i, b.size() - i);
        }
    } else if (a.size() == b.size() + 2) {
        // The section was added at the end.
        ok = sameContents(a, 0, b, 0, b.size()) && a[b.size()].content == '[' + section.toUtf8() + ']'
            && a[b.size() + 1].content == key.toUtf8() + written;
    }
    FUZZ_CHECK(ok, QStringLiteral("lines other than the written one changed: ") + show(beforeBody)
                   + QStringLiteral(" -> ") + show(after));
}

} // namespace fuzz
