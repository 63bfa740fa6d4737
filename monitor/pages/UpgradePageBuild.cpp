// Upgrade page: password, file and progress rows, the four groups and the upgrade log, and the
// page's captions in both languages.
#include "UpgradePage.h"

#include "Captions.h"
#include "FormBuild.h"
#include "PageLayout.h"

#include <QProgressBar>
#include <iterator>

using namespace formbuild;

namespace {
// Rows pair a control's object name with its Chinese and English caption. Controls not listed
// here, such as the inputs and CBox_Type, get their texts elsewhere; CBox_Type gets its text from
// CBox_TypeClick.
const CaptionRow kUpgradePageCaptions[] = {
    {"Label_PrUpPwd", "密码:", "Password:"},
    {"Label_UpProgress", "升级进度:", "Upgrade progress:"},
    {"Label_TimeConsume", "时间消耗:", "Time consuming:"},
    {"Label_File", "文件:", "File:"},
    {"But_FileLoad", "加载升级程序", "Load upgrade program"},
    {"GBox_BootFileInfo", "升级文件信息", "Upgrade file information"},
    {"Label_BootFileSize", "文件大小:", "File size:"},
    {"Label_PktByteCnt", "每包字节数:", "Number of bytes per packet:"},
    {"Label_ProjNum", "项目细分号:", "Project subdivision number:"},
    {"Label_HwVer", "硬件版本号:", "Hardware version number:"},
    {"Label_TotalPkt", "总包数:", "Total packet number:"},
    {"Label_CurrentPkt", "当前包号:", "Current package number:"},
    {"GBox_Update", "升级操作", "Upgrade operation"},
    {"Label_DevType", "设备类型:", "Device Type:"},
    {"ChBox_DevAdr", "设备地址:", "Device address:"},
    {"But_Update", "开始升级", "Upgrade start"},
    {"But_StopUpdate", "停止升级", "Stop upgrading"},
    {"GBox_BootInfo", "Boot 信息", "Boot information"},
    {"Label_GetBootVer", "Boot 版本号:", "Boot version number:"},
    {"Label_GetHwVer", "硬件版本号:", "Hardware version number:"},
    {"Label_GetProjNum", "项目细分号:", "Project subdivision number:"},
    {"But_GetBootPar", "获取Boot信息", "Get Boot information"},
    {"GBox_FileCreate", "升级原始文件加密", "Encryption of upgraded original file"},
    {"Label_ProjNumErrPr", "项目细分号:", "Project subdivision number:"},
    {"Label_HwVerErrPr", "硬件版本号:", "Hardware version number:"},
    {"LabelSaveNameErrPr", "更新文件名:", "Update file name:"},
    {"But_SaveFileErrPr", "确定加密", "Confirm encryption"},
};
} // namespace

// The row count comes from the array itself, so adding a caption row needs no other change.
void UpgradePage::CaptionsApply() {
  CaptionsApplyTo(this, kUpgradePageCaptions, static_cast<int>(std::size(kUpgradePageCaptions)),
                  host_.serviceChinese());
}

// Runs once, from Build, before the signals are connected. The x positions given here are only a
// start: CtrlPosAdj later moves each input after its label's caption once the captions are
// applied.
void UpgradePage::BuildControls() {
  QWidget *p = this;
  FB_LABEL(Label_PrUpPwd, p, 8, 8);
  FB_EDIT(Edit_PrUpPwd, p, 90, 8, 120);
  Edit_PrUpPwd->setEchoMode(QLineEdit::Password);
  Edit_PrUpPwd->setMaxLength(10);

  FB_LABEL(Label_File, p, 8, 40);
  FB_EDIT(Edit_File, p, 60, 40, 560);
  // Filled by the file dialogs, never typed.
  Edit_File->setReadOnly(true);
  FB_BUTTON(But_FileLoad, p, 630, 38, 220);

  FB_LABEL(Label_UpProgress, p, 8, 72);
  PrcBar_Update = named<QProgressBar>(p, "PrcBar_Update");
  PrcBar_Update->setGeometry(140, 74, 480, 20);
  // The range 0 to 100 matches the percent value the run's progress display sets.
  PrcBar_Update->setRange(0, 100);
  PrcBar_Update->setValue(0);
  FB_LABEL(Label_TimeConsume, p, 630, 72);
  Label_TimeConsume->setStyleSheet(QStringLiteral("color: rgb(255,0,0)"));

  // GBox_BootInfo starts at top + 100 = 206 with height 122, so it sits 4 pixels under GBox_Update
  // (ending at 202). It ends at 328, the same bottom as the other groups (106 + 222).
  const int top = 106, w = 330, groupH = 222;
  FB_GROUP(GBox_BootFileInfo, p, 4, top, w, groupH);
  QLabel **info[] = {&Label_BootFileSize, &Label_TotalPkt, &Label_PktByteCnt,
                     &Label_CurrentPkt,   &Label_ProjNum,  &Label_HwVer};
  const char *infoNames[] = {"Label_BootFileSize", "Label_TotalPkt", "Label_PktByteCnt",
                             "Label_CurrentPkt",   "Label_ProjNum",  "Label_HwVer"};
  // The pointer array and the name array must stay in the same order. Label i goes to y = 22 +
  // 32·i, from 22 to 182 inside the 222-high group.
  for (int i = 0; i < 6; ++i)
    *info[i] = label(GBox_BootFileInfo, infoNames[i], 10, 22 + 32 * i);

  FB_GROUP(GBox_Update, p, 340, top, w, 96);
  FB_LABEL(Label_DevType, GBox_Update, 10, 22);
  FB_COMBO(CBox_DevType, GBox_Update, 110, 22, 70);
  FB_CHECK(ChBox_DevAdr, GBox_Update, 10, 58, 140);
  // Checked by default, so runs send the device address unless the user clears it.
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

  FB_GROUP(GBox_FileCreate, p, 676, top, 336, groupH);
  FB_LABEL(Label_ProjNumErrPr, GBox_FileCreate, 10, 22);
  FB_EDIT(Edit_ProjNumErrPr, GBox_FileCreate, 210, 22, 116);
  // Starting values for the header fields; UpgradeHeaderMake checks them when the creation button
  // is clicked, not here.
  Edit_ProjNumErrPr->setMaxLength(8);
  Edit_ProjNumErrPr->setText(QStringLiteral("WXKR"));
  FB_LABEL(Label_HwVerErrPr, GBox_FileCreate, 10, 54);
  FB_EDIT(Edit_HwVerErrPr, GBox_FileCreate, 210, 54, 116);
  Edit_HwVerErrPr->setMaxLength(4);
  Edit_HwVerErrPr->setText(QStringLiteral("FFFF"));
  FB_LABEL(LabelSaveNameErrPr, GBox_FileCreate, 10, 86);
  FB_EDIT(Edit_SaveNameErrPr, GBox_FileCreate, 210, 86, 116);
  // Read-only; the creation fills it with the output file's name.
  Edit_SaveNameErrPr->setReadOnly(true);
  FB_CHECK(CBox_Type, GBox_FileCreate, 10, 122, 150);
  FB_BUTTON(But_SaveFileErrPr, GBox_FileCreate, 170, 120, 156);

  FB_PANE(REdit_ProUpgrade, p);
  // Registering the pane lets Log lines sent to MsgPane::ProUpgrade appear in it. It has to happen
  // before anything logs.
  host_.pagePaneSet(MsgPane::ProUpgrade, REdit_ProUpgrade);
  // 1000 by 200 is only a start: LogResize, called from Build and on each resize, gives it the
  // page width minus 8 and the remaining height, at least 40.
  REdit_ProUpgrade->setGeometry(4, top + groupH + 8, 1000, 200);

  // Each input is its label's buddy: the language switch places it after the label's text.
  Label_PrUpPwd->setBuddy(Edit_PrUpPwd);
  // The progress bar is a buddy too, so it is also placed after its caption.
  Label_UpProgress->setBuddy(PrcBar_Update);
  Label_File->setBuddy(Edit_File);
  Label_DevType->setBuddy(CBox_DevType);
  Label_ProjNumErrPr->setBuddy(Edit_ProjNumErrPr);
  Label_HwVerErrPr->setBuddy(Edit_HwVerErrPr);
  LabelSaveNameErrPr->setBuddy(Edit_SaveNameErrPr);
}
