// INI files with private-profile semantics: every read and write goes to the
// file itself (there is no cached copy), section and key names compare
// case-insensitively, keys are listed in file order, and a write keeps every
// other line of the file and replaces the file atomically.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class IniFile
{
public:
    // Longest value a read returns, in bytes of its UTF-8 form.
    static constexpr qsizetype MaxValueBytes = 2047;

    explicit IniFile(QString path);

    const QString &path() const { return m_path; }

    QString readString(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    bool readBool(const QString &section, const QString &key, bool defaultValue) const;
    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    // Key names of the section in the order in which they stand in the file.
    QStringList readSectionKeys(const QString &section) const;

    // Writes throw AppError("Unable to write to <full path>") when the file
    // cannot be replaced; the old file is then left as it was.
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);

    // Several keys in one replacement of the file: after a crash the file
    // holds all of them or none.
    struct Entry
    {
        QString section;
        QString key;
        QString value;
    };
    void writeStrings(const QList<Entry> &entries);

private:
    QString m_path;
};
