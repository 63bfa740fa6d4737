// Inputs placed after their labels, and the resize handlers that keep the panes sized.
#include "MultiMonitor.h"

#include "AnsiCodec.h"
#include "ConfigPage.h"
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

namespace {
struct LabelledInput {
  QWidget *label;
  QWidget *control;
};

// Each input moved to just after its label's caption.
void placeAfterLabels(const TForm_Main &w, std::initializer_list<LabelledInput> inputs) {
  for (const LabelledInput &p : inputs)
    p.control->move(w.GetCtrlLeft(p.label), p.control->y());
}
} // namespace

void TForm_Main::CtrlPosAdj() {
  Page_Config->CtrlPosAdj();
  if (servicePagesBuilt_)
    ServiceCtrlPosAdj();
}

void TForm_Main::ServiceCtrlPosAdj() {
  placeAfterLabels(*this, {
                              {Label_HisDataPwd, Edit_HisDataPwd},
                              {Label_TargetAdrH, CBox_TargetAdrH},
                              {Label_HD_CfgFile, Edit_HD_CfgFile},
                              {Label_HD_AppID, CBox_HD_AppID},
                              {Label_AppTQ, Edit_HD_AppTQ},
                              {Label_HD_CSApp, Edit_HD_CSApp},
                              {Label_HD_SLS, Edit_HD_SLS},
                              {Label_HD_DTS, Edit_HD_DTS},
                              {Label_HD_CES, Edit_HD_CES},
                              {Label_HD_NOVE, Edit_HD_NOVE},
                              {Label_HD_ADL, Edit_HD_ADL},
                              {Label_HD_MNOE, Edit_HD_MNOE},
                              {Label_HD_EF, Edit_HD_EF},
                              {Label_HD_TO, Edit_HD_TO},
                              {Label_HD_NOECR, Edit_HD_NOECR},
                              {Label_HD_ERP, PBar_HD_ERP},
                              {Label_HD_MOOC, CBox_HD_MOOC},
                          });
  GrowToBoxEdge({Label_HD_ConsumeTime});
  // The store-information boxes use the rest of their group's width, so whole values show (status
  // texts, 24-bit counts).
  for (QLineEdit *box : {Edit_HD_AppTQ, Edit_HD_CSApp, Edit_HD_SLS, Edit_HD_DTS, Edit_HD_CES, Edit_HD_NOVE,
                         Edit_HD_ADL, Edit_HD_MNOE})
    box->resize(qMax(46, box->parentWidget()->width() - box->x() - 8), box->height());
}

void TForm_Main::PageCtrl_ConfigResize() {
  if (!servicePagesBuilt_) // the pages are built a step at a time: wait for all of them
    return;
  // History page: the view chosen by its source buttons.
  HistoryLayout();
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
