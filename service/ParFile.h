#pragma once
// Parameter value files: an INI file with section "ProtectParCfg" (the 56 protection rows) and
// section "AlarmParCfg" (the 42 alarm rows), each row keyed by its English name, heading rows
// included. Read at start-up from "ProtectAndAlarmPar.ini" in the program's folder, imported from
// and exported to a file the user chooses.
#include "ParTables.h"
#include "SafeFile.h"

#include <QString>
#include <QStringList>
#include <functional>

class AnsiCodec;

extern const char kParStartupFileName[]; // "ProtectAndAlarmPar.ini"

// A working value lives in a 50-byte slot: at most 49 bytes in the ANSI code page.
bool ParValueFitsSlot(const QString &text, const AnsiCodec &codec);

// A value the working values take: it fits a slot and holds no control character (a NUL or a
// line break could neither be shown nor be written back to a file).
bool ParValueAcceptable(const QString &text, const AnsiCodec &codec);

// Reads the file's values into the working values (56 and 42 texts). A key that is missing or
// empty, or whose value is not acceptable, keeps the value the slot had. False, with nothing
// changed, when there is no such file or it cannot be read (a folder, a FIFO, a device, larger
// than an INI file can be); status (when given) says which.
bool ParFileRead(const QString &path, const AnsiCodec &codec, QStringList &proValues,
                 QStringList &alarmValues, SafeFileStatus *status = nullptr);

// The file an export writes: the chosen name, with ".ini" appended only when it lacks it.
QString ParExportPath(const QString &chosen);

// Writes every row's value (from `value(table, tableRow)`) into the file, keeping whatever else
// the file holds, in one write through a temporary file: false, with the file as it was, when a
// value cannot be written or the file cannot be (status, when given: TargetNotRegular for a
// target that is or links to no regular file).
using ParFileValue = std::function<QString(ParTable table, int tableRow)>;
bool ParFileWrite(const QString &path, const AnsiCodec &codec, const ParFileValue &value,
                  SafeFileStatus *status = nullptr);
