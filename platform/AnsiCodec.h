#pragma once

#include <QByteArray>
#include <QString>

// Orvane's ANSI code page: GBK, or Windows-1252 when the system runs in English. Files, wire texts
// and label widths go through it.
class AnsiCodec {
public:
  explicit AnsiCodec(bool englishSystem);

  // The code page of this process (SystemLanguage::runsInEnglish()).
  static AnsiCodec system();

  bool isEnglish() const { return m_english; }
  // "GBK" or "windows-1252".
  QByteArray codecName() const;

  // Characters the code page lacks become '?'.
  QByteArray encode(const QString &text) const;
  // Byte sequences invalid in the code page become U+FFFD.
  QString decode(const QByteArray &bytes) const;

  // Every character of the text has a code in the code page.
  bool canEncode(const QString &text) const;
  // Every byte sequence is valid in the code page.
  bool isValid(const QByteArray &bytes) const;

  // Length of the encoded text in bytes (a Chinese character counts two in GBK).
  int byteLength(const QString &text) const;

  // A message pane accepts the line: it encodes in the code page (bytes: are valid in it) and has
  // no control character other than tab.
  bool isShowable(const QString &text) const;
  bool isShowable(const QByteArray &bytes) const;

private:
  bool m_english;
};
