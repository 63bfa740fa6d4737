// Language switch: every caption, list and grid heading in the chosen language, then the inputs
// placed after their labels.
#include "MultiMonitor.h"
#include "MultiPacksPage.h"
#include "QtOwnTranslation.h"

#include "Captions.h"
#include "ConfigPage.h"
#include "DevicePage.h"
#include "HistoryPage.h"
#include "PageLayout.h"
#include "ParamPage.h"
#include "UpgradePage.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>

#include <algorithm>
#include <initializer_list>

namespace {

QTableWidgetItem *cellItem(QTableWidget *grid, int row, int col) {
  QTableWidgetItem *item = grid->item(row, col);
  if (!item) {
    item = new QTableWidgetItem;
    grid->setItem(row, col, item);
  }
  return item;
}

void setCell(QTableWidget *grid, int row, int col, const QString &text) {
  cellItem(grid, row, col)->setText(text);
}

} // namespace

void TForm_Main::IntfaceSwitchLanguage() {
  useQtOwnTranslation(Context->LanguageFlg); // Qt's own buttons and dialogs in the same language
  // Captions, state-dependent texts, hints (controls not built yet are skipped).
  setWindowTitle(QStringLiteral("Orvane_V2.7.3"));
  for (int t = 0; t < kCaptionTableCount; ++t) {
    const CaptionTable &table = kCaptionTables[t];
    for (int i = 0; i < table.count; ++i) {
      const CaptionRow &row = table.rows[i];
      QWidget *w = findChild<QWidget *>(QString::fromLatin1(row.control));
      CaptionSet(w, Tr(row.zh, row.en));
    }
  }
  HintLanguageSwitch();
  Page_Config->LanguageChange();

  // The pages' grids, lists and texts once built (a page built later takes the language it finds).
  if (batInfoPageBuilt_) {
    Page_MultiPacks->LanguageChange(Context->LanguageFlg);
    CellGridsLayout();
    // The status lists keep their items; their headings and "None" row take the new language.
    REditAlarmInfoDisp(alarmListText_);
    REditProtectInfoDisp(protectListText_);
  }
  Page_Param->LanguageChange();
  Page_Upgrade->LanguageChange();
  Page_History->LanguageChange();
  Page_Device->LanguageChange();

  // Inputs placed after their labels, whose widths change with the language; summary labels without values.
  CtrlPosAdj();
  if (batInfoPageBuilt_)
    PackSummaryDisp(1);
}

void TForm_Main::CaptionsApplyWithin(std::initializer_list<QWidget *> sheets) {
  for (int t = 0; t < kCaptionTableCount; ++t) {
    const CaptionTable &table = kCaptionTables[t];
    for (int i = 0; i < table.count; ++i) {
      const CaptionRow &row = table.rows[i];
      QWidget *w = findChild<QWidget *>(QString::fromLatin1(row.control));
      if (w && std::any_of(sheets.begin(), sheets.end(),
                           [w](const QWidget *sheet) { return sheet->isAncestorOf(w); }))
        CaptionSet(w, Tr(row.zh, row.en));
    }
  }
}

void TForm_Main::CellGridsLayout() {
  SGrid_CellInfo->setColumnCount(3);
  SGrid_CellInfo->setRowCount(38);
  for (int c = 0; c < 3; ++c)
    setCell(SGrid_CellInfo, 0, c, Tr(kCellInfoHeadings[c].zh, kCellInfoHeadings[c].en));

  Page_MultiPacks->GridLayout();

  SGrid_Record->setColumnCount(47);
  SGrid_Record->setRowCount(101);
  for (int c = 0; c < 47; ++c) {
    const RecordGridColumn &col = kRecordGridColumns[c];
    const QString heading = Tr(col.zh, col.en);
    setCell(SGrid_Record, 0, c, heading);
    SGrid_Record->setColumnWidth(c, col.width ? col.width : 10 * heading.size());
  }
  for (int r = 1; r <= 100; ++r)
    setCell(SGrid_Record, r, 0, QString::number(r));
}
