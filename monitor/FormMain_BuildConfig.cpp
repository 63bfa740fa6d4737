// Configuration page: language, frame log switch, serial settings, record settings, battery type.
#include "FormMain_Build.h"
#include "MultiMonitor.h"

using namespace formbuild;

void TForm_Main::BuildConfigPage() {
  QWidget *p = TabSheet_Config;

  // Groups in the left column start 70 px apart (y 8, 78, 148), each 62 high plus an 8 px gap. The
  // right column starts at x 360.
  FB_GROUP(GBox_Language, p, 10, 8, 330, 62);
  GBox_Language->setTitle(QStringLiteral("Language"));
  FB_COMBO(CBox_Language, GBox_Language, 15, 26, 180);
  // Item order sets the index: English is 0 and Chinese is 1.
  CBox_Language->addItems({QStringLiteral("English"), QStringLiteral("Chinese")});

  FB_GROUP(GBox_ShowCommFrame, p, 10, 78, 330, 62);
  FB_CHECK(CBox_ShowCommFrame, GBox_ShowCommFrame, 15, 26, 200);

  FB_GROUP(GBox_Comm, p, 10, 148, 330, 330);
  const int rowY0 = 28, rowStep = 36, listW = 150;
  // Each row pairs a member pointer with its object name, so the loop can create both widgets and
  // store them into the window's members.
  struct Row {
    QLabel **label;
    const char *labelName;
    QComboBox **list;
    const char *listName;
  } rows[] = {
      {&Label_Port, "Label_Port", &CBox_Port, "CBox_Port"},
      {&Label_Baud, "Label_Baud", &CBox_Baud, "CBox_Baud"},
      {&Label_BootBaud, "Label_BootBaud", &CBox_BootBaud, "CBox_BootBaud"},
      {&Label_DataBit, "Label_DataBit", &CBox_DataBit, "CBox_DataBit"},
      {&Label_Verify, "Label_Verify", &CBox_Verify, "CBox_Verify"},
      {&Label_StopBit, "Label_StopBit", &CBox_StopBit, "CBox_StopBit"},
      {&Label_ByteInt, "Label_ByteInt", &CBox_ByteInt, "CBox_ByteInt"},
  };
  // The bound 7 has to equal the number of rows. Rows sit 36 px apart from y 28, so the last one
  // is at 244.
  for (int i = 0; i < 7; ++i) {
    const int y = rowY0 + rowStep * i;
    *rows[i].label = label(GBox_Comm, rows[i].labelName, 15, y);
    *rows[i].list = combo(GBox_Comm, rows[i].listName, 130, y, listW);
  }
  CBox_Port->addItems({QStringLiteral("COM1"), QStringLiteral("COM2")});
  CBox_DataBit->addItems(
      {QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")});
  // Index 3 selects "8" data bits.
  CBox_DataBit->setCurrentIndex(3);
  CBox_Verify->addItems({QStringLiteral("None"), QStringLiteral("Odd"), QStringLiteral("Even")});
  CBox_StopBit->addItems({QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2")});
  // Both buttons sit one step below the last row, at 28 + 36 × 7 + 8 = 288.
  FB_BUTTON(But_Refresh, GBox_Comm, 15, rowY0 + rowStep * 7 + 8, 140);
  FB_BUTTON(But_Connect, GBox_Comm, 170, rowY0 + rowStep * 7 + 8, 140);

  FB_GROUP(GBox_SRC, p, 360, 8, 360, 100);
  FB_CHECK(ChBox_AutoSaveEn, GBox_SRC, 15, 26, 300);
  FB_LABEL(Label_NumOfRF, GBox_SRC, 15, 60);
  FB_COMBO(CBox_NumOfRF, GBox_SRC, 210, 60, 100);

  FB_GROUP(GBox_BatType, p, 360, 116, 360, 62);
  FB_COMBO(CBox_BatType, GBox_BatType, 15, 26, 320);
}
