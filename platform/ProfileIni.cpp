/*
 * Reads and writes a profile INI file while keeping every untouched byte of it. load() splits the
 * file into Line records (raw bytes plus their own ending), parseLine() classifies each one, and
 * rebuildIndex() maps case-folded section and key names to the line indexes that readString() and
 * writeString() look up. The parsed lines are reused while the file's stat fingerprint stays the
 * same. Each write is built on a copy of the lines, so a refused or failed write leaves the cached
 * state as it was. After deferWrites(), writes change memory only, until commit() writes all lines
 * at once.
 */
#include "ProfileIni.h"

#include "SafeFile.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// Strips one pair of matching outer quotes: "\"a b\"" gives "a b". "\"a'" and a lone "\"" come
// back unchanged, because both ends must be the same quote and the text must be at least two long.
QString unquote(const QString &value) {
  if (value.size() >= 2) {
    const QChar first = value.front();
    if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
      return value.mid(1, value.size() - 2);
  }
  return value;
}

// Any of these would split the written line or cut it short, so writeString() refuses such names
// and values.
bool hasLineBreakOrNul(const QString &text) {
  return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) || text.contains(QChar(0));
}

// Digit value of ch in base 10, or in base 16 when hex is set; -1 for anything else, which makes
// parseInteger() refuse the whole text.
int digitValue(QChar ch, bool hex) {
  const ushort c = ch.unicode();
  if (c >= '0' && c <= '9')
    return c - '0';
  if (hex && c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (hex && c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// An integer as the profile files hold them: optional sign, then "$" or "0x" hex (up to
// 0xFFFFFFFF, taken as a 32-bit pattern) or decimal within the 32-bit range; nothing else.
bool parseInteger(const QString &text, int *out) {
  int pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == QLatin1Char('+') || text[pos] == QLatin1Char('-'))) {
    negative = text[pos] == QLatin1Char('-');
    ++pos;
  }
  bool hex = false;
  if (pos < text.size() && text[pos] == QLatin1Char('$')) {
    hex = true;
    ++pos;
  } else if (pos + 1 < text.size() && text[pos] == QLatin1Char('0') &&
             (text[pos + 1] == QLatin1Char('x') || text[pos + 1] == QLatin1Char('X'))) {
    hex = true;
    pos += 2;
  }
  // A sign or prefix with no digits after it, such as "-" or "0x", is refused, as is the empty
  // text an absent key gives.
  if (pos >= text.size())
    return false;
  quint64 magnitude = 0;
  for (; pos < text.size(); ++pos) {
    const int digit = digitValue(text[pos], hex);
    if (digit < 0)
      return false;
    magnitude = magnitude * (hex ? 16 : 10) + quint64(digit);
    // Checked after each digit, so the 64-bit sum never overflows: "0x100000000" fails at its last
    // digit, while decimal "4294967295" passes here and is refused by the range check below.
    if (magnitude > 0xFFFFFFFFull)
      return false;
  }
  qint64 value;
  if (hex) {
    // Hex keeps the bit pattern: "$FFFFFFFF" gives -1. A minus sign negates that pattern in 32
    // bits, so "-0x1" also becomes 0xFFFFFFFF, that is -1.
    value = qint32(quint32(magnitude));
    if (negative)
      value = qint32(0u - quint32(value));
  } else {
    // Decimal has a true sign: "-2147483648" is accepted, "2147483648" is refused.
    value = negative ? -qint64(magnitude) : qint64(magnitude);
    if (value < -2147483648LL || value > 2147483647LL)
      return false;
  }
  *out = int(value);
  return true;
}

// Identity of the file on disk: a replaced file (new inode) or any change of size or time differs.
QByteArray fingerprint(const QString &path) {
  struct stat st;
  // An empty fingerprint (stat failed) never matches, so load() then reads the file again.
  if (::stat(QFile::encodeName(path).constData(), &st) != 0)
    return QByteArray();
  return QByteArray::number(qulonglong(st.st_dev)) + ':' + QByteArray::number(qulonglong(st.st_ino)) + ':' +
         QByteArray::number(qlonglong(st.st_size)) + ':' + QByteArray::number(qlonglong(st.st_mtim.tv_sec)) +
         '.' + QByteArray::number(qlonglong(st.st_mtim.tv_nsec));
}

} // namespace

ProfileIni::ProfileIni(const QString &filePath) : ProfileIni(filePath, AnsiCodec::system()) {}

ProfileIni::ProfileIni(const QString &filePath, const AnsiCodec &codec) : m_path(filePath), m_codec(codec) {}

bool ProfileIni::fileExists() const {
  return QFileInfo(m_path).isFile();
}

bool ProfileIni::load() const {
  // Deferred writes live in memory until commit(): the file is read once, at the first call.
  if (m_deferred && m_loaded)
    return true;
  // A folder, device or FIFO of that name is not absent, nor is a link that loops: load() fails
  // on them below.
  if (SafeFileLookUp(m_path) == SafeFileStatus::NotFound) {
    // An absent file reads as empty with status Ok, and a later write creates it. Clearing the
    // fingerprint makes a file that appears afterwards get read.
    m_status = SafeFileStatus::Ok;
    m_lines.clear();
    rebuildIndex();
    m_loaded = true;
    m_fingerprint.clear();
    return true;
  }
  const QByteArray stamp = fingerprint(m_path);
  // Same device, inode, size and modification time: the cached lines still stand.
  if (m_loaded && !stamp.isEmpty() && stamp == m_fingerprint)
    return true;

  QByteArray bytes;
  m_status = SafeFileReadAll(m_path, kProfileIniMaxBytes, bytes);
  // A refused or failed read drops the cache and m_loaded, so every read call returns its default
  // and the next call tries again.
  if (m_status != SafeFileStatus::Ok) {
    m_lines.clear();
    rebuildIndex();
    m_loaded = false;
    return false;
  }

  m_lines.clear();
  int start = 0;
  while (start < bytes.size()) {
    // Each line keeps its own ending: "a\r\nb\n" gives "a" with "\r\n" and "b" with "\n". A final
    // line without '\n' gets an empty ending, and a file ending in '\n' adds no empty last line.
    const int newline = bytes.indexOf('\n', start);
    if (newline < 0) {
      m_lines.append(parseLine(bytes.mid(start), QByteArray()));
      break;
    }
    const bool crlf = newline > start && bytes[newline - 1] == '\r';
    const int rawEnd = crlf ? newline - 1 : newline;
    m_lines.append(parseLine(bytes.mid(start, rawEnd - start),
                             crlf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n")));
    start = newline + 1;
  }
  rebuildIndex();
  m_loaded = true;
  m_fingerprint = stamp;
  return true;
}

ProfileIni::Line ProfileIni::parseLine(const QByteArray &raw, const QByteArray &ending) const {
  Line line;
  line.raw = raw;
  line.ending = ending;
  // Classified on decoded, trimmed text, while raw keeps the bytes as read, so fileBytes() writes
  // unchanged lines back identically.
  const QString text = m_codec.decode(raw).trimmed();
  if (text.isEmpty()) {
    line.kind = Line::Blank;
    return line;
  }
  if (text.startsWith(QLatin1Char(';'))) {
    line.kind = Line::Comment;
    return line;
  }
  if (text.startsWith(QLatin1Char('['))) {
    // The last ']' ends the name: "[a]b]" names "a]b", and "[]" names an empty section.
    const int close = text.lastIndexOf(QLatin1Char(']'));
    if (close > 0) {
      line.kind = Line::Section;
      line.name = text.mid(1, close - 1).trimmed();
      return line;
    }
    // Without ']' the line is no section header: it is read as a key line like any other.
  }
  line.kind = Line::Entry;
  const int equals = text.indexOf(QLatin1Char('='));
  // A line without '=' is still a key, but readString() treats it as absent because hasEquals
  // stays false.
  if (equals < 0) {
    line.name = text;
    return line;
  }
  line.hasEquals = true;
  line.name = text.left(equals).trimmed();
  line.value = unquote(text.mid(equals + 1).trimmed());
  return line;
}

void ProfileIni::rebuildIndex() const {
  m_sectionIndex.clear();
  m_keyIndex.clear();
  // Entries above the first header belong to no section and are not indexed, so no lookup reaches
  // them.
  int header = -1;
  for (int i = 0; i < m_lines.size(); ++i) {
    const Line &line = m_lines[i];
    if (line.kind == Line::Section) {
      header = i;
      const QString name = line.name.toCaseFolded();
      // Only the first header of a name is indexed. findSection() returns it, so keys under a
      // later header of the same name are never found.
      if (!m_sectionIndex.contains(name))
        m_sectionIndex.insert(name, i);
    } else if (line.kind == Line::Entry && header >= 0) {
      // Each key is prefixed with its header's line index, such as "3\nport", so the same key in
      // two sections gets two entries.
      const QString name = QString::number(header) + QLatin1Char('\n') + line.name.toCaseFolded();
      if (!m_keyIndex.contains(name))
        m_keyIndex.insert(name, i);
    }
  }
}

int ProfileIni::findSection(const QString &section) const {
  return m_sectionIndex.value(section.trimmed().toCaseFolded(), -1);
}

int ProfileIni::sectionEnd(int headerIndex) const {
  // Index of the next header, or the line count when this section is the last.
  int i = headerIndex + 1;
  while (i < m_lines.size() && m_lines[i].kind != Line::Section)
    ++i;
  return i;
}

int ProfileIni::findKey(int headerIndex, const QString &key) const {
  return m_keyIndex.value(QString::number(headerIndex) + QLatin1Char('\n') + key.trimmed().toCaseFolded(),
                          -1);
}

QByteArray ProfileIni::lineEnding() const {
  // New lines copy the first ending found in the file; an empty file, or one whose only line has
  // no ending, gets CR LF.
  for (const Line &line : m_lines) {
    if (!line.ending.isEmpty())
      return line.ending;
  }
  return QByteArrayLiteral("\r\n");
}

QString ProfileIni::readString(const QString &section, const QString &key,
                               const QString &defaultValue) const {
  if (!load())
    return defaultValue;
  const int header = findSection(section);
  if (header < 0)
    return defaultValue;
  const int index = findKey(header, key);
  // A key line without '=' reads as the default, not as an empty string.
  if (index < 0 || !m_lines[index].hasEquals)
    return defaultValue;
  return m_lines[index].value;
}

int ProfileIni::readInteger(const QString &section, const QString &key, int defaultValue) const {
  int value = 0;
  // The empty default makes an absent key fail parsing, so defaultValue is returned; text such as
  // "yes" gives it too.
  return parseInteger(readString(section, key, QString()), &value) ? value : defaultValue;
}

bool ProfileIni::readBool(const QString &section, const QString &key, bool defaultValue) const {
  // Any nonzero number is true: "2" and "-1" read as true, "0" as false.
  return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool ProfileIni::writeString(const QString &section, const QString &key, const QString &value) {
  const QString sectionName = section.trimmed();
  const QString keyName = key.trimmed();
  if (sectionName.isEmpty() || keyName.isEmpty() || hasLineBreakOrNul(sectionName) ||
      hasLineBreakOrNul(keyName) || hasLineBreakOrNul(value))
    return false;
  // A key that would read back as another key, a comment or a section header is refused.
  if (keyName.contains(QLatin1Char('=')) || keyName.startsWith(QLatin1Char(';')) ||
      keyName.startsWith(QLatin1Char('[')))
    return false;
  // Text the code page cannot hold would be stored as '?': refused rather than changed.
  if (!m_codec.canEncode(sectionName) || !m_codec.canEncode(keyName) || !m_codec.canEncode(value))
    return false;
  // All checks above run before the file is read, so a refused value never touches the disk or the
  // cache.
  if (!load())
    return false;

  // Changes go to a copy; m_lines is replaced only after the write succeeds or is deferred.
  QVector<Line> lines = m_lines;
  const QByteArray eol = lineEnding();
  const QByteArray encodedValue = m_codec.encode(value);
  const int header = findSection(sectionName);
  const int index = header < 0 ? -1 : findKey(header, keyName);

  if (index >= 0) {
    // Keep the key text, the '=' and the blanks after it; replace the rest of the line.
    Line &line = lines[index];
    QByteArray raw = line.raw;
    const int equals = raw.indexOf('=');
    // Example: "Port = 80 ; main" set to 90 becomes "Port = 90". The '=' is at 5 and the blank
    // after it is kept, while a trailing comment goes with the old value. A key line without '='
    // gets "=value" appended.
    if (equals < 0) {
      raw += '=' + encodedValue;
    } else {
      int valueStart = equals + 1;
      while (valueStart < raw.size() && (raw[valueStart] == ' ' || raw[valueStart] == '\t'))
        ++valueStart;
      raw = raw.left(valueStart) + encodedValue;
    }
    // Re-parsed so that name, value and hasEquals match the new bytes.
    line = parseLine(raw, line.ending);
  } else {
    QVector<Line> added;
    int insertAt;
    if (header >= 0) {
      // After the last non-blank line of the section, so blank separator lines stay below it.
      insertAt = header + 1;
      for (int i = sectionEnd(header) - 1; i > header; --i) {
        if (lines[i].kind != Line::Blank) {
          insertAt = i + 1;
          break;
        }
      }
    } else {
      insertAt = lines.size();
      // A blank line separates the new section from the text above, unless the file already ends
      // in one.
      if (!lines.isEmpty() && lines.back().kind != Line::Blank)
        added.append(parseLine(QByteArray(), eol));
      added.append(parseLine('[' + m_codec.encode(sectionName) + ']', eol));
    }
    added.append(parseLine(m_codec.encode(keyName) + '=' + encodedValue, eol));
    // The last line of the file may have no ending; it gets one, or the new line would join it.
    if (insertAt > 0 && lines[insertAt - 1].ending.isEmpty())
      lines[insertAt - 1].ending = eol;
    for (int i = 0; i < added.size(); ++i)
      lines.insert(insertAt + i, added[i]);
  }

  if (m_deferred) {
    m_lines = lines;
    rebuildIndex();
    // Nothing is written until commit(); load() keeps these lines, since it returns early once
    // loaded in deferred mode.
    m_dirty = true;
    return true;
  }
  m_status = SafeFileWriteAtomic(m_path, fileBytes(lines));
  // On failure m_lines, the index and the fingerprint stay as they were.
  if (m_status != SafeFileStatus::Ok)
    return false;

  m_lines = lines;
  rebuildIndex();
  m_loaded = true;
  // Taken after the write, so the next load() keeps these lines instead of reading back the file
  // just written.
  m_fingerprint = fingerprint(m_path);
  return true;
}

QByteArray ProfileIni::fileBytes(const QVector<Line> &lines) {
  QByteArray bytes;
  for (const Line &line : lines) {
    // Unchanged lines come back with their original bytes and endings.
    bytes += line.raw;
    bytes += line.ending;
  }
  return bytes;
}

void ProfileIni::deferWrites() {
  m_deferred = true;
}

SafeFileStatus ProfileIni::commit() {
  // With nothing pending, the status of the last read or write is returned and no file is touched.
  if (!m_dirty)
    return m_status;
  m_status = SafeFileWriteAtomic(m_path, fileBytes(m_lines));
  if (m_status == SafeFileStatus::Ok) {
    m_dirty = false;
    m_fingerprint = fingerprint(m_path);
  }
  return m_status;
}

bool ProfileIni::writeInteger(const QString &section, const QString &key, int value) {
  return writeString(section, key, QString::number(value));
}

bool ProfileIni::writeBool(const QString &section, const QString &key, bool value) {
  return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QStringList ProfileIni::readSections() const {
  QStringList names;
  if (!load())
    return names;
  for (const Line &line : m_lines) {
    // Duplicates are dropped case-insensitively, keeping the spelling of the first header.
    if (line.kind == Line::Section && !names.contains(line.name, Qt::CaseInsensitive))
      names.append(line.name);
  }
  return names;
}

QStringList ProfileIni::readSection(const QString &section) const {
  QStringList keys;
  if (!load())
    return keys;
  const int header = findSection(section);
  if (header < 0)
    return keys;
  const int end = sectionEnd(header);
  // Only lines under the first header of that name are listed.
  for (int i = header + 1; i < end; ++i) {
    if (m_lines[i].kind == Line::Entry && !keys.contains(m_lines[i].name, Qt::CaseInsensitive))
      keys.append(m_lines[i].name);
  }
  return keys;
}

QStringList ProfileIni::readSectionValues(const QString &section) const {
  QStringList pairs;
  for (const QString &key : readSection(section))
    pairs.append(key + QLatin1Char('=') + readString(section, key, QString()));
  return pairs;
}
