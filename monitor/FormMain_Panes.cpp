// Message panes (parameter, history, manufacturer, upgrade logs and the frame log), and the frame
// log shown or hidden.
#include "MultiMonitor.h"

#include "AnsiCodec.h"
#include "DevicePage.h"
#include "ParamPage.h"
#include "UpgradePage.h"

#include <QScrollBar>
#include <QSplitter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

namespace {
constexpr int kPaneLineLimit = 500;
}

void TForm_Main::PaneLineAdd(QTextEdit *pane, const QString &text, MsgKind kind) {
  if (!pane)
    return;
  QTextDocument *doc = pane->document();
  // An empty document still has one (empty) block; count the lines actually written.
  const int lines = doc->isEmpty() ? 0 : doc->blockCount();
  if (lines >= kPaneLineLimit)
    pane->clear();
  const QString line = Codec().isShowable(text) ? text : Tr("非法字符!", "Illegal character!");
  QTextCharFormat format;
  format.setForeground(KindColor(kind));
  QTextCursor cursor(doc);
  cursor.movePosition(QTextCursor::End);
  if (!doc->isEmpty())
    cursor.insertBlock();
  cursor.insertText(line, format);
  pane->setTextCursor(cursor);
  pane->ensureCursorVisible();
}

void TForm_Main::REditSetParDisp(const QString &text, MsgKind kind) {
  PaneLineAdd(Page_Param->REdit_ParaOprInfo, text, kind);
}

void TForm_Main::REditDevMaInfoDisp(const QString &text, MsgKind kind) {
  PaneLineAdd(Page_Device->REdit_DevMaInfo, text, kind);
}

void TForm_Main::REditProUpgradeDisp(const QString &text, MsgKind kind) {
  PaneLineAdd(Page_Upgrade->REdit_ProUpgrade, text, kind);
}

void TForm_Main::REditCommFrameDisp(const QString &text, MsgKind kind) {
  const QDateTime t = Now();
  const QString stamp = QString::asprintf("[%d-%02d-%02d %02d:%02d:%02d:%03d]-", t.date().year(),
                                          t.date().month(), t.date().day(), t.time().hour(),
                                          t.time().minute(), t.time().second(), t.time().msec());
  PaneLineAdd(REdit_CommFrame, stamp + text, kind);
}

void TForm_Main::FrameLogShow(bool on) {
  REdit_CommFrame->setVisible(on);
  CommDispHeightAdj();
}

// The bottom panel is the status and information boxes, plus the frame log while it shows. The
// log's height is remembered when it is hidden, so a height set with the splitter survives.
void TForm_Main::CommDispHeightAdj() {
  int h;
  if (!REdit_CommFrame->isHidden()) {
    h = SBox_Info->height() + FrameLogHeight;
  } else {
    if (REdit_CommFrame->height() > 40 && SBox_CommDisp->maximumHeight() == QWIDGETSIZE_MAX)
      FrameLogHeight = REdit_CommFrame->height();
    h = SBox_Info->height();
  }
  const int panelH = h + SBox_Status->height() + 2;
  if (!REdit_CommFrame->isHidden()) {
    SBox_CommDisp->setMinimumHeight(SBox_Info->height() + SBox_Status->height() + 44);
    SBox_CommDisp->setMaximumHeight(QWIDGETSIZE_MAX);
  } else {
    SBox_CommDisp->setFixedHeight(panelH);
  }
  // The pages get the rest, so a panel that shrinks gives its room back to them.
  const QList<int> sizes = Split_Main->sizes();
  const int total = sizes.value(0) + sizes.value(1);
  if (total > panelH)
    Split_Main->setSizes({total - panelH, panelH});
}
