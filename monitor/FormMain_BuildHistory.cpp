// History page: source and address column, store information, configuration file, entry reading
// and manual operation groups above the history grid and its log.
#include "FormMain_Build.h"
#include "MultiMonitor.h"

#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace formbuild;

void TForm_Main::BuildHistoryPage() {
  auto *lay = new QVBoxLayout(TabSheet_HistroyData);
  lay->setContentsMargins(0, 0, 0, 0);
  FB_BOX(SBox_HistoricalData, TabSheet_HistroyData);
  lay->addWidget(SBox_HistoricalData);
  // Events of the history box reach this window's event filter before the box handles them.
  SBox_HistoricalData->installEventFilter(this);
  FB_BOX(SBox_HisDataCtrl, SBox_HistoricalData);
  QWidget *c = SBox_HisDataCtrl;

  // Source, address and password column.
  FB_LABEL(Label_HisDataPwd, c, 6, 4);
  // This is the same password field as on the other pages: hidden echo, at most 10 characters.
  FB_EDIT(Edit_HisDataPwd, c, 90, 4, 130);
  Edit_HisDataPwd->setEchoMode(QLineEdit::Password);
  Edit_HisDataPwd->setMaxLength(10);
  // Both radio buttons have the control box as parent, so Qt makes them mutually exclusive;
  // reading from the device is the starting choice.
  RBut_FromDev = named<QRadioButton>(c, "RBut_FromDev");
  RBut_FromDev->setGeometry(6, 34, 220, 22);
  RBut_FromDev->setChecked(true);
  RBut_FromFile = named<QRadioButton>(c, "RBut_FromFile");
  RBut_FromFile->setGeometry(6, 58, 220, 22);
  FB_BUTTON(But_HD_OpenHDFile, c, 6, 84, 230);
  FB_LABEL(Label_HD_DispSection, c, 6, 118);
  FB_COMBO(CBox_DispSeciton, c, 6, 142, 230);
  FB_CHECK(ChBox_RtdsWithAdr, c, 4, 176, 254);
  FB_LABEL(Label_TargetAdrH, c, 6, 206);
  FB_COMBO(CBox_TargetAdrH, c, 120, 206, 70);

  // The store information group sits right of the 260 px control column and is 250 high, enough
  // for the eight rows below.
  FB_GROUP(GBox_HDSaveInfo, c, 260, 2, 332, 250);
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
  // The bound 8 must match the rows above, whose y runs 22, 50, … 218. Every field is read-only,
  // so values are shown, not typed.
  for (int i = 0; i < 8; ++i) {
    const int y = 22 + 28 * i;
    *rows[i].label = label(GBox_HDSaveInfo, rows[i].labelName, 8, y);
    *rows[i].edit = edit(GBox_HDSaveInfo, rows[i].editName, 200, y, 46);
    (*rows[i].edit)->setReadOnly(true);
  }

  // The right column starts at x 596 (260 + 332 + 4), and its groups stack with 4 px gaps: 2–82,
  // 86–222 and 226–310.
  FB_GROUP(GBox_HD_Cfg, c, 596, 2, 416, 80);
  FB_LABEL(Label_HD_CfgFile, GBox_HD_Cfg, 8, 20);
  FB_EDIT(Edit_HD_CfgFile, GBox_HD_Cfg, 150, 20, 186);
  Edit_HD_CfgFile->setReadOnly(true);
  FB_BUTTON(But_HD_OpenCfgFile, GBox_HD_Cfg, 342, 18, 66);
  FB_LABEL(Label_HD_AppID, GBox_HD_Cfg, 8, 50);
  // The text is set here, and adjustSize fits the label's width to it.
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
  // The count is shown, not entered.
  Edit_HD_NOECR->setReadOnly(true);
  FB_LABEL(Label_HD_ERP, GBox_HD_EntryRead, 8, 80);
  PBar_HD_ERP = named<QProgressBar>(GBox_HD_EntryRead, "PBar_HD_ERP");
  PBar_HD_ERP->setGeometry(110, 80, 130, 20);
  // The range is 0 to 100, and the bar starts empty.
  PBar_HD_ERP->setRange(0, 100);
  PBar_HD_ERP->setValue(0);
  // A row of its own: the reading writes the elapsed time at 10 px per character.
  FB_LABEL(Label_HD_ConsumeTime, GBox_HD_EntryRead, 8, 106);

  FB_GROUP(GBox_HD_MOODT, c, 596, 226, 416, 84);
  FB_LABEL(Label_HD_MOOC, GBox_HD_MOODT, 8, 20);
  FB_COMBO(CBox_HD_MOOC, GBox_HD_MOODT, 150, 20, 190);
  FB_BUTTON(But_HD_OCExecute, GBox_HD_MOODT, 342, 18, 66);
  // These are the start and end entry fields of the manual operation, with the "to" label between
  // them.
  FB_EDIT(Edit_HD_MO_StartEntry, GBox_HD_MOODT, 150, 52, 70);
  FB_LABEL(Label_HD_MO_TO, GBox_HD_MOODT, 226, 52);
  FB_EDIT(Edit_HD_MO_EndEntry, GBox_HD_MOODT, 262, 52, 70);

  FB_GRID(SGrid_HistoricalData, SBox_HistoricalData, 2, 2);
  FB_PANE(REdit_HD_Info, SBox_HistoricalData);
  // The CSV text box is created hidden and with no line wrap, so each line stays whole.
  HDCsvMemo = named<QPlainTextEdit>(SBox_HistoricalData, "HDCsvMemo");
  HDCsvMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  HDCsvMemo->hide();
}
