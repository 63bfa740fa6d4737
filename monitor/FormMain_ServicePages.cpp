// The service pages (parameters, history, service configuration, upgrade) are built apart from
// the rest of the window: at the end of FormCreate, or, when the program defers them, right after
// the window's first frame or when one of their tabs is chosen first. Nobody has opened them at
// start-up, so the first frame does not wait for their controls. Built late or early, a page
// looks and behaves the same: FormCreate's settings, the current language, locked.
#include "MultiMonitor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

void TForm_Main::ServicePagesEnsure() {
  if (servicePagesBuilt_ || destroyed_)
    return;
  servicePagesBuilt_ = true;
  BuildSetParPage();
  BuildHistoryPage();
  BuildCalibrationPage();
  BuildUpgradePage();
  SetParSignalsConnect();
  DevCmdSignalsConnect();
  UpgradeSignalsConnect();
  HistorySignalsConnect();
  ServicePagesInit();
  ServiceCaptionsApply();
  ServicePagesLanguage();
  ServiceCtrlPosAdj();

  // Controls made inside a page that already shows are not shown by it: show those the page
  // did not hide on purpose, as showing the page would have.
  for (QWidget *sheet :
       {TabSheet_SetPar, TabSheet_HistroyData, TabSheet_CalibrationData, TabSheet_ProgramUpgrade}) {
    if (!sheet->isVisible())
      continue;
    for (QWidget *child : sheet->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
      if (!child->isWindow() && !child->testAttribute(Qt::WA_WState_ExplicitShowHide))
        child->show();
  }
  // The frame log stays last in the tab order, after the pages' controls, as when it was made last.
  setTabOrder(previousInFocusChain(), REdit_CommFrame);
  PageCtrl_ConfigResize();
}

void TForm_Main::ServicePagesInit() {
  // History address option.
  {
    const QSignalBlocker block(ChBox_RtdsWithAdr);
    ChBox_RtdsWithAdr->setChecked(RtdsWithAdrFlg);
  }
  Label_TargetAdrH->setVisible(RtdsWithAdrFlg);
  CBox_TargetAdrH->setVisible(RtdsWithAdrFlg);

  // Hidden history CSV store.
  HDCsvMemo->hide();

  // Address lists.
  for (QComboBox *list : {CBox_TargetAdrC, CBox_TgtAdrPar, CBox_TargetAdrH}) {
    for (int a = 0; a <= 15; ++a)
      list->addItem(QString::number(a));
    list->setCurrentIndex(1);
  }
  for (int n = 12; n <= 24; ++n)
    CBox_CellCnt->addItem(QString::number(n));
  CBox_CellCnt->setCurrentIndex(0);

  // Parameter page: single-parameter inputs hidden until a row is chosen.
  Label_SetValue->hide();
  Edit_SetValue->hide();
  But_ParOprSingleRead->hide();
  But_ParOprSingleWrite->hide();

  // History file controls hidden until "From file" is chosen.
  But_HD_OpenHDFile->hide();
  Label_HD_DispSection->hide();
  CBox_DispSeciton->hide();

  // Service controls hidden until the unlock password is typed.
  ServiceControlsHide();

  // Caption colours of the parameter groups.
  GBox_AlarmPara->setStyleSheet(QStringLiteral("QGroupBox::title { color: %1; }").arg(KindColor(3).name()));
  GBox_ProPara->setStyleSheet(QStringLiteral("QGroupBox::title { color: %1; }").arg(KindColor(0).name()));

  // Upgrade device type and address.
  QStringList bytes;
  for (int i = 0; i <= 255; ++i)
    bytes << QString::number(i);
  CBox_DevType->addItems(bytes);
  CBox_DevAdr->addItems(bytes);
  CBox_DevType->setCurrentIndex(10);
  CBox_DevAdr->setCurrentIndex(1);
}

bool TForm_Main::event(QEvent *event) {
  const bool handled = QMainWindow::event(event);
  // Deferred service pages: built once the first frame is painted, from the event loop.
  if (event->type() == QEvent::Paint && Env.deferServicePages && !servicePagesBuilt_)
    QTimer::singleShot(0, this, [this] { ServicePagesEnsure(); });
  return handled;
}
