#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// A file the app keeps is replaced whole or not at all: the new content goes to a hidden
// temporary file beside the old one (".NAME.tmp-XXXXXX"), is forced to the disk, and then
// takes the old file's name in one rename. Whatever fails on the way (a full disk, a
// folder that cannot be written, an I/O error), the old file stays as it was and the
// temporary file is removed.
//
// QSaveFile is not used: in Qt 6.4 its commit() reports success when the final flush runs
// out of space, and renames the truncated file over the old one.
namespace AtomicFile {

enum class Access {
    Private, // readable and writable by the owner only (0600)
    Shared,  // what a new file of the user gets: 0666 less the umask
};

// Replaces the file at `path` with `content`. The folder must exist. On failure returns
// false and says why in `error`.
bool write(const QString& path, const QByteArray& content, Access access, QString* error = nullptr);

// Writes all of `bytes` to `fd`, going on after interruptions and partial writes. Returns
// how many were written: fewer than all when the disk refused the rest (errno says why).
qsizetype writeAll(int fd, const QByteArray& bytes);

// True for the names write() gives its temporary files.
bool isTemporaryName(const QString& fileName);

// Removes the temporary files that interrupted writes left in `folder`, those last
// changed before `before` (a write under way in this process is younger). Returns how
// many were removed.
int removeLeftovers(const QString& folder, const QDateTime& before);

} // namespace AtomicFile
