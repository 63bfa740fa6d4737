// Parameter page: the two grids and their selection, the value edit, the unlock box and the
// log's clear menu. Reads and writes are in FormMain_SetParExchange.cpp, files in
// FormMain_SetParFile.cpp.
#include "MultiMonitor.h"

#include "FormMain_SetParState.h"
#include "GridCellDelegate.h"
#include "ParTables.h"
#include "UnlockPassword.h"

#include <QAction>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>

namespace {

// The selected parameter's marker: column 0 of the selected row in white on green.
const QColor kSelectedRowFill(0x00, 0xBB, 0x00);

// Row 0 holds the column headings and is not a parameter row.
void ParaSelectRow(TForm_Main &w, ParTable page, int column, int row) {
  QTableWidget *grid = ParaGrid(w, page);
  const ParDescriptor *def = ParRow(page, row - 1);
  if (!def || column < 0 || column >= grid->columnCount() || row >= grid->rowCount())
    return;
  w.ProParaSelRow = page == ParTable::Protect ? row : 0;
  w.AlarmParaSelRow = page == ParTable::Alarm ? row : 0;
  const bool parameter = def->kind == ParRowKind::Parameter;
  ParSelection &selection = w.SetPar->selection;
  if (parameter) {
    selection.page = page;
    selection.tableRow = row - 1;
  }
  selection.valid = parameter;
  w.Label_SetValue->setVisible(parameter);
  w.Edit_SetValue->setVisible(parameter);
  // Alarm parameters are not read one by one.
  w.But_ParOprSingleRead->setVisible(parameter && page == ParTable::Protect);
  w.But_ParOprSingleWrite->setVisible(parameter);
  if (parameter)
    w.Edit_SetValue->setText(gridCellText(grid, row, 2));
  w.SGrid_ProPara->viewport()->update();
  w.SGrid_AlarmPara->viewport()->update();
  w.Label_SetItem->setText(w.Tr("设置项: ", "Set Item: ") + ParName(*def, w.Context->LanguageFlg));
  w.Label_SetItem->adjustSize();
}

} // namespace

SetParEventFilter::SetParEventFilter(TForm_Main &window) : QObject(&window), window_(window) {}

bool SetParEventFilter::eventFilter(QObject *watched, QEvent *event) {
  const QEvent::Type type = event->type();
  if (watched == window_.Edit_SetValue && type == QEvent::KeyPress) {
    const auto *key = static_cast<QKeyEvent *>(event);
    return !window_.Edit_SetValueKeyDown(key->text());
  }
  if (watched == window_.Edit_SetParPwd && type == QEvent::KeyRelease) {
    window_.Edit_SetParPwdKeyUp();
  } else if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
    const bool in = type == QEvent::FocusIn;
    if (watched == window_.SGrid_ProPara)
      in ? window_.SGrid_ProParaEnter() : window_.SGrid_ProParaExit();
    else if (watched == window_.SGrid_AlarmPara)
      in ? window_.SGrid_AlarmParaEnter() : window_.SGrid_AlarmParaExit();
  }
  return QObject::eventFilter(watched, event);
}

void TForm_Main::SetParStateDeleter::operator()(SetParState *s) const {
  delete s;
}

// The filter calls into the window; it must not outlive the window's own part, since the
// controls still send focus events while the base classes delete them.
void TForm_Main::SetParStateFree() {
  if (!SetPar || !SetPar->events)
    return;
  delete SetPar->events;
  SetPar->events = nullptr;
}

void TForm_Main::SetParSignalsConnect() {
  SetPar.reset(new SetParState);
  SetPar->events = new SetParEventFilter(*this);
  for (QObject *watched :
       std::initializer_list<QObject *>{Edit_SetValue, Edit_SetParPwd, SGrid_ProPara, SGrid_AlarmPara})
    watched->installEventFilter(SetPar->events);

  // Both grids share the common cell drawing, with the selected parameter marked in column 0.
  const struct {
    QTableWidget *grid;
    const bool *focus;
    const int *selectedRow;
  } grids[] = {{SGrid_ProPara, &SetPar->proParaFocus, &ProParaSelRow},
               {SGrid_AlarmPara, &SetPar->alarmParaFocus, &AlarmParaSelRow}};
  for (const auto &g : grids) {
    auto *delegate = new GridCellDelegate(g.focus, {}, g.grid);
    const int *selectedRow = g.selectedRow;
    delegate->setCellColorRule([selectedRow](int row, int column, const CellColors &common) {
      if (column == 0 && *selectedRow != 0 && row == *selectedRow)
        return CellColors{kSelectedRowFill, Qt::white};
      return common;
    });
    g.grid->setItemDelegate(delegate);
    g.grid->setShowGrid(false);
  }

  // A click selects the row even when its cell is already the grid's current one; the keys move
  // the current cell.
  connect(SGrid_ProPara, &QTableWidget::cellClicked, this,
          [this](int row, int column) { SGrid_ProParaSelectCell(column, row); });
  connect(SGrid_ProPara, &QTableWidget::currentCellChanged, this,
          [this](int row, int column) { SGrid_ProParaSelectCell(column, row); });
  connect(SGrid_AlarmPara, &QTableWidget::cellClicked, this,
          [this](int row, int column) { SGrid_AlarmParaSelectCell(column, row); });
  connect(SGrid_AlarmPara, &QTableWidget::currentCellChanged, this,
          [this](int row, int column) { SGrid_AlarmParaSelectCell(column, row); });
  connect(Edit_SetValue, &QLineEdit::textChanged, this, [this] { Edit_SetValueChange(); });
  connect(But_ParOprSingleRead, &QPushButton::clicked, this, [this] { But_ParOprSingleReadClick(); });
  connect(But_ParOprSingleWrite, &QPushButton::clicked, this, [this] { But_ParOprSingleWriteClick(); });
  connect(But_ProtectParWholeRead, &QPushButton::clicked, this, [this] { But_ProtectParWholeReadClick(); });
  connect(But_AlarmParWholeRead, &QPushButton::clicked, this, [this] { But_AlarmParWholeReadClick(); });
  connect(But_ProtectParWholeWrite, &QPushButton::clicked, this, [this] { But_ProtectParWholeWriteClick(); });
  connect(But_AlarmParWholeWrite, &QPushButton::clicked, this, [this] { But_AlarmParWholeWriteClick(); });
  connect(But_ParImport, &QPushButton::clicked, this, [this] { But_ParImportClick(); });
  connect(But_ParExport, &QPushButton::clicked, this, [this] { But_ParExportClick(); });
  connect(PMenu_ParSetClear, &QAction::triggered, this, [this] { PMenu_ParSetClearClick(); });
}

QTableWidget *ParaGrid(const TForm_Main &w, ParTable page) {
  return page == ParTable::Protect ? w.SGrid_ProPara : w.SGrid_AlarmPara;
}

void TForm_Main::SGrid_ProParaSelectCell(int column, int row) {
  ParaSelectRow(*this, ParTable::Protect, column, row);
}

void TForm_Main::SGrid_AlarmParaSelectCell(int column, int row) {
  ParaSelectRow(*this, ParTable::Alarm, column, row);
}

void TForm_Main::SGrid_ProParaEnter() {
  SetPar->proParaFocus = true;
}

void TForm_Main::SGrid_ProParaExit() {
  SetPar->proParaFocus = false;
}

void TForm_Main::SGrid_AlarmParaEnter() {
  SetPar->alarmParaFocus = true;
}

void TForm_Main::SGrid_AlarmParaExit() {
  SetPar->alarmParaFocus = false;
}

void TForm_Main::Edit_SetValueChange() {
  const ParSelection &selection = SetPar->selection;
  if (selection.valid)
    setGridCellText(ParaGrid(*this, selection.page), selection.tableRow + 1, 2, Edit_SetValue->text());
}

// Digits, the decimal point and the minus sign are typed; keys that type nothing (arrows, Home,
// End, Delete, Backspace) and control shortcuts edit as usual; other characters are dropped.
bool TForm_Main::Edit_SetValueKeyDown(const QString &typed) {
  if (typed.isEmpty() || typed.at(0).category() == QChar::Other_Control)
    return true;
  for (const QChar c : typed) {
    const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!digit && c != QLatin1Char('.') && c != QLatin1Char('-'))
      return false;
  }
  return true;
}

// The service controls show only while the box holds the unlock password; any other text (one
// character more included) hides them again.
void TForm_Main::Edit_SetParPwdKeyUp() {
  SetParUnlockFlg = UnlockPassword::matches(ProgramDir(), Edit_SetParPwd->text());
  for (QWidget *control :
       std::initializer_list<QWidget *>{GBox_ParImpExp, GBox_ParOprSingle, But_ProtectParWholeWrite,
                                        But_AlarmParWholeWrite, But_ResFacSet})
    control->setVisible(SetParUnlockFlg);
}

void TForm_Main::PMenu_ParSetClearClick() {
  REdit_ParaOprInfo->clear();
}
