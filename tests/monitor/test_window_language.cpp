// Language switch: every caption of the tables by control name in both languages, the texts that
// follow a state, the lists and grids refilled, and the inputs placed after their labels.
#include "window_fixture.h"

#include "AnsiCodec.h"
#include "Captions.h"
#include "ParTables.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

QString captionOf(QWidget *w) {
  if (auto *l = qobject_cast<QLabel *>(w))
    return l->text();
  if (auto *b = qobject_cast<QAbstractButton *>(w))
    return b->text();
  if (auto *g = qobject_cast<QGroupBox *>(w))
    return g->title();
  if (auto *tabs = qobject_cast<QTabWidget *>(w->parentWidget()->parentWidget()))
    return tabs->tabText(tabs->indexOf(w));
  return QStringLiteral("<no caption>");
}

void switchTo(TForm_Main &w, bool chinese) {
  w.CBox_Language->setCurrentIndex(chinese ? 1 : 0);
  w.CBox_LanguageChange();
}

void expectAllCaptions(TForm_Main &w, bool chinese) {
  for (int t = 0; t < kCaptionTableCount; ++t) {
    const CaptionTable &table = kCaptionTables[t];
    for (int i = 0; i < table.count; ++i) {
      const CaptionRow &row = table.rows[i];
      QWidget *control = w.findChild<QWidget *>(QString::fromLatin1(row.control));
      ASSERT_NE(control, nullptr) << row.control;
      EXPECT_EQ(captionOf(control), QString::fromUtf8(chinese ? row.zh : row.en)) << table.title << ": " << row.control;
    }
  }
}

} // namespace

TEST(WindowLanguage, EveryCaptionFollowsTheLanguageBothWays) {
  WindowEnv env;
  auto w = env.window();
  expectAllCaptions(*w, false);
  switchTo(*w, true);
  EXPECT_TRUE(w->LanguageFlg);
  expectAllCaptions(*w, true);
  EXPECT_EQ(w->CBox_ShowCommFrame->text(), QString::fromUtf8("隐藏"));
  EXPECT_EQ(w->But_Connect->text(), QString::fromUtf8("连接"));
  EXPECT_EQ(w->CBox_Type->text(), QString::fromUtf8("Bin 文件"));
  EXPECT_EQ(w->Label_ShuntScale->toolTip(), QString::fromUtf8("单位: A"));
  EXPECT_EQ(w->CBox_BatType->itemText(1), QString::fromUtf8("钛酸锂电池 (锰系)"));
  EXPECT_EQ(w->CBox_HD_MOOC->itemText(1), QString::fromUtf8("芯片数据擦除(全片)"));
  EXPECT_EQ(w->SGrid_CellInfo->item(0, 1)->text(), QString::fromUtf8("数值"));
  EXPECT_EQ(w->SGrid_Record->item(0, 5)->text(), QString::fromUtf8("时间"));
  switchTo(*w, false);
  expectAllCaptions(*w, false);
  EXPECT_EQ(w->windowTitle(), "Orvane_V2.7.3");
  EXPECT_EQ(w->GBox_Language->title(), "Language");
  EXPECT_EQ(w->Label_ShuntVoltage->toolTip(), "Unit: mV");
  EXPECT_EQ(w->CBox_HD_MOOC->itemText(2), "Selected App");
  EXPECT_EQ(w->SGrid_ProPara->item(0, 1)->text(), "Param");
  EXPECT_EQ(w->SGrid_Record->item(0, 0)->text(), "SN");
  EXPECT_EQ(w->SGrid_Record->columnWidth(0), 58);
  EXPECT_EQ(w->SGrid_Record->columnWidth(1), 40) << "width 0: 10 px per character";
  EXPECT_EQ(w->SGrid_Record->item(100, 0)->text(), "100");
}

TEST(WindowLanguage, StateTextsFollowTheirStateAcrossSwitches) {
  WindowEnv env;
  FakeComm fake;
  auto w = env.window();
  w->Link.CommDll = &fake;
  w->CommDllOk = true;
  w->But_ConnectClick();
  ASSERT_TRUE(w->CommConnected);
  w->CBox_ShowCommFrame->click();
  w->CBox_Type->setChecked(true);
  switchTo(*w, true);
  EXPECT_EQ(w->But_Connect->text(), QString::fromUtf8("断开"));
  EXPECT_EQ(w->CBox_ShowCommFrame->text(), QString::fromUtf8("显示"));
  EXPECT_EQ(w->CBox_Type->text(), QString::fromUtf8("Hex 文件"));
  switchTo(*w, false);
  EXPECT_EQ(w->But_Connect->text(), "Disconnect");
  EXPECT_EQ(w->CBox_Type->text(), "Hex file");
}

// The status lists keep their items across a switch; their headings and "None" row follow it.
TEST(WindowLanguage, StatusListsKeepTheirItemsAndTakeTheNewHeadings) {
  WindowEnv env;
  auto w = env.window();
  w->REditAlarmInfoDisp(QStringLiteral("Cell over voltage\rPack over voltage"));
  switchTo(*w, true);
  const auto row = [](QTableWidget *g, int r) {
    return QStringList{g->item(r, 0)->text(), g->item(r, 1)->text()}.join(QLatin1Char('|'));
  };
  ASSERT_EQ(w->SGrid_AlarmStatus->rowCount(), 3);
  EXPECT_EQ(row(w->SGrid_AlarmStatus, 0), QString::fromUtf8("序号|报警状态"));
  EXPECT_EQ(row(w->SGrid_AlarmStatus, 1), "1|Cell over voltage");
  EXPECT_EQ(row(w->SGrid_AlarmStatus, 2), "2|Pack over voltage");
  ASSERT_EQ(w->SGrid_ProtectStatus->rowCount(), 2);
  EXPECT_EQ(row(w->SGrid_ProtectStatus, 0), QString::fromUtf8("序号|保护状态"));
  EXPECT_EQ(row(w->SGrid_ProtectStatus, 1), QString::fromUtf8("1|无"));
  switchTo(*w, false);
  EXPECT_EQ(row(w->SGrid_ProtectStatus, 0), "Num|Protection Status");
  EXPECT_EQ(row(w->SGrid_ProtectStatus, 1), "1|None");
  EXPECT_EQ(row(w->SGrid_AlarmStatus, 2), "2|Pack over voltage");
}

TEST(WindowLanguage, ParameterGridsShowTablesAndASwitchResetsTheValues) {
  WindowEnv env;
  auto w = env.window();
  ASSERT_EQ(w->SGrid_ProPara->rowCount(), ProParaCount + 1);
  ASSERT_EQ(w->SGrid_AlarmPara->rowCount(), AlarmParaCount + 1);
  EXPECT_EQ(w->SGrid_ProPara->item(1, 0)->text(), "") << "a group heading has no Y";
  EXPECT_EQ(w->SGrid_ProPara->item(1, 1)->text(), "CELL_Vol_Protect");
  EXPECT_EQ(w->SGrid_ProPara->item(2, 0)->text(), "Y");
  EXPECT_EQ(w->SGrid_ProPara->item(2, 1)->text(), "CELL_OV_Start");
  EXPECT_EQ(w->SGrid_ProPara->item(2, 2)->text(), "3.800");
  EXPECT_EQ(w->SGrid_ProPara->item(2, 3)->text(), "V");
  EXPECT_EQ(w->SGrid_ProPara->item(27, 3)->text(), QString::fromUtf8("℃"));
  EXPECT_EQ(w->SGrid_ProPara->columnWidth(1), 131);
  EXPECT_EQ(w->ProParaValue.size(), ProParaCount);
  EXPECT_EQ(w->AlarmParaValue.size(), AlarmParaCount);

  w->SGrid_ProPara->item(2, 2)->setText("4.100"); // a value read from a pack
  switchTo(*w, true);
  EXPECT_EQ(w->SGrid_ProPara->item(2, 1)->text(), QString::fromUtf8("单体过充开启"));
  EXPECT_EQ(w->SGrid_ProPara->item(2, 2)->text(), "3.800") << "the switch shows the working values";
}

TEST(WindowLanguage, EnglishSystemShowsTheWesternDegreeSign) {
  WindowEnv env;
  env.englishOs = 1;
  auto w = env.window();
  EXPECT_EQ(w->SGrid_ProPara->item(27, 3)->text(), QString::fromUtf8("°C"));
}

TEST(WindowLanguage, InputsStartAfterTheirLabelsInBothLanguages) {
  WindowEnv env;
  auto w = env.window();
  const struct {
    QLabel *first;
    QWidget *second;
  } pairs[] = {
      {w->Label_Port, w->CBox_Port},          {w->Label_BootBaud, w->CBox_BootBaud},
      {w->Label_NumOfRF, w->CBox_NumOfRF},    {w->Label_HD_ADL, w->Edit_HD_ADL},
      {w->Label_HD_NOECR, w->Edit_HD_NOECR},  {w->Label_HeatOffTemp, w->Edit_HeatOffTemp},
      {w->Label_ProjNumErrPr, w->Edit_ProjNumErrPr}, {w->Label_UpProgress, w->PrcBar_Update}};
  for (bool chinese : {false, true, false}) {
    switchTo(*w, chinese);
    for (const auto &p : pairs) {
      QLabel *label = p.first;
      const int formula = label->x() + 7 * w->Codec().byteLength(label->text()) + 6;
      EXPECT_GE(p.second->x(), formula) << label->objectName().toStdString();
      EXPECT_GE(p.second->x(), label->x() + label->sizeHint().width()) << label->objectName().toStdString();
    }
  }
  // The byte formula exactly, where the drawn text is narrower than 7 px per byte.
  switchTo(*w, false);
  QFont small = w->Label_Port->font();
  small.setPixelSize(6);
  w->Label_Port->setFont(small);
  w->Label_CurAdrName->setFont(small);
  w->CtrlPosAdj();
  EXPECT_EQ(w->CBox_Port->x(), w->Label_Port->x() + 7 * 12 + 6);
  EXPECT_EQ(w->Label_CurAdr->x(), w->Label_CurAdrName->x() + 7 * 31 + 6 + 8);

  // A label drawn wider than its byte count: the input moves past its real right edge.
  QFont big = w->Label_Baud->font();
  big.setPointSize(big.pointSize() * 3);
  w->Label_Baud->setFont(big);
  w->CtrlPosAdj();
  EXPECT_GE(w->CBox_Baud->x(), w->Label_Baud->x() + w->Label_Baud->sizeHint().width());
  EXPECT_GT(w->CBox_Baud->x(), w->Label_Baud->x() + 7 * 13 + 6);
}
