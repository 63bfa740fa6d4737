// Parameter page: construction, the signals and events, the language, the placement of its
// inputs, the unlock box and the log's clear menu. The grids are in ParamPageGrid.cpp, reads and
// writes in ParamPageExchange.cpp, files in ParamPageFile.cpp.
#include "ParamPage.h"

#include "AnsiCodec.h"
#include "GridCellDelegate.h"
#include "PageLayout.h"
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
// The operation column's controls take its top 430 px; the log has the rest.
constexpr int kLogTop = 430;
} // namespace

ParamPage::ParamPage(PageHost &host, const ParamPageHooks &hooks, QWidget *parent)
    : QWidget(parent), host_(host), hooks_(hooks) {}

// The controls still send focus events while QWidget's destructor deletes them: they must not
// reach the handlers once this part of the page is gone.
ParamPage::~ParamPage() {
  if (!built_)
    return;
  for (QObject *watched : std::initializer_list<QObject *>{Edit_SetValue, Edit_SetParPwd, SGrid_ProPara,
                                                           SGrid_AlarmPara, SBox_ParaConfig})
    watched->removeEventFilter(this);
}

QString ParamPage::Tr(const char *zh, const char *en) const {
  return ServiceText(host_, zh, en);
}

void ParamPage::Build() {
  if (built_)
    return;
  built_ = true;
  BuildControls();
  SignalsConnect();
  Init();
  LanguageChange();
  LogResize();
}

void ParamPage::SignalsConnect() {
  for (QObject *watched : std::initializer_list<QObject *>{Edit_SetValue, Edit_SetParPwd, SGrid_ProPara,
                                                           SGrid_AlarmPara, SBox_ParaConfig})
    watched->installEventFilter(this);

  // Both grids share the common cell drawing, with the selected parameter marked in column 0.
  const struct {
    QTableWidget *grid;
    const bool *focus;
    const int *selectedRow;
  } grids[] = {{SGrid_ProPara, &SetPar.proParaFocus, &ProParaSelRow},
               {SGrid_AlarmPara, &SetPar.alarmParaFocus, &AlarmParaSelRow}};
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
  connect(But_ResFacSet, &QPushButton::clicked, this, [this] { But_ResFacSetClick(); });
  connect(PMenu_ParSetClear, &QAction::triggered, this, [this] { PMenu_ParSetClearClick(); });
}

bool ParamPage::eventFilter(QObject *watched, QEvent *event) {
  const QEvent::Type type = event->type();
  if (watched == Edit_SetValue && type == QEvent::KeyPress) {
    const auto *key = static_cast<QKeyEvent *>(event);
    return !Edit_SetValueKeyDown(key->text());
  }
  if (watched == Edit_SetParPwd && type == QEvent::KeyRelease) {
    Edit_SetParPwdKeyUp();
  } else if (watched == SBox_ParaConfig && type == QEvent::Resize) {
    LogResize();
  } else if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
    const bool in = type == QEvent::FocusIn;
    if (watched == SGrid_ProPara)
      in ? SGrid_ProParaEnter() : SGrid_ProParaExit();
    else if (watched == SGrid_AlarmPara)
      in ? SGrid_AlarmParaEnter() : SGrid_AlarmParaExit();
  }
  return QWidget::eventFilter(watched, event);
}

void ParamPage::LanguageChange() {
  if (!built_)
    return;
  CaptionsApply();
  ParaGridsFill();
  CtrlPosAdj();
}

void ParamPage::CtrlPosAdj() {
  PlaceInputsAfterLabels(this, Codec());
  GrowToBoxEdge({Label_SetItem});
}

void ParamPage::LogResize() {
  if (!built_)
    return;
  REdit_ParaOprInfo->setGeometry(REdit_ParaOprInfo->x(), kLogTop,
                                 SBox_ParaConfig->width() - REdit_ParaOprInfo->x() - 2,
                                 qMax(40, SBox_ParaConfig->height() - kLogTop));
}

// The service controls show only while the box holds the unlock password; any other text (one
// character more included) hides them again.
void ParamPage::Edit_SetParPwdKeyUp() {
  SetParUnlockFlg = UnlockPassword::matches(host_.serviceFolder(), Edit_SetParPwd->text());
  for (QWidget *control :
       std::initializer_list<QWidget *>{GBox_ParImpExp, GBox_ParOprSingle, But_ProtectParWholeWrite,
                                        But_AlarmParWholeWrite, But_ResFacSet})
    control->setVisible(SetParUnlockFlg);
}

void ParamPage::PMenu_ParSetClearClick() {
  REdit_ParaOprInfo->clear();
}
