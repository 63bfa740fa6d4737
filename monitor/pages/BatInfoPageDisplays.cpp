// What the battery-information page shows: the battery picture, the run and MOS indicators, the
// nine summary labels, the alarm and protection lists, the cell grid, the multi-pack grid and the
// headings of the cell and record grids.
#include "BatInfoPage.h"

#include "AnsiCodec.h"
#include "BatteryPicture.h"
#include "GridCellDelegate.h"
#include "MultiPacksPage.h"
#include "Shape.h"

#include <QLabel>
#include <QTableWidget>

namespace {

// decimals picks the format (2 or 3 places, or 0 for a whole number); 0 also marks the temperature
// rows, whose unit PackSummaryDisp swaps on an English system.
struct SummaryLabelRow {
  const char *cn;
  const char *en;
  int decimals;
  const char *unit;
};

// Row i labels poll_.pack.summary[i]; the English captions are padded with leading spaces so the
// values line up.
const SummaryLabelRow kSummaryRows[9] = {
    {"总 电 压: ", "Total_Volt: ", 2, " V"}, {"总 电 流: ", "   Current: ", 2, " A"},
    {"最高单体: ", "  Max_Volt: ", 3, " V"}, {"最低单体: ", "  Min_Volt: ", 3, " V"},
    {"最大压差: ", "  Max_Diff: ", 3, " V"}, {"最高温度: ", "  Max_Temp: ", 0, " ℃"},
    {"最低温度: ", "  Min_Temp: ", 0, " ℃"}, {"MOS 温度: ", "  MOS_Temp: ", 0, " ℃"},
    {"环境温度: ", "  ENV_Temp: ", 0, " ℃"},
};

// Pure green, used for a closed MOS, a switched-on heater or limiter, and charging.
const QColor kLime(0, 255, 0);

struct Heading {
  const char *zh;
  const char *en;
};

// The three headings written into row 0 of the cell grid.
const Heading kCellInfoHeadings[3] = {{"名称", "Name"}, {"数值", "Value"}, {"单位", "Unit"}};

// Headings of the record grid: Chinese, English, width in pixels (0: 10 px per character).
struct RecordGridColumn {
  const char *zh;
  const char *en;
  int width;
};

// The table holds 47 entries, which CellGridsLayout relies on for its column count.
const RecordGridColumn kRecordGridColumns[47] = {
    {"序号", "SN", 58},
    {"地址", "Addr", 0},
    {"通讯", "Rx/Tx", 0},
    {"PCB_BARCODE", "PCB_BARCODE", 0},
    {"PACK_BARCODE", "PACK_BARCODE", 0},
    {"时间", "DataTime", 163},
    {"单体数量", "Cell_Count", 0},
    {"Cell_1", "Cell_1", 0},
    {"Cell_2", "Cell_2", 0},
    {"Cell_3", "Cell_3", 0},
    {"Cell_4", "Cell_4", 0},
    {"Cell_5", "Cell_5", 0},
    {"Cell_6", "Cell_6", 0},
    {"Cell_7", "Cell_7", 0},
    {"Cell_8", "Cell_8", 0},
    {"Cell_9", "Cell_9", 0},
    {"Cell_10", "Cell_10", 0},
    {"Cell_11", "Cell_11", 0},
    {"Cell_12", "Cell_12", 0},
    {"Cell_13", "Cell_13", 0},
    {"Cell_14", "Cell_14", 0},
    {"Cell_15", "Cell_15", 0},
    {"Cell_16", "Cell_16", 0},
    {"最高单体(V)", "Max_Volt(V)", 0},
    {"最低单体(V)", "Min_Volt(V)", 0},
    {"总电压(V)", "Total_Volt(V)", 0},
    {"电流(A)", "Current(A)", 0},
    {"总容量(Ah)", "Full_Cap(Ah)", 0},
    {"剩余容量(Ah)", "Remain_Cap(Ah)", 0},
    {"总充电容量(Ah)", "Total_CHG_Cap(Ah)", 0},
    {"总放电容量(Ah)", "Total_DISC_Cap(Ah)", 0},
    {"总充电时间(s)", "Total_CHG_Time(s)", 0},
    {"总放电时间(s)", "Total_DISC_Time(s)", 0},
    {"总充电(kWh)", "Total_CHG(kWh)", 0},
    {"总放电(kWh)", "Total_DISC(kWh)", 0},
    {"SOC(%)", "SOC(%)", 0},
    {"SOH(%)", "SOH(%)", 0},
    {"温度数量", "Temp_Count", 0},
    {"Temp_1", "Temp_1", 0},
    {"Temp_2", "Temp_2", 0},
    {"Temp_3", "Temp_3", 0},
    {"Temp_4", "Temp_4", 0},
    {"MOS温度", "MOS_Temp", 0},
    {"环境温度", "ENV_Temp", 0},
    {"状态代码", "Status_Code", 0},
    {"保护记录", "Protect_Log", 0},
    {"命令日志", "Command_Log", 0},
};

} // namespace

void BatInfoPage::CellGridsLayout() {
  // Called again on a language switch; setRowCount(38) resets the rows that PackInfoDisp may have
  // changed.
  SGrid_CellInfo->setColumnCount(3);
  SGrid_CellInfo->setRowCount(38);
  for (int c = 0; c < 3; ++c)
    setGridCellItemText(SGrid_CellInfo, 0, c, Tr(kCellInfoHeadings[c].zh, kCellInfoHeadings[c].en));

  Page_MultiPacks->GridLayout();

  SGrid_Record->setColumnCount(47);
  SGrid_Record->setRowCount(101);
  for (int c = 0; c < 47; ++c) {
    const RecordGridColumn &col = kRecordGridColumns[c];
    const QString heading = Tr(col.zh, col.en);
    setGridCellItemText(SGrid_Record, 0, c, heading);
    // A zero width is worked out from the heading in the current language: "Cell_1" gets 60 px and
    // the Chinese heading 单体数量 gets 40 px, so widths change with the language.
    SGrid_Record->setColumnWidth(c, col.width ? col.width : 10 * heading.size());
  }
  // Column 0 of rows 1 to 100 holds the record number; the other cells are left as they are.
  for (int r = 1; r <= 100; ++r)
    setGridCellItemText(SGrid_Record, r, 0, QString::number(r));
}

// The displays are set at every publish step, mostly to what they show already: each control is
// touched only when its value changes, so the window repaints only what changed.

void BatInfoPage::LiveIndicator(TShape *shape, QLabel *label, const QColor &colour, const QString &text) {
  // Both the colour and the text are compared first, so an unchanged lamp causes no repaint;
  // adjustSize then fits the label to its new text.
  if (shape->brushColor() != colour)
    shape->setBrushColor(colour);
  if (label->text() != text) {
    label->setText(text);
    label->adjustSize();
  }
}

void BatInfoPage::RunState(uint8_t state) {
  // Any state other than 0, 1 or 2 leaves the lamp and its text as they were.
  switch (state) {
  case 1:
    LiveIndicator(Shape_Run, Label_Run, kLime, Tr("状态: 充电", "State: Charging"));
    break;
  case 2:
    LiveIndicator(Shape_Run, Label_Run, Qt::red, Tr("状态: 放电", "State: Discharging"));
    break;
  case 0:
    LiveIndicator(Shape_Run, Label_Run, Qt::black, Tr("状态: 静置", "State: Idle"));
    break;
  default:
    break;
  }
}

void BatInfoPage::CMOS_State(uint8_t on) {
  // An open CMOS or DMOS is red, while a heater or limiter that is off is black.
  LiveIndicator(Shape_CMos, Label_CMOS, on ? kLime : QColor(Qt::red),
                on ? Tr("CMOS: 闭合", "CMOS: On") : Tr("CMOS: 断开", "CMOS: Off"));
}

void BatInfoPage::DMOS_State(uint8_t on) {
  LiveIndicator(Shape_DMos, Label_DMOS, on ? kLime : QColor(Qt::red),
                on ? Tr("DMOS: 闭合", "DMOS: On") : Tr("DMOS: 断开", "DMOS: Off"));
}

void BatInfoPage::HMOS_State(uint8_t on) {
  LiveIndicator(Shape_HMos, Label_HMos, on ? kLime : QColor(Qt::black),
                on ? Tr("Heater: 开启", "Heater: On") : Tr("Heater: 关闭", "Heater: Off"));
}

void BatInfoPage::LCMOS_State(uint8_t on) {
  LiveIndicator(Shape_LCMos, Label_LCMos, on ? kLime : QColor(Qt::black),
                on ? Tr("Limiter: 开启", "Limiter: On") : Tr("Limiter: 关闭", "Limiter: Off"));
}

void BatInfoPage::BatImageStatusDisp(uint8_t runState, double soc) {
  RunState(runState);
  // Any state other than 1 or 2 shows the standing picture: state 7 is drawn as 0, although
  // RunState leaves the lamp unchanged for it.
  const int shownState = runState == 1 || runState == 2 ? runState : 0;
  // The SOC is compared exactly; BatImageShownState starts at -1, so the first call always draws.
  if (shownState == BatImageShownState && soc == BatImageShownSoc)
    return;
  // A reference, so that a picture decoded here stays in its member for later calls.
  QImage &base = shownState == 1 ? ChargePic : shownState == 2 ? DischargePic : StandingPic;
  if (base.isNull()) // loaded when first shown
    base = live::batteryPicture(uint8_t(shownState));
  // The status is drawn onto the picture each time from the undrawn base.
  Ima_BatStatus->setPixmap(QPixmap::fromImage(live::renderBatteryStatus(base, soc)));
  BatImageShownState = shownState;
  BatImageShownSoc = soc;
}

void BatInfoPage::PackSummaryDisp(int blank) {
  const bool chinese = host_.serviceChinese();
  const bool englishOs = host_.pageEnglishOs();
  for (int i = 0; i < 9; ++i) {
    const SummaryLabelRow &row = kSummaryRows[i];
    QString value;
    // With blank set, each label shows only its caption and unit.
    if (!blank) {
      const double v = poll_.pack.summary[i];
      // For example, 52.346 becomes "52.35" with 2 places, and a temperature of 25.9 becomes "25",
      // since int() drops the fraction.
      value = row.decimals == 2   ? QString::asprintf("%.2f", v)
              : row.decimals == 3 ? QString::asprintf("%.3f", v)
                                  : QString::number(int(v));
    }
    QString unit = QString::fromUtf8(row.unit);
    if (englishOs && row.decimals == 0)
      unit = QStringLiteral(" ") + live::degreeUnit(true); // blank, Western degree sign, "C"
    const QString text = (chinese ? QString::fromUtf8(row.cn) : QString::fromUtf8(row.en)) + value + unit;
    // The label is written only when its text changes, in keeping with the repaint rule above.
    if (Label_Summary[i]->text() != text)
      Label_Summary[i]->setText(text);
  }
}

void BatInfoPage::LiveStatusListDisp(QTableWidget *grid, const QString &text, bool protection) {
  // An empty list shows a single "None" row.
  const QString shown = text.isEmpty() ? Tr("无", "None") : text;
  // One heading row and one row per carriage-return-separated piece: "A\rB" gives 3 rows, and a
  // trailing CR in "A\r" also gives 3, the last left empty because empty pieces are skipped.
  const int rows = 2 + shown.count(QChar(0x0D));
  grid->setColumnCount(2);
  grid->setRowCount(rows);
  setGridCellText(grid, 0, 0, Tr("序号", "Num"));
  setGridCellText(grid, 0, 1,
                  protection ? Tr("保护状态", "Protection Status") : Tr("报警状态", "Alarm Status"));
  // Every row is rewritten, so empty pieces (two CRs in a row) leave no earlier text behind.
  const QStringList pieces = shown.split(QChar(0x0D), Qt::SkipEmptyParts);
  for (int r = 1; r < rows; ++r) {
    setGridCellText(grid, r, 0, QString::number(r));
    setGridCellText(grid, r, 1, r - 1 < pieces.size() ? pieces.at(r - 1) : QString());
  }
  // Both lists take the alarm grid's width, which equals the protection grid's as long as
  // PageCtrl_BatInfoResize gives them the same width.
  const int common = SGrid_AlarmStatus->width();
  grid->setColumnWidth(0, 38);
  grid->setColumnWidth(1, qMax(40, common - 68));
}

void BatInfoPage::REditAlarmInfoDisp(const QString &text) {
  // Kept so that LanguageChange can show the same items again.
  alarmListText_ = text;
  LiveStatusListDisp(SGrid_AlarmStatus, text, false);
}

void BatInfoPage::REditProtectInfoDisp(const QString &text) {
  protectListText_ = text;
  LiveStatusListDisp(SGrid_ProtectStatus, text, true);
}

void BatInfoPage::PackInfoDisp(uint8_t clear) {
  const bool chinese = host_.serviceChinese();
  // A clear sizes the grid from the saved row count, otherwise from the current pack's; the extra
  // row is the heading.
  const int n = clear ? poll_.savedRowCnt : poll_.packRowCnt;
  SGrid_CellInfo->setRowCount(n + 1);
  const QString address = QString::number(poll_.pack.curPackAdr);
  if (Label_CurAdr->text() != address) {
    Label_CurAdr->setText(address);
    Label_CurAdr->adjustSize();
  }

  // Rows past the grid's end are never written (a clear after a larger pack).
  const int rows = qMin<int>(poll_.packRowCnt, live::kWorkGridRows);
  for (int r = 0; r < rows && r + 1 < SGrid_CellInfo->rowCount(); ++r) {
    const live::WorkRow &row = poll_.pack.rows[size_t(r)];
    // The name and the unit are always written; a clear empties only the values.
    setGridCellText(SGrid_CellInfo, r + 1, 0, chinese ? row.cn : row.en);
    setGridCellText(SGrid_CellInfo, r + 1, 1, clear ? QString() : row.value);
    setGridCellText(SGrid_CellInfo, r + 1, 2, row.unit);
  }
  // The highest and lowest cell move without their texts changing: redraw the rows they left and
  // the rows they reached.
  if (auto *cells = qobject_cast<GridCellDelegate *>(SGrid_CellInfo->itemDelegate()))
    cells->markRows(SGrid_CellInfo, {poll_.pack.maxCellRow, poll_.pack.minCellRow});
  else
    SGrid_CellInfo->viewport()->update();
}
