#pragma once
// The lines a history read collects, header first, until they are saved as one CSV file. A read
// may run to millions of entries, so the lines do not stay in memory: once a small buffer fills,
// it goes to a spool file in the folder the CSV file is saved to, and the save gives that file
// its final name. Until then the spool is removed whenever the lines are cleared or dropped.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <cstdint>

class HDCsvLines {
public:
  // Bytes held in memory before they go to the spool file.
  static constexpr int kSpillBytes = 64 * 1024;

  HDCsvLines() = default;
  ~HDCsvLines();
  HDCsvLines(const HDCsvLines &) = delete;
  HDCsvLines &operator=(const HDCsvLines &) = delete;

  // Empties the store; its CSV file is to go to `folder` (empty: the process's current folder).
  void reset(const QString &folder);
  void clear();
  void append(const QByteArray &line);
  int size() const { return count_; }
  bool isEmpty() const { return count_ == 0; }
  // The absolute folder the CSV file goes to.
  QString folder() const;

  // Every line followed by CR LF: the bytes the CSV file will hold.
  QByteArray bytes() const;
  // Writes the lines to the file `name` in the folder (an existing file of that name is
  // replaced). Saved: the store is empty. Not saved: it keeps every line and `error` says why.
  bool saveAs(const QString &name, QString &error);

private:
  bool spill();
  bool spoolOpen();
  void spoolRemove();

  QString folder_;              // absolute; empty until reset
  QByteArray pending_;          // lines not yet in the spool file, each with its CR LF
  int count_ = 0;               //
  qint64 spooled_ = 0;          // bytes in the spool file
  QFile spool_;                 // the spool file (no name until the first spill)
  QString spoolError_;          // why the last spill failed
  int nextSpill_ = kSpillBytes; // pending size at which the next spill is tried
};

// The lines equal `lines` (each followed by CR LF, byte for byte).
bool operator==(const HDCsvLines &store, const QList<QByteArray> &lines);
