/*
 * Appends one coloured message line to a pane. The pane is cleared once it holds 500 lines, and a
 * fixed notice replaces text the code page cannot show.
 */
#include "PaneLine.h"

#include "AnsiCodec.h"
#include "MsgKindColor.h"
#include "ServiceHost.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

namespace {
constexpr int kPaneLineLimit = 500;
}

void PaneLineAdd(QTextEdit *pane, const QString &text, MsgKind kind, const AnsiCodec &codec, bool chinese) {
  if (!pane)
    return;
  QTextDocument *doc = pane->document();
  // An empty document still has one (empty) block; count the lines actually written.
  const int lines = doc->isEmpty() ? 0 : doc->blockCount();
  // At 500 lines the pane is cleared before the next line, so it starts again at one.
  if (lines >= kPaneLineLimit)
    pane->clear();
  const QString line =
      codec.isShowable(text) ? text : ServiceText(chinese, "非法字符!", "Illegal character!");
  QTextCharFormat format;
  format.setForeground(MsgKindColor(kind));
  QTextCursor cursor(doc);
  cursor.movePosition(QTextCursor::End);
  // A new block is opened only after existing text, so there is never a blank first line.
  if (!doc->isEmpty())
    cursor.insertBlock();
  cursor.insertText(line, format);
  // Keeps the newest line in view.
  pane->setTextCursor(cursor);
  pane->ensureCursorVisible();
}
