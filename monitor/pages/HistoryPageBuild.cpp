// History page: source and address column, store information, configuration file, entry reading
// and manual operation groups above the history grid and its log, and the page's captions and
// command list in both languages.
#include "HistoryPage.h"

#include "Captions.h"
#include "FormBuild.h"
#include "PageLayout.h"

#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QVBoxLayout>
#include <iterator>

using namespace formbuild;

namespace {
// Each row pairs a widget's object name with its Chinese and English text; the first column must
// match the names given in BuildControls, where the named<> calls pass those strings.
const CaptionRow kHistoryPageCaptions[] = {
    {"Label_HisDataPwd", "密码:", "Password:"},
    {"RBut_FromDev", "来自设备", "From device"},
    {"RBut_FromFile", "来自文件", "From file"},
    {"But_HD_OpenHDFile", "打开历史数据文件", "Open historical data file"},
    {"Label_HD_DispSection", "RTDS 显示区间:", "RTDS display section:"},
    {"ChBox_RtdsWithAdr", "RTDS 带地址通讯", "RTDS Communication with address"},
    {"Label_TargetAdrH", "目标地址:", "Target Adr:"},
    {"GBox_HD_Cfg", "参数配置", "Parameter configuration"},
    {"Label_HD_CfgFile", "配置文件:", "Configuration file:"},
    {"But_HD_OpenCfgFile", "打开", "Open"},
    {"GBox_HDSaveInfo", "存储信息", "Store information"},
    {"Label_AppTQ", "App 总数量:", "App Total quantity:"},
    {"Label_HD_CSApp", "当前选定 App:", "Currently selected App:"},
    {"Label_HD_SLS", "存储锁定状态:", "Storage lock status:"},
    {"Label_HD_DTS", "数据传输状态:", "Data transmission status:"},
    {"Label_HD_CES", "芯片擦除状态:", "Chip erase status:"},
    {"Label_HD_NOVE", "有效条目数:", "Number of valid entries:"},
    {"Label_HD_ADL", "App 数据长度(含参数):", "App data length(including parameter):"},
    {"Label_HD_MNOE", "最大条目数:", "Maximum number of entries:"},
    {"GBox_HD_EntryRead", "按条目读取", "Read by entry"},
    {"Label_HD_EF", "从条目:", "Entries from:"},
    {"Label_HD_TO", "到:", "to:"},
    {"Label_HD_NOECR", "当前已读取的条目数:", "Number of entries currently read:"},
    {"Label_HD_ERP", "读取进度:", "Read progress:"},
    {"Label_HD_ConsumeTime", "耗时: 0.000 s", "Time consuming: 0.000 s"},
    {"But_HD_RBEStart", "开始", "Start"},
    {"GBox_HD_MOODT", "数据传输手动操作", "Manual operation of data transmission"},
    {"Label_HD_MOOC", "操作命令:", "Operation command:"},
    {"Label_HD_MO_TO", "到:", "to:"},
    {"But_HD_OCExecute", "执行", "Execute"},
};

// The manual commands, in list order (the item index is the command).
const CaptionRow HD_MOOCName[3] = {
    {"CBox_HD_MOOC", "芯片数据擦除(App)", "Chip data erasure(App)"},
    {"CBox_HD_MOOC", "芯片数据擦除(全片)", "Chip data erasure(Chip)"},
    {"CBox_HD_MOOC", "选定APP", "Selected App"},
};
} // namespace

// The row count comes from std::size, so a row added to kHistoryPageCaptions needs no other
// change; host_.serviceChinese() picks which text column is used.
void HistoryPage::CaptionsApply() {
  CaptionsApplyTo(this, kHistoryPageCaptions, static_cast<int>(std::size(kHistoryPageCaptions)),
                  host_.serviceChinese());
}

void HistoryPage::OperationListFill() {
  // Clearing and refilling the combo would emit an index change for every step; the blocker holds
  // those signals back until the method returns.
  const QSignalBlocker block(CBox_HD_MOOC);
  CBox_HD_MOOC->clear();
  for (const CaptionRow &row : HD_MOOCName)
    CBox_HD_MOOC->addItem(Tr(row.zh, row.en));
  // The first command, chip data erasure of the app, is always preselected after a refill.
  CBox_HD_MOOC->setCurrentIndex(0);
}

// Every widget is placed at fixed pixel coordinates in its parent. SBox_HisDataCtrl holds the
// control strip, and HistoryLayout later resizes it and the grid or log that share
// SBox_HistoricalData.
void HistoryPage::BuildControls() {
  auto *lay = new QVBoxLayout(this);
  // Zero margins let the history box fill the whole page.
  lay->setContentsMargins(0, 0, 0, 0);
  FB_BOX(SBox_HistoricalData, this);
  lay->addWidget(SBox_HistoricalData);
  FB_BOX(SBox_HisDataCtrl, SBox_HistoricalData);
  QWidget *c = SBox_HisDataCtrl;

  // Source, address and password column.
  FB_LABEL(Label_HisDataPwd, c, 6, 4);
  FB_EDIT(Edit_HisDataPwd, c, 90, 4, 130);
  // Typed characters are masked, and at most 10 of them are accepted.
  Edit_HisDataPwd->setEchoMode(QLineEdit::Password);
  Edit_HisDataPwd->setMaxLength(10);
  RBut_FromDev = named<QRadioButton>(c, "RBut_FromDev");
  RBut_FromDev->setGeometry(6, 34, 220, 22);
  // The device view is the starting one, because HistoryLayout shows the device groups while From
  // file is unchecked.
  RBut_FromDev->setChecked(true);
  RBut_FromFile = named<QRadioButton>(c, "RBut_FromFile");
  RBut_FromFile->setGeometry(6, 58, 220, 22);
  FB_BUTTON(But_HD_OpenHDFile, c, 6, 84, 230);
  FB_LABEL(Label_HD_DispSection, c, 6, 118);
  FB_COMBO(CBox_DispSeciton, c, 6, 142, 230);
  FB_CHECK(ChBox_RtdsWithAdr, c, 4, 176, 254);
  FB_LABEL(Label_TargetAdrH, c, 6, 206);
  FB_COMBO(CBox_TargetAdrH, c, 120, 206, 70);

  // The group starts at x 260, just right of the 260 px column that HistoryLayout keeps for the
  // password, source and address column in the file view.
  FB_GROUP(GBox_HDSaveInfo, c, 260, 2, 332, 250);
  // Each row holds pointers to the member pointers, so the loop below can store the created label
  // and edit straight into the page's fields.
  struct Row {
    QLabel **label;
    const char *labelName;
    QLineEdit **edit;
    const char *editName;
  } rows[] = {
      {&Label_AppTQ, "Label_AppTQ", &Edit_HD_AppTQ, "Edit_HD_AppTQ"},
      {&Label_HD_CSApp, "Label_HD_CSApp", &Edit_HD_CSApp, "Edit_HD_CSApp"},
      {&Label_HD_SLS, "Label_HD_SLS", &Edit_HD_SLS, "Edit_HD_SLS"},
      {&Label_HD_DTS, "Label_HD_DTS", &Edit_HD_DTS, "Edit_HD_DTS"},
      {&Label_HD_CES, "Label_HD_CES", &Edit_HD_CES, "Edit_HD_CES"},
      {&Label_HD_NOVE, "Label_HD_NOVE", &Edit_HD_NOVE, "Edit_HD_NOVE"},
      {&Label_HD_ADL, "Label_HD_ADL", &Edit_HD_ADL, "Edit_HD_ADL"},
      {&Label_HD_MNOE, "Label_HD_MNOE", &Edit_HD_MNOE, "Edit_HD_MNOE"},
  };
  // The loop runs over the 8 rows of the table; y = 22 + 28 * i puts row 0 at 22 and row 7 at 218,
  // inside the 250 px group.
  for (int i = 0; i < 8; ++i) {
    const int y = 22 + 28 * i;
    *rows[i].label = label(GBox_HDSaveInfo, rows[i].labelName, 8, y);
    *rows[i].edit = edit(GBox_HDSaveInfo, rows[i].editName, 200, y, 46);
    (*rows[i].edit)->setReadOnly(true);
    (*rows[i].label)->setBuddy(*rows[i].edit);
  }

  // This group and the two below it stack at y 2, 86 and 226 in the same 416 px column, and the
  // last ends at 310, inside the 316 px strip that HistoryLayout gives the controls.
  FB_GROUP(GBox_HD_Cfg, c, 596, 2, 416, 80);
  FB_LABEL(Label_HD_CfgFile, GBox_HD_Cfg, 8, 20);
  FB_EDIT(Edit_HD_CfgFile, GBox_HD_Cfg, 150, 20, 186);
  Edit_HD_CfgFile->setReadOnly(true);
  FB_BUTTON(But_HD_OpenCfgFile, GBox_HD_Cfg, 342, 18, 66);
  FB_LABEL(Label_HD_AppID, GBox_HD_Cfg, 8, 50);
  // This label has no row in the caption table, so its fixed text is set here and the label is
  // sized to fit it.
  Label_HD_AppID->setText(QStringLiteral("APP ID:"));
  Label_HD_AppID->adjustSize();
  FB_COMBO(CBox_HD_AppID, GBox_HD_Cfg, 70, 50, 120);

  FB_GROUP(GBox_HD_EntryRead, c, 596, 86, 416, 136);
  FB_LABEL(Label_HD_EF, GBox_HD_EntryRead, 8, 20);
  FB_EDIT(Edit_HD_EF, GBox_HD_EntryRead, 110, 20, 70);
  FB_LABEL(Label_HD_TO, GBox_HD_EntryRead, 190, 20);
  FB_EDIT(Edit_HD_TO, GBox_HD_EntryRead, 220, 20, 70);
  FB_BUTTON(But_HD_RBEStart, GBox_HD_EntryRead, 320, 18, 90);
  FB_LABEL(Label_HD_NOECR, GBox_HD_EntryRead, 8, 50);
  FB_EDIT(Edit_HD_NOECR, GBox_HD_EntryRead, 250, 50, 70);
  Edit_HD_NOECR->setReadOnly(true);
  FB_LABEL(Label_HD_ERP, GBox_HD_EntryRead, 8, 80);
  PBar_HD_ERP = named<QProgressBar>(GBox_HD_EntryRead, "PBar_HD_ERP");
  PBar_HD_ERP->setGeometry(110, 80, 130, 20);
  // The range 0 to 100 matches the percentage that HDProgressShow computes and clamps to 100.
  PBar_HD_ERP->setRange(0, 100);
  PBar_HD_ERP->setValue(0);
  // A row of its own: the reading writes the elapsed time at 10 px per character.
  FB_LABEL(Label_HD_ConsumeTime, GBox_HD_EntryRead, 8, 106);

  FB_GROUP(GBox_HD_MOODT, c, 596, 226, 416, 84);
  FB_LABEL(Label_HD_MOOC, GBox_HD_MOODT, 8, 20);
  FB_COMBO(CBox_HD_MOOC, GBox_HD_MOODT, 150, 20, 190);
  FB_BUTTON(But_HD_OCExecute, GBox_HD_MOODT, 342, 18, 66);
  FB_EDIT(Edit_HD_MO_StartEntry, GBox_HD_MOODT, 150, 52, 70);
  FB_LABEL(Label_HD_MO_TO, GBox_HD_MOODT, 226, 52);
  FB_EDIT(Edit_HD_MO_EndEntry, GBox_HD_MOODT, 262, 52, 70);

  // The grid and the info pane are children of SBox_HistoricalData, not of the control strip, so
  // HistoryLayout can place them beside or below it.
  FB_GRID(SGrid_HistoricalData, SBox_HistoricalData, 2, 2);
  FB_PANE(REdit_HD_Info, SBox_HistoricalData);
  // Registering the pane with the host sends every report addressed to MsgPane::HDInfo into this
  // text area.
  host_.pagePaneSet(MsgPane::HDInfo, REdit_HD_Info);
  HDCsvMemo = named<QPlainTextEdit>(SBox_HistoricalData, "HDCsvMemo");
  HDCsvMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The memo starts hidden and unwrapped; But_HD_RBEStartClick hides and clears it again at each
  // read start.
  HDCsvMemo->hide();

  // Each input is its label's buddy: the language switch places it after the label's text. The
  // range of the manual commands keeps its place (it stays hidden).
  Label_HisDataPwd->setBuddy(Edit_HisDataPwd);
  Label_TargetAdrH->setBuddy(CBox_TargetAdrH);
  Label_HD_CfgFile->setBuddy(Edit_HD_CfgFile);
  Label_HD_AppID->setBuddy(CBox_HD_AppID);
  Label_HD_EF->setBuddy(Edit_HD_EF);
  Label_HD_TO->setBuddy(Edit_HD_TO);
  Label_HD_NOECR->setBuddy(Edit_HD_NOECR);
  Label_HD_ERP->setBuddy(PBar_HD_ERP);
  Label_HD_MOOC->setBuddy(CBox_HD_MOOC);
}
