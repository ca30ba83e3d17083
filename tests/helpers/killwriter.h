// The files the crash-safety test writes, their two versions and the
// program's writers and readers for them; shared by the killed writer
// (kill_writer) and the test that checks what the kills left.
#pragma once

#include <QString>

namespace killwriter {

enum class File { Settings, FeedSetup, TypedAddresses, Favorite };
constexpr int FileCount = 4;

QString path(const QString &folder, File file);
QString name(File file);

// Creates the folder's files as a user had them, then writes version A of
// each with the program's writers.
void prepare(const QString &folder);

// Writes version 'A' or 'B' of the file with the program's writer.
void write(const QString &folder, File file, char version);

// Writes the version the file does not hold (B after A, A after B).
void toggle(const QString &folder, File file);

// The ledger: each write records one event, a fill of a site of its own,
// that carries `token` (the field name) so that the test can find it.
QString ledgerPath(const QString &folder);
// False when the ledger cannot be opened or written.
bool ledgerWrite(const QString &folder, const QString &token);

// Which version the file holds when read with the program's reader: 'A',
// 'B', or 0 when the reader fails or sees neither.
char readVersion(const QString &folder, File file);

} // namespace killwriter
