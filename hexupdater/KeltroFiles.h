#pragma once
// Keltro's file checks: an input is opened only when its path names a regular file (links
// followed), and the open descriptor (opened without blocking, so a FIFO cannot hang the
// window) must be that same file; its size is bounded before it is read, and a failed or
// short read is an error, never data. A file that is written must be a regular file or not
// exist yet, links followed.
#include <QByteArray>
#include <QString>

namespace keltrofiles {

enum class ReadStatus { Ok, CannotOpen, NotRegular, TooLarge, ReadFailed };

struct ReadResult {
  ReadStatus status = ReadStatus::CannotOpen;
  qint64 size = 0; // the file's size when it was opened
  QByteArray bytes;
};

// Reads the whole file when it is a regular file of at most maxBytes.
ReadResult readRegularFile(const QString &path, qint64 maxBytes);

enum class TargetStatus { Absent, RegularFile, NotRegular, Unreachable };

// What lies at the path once links are followed; never opens it. For Unreachable, *errorCode
// (when given) is the system's error number.
TargetStatus targetStatus(const QString &path, int *errorCode = nullptr);
// A file may be written there: it is a regular file or does not exist yet.
inline bool writableTarget(TargetStatus s) {
  return s == TargetStatus::Absent || s == TargetStatus::RegularFile;
}

enum class WriteProblem { Folder, File, Unknown };

// Why a file that is rewritten in place (read, then replaced) could not be written at path,
// looked at after the write failed, without opening anything: the folder that holds it takes
// no new file (Folder), or the file there cannot be read and written (File), *errorCode being
// the system's error number; Unknown when both look fit, so the write itself failed.
WriteProblem writeProblem(const QString &path, int *errorCode);

} // namespace keltrofiles
