#pragma once
// Opening the files Orvane reads and writes without ever blocking on, reading from or writing
// into anything but a regular file. A user can point a dialog (or a link beside a file) at a
// FIFO, a device or a folder: a FIFO would hang open() forever, a device would be read without
// end or replaced by a regular file.
// - Readers open only a regular file (checked before open and again on the open descriptor,
//   opened with O_NONBLOCK so a FIFO never blocks), check its size against their bound before
//   reading, and treat a failed or short read as a failure, never as data.
// - Writers write only when the target, after following links, is a regular file, or when nothing
//   of that name exists yet; anything else (a link that leads nowhere or loops included: writing
//   would create a file elsewhere or replace the link) is refused before any byte (or temporary
//   file) is written.
// - A link that loops is no absent file: readers name it (LinkLoop) rather than read defaults.
#include <QByteArray>
#include <QString>

enum class SafeFileStatus {
  Ok,
  NotFound,         // no such file
  NotRegular,       // a folder, device, FIFO or socket: not read
  CannotOpen,       // the system refused to open it
  TooLarge,         // larger than the reader's bound: not read
  ReadFailed,       // a read failed or came back short
  TargetNotRegular, // a write target that is (or links to) no regular file: nothing written
  WriteFailed,      // created or opened, but not written completely
  FolderNotMade,    // the folder a file goes into is missing and cannot be made
  LinkLoop,         // a symbolic link that leads back to itself (or through too many links): not read
};

// How a name stands before it is read: NotFound when nothing is there (a link to nothing
// included), LinkLoop for a link that loops, Ok otherwise (the read tells the rest).
SafeFileStatus SafeFileLookUp(const QString &path);

// Reads the whole regular file at path when it holds at most maxBytes.
SafeFileStatus SafeFileReadAll(const QString &path, qint64 maxBytes, QByteArray &out);

// Ok when path, after following links, is a regular file, or when nothing of that name exists;
// TargetNotRegular otherwise (a link that leads nowhere or loops too). Nothing is created.
SafeFileStatus SafeFileCheckTarget(const QString &path);

// Replaces the file with bytes through a temporary file beside it (a failed write leaves the old
// file whole); a link is followed and stays a link.
SafeFileStatus SafeFileWriteAtomic(const QString &path, const QByteArray &bytes);

// Appends bytes to the file, created when absent (SafeFileCheckTarget's rule).
SafeFileStatus SafeFileAppend(const QString &path, const QByteArray &bytes);

// Makes the folder and its parents when missing; FolderNotMade when it still is no folder.
SafeFileStatus SafeFileMakeFolder(const QString &folder);

// The message of a refusal or failure, naming the path (native separators); maxBytes is the bound
// a TooLarge refers to. Empty for Ok.
QString SafeFileStatusText(SafeFileStatus status, const QString &path, bool chinese, qint64 maxBytes = 0);
