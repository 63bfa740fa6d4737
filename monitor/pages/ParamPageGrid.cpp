// Parameter page: the two grids from the working values, their selection and focus, and the
// value edit of the selected parameter.
#include "ParamPage.h"

#include "Captions.h"
#include "GridCellDelegate.h"
#include "ParTables.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {
// Column headings shared by both parameter grids; only the Chinese and English texts are used, and
// Tr picks one for grid row 0.
const CaptionRow kParaHeadings[4] = {
    {"SGrid_ProPara", "Y/N", "Y/N"},
    {"SGrid_ProPara", "参数", "Param"},
    {"SGrid_ProPara", "数值", "Value"},
    {"SGrid_ProPara", "单位", "Unit"},
};
// Pixel widths of columns 0 to 3 (Y/N, name, value, unit). They are set on both grids after every
// fill.
constexpr int kParaColumnWidths[4] = {32, 131, 85, 45};

} // namespace

// Clears both lists before appending, so repeated calls do not grow them. Index i of each list
// then holds the default text of table row i, which grid row i + 1 shows.
void ParamPage::ParaValuesDefault() {
  ProParaValue.clear();
  AlarmParaValue.clear();
  for (int i = 0; i < kProParaCount; ++i)
    ProParaValue.append(ParDefaultText(kProParaTab[i]));
  for (int i = 0; i < kAlarmParaCount; ++i)
    AlarmParaValue.append(ParDefaultText(kAlarmParaTab[i]));
}

// Rebuilds the headings and every row of both grids from the tables and the working value lists.
// It can be called again after the values or the language change.
void ParamPage::ParaGridsFill() {
  const bool chinese = host_.serviceChinese();
  // The Western code page has no "℃": an English system shows the degree sign and "C".
  const bool degreeSign = !chinese && host_.pageEnglishOs();
  struct Grid {
    QTableWidget *grid;
    ParTable table;
    const QStringList *values;
  } grids[] = {{SGrid_ProPara, ParTable::Protect, &ProParaValue},
               {SGrid_AlarmPara, ParTable::Alarm, &AlarmParaValue}};
  for (const Grid &g : grids) {
    const int rows = ParRowCount(g.table);
    g.grid->setColumnCount(4);
    // One extra row for the headings, so table row t is grid row t + 1; with 20 table rows the
    // grid has 21.
    g.grid->setRowCount(rows + 1);
    for (int c = 0; c < 4; ++c)
      setGridCellItemText(g.grid, 0, c, Tr(kParaHeadings[c].zh, kParaHeadings[c].en));
    for (int t = 0; t < rows; ++t) {
      const ParDescriptor &row = *ParRow(g.table, t);
      QString unit = ParUnit(row);
      if (degreeSign)
        unit.replace(QString::fromUtf8("℃"), QStringLiteral("\u00B0C"));
      setGridCellItemText(g.grid, t + 1, 0,
                          row.kind == ParRowKind::Parameter ? QStringLiteral("Y") : QString());
      setGridCellItemText(g.grid, t + 1, 1, ParName(row, chinese));
      // QStringList::value gives an empty string past the end of the list, so a short value list
      // leaves blank value cells instead of failing.
      setGridCellItemText(g.grid, t + 1, 2, g.values->value(t));
      setGridCellItemText(g.grid, t + 1, 3, unit);
    }
    for (int c = 0; c < 4; ++c)
      g.grid->setColumnWidth(c, kParaColumnWidths[c]);
  }
}

// Any page other than Protect maps to the alarm grid.
QTableWidget *ParamPage::ParaGrid(ParTable page) const {
  return page == ParTable::Protect ? SGrid_ProPara : SGrid_AlarmPara;
}

// Row 0 holds the column headings and is not a parameter row.
void ParamPage::ParaSelectRow(ParTable page, int column, int row) {
  QTableWidget *grid = ParaGrid(page);
  // Grid row r is table row r - 1. The guard leaves selection and controls untouched when no
  // descriptor comes back or the cell lies outside the grid.
  const ParDescriptor *def = ParRow(page, row - 1);
  if (!def || column < 0 || column >= grid->columnCount() || row >= grid->rowCount())
    return;
  // Only the clicked grid keeps a selected row; the other is reset to 0, the heading row. Clicking
  // protect row 3 gives ProParaSelRow 3 and AlarmParaSelRow 0.
  ProParaSelRow = page == ParTable::Protect ? row : 0;
  AlarmParaSelRow = page == ParTable::Alarm ? row : 0;
  const bool parameter = def->kind == ParRowKind::Parameter;
  ParSelection &selection = SetPar.selection;
  // A non-parameter row keeps the earlier page and tableRow but clears valid, so
  // Edit_SetValueChange then writes nothing.
  if (parameter) {
    selection.page = page;
    selection.tableRow = row - 1;
  }
  selection.valid = parameter;
  Label_SetValue->setVisible(parameter);
  Edit_SetValue->setVisible(parameter);
  // Alarm parameters are not read one by one.
  But_ParOprSingleRead->setVisible(parameter && page == ParTable::Protect);
  But_ParOprSingleWrite->setVisible(parameter);
  if (parameter)
    Edit_SetValue->setText(gridCellText(grid, row, 2));
  // Both grids are repainted because the selected row of each may have changed.
  SGrid_ProPara->viewport()->update();
  SGrid_AlarmPara->viewport()->update();
  Label_SetItem->setText(Tr("设置项: ", "Set Item: ") + ParName(*def, host_.serviceChinese()));
  Label_SetItem->adjustSize();
}

void ParamPage::SGrid_ProParaSelectCell(int column, int row) {
  ParaSelectRow(ParTable::Protect, column, row);
}

void ParamPage::SGrid_AlarmParaSelectCell(int column, int row) {
  ParaSelectRow(ParTable::Alarm, column, row);
}

// These four handlers only record which grid has focus; nothing in these functions reads the
// flags.
void ParamPage::SGrid_ProParaEnter() {
  SetPar.proParaFocus = true;
}

void ParamPage::SGrid_ProParaExit() {
  SetPar.proParaFocus = false;
}

void ParamPage::SGrid_AlarmParaEnter() {
  SetPar.alarmParaFocus = true;
}

void ParamPage::SGrid_AlarmParaExit() {
  SetPar.alarmParaFocus = false;
}

// Copies the edit text into the value column of the selected row, grid row tableRow + 1. Nothing
// is written while the selection is not a parameter.
void ParamPage::Edit_SetValueChange() {
  const ParSelection &selection = SetPar.selection;
  if (selection.valid)
    setGridCellText(ParaGrid(selection.page), selection.tableRow + 1, 2, Edit_SetValue->text());
}

// Digits, the decimal point and the minus sign are typed; keys that type nothing (arrows, Home,
// End, Delete, Backspace) and control shortcuts edit as usual; other characters are dropped.
bool ParamPage::Edit_SetValueKeyDown(const QString &typed) {
  if (typed.isEmpty() || typed.at(0).category() == QChar::Other_Control)
    return true;
  // Characters are checked one by one, not their order or count: "1.5" and "-2" pass, "1e5" is
  // dropped, and "1.2.3" also passes.
  for (const QChar c : typed) {
    const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!digit && c != QLatin1Char('.') && c != QLatin1Char('-'))
      return false;
  }
  return true;
}
