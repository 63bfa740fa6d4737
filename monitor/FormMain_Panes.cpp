// The frame log: its lines, and the log shown or hidden.
#include "MultiMonitor.h"

#include "PaneLine.h"

#include <QScrollBar>
#include <QSplitter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

void TForm_Main::REditCommFrameDisp(const QString &text, MsgKind kind) {
  const QDateTime t = Now();
  const QString stamp = QString::asprintf("[%d-%02d-%02d %02d:%02d:%02d:%03d]-", t.date().year(),
                                          t.date().month(), t.date().day(), t.time().hour(),
                                          t.time().minute(), t.time().second(), t.time().msec());
  PaneLineAdd(REdit_CommFrame, stamp + text, kind, Codec(), Context->LanguageFlg);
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
