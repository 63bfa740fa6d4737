// Parameter page: protection grid, alarm grid, and the operation column with its log.
#include "FormMain_Build.h"
#include "MultiMonitor.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

using namespace formbuild;

void TForm_Main::BuildSetParPage() {
  // A horizontal layout places the two grid groups, each fixed at 336 px, then the operation box,
  // whose stretch of 1 takes all remaining width.
  auto *lay = new QHBoxLayout(TabSheet_SetPar);
  lay->setContentsMargins(4, 4, 4, 4);
  lay->setSpacing(6);

  // The lambda creates a named group on the page and puts a grid in it through a vertical layout.
  // It appends the group to the row and writes both pointers back through the reference
  // parameters.
  auto gridGroup = [&](QGroupBox *&group, const char *groupName, QTableWidget *&grid, const char *gridName,
                       int rows) {
    group = named<QGroupBox>(TabSheet_SetPar, groupName);
    auto *gl = new QVBoxLayout(group);
    gl->setContentsMargins(4, 4, 4, 4);
    grid = formbuild::grid(group, gridName, 4, rows);
    gl->addWidget(grid);
    group->setFixedWidth(336);
    lay->addWidget(group);
  };
  // The order of these calls sets the left-to-right order: protection grid first, then the alarm
  // grid.
  gridGroup(GBox_ProPara, "GBox_ProPara", SGrid_ProPara, "SGrid_ProPara", 57);
  gridGroup(GBox_AlarmPara, "GBox_AlarmPara", SGrid_AlarmPara, "SGrid_AlarmPara", 43);

  FB_BOX(SBox_ParaConfig, TabSheet_SetPar);
  lay->addWidget(SBox_ParaConfig, 1);
  // Events of the operation box reach this window's event filter first.
  SBox_ParaConfig->installEventFilter(this);
  QWidget *b = SBox_ParaConfig;
  FB_LABEL(Label_SetParPassword, b, 8, 8);
  FB_EDIT(Edit_SetParPwd, b, 100, 8, 120);
  Edit_SetParPwd->setEchoMode(QLineEdit::Password);
  Edit_SetParPwd->setMaxLength(10);
  FB_LABEL(Label_TgtAdrPar, b, 8, 40);
  FB_COMBO(CBox_TgtAdrPar, b, 100, 40, 80);

  FB_GROUP(GBox_ParOprSingle, b, 4, 72, 312, 112);
  FB_LABEL(Label_SetItem, GBox_ParOprSingle, 10, 22);
  FB_LABEL(Label_SetValue, GBox_ParOprSingle, 10, 50);
  FB_EDIT(Edit_SetValue, GBox_ParOprSingle, 90, 50, 120);
  FB_BUTTON(But_ParOprSingleRead, GBox_ParOprSingle, 10, 78, 96);
  FB_BUTTON(But_ParOprSingleWrite, GBox_ParOprSingle, 116, 78, 96);

  FB_GROUP(GBox_ProtectPar, b, 4, 190, 312, 60);
  FB_BUTTON(But_ProtectParWholeRead, GBox_ProtectPar, 10, 24, 96);
  FB_BUTTON(But_ProtectParWholeWrite, GBox_ProtectPar, 116, 24, 96);
  FB_GROUP(GBox_AlarmPar, b, 4, 256, 312, 60);
  FB_BUTTON(But_AlarmParWholeRead, GBox_AlarmPar, 10, 24, 96);
  FB_BUTTON(But_AlarmParWholeWrite, GBox_AlarmPar, 116, 24, 96);
  FB_GROUP(GBox_ParImpExp, b, 4, 322, 312, 60);
  FB_BUTTON(But_ParImport, GBox_ParImpExp, 10, 24, 96);
  FB_BUTTON(But_ParExport, GBox_ParImpExp, 116, 24, 96);
  // This button sits below the last group, which ends at y 382.
  FB_BUTTON(But_ResFacSet, b, 4, 392, 220);

  FB_PANE(REdit_ParaOprInfo, b);
  REdit_ParaOprInfo->setGeometry(4, 430, 320, 100);
  // The menu is a child of the log pane, so it is freed together with the pane.
  PMenu_ParSet = new QMenu(REdit_ParaOprInfo);
  PMenu_ParSet->setObjectName(QStringLiteral("PMenu_ParSet"));
  PMenu_ParSetClear = PMenu_ParSet->addAction(QStringLiteral("Clear"));
  PMenu_ParSetClear->setObjectName(QStringLiteral("PMenu_ParSetClear"));
  // With a custom policy the pane emits customContextMenuRequested instead of showing its own
  // menu. The position arrives in pane coordinates, and mapToGlobal turns it into the screen
  // position that popup needs.
  REdit_ParaOprInfo->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(REdit_ParaOprInfo, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &pos) { PMenu_ParSet->popup(REdit_ParaOprInfo->mapToGlobal(pos)); });
}
