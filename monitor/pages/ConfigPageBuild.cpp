// Configuration page: language, frame log switch, serial settings, record settings, battery type,
// and the page's captions in both languages.
#include "ConfigPage.h"

#include "Captions.h"
#include "FormBuild.h"
#include "PageLayout.h"

#include <iterator>

using namespace formbuild;

namespace {
// Each row pairs a control's object name with its Chinese and English caption.
const CaptionRow kConfigPageCaptions[] = {
    {"GBox_ShowCommFrame", "显示通讯帧", "Show communication frame"},
    {"GBox_Comm", "端口设置", "Port Settings"},
    {"Label_Port", "端口号:", "Port Number:"},
    {"Label_Baud", "App 波特率:", "App BaudRate:"},
    {"Label_BootBaud", "Boot 波特率:", "Boot BaudRate:"},
    {"Label_DataBit", "数据位:", "Data Bits:"},
    {"Label_Verify", "校验:", "Parity:"},
    {"Label_StopBit", "停止位:", "Stop Bits:"},
    {"Label_ByteInt", "字节间隔:", "Byte Interval:"},
    {"But_Refresh", "端口刷新", "PortRefresh"},
    {"GBox_SRC", "保存记录配置", "Save record configuration"},
    {"ChBox_AutoSaveEn", "自动保存", "Auto save"},
    {"Label_NumOfRF", "重新创建文件条数:", "Number of recreated files:"},
    {"GBox_BatType", "选择电池类型", "Select battery type"},
};
} // namespace

void ConfigPage::CaptionsApply() {
  // The row count goes with the table, so rows added above are picked up with no other change.
  CaptionsApplyTo(this, kConfigPageCaptions, static_cast<int>(std::size(kConfigPageCaptions)),
                  host_.serviceChinese());
}

void ConfigPage::BuildControls() {
  QWidget *p = this;

  FB_GROUP(GBox_Language, p, 10, 8, 330, 62);
  // No caption row names this group, so CaptionsApply leaves its English title in both languages.
  GBox_Language->setTitle(QStringLiteral("Language"));
  FB_COMBO(CBox_Language, GBox_Language, 15, 26, 180);
  // Item 0 is English and item 1 Chinese; CBox_LanguageChange takes any index but 0 as Chinese,
  // and SettingsApply selects by the same order.
  CBox_Language->addItems({QStringLiteral("English"), QStringLiteral("Chinese")});

  FB_GROUP(GBox_ShowCommFrame, p, 10, 78, 330, 62);
  FB_CHECK(CBox_ShowCommFrame, GBox_ShowCommFrame, 15, 26, 200);

  FB_GROUP(GBox_Comm, p, 10, 148, 330, 330);
  // Rows start 28 px down and 36 px apart, so the seventh row sits at 28 + 36 × 6 = 244 and the
  // buttons at 28 + 36 × 7 + 8 = 288, inside the 330 px group.
  const int rowY0 = 28, rowStep = 36, listW = 150;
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
  for (const Row &row : rows) {
    // The row's index is its offset from the array's start: for the boot baud row, &row - rows = 2
    // gives y = 28 + 72 = 100.
    const int y = rowY0 + rowStep * static_cast<int>(&row - rows);
    *row.label = label(GBox_Comm, row.labelName, 15, y);
    *row.list = combo(GBox_Comm, row.listName, 130, y, listW);
    // Each list is its label's buddy: the language switch places it after the label's text.
    (*row.label)->setBuddy(*row.list);
  }
  // But_RefreshClick replaces these two names only when the host reports at least one port.
  CBox_Port->addItems({QStringLiteral("COM1"), QStringLiteral("COM2")});
  CBox_DataBit->addItems(
      {QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")});
  // Index 3 is 8 data bits until saved settings set another index.
  CBox_DataBit->setCurrentIndex(3);
  // Connect sends and the exit saves item indexes, not texts, so reordering these items changes
  // both.
  CBox_Verify->addItems({QStringLiteral("None"), QStringLiteral("Odd"), QStringLiteral("Even")});
  CBox_StopBit->addItems({QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2")});
  FB_BUTTON(But_Refresh, GBox_Comm, 15, rowY0 + rowStep * 7 + 8, 140);
  FB_BUTTON(But_Connect, GBox_Comm, 170, rowY0 + rowStep * 7 + 8, 140);

  FB_GROUP(GBox_SRC, p, 360, 8, 360, 100);
  FB_CHECK(ChBox_AutoSaveEn, GBox_SRC, 15, 26, 300);
  FB_LABEL(Label_NumOfRF, GBox_SRC, 15, 60);
  FB_COMBO(CBox_NumOfRF, GBox_SRC, 210, 60, 100);
  Label_NumOfRF->setBuddy(CBox_NumOfRF);

  FB_GROUP(GBox_BatType, p, 360, 116, 360, 62);
  // Left empty here; LanguageChange fills the battery types in the current language.
  FB_COMBO(CBox_BatType, GBox_BatType, 15, 26, 320);
}
