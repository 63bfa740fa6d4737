#pragma once

#include "AnsiCodec.h"
#include "SafeFile.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

// An INI file with the Windows profile rules:
// - section and key names are case-insensitive and trimmed; the first matching section and, in it,
//   the first matching key win;
// - values are trimmed and one pair of surrounding quotes ("..." or '...') is stripped;
// - a line whose first non-blank character is ';' is a comment;
// - a write changes one line in place and keeps every other byte of the file; a new key goes after
//   the last line of its section, a new section at the end of the file; new lines take the file's
//   own line ending (CR LF for a new file); the file and the section are created on write;
// - text is stored in the ANSI code page.
// Every call sees the file as it is on disk (the parsed lines are cached and re-read when the file
// changes). Reads of an absent file give the defaults; so do reads of a file that is no regular
// file or is larger than kProfileIniMaxBytes, which status() then names. A write goes through a
// temporary file and is refused when the file (after links) is no regular file.
constexpr qint64 kProfileIniMaxBytes = 4 * 1024 * 1024;

class ProfileIni {
public:
  explicit ProfileIni(const QString &filePath);
  ProfileIni(const QString &filePath, const AnsiCodec &codec);

  const QString &filePath() const { return m_path; }
  bool fileExists() const;
  // How the last read or write of the file went (Ok also for an absent file).
  SafeFileStatus status() const { return m_status; }

  // The value text, or defaultValue when the key is absent (a present empty value reads as "").
  QString readString(const QString &section, const QString &key, const QString &defaultValue) const;
  // Decimal, or hexadecimal after "0x"/"0X"/"$", with an optional sign; 32-bit. defaultValue
  // when the key is absent or the text is not such a number.
  int readInteger(const QString &section, const QString &key, int defaultValue) const;
  // readInteger(section, key, defaultValue ? 1 : 0) != 0.
  bool readBool(const QString &section, const QString &key, bool defaultValue) const;

  // False, with the file unchanged, when the file cannot be read or written, when a name or the
  // value holds a line break or NUL, when a name is empty or would read back as something else (a
  // key with '=' or starting with ';' or '['), or when the code page has no code for a character.
  bool writeString(const QString &section, const QString &key, const QString &value);
  bool writeInteger(const QString &section, const QString &key, int value); // decimal
  bool writeBool(const QString &section, const QString &key, bool value);   // "1" / "0"

  // From here on writes change the lines in memory only, and commit() writes the file once,
  // through a temporary file: a batch of writes lands whole or not at all. Reads see the
  // written values.
  void deferWrites();
  // Writes the deferred changes (Ok when there are none); the status of the write.
  SafeFileStatus commit();

  bool sectionExists(const QString &section) const;
  bool valueExists(const QString &section, const QString &key) const;

  // Section names in file order (a repeated name is listed once, at its first place).
  QStringList readSections() const;
  // Key names of the section in file order; a line without '=' counts as a key of that name.
  QStringList readSection(const QString &section) const;
  // "key=value" for every key of readSection(), value as readString() gives it.
  QStringList readSectionValues(const QString &section) const;

private:
  struct Line {
    QByteArray raw;    // bytes without the line ending
    QByteArray ending; // "\r\n", "\n" or "" (last line without one)
    enum Kind { Blank, Comment, Section, Entry, Other } kind = Blank;
    QString name;  // section name, or key name of an entry
    QString value; // entry value, trimmed and unquoted
    bool hasEquals = false;
  };

  bool load() const;
  Line parseLine(const QByteArray &raw, const QByteArray &ending) const;
  int findSection(const QString &section) const;          // line index of the header or -1
  int sectionEnd(int headerIndex) const;                  // index after its last line
  int findKey(int headerIndex, const QString &key) const; // line index or -1
  QByteArray lineEnding() const;
  void rebuildIndex() const;
  static QByteArray fileBytes(const QVector<Line> &lines);

  QString m_path;
  AnsiCodec m_codec;
  mutable QVector<Line> m_lines;
  mutable bool m_loaded = false;
  mutable SafeFileStatus m_status = SafeFileStatus::Ok;
  bool m_deferred = false;
  bool m_dirty = false;             // deferred writes not committed yet
  mutable QByteArray m_fingerprint; // identity of the file when m_lines was read
  // First header line of each section and first line of each key, by case-folded name, so that a
  // file with thousands of keys is read in one pass.
  mutable QHash<QString, int> m_sectionIndex;
  mutable QHash<QString, int> m_keyIndex; // "<header line>\n<key>"
};
