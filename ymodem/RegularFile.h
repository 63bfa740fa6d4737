#pragma once
// Opens the files Brisel reads and writes only when they are regular files: a FIFO would
// hang open() or a read for ever, and a device, socket or folder must never be written.
// The type is checked before opening and again on the open descriptor, which is opened
// without blocking, so a file swapped in between is caught too.
#include <QFile>
#include <QString>

enum class RegularFileCheck { Ok, Unreachable, NotRegular, TooLarge };

// Opens a path as open(2) does: a descriptor, or -1 with errno set. The readers below take the
// system's call unless given another (a test's, to make an open fail where permissions cannot,
// as for root).
using OpenCall = int (*)(const char *path, int flags);
int systemOpen(const char *path, int flags);

// Whether path can be read, reading nothing: a regular file (a link is followed) of at most
// maxBytes that opens for reading; its size goes to *size. The type and size are looked at
// before the open, and the open descriptor is closed at once. For Unreachable, *errorCode is the
// system's error number (from the look or the open).
RegularFileCheck checkRegularFileForReading(const QString &path, qint64 maxBytes, qint64 *size,
                                            int *errorCode, OpenCall open = systemOpen);

// Opens path read-only into file: a regular file (a link is followed) of at most maxBytes,
// whose size goes to *size. False, with *error naming the path, for anything else.
bool openRegularFileForReading(QFile *file, const QString &path, qint64 maxBytes, qint64 *size,
                               QString *error, OpenCall open = systemOpen);

// Opens path write-only into file, creating it or emptying it: it must be a regular file or
// not exist yet, and is never a symbolic link (a link is not followed). Nothing is written
// or emptied otherwise; false, with *error naming the path.
bool openRegularFileForWriting(QFile *file, const QString &path, QString *error);
