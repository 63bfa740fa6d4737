#pragma once
// Opens the files Brisel reads and writes only when they are regular files: a FIFO would
// hang open() or a read for ever, and a device, socket or folder must never be written.
// The type is checked before opening and again on the open descriptor, which is opened
// without blocking, so a file swapped in between is caught too.
#include <QFile>
#include <QString>

enum class RegularFileCheck { Ok, Unreachable, NotRegular, TooLarge };

// Looks at path without opening it: a regular file (a link is followed) of at most maxBytes,
// whose size goes to *size. For Unreachable, *errorCode is the system's error number.
RegularFileCheck checkRegularFileForReading(const QString &path, qint64 maxBytes, qint64 *size,
                                            int *errorCode);

// Opens path read-only into file: a regular file (a link is followed) of at most maxBytes,
// whose size goes to *size. False, with *error naming the path, for anything else.
bool openRegularFileForReading(QFile *file, const QString &path, qint64 maxBytes, qint64 *size,
                               QString *error);

// Opens path write-only into file, creating it or emptying it: it must be a regular file or
// not exist yet, and is never a symbolic link (a link is not followed). Nothing is written
// or emptied otherwise; false, with *error naming the path.
bool openRegularFileForWriting(QFile *file, const QString &path, QString *error);
