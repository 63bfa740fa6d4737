// Upgrade page: password, file and progress rows, the four groups and the upgrade log.
#include "FormMain_Build.h"
#include "MultiMonitor.h"

#include <QProgressBar>

using namespace formbuild;

void TForm_Main::BuildUpgradePage() {
  QWidget *p = TabSheet_ProgramUpgrade;
  FB_LABEL(Label_PrUpPwd, p, 8, 8);
  FB_EDIT(Edit_PrUpPwd, p, 90, 8, 120);
  Edit_PrUpPwd->setEchoMode(QLineEdit::Password);
  Edit_PrUpPwd->setMaxLength(10);

  FB_LABEL(Label_File, p, 8, 40);
  FB_EDIT(Edit_File, p, 60, 40, 560);
  // The path field is read-only, so the path cannot be typed in.
  Edit_File->setReadOnly(true);
  FB_BUTTON(But_FileLoad, p, 630, 38, 220);

  FB_LABEL(Label_UpProgress, p, 8, 72);
  PrcBar_Update = named<QProgressBar>(p, "PrcBar_Update");
  PrcBar_Update->setGeometry(140, 74, 480, 20);
  PrcBar_Update->setRange(0, 100);
  PrcBar_Update->setValue(0);
  FB_LABEL(Label_TimeConsume, p, 630, 72);
  Label_TimeConsume->setStyleSheet(QStringLiteral("color: rgb(255,0,0)"));

  // All three columns start at y 106 and end at 328 (106 + 222). The log goes 8 px below, at 336.
  const int top = 106, w = 330, groupH = 222;
  FB_GROUP(GBox_BootFileInfo, p, 4, top, w, groupH);
  // These are parallel arrays: a member pointer and its object name share the same index. The loop
  // bound 6 must match both, and it places rows at y 22 to 182.
  QLabel **info[] = {&Label_BootFileSize, &Label_TotalPkt, &Label_PktByteCnt,
                     &Label_CurrentPkt, &Label_ProjNum, &Label_HwVer};
  const char *infoNames[] = {"Label_BootFileSize", "Label_TotalPkt", "Label_PktByteCnt",
                             "Label_CurrentPkt", "Label_ProjNum", "Label_HwVer"};
  for (int i = 0; i < 6; ++i)
    *info[i] = label(GBox_BootFileInfo, infoNames[i], 10, 22 + 32 * i);

  // The update group is 96 high. The boot information group starts 4 px below it at 206 with
  // height 122, so the middle column ends at 328 like the others.
  FB_GROUP(GBox_Update, p, 340, top, w, 96);
  FB_LABEL(Label_DevType, GBox_Update, 10, 22);
  FB_COMBO(CBox_DevType, GBox_Update, 110, 22, 70);
  FB_CHECK(ChBox_DevAdr, GBox_Update, 10, 58, 140);
  ChBox_DevAdr->setChecked(true);
  FB_COMBO(CBox_DevAdr, GBox_Update, 150, 58, 60);
  FB_BUTTON(But_Update, GBox_Update, 208, 20, 116);
  FB_BUTTON(But_StopUpdate, GBox_Update, 208, 56, 116);
  But_StopUpdate->hide(); // nothing shows it

  FB_GROUP(GBox_BootInfo, p, 340, top + 100, w, groupH - 100);
  FB_LABEL(Label_GetBootVer, GBox_BootInfo, 10, 16);
  FB_LABEL(Label_GetHwVer, GBox_BootInfo, 10, 38);
  FB_LABEL(Label_GetProjNum, GBox_BootInfo, 10, 60);
  FB_BUTTON(But_GetBootPar, GBox_BootInfo, 10, 88, 180);

  // The third column is at x 676 (340 + 330 + 6) and 336 px wide, so it ends at 1012.
  FB_GROUP(GBox_FileCreate, p, 676, top, 336, groupH);
  FB_LABEL(Label_ProjNumErrPr, GBox_FileCreate, 10, 22);
  FB_EDIT(Edit_ProjNumErrPr, GBox_FileCreate, 210, 22, 116);
  Edit_ProjNumErrPr->setMaxLength(8);
  // These are default texts; "FFFF" exactly fills the hardware version's 4-character limit.
  Edit_ProjNumErrPr->setText(QStringLiteral("WXKR"));
  FB_LABEL(Label_HwVerErrPr, GBox_FileCreate, 10, 54);
  FB_EDIT(Edit_HwVerErrPr, GBox_FileCreate, 210, 54, 116);
  Edit_HwVerErrPr->setMaxLength(4);
  Edit_HwVerErrPr->setText(QStringLiteral("FFFF"));
  FB_LABEL(LabelSaveNameErrPr, GBox_FileCreate, 10, 86);
  FB_EDIT(Edit_SaveNameErrPr, GBox_FileCreate, 210, 86, 116);
  Edit_SaveNameErrPr->setReadOnly(true);
  FB_CHECK(CBox_Type, GBox_FileCreate, 10, 122, 150);
  FB_BUTTON(But_SaveFileErrPr, GBox_FileCreate, 170, 120, 156);

  FB_PANE(REdit_ProUpgrade, p);
  REdit_ProUpgrade->setGeometry(4, top + groupH + 8, 1000, 200);
  // Events of the whole upgrade tab go to this window's event filter.
  TabSheet_ProgramUpgrade->installEventFilter(this);
}
