#pragma once
// History CSV files: their names, saving a read's lines, and reading a file back for the viewer
// (records, fields and sections of 200 entries).
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <climits>
#include <cstdint>

class HDCsvLines;
class ServiceHost;

// "RTDS_Adr%d_App%d(%d-%02d-%02d-%02d-%02d-%02d).csv" with the address option on, else
// "RTDS_App%d(...).csv", stamped with `when`.
QString HDCsvFileName(bool withAddress, int address, int app, const QDateTime &when);

// Saves `lines` with CR LF line ends in their folder under HDCsvFileName, logs the saved message
// with the file's full path and clears the lines. A file that cannot be written is reported in
// red and the lines are kept. True when saved.
bool HDCsvFileSave(ServiceHost &host, HDCsvLines &lines, bool withAddress, int address, int app);

// The records of a CSV file: lines ended by CR LF, LF or CR. A field is quoted only when its
// first character is a quote (a quote elsewhere is a character); a quoted field may hold line
// breaks, and one left open to the end of the file ends at the end of its line, whose number
// (from 1) goes to `malformedLines`.
QList<QByteArray> HDCsvRecords(const QByteArray &fileBytes, QList<int> *malformedLines = nullptr);

// The fields of a record that are followed by a comma (text after the last comma is not a
// field); quoted fields are unquoted by the same rule, and from a quote left open on the record
// is read as plain text. At most `maxFields` are taken.
QList<QByteArray> HDCsvFields(const QByteArray &record, int maxFields = INT_MAX);

// Sections of 200 entries for N entries.
constexpr int kHDSectionEntries = 200;
// Cells the viewer fills for one section at most (fields of the header line times the columns);
// a larger section is refused, so a very wide file cannot freeze the window.
constexpr int64_t kHDMaxSectionCells = 1000000;
int HDSectionCount(int entries);
// First and last entry number (from 1) of section s.
void HDSectionBounds(int section, int entries, int &first, int &last);
