// Inputs placed after their labels, and the resize handlers that keep the panes sized.
#include "MultiMonitor.h"

#include "AnsiCodec.h"
#include "ConfigPage.h"
#include "HistoryPage.h"
#include "PageLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextEdit>

int TForm_Main::GetCtrlLeft(QWidget *label) const {
  return InputLeftAfterLabel(label, Codec());
}

void TForm_Main::CtrlPosAdj() {
  Page_Config->CtrlPosAdj();
}

void TForm_Main::PageCtrl_ConfigResize() {
  if (!servicePagesBuilt_) // the pages are built a step at a time: wait for all of them
    return;
  // History page: the view chosen by its source buttons.
  Page_History->HistoryLayout();
}

void TForm_Main::SBox_InfoResize() {
  if (Label_Time)
    Label_Time->move(SBox_Info->width() - 250, Label_Time->y());
  // The version text may use everything left of the clock.
  if (Label_BmsVer)
    Label_BmsVer->resize(
        qMax(Label_BmsVer->sizeHint().width(), SBox_Info->width() - 250 - Label_BmsVer->x() - 8),
        Label_BmsVer->height());
}
