/*
 * Reads and edits INI text line by line, with no cache: each read loads the whole file, splits it
 * into lines that keep their own breaks, and searches for the first matching section header and
 * then the first matching key in it. A write loads the lines the same way, changes or inserts key
 * lines in the list, and joins them back into a replacement written through QSaveFile, keeping the
 * byte-order mark and line breaks the file had. A file that does not exist or cannot be opened
 * reads as no lines, so reads return their defaults and a write creates it.
 */
#include "core/inifile.h"

#include "core/apperror.h"
#include "core/textutil.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <optional>

namespace {

// One line of the file; writing raw followed by ending for each line, in order, reproduces the
// file's bytes after the byte-order mark.
struct Line
{
    QByteArray raw;      // the line without its line break
    QByteArray ending;   // "\r\n", "\n" or empty for the last line
};

// The file's lines; `bom` (optional) tells whether the file starts with a
// UTF-8 byte-order mark, which is not part of its first line.
QList<Line> readLines(const QString &path, bool *bom = nullptr)
{
    QList<Line> lines;
    if (bom)
        *bom = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    QByteArray data = file.readAll();
    if (data.startsWith("\xEF\xBB\xBF")) {
        data.remove(0, 3);
        if (bom)
            *bom = true;
    }
    qsizetype pos = 0;
    while (pos < data.size()) {
        // Example: the bytes a, CR, LF, b give a line "a" ending in CR LF and a line "b" with no
        // ending.
        qsizetype lf = data.indexOf('\n', pos);
        Line line;
        if (lf < 0) {
            line.raw = data.mid(pos);
            pos = data.size();
        } else {
            line.raw = data.mid(pos, lf - pos);
            line.ending = "\n";
            pos = lf + 1;
        }
        // A CR ends a line only together with LF; a last line's CR stays
        // part of it (reads trim it), so a write gives the file back as it was.
        if (!line.ending.isEmpty() && line.raw.endsWith('\r')) {
            line.raw.chop(1);
            line.ending = "\r\n";
        }
        lines.append(line);
    }
    return lines;
}

// The text between the opening bracket and the first closing one, trimmed: "[ Links ] x" gives
// "Links", and anything after the bracket is ignored.
QString sectionName(const QByteArray &raw)
{
    const QByteArray t = raw.trimmed();
    if (t.startsWith('[')) {
        const qsizetype close = t.indexOf(']');
        if (close > 0)
            return QString::fromUtf8(t.mid(1, close - 1)).trimmed();
    }
    return {};
}

bool isSectionLine(const QByteArray &raw)
{
    const QByteArray t = raw.trimmed();
    return t.startsWith('[') && t.indexOf(']') > 0;
}

// Splits "key=value"; comment lines and lines without "=" give nothing.
std::optional<std::pair<QString, QByteArray>> keyValue(const QByteArray &raw)
{
    const QByteArray t = raw.trimmed();
    if (t.isEmpty() || t.startsWith(';'))
        return std::nullopt;
    // The key ends at the first '=' of the line, so a value may itself hold '='. One pair of
    // surrounding double quotes is dropped: ` Home = "a b" ` gives Home and a b.
    const qsizetype eq = raw.indexOf('=');
    if (eq < 0)
        return std::nullopt;
    const QString key = QString::fromUtf8(raw.left(eq)).trimmed();
    if (key.isEmpty())
        return std::nullopt;
    QByteArray value = raw.mid(eq + 1).trimmed();
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
        value = value.mid(1, value.size() - 2);
    return std::make_pair(key, value);
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Index range [first line after the header, end) of the first section named so.
std::optional<std::pair<qsizetype, qsizetype>> findSection(const QList<Line> &lines, const QString &section)
{
    // Only the first header with this name counts; keys under a later duplicate header are
    // invisible to reads and writes. The range runs to the next header or to the end of the file.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (isSectionLine(lines[i].raw) && sameName(sectionName(lines[i].raw), section)) {
            qsizetype end = i + 1;
            while (end < lines.size() && !isSectionLine(lines[end].raw))
                ++end;
            return std::make_pair(i + 1, end);
        }
    }
    return std::nullopt;
}

std::optional<QByteArray> findValue(const QList<Line> &lines, const QString &section, const QString &key)
{
    const auto range = findSection(lines, section);
    if (!range)
        return std::nullopt;
    for (qsizetype i = range->first; i < range->second; ++i) {
        const auto kv = keyValue(lines[i].raw);
        if (kv && sameName(kv->first, key))
            return kv->second;
    }
    return std::nullopt;
}

// Only an optional sign followed by ASCII digits passes, so "12abc", "0x10", "+" and a number
// beyond the int range give nothing and the caller's default applies.
std::optional<int> parseInteger(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    qsizetype i = (t.at(0) == u'-' || t.at(0) == u'+') ? 1 : 0;
    if (i == t.size())
        return std::nullopt;
    for (qsizetype j = i; j < t.size(); ++j) {
        if (t.at(j) < u'0' || t.at(j) > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const int value = t.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

// The path is made absolute once, so later changes of the working directory do not move the file.
IniFile::IniFile(QString path)
    : m_path(QFileInfo(path).absoluteFilePath())
{
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const auto value = findValue(readLines(m_path), section, key);
    if (!value)
        return defaultValue;
    return QString::fromUtf8(value->left(textutil::utf8SafePrefixLength(*value, MaxValueBytes)));
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    const auto value = findValue(readLines(m_path), section, key);
    if (!value)
        return defaultValue;
    return parseInteger(QString::fromUtf8(*value)).value_or(defaultValue);
}

bool IniFile::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    // Any integer but 0 is true; text that is not an integer, such as "yes", gives the default.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool IniFile::sectionExists(const QString &section) const
{
    return findSection(readLines(m_path), section).has_value();
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    return findValue(readLines(m_path), section, key).has_value();
}

QStringList IniFile::readSectionKeys(const QString &section) const
{
    const QList<Line> lines = readLines(m_path);
    QStringList keys;
    const auto range = findSection(lines, section);
    if (!range)
        return keys;
    for (qsizetype i = range->first; i < range->second; ++i) {
        const auto kv = keyValue(lines[i].raw);
        if (!kv)
            continue;
        // A key written twice, in any case, is listed once, with the spelling of its first
        // occurrence.
        bool seen = false;
        for (const QString &k : std::as_const(keys))
            seen = seen || sameName(k, kv->first);
        if (!seen)
            keys.append(kv->first);
    }
    return keys;
}

namespace {

// Sets one key in the lines of a file, as a write of it does.
void setKey(QList<Line> &lines, const QByteArray &eol, const QString &section, const QString &key, const QString &value)
{
    // A value is one line: line breaks in it would create new keys.
    QByteArray bytes = value.toUtf8();
    bytes.replace('\r', ' ').replace('\n', ' ');

    const auto range = findSection(lines, section);
    if (range) {
        // New keys go after the section's last non-blank line, before the blank lines that
        // separate it from the next header; an empty section gets the key right after its header.
        qsizetype insertAt = range->first;
        for (qsizetype i = range->first; i < range->second; ++i) {
            const auto kv = keyValue(lines[i].raw);
            if (kv && sameName(kv->first, key)) {
                // The line is rebuilt from the trimmed key name as the file spells it, so the
                // spacing around '=' and any quotes around the old value are not kept.
                lines[i].raw = kv->first.toUtf8() + '=' + bytes;
                return;
            }
            if (!lines[i].raw.trimmed().isEmpty())
                insertAt = i + 1;
        }
        // A last line without a line break gets one first, or the new key would join it.
        if (insertAt > 0 && lines[insertAt - 1].ending.isEmpty())
            lines[insertAt - 1].ending = eol;
        lines.insert(insertAt, Line{key.toUtf8() + '=' + bytes, eol});
    } else {
        if (!lines.isEmpty() && lines.last().ending.isEmpty())
            lines.last().ending = eol;
        lines.append(Line{'[' + section.toUtf8() + ']', eol});
        lines.append(Line{key.toUtf8() + '=' + bytes, eol});
    }
}

} // namespace

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    writeStrings({ Entry{ section, key, value } });
}

void IniFile::writeStrings(const QList<Entry> &entries)
{
    bool bom = false;
    QList<Line> lines = readLines(m_path, &bom);

    // Keep the file's own line breaks; new files get CR LF.
    QByteArray eol = "\r\n";
    for (const Line &l : std::as_const(lines)) {
        if (!l.ending.isEmpty()) {
            eol = l.ending;
            break;
        }
    }
    // Entries apply in order to the same lines, so a later entry for the same key wins, and a
    // section one entry creates is found by the next.
    for (const Entry &entry : entries)
        setKey(lines, eol, entry.section, entry.key, entry.value);

    QByteArray out;
    if (bom)
        out = "\xEF\xBB\xBF";
    for (const Line &l : std::as_const(lines))
        out += l.raw + l.ending;

    QSaveFile file(m_path);
    bool ok = file.open(QIODevice::WriteOnly);
    // A short write counts as a failure; on any failure the temporary file is dropped and the
    // original stays as it was.
    ok = ok && file.write(out) == out.size();
    ok = ok && file.commit();
    if (!ok) {
        file.cancelWriting();
        throw AppError(QStringLiteral("Unable to write to %1").arg(m_path));
    }
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}
