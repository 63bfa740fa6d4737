// Battery-information page: the sequence box, the state box and the cell grid of one pack, the
// grid of all packs, the hidden record page and the hidden work grids.
#include "FormMain_Build.h"
#include "MultiMonitor.h"
#include "MultiPacksPage.h"
#include "Shape.h"

#include <QListWidget>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace formbuild;

void TForm_Main::BuildBatInfoPage() {
  // TabSheet_BatInfo must already be set, since the layout is made on it.
  auto *outer = new QVBoxLayout(TabSheet_BatInfo);
  outer->setContentsMargins(2, 2, 2, 2);
  PageCtrl_BatInfo = named<QTabWidget>(TabSheet_BatInfo, "PageCtrl_BatInfo");
  outer->addWidget(PageCtrl_BatInfo);
  TabSheet_SinglePack = box(PageCtrl_BatInfo, "TabSheet_SinglePack");
  Page_MultiPacks = new MultiPacksPage(PageCtrl_BatInfo);
  TabSheet_Record = box(PageCtrl_BatInfo, "TabSheet_Record");
  // Tab order follows these calls: single pack at 0, all packs at 1, records at 2.
  PageCtrl_BatInfo->addTab(TabSheet_SinglePack, QString());
  PageCtrl_BatInfo->addTab(Page_MultiPacks, QString());
  PageCtrl_BatInfo->addTab(TabSheet_Record, QString());

  // Single pack: sequence | state | cells, with a thin splitter between each.
  auto *singleLay = new QVBoxLayout(TabSheet_SinglePack);
  singleLay->setContentsMargins(0, 0, 0, 0);
  Split_SetPar = named<QSplitter>(TabSheet_SinglePack, "Split_SetPar");
  Split_SetPar->setHandleWidth(3);
  Split_SetPar->setChildrenCollapsible(false);
  singleLay->addWidget(Split_SetPar);
  FB_BOX(SBox_BatInfoSetPar, Split_SetPar);
  SBox_BatInfoSetPar->setMinimumWidth(200);
  // The nested splitter turns the single pack's area into three panes: sequence, state and cells.
  Split_State = named<QSplitter>(Split_SetPar, "Split_State");
  Split_State->setHandleWidth(3);
  Split_State->setChildrenCollapsible(false);
  FB_BOX(SBox_State, Split_State);
  SBox_State->setMinimumWidth(450);
  FB_BOX(SBox_CellInfo, Split_State);
  SBox_CellInfo->setMinimumWidth(200);
  Split_SetPar->addWidget(SBox_BatInfoSetPar);
  Split_SetPar->addWidget(Split_State);
  Split_State->addWidget(SBox_State);
  Split_State->addWidget(SBox_CellInfo);
  // With stretch 0, 0 and 1, a resize leaves the sequence and state boxes at their widths, and the
  // cell box takes the change.
  Split_SetPar->setStretchFactor(0, 0);
  Split_SetPar->setStretchFactor(1, 1);
  Split_State->setStretchFactor(0, 0);
  Split_State->setStretchFactor(1, 1);
  // The starting widths 210 and 460 sit just above the minimums of 200 and 450, so neither box
  // starts clamped.
  Split_SetPar->setSizes({210, 800});
  Split_State->setSizes({460, 340});

  QWidget *s = SBox_BatInfoSetPar;
  FB_LABEL(Label_PacksNumber, s, 8, 8);
  FB_COMBO(CBox_PacksNumber, s, 110, 8, 70);
  FB_LABEL(Label_StartAdr, s, 8, 40);
  FB_COMBO(CBox_StartAdr, s, 110, 40, 70);
  // The three buttons share one place at (8, 74), 190 wide. The other two start hidden, so only
  // But_MultiAddition shows at first.
  FB_BUTTON(But_MultiAddition, s, 8, 74, 190);
  FB_BUTTON(But_SingleAddition, s, 8, 74, 190);
  But_SingleAddition->hide();
  FB_BUTTON(But_ClearSeq, s, 8, 74, 190);
  But_ClearSeq->hide();
  FB_LABEL(Label_AdrTest, s, 8, 118);
  CkLBox_TestAdr = named<QListWidget>(s, "CkLBox_TestAdr");
  CkLBox_TestAdr->setGeometry(8, 150, 190, 300);

  QWidget *st = SBox_State;
  Ima_BatStatus = named<QLabel>(st, "Ima_BatStatus");
  Ima_BatStatus->setGeometry(8, 8, 200, 200);
  // Nine lines spaced 22 pixels apart from y 7 put the last (i 8) at 183..203, beside the
  // 200-pixel picture. They start at x 218, right of the picture's 8..208.
  for (int i = 0; i < 9; ++i) {
    const QByteArray name = "Label_Summary" + QByteArray::number(i);
    Label_Summary[i] = named<QLabel>(st, name.constData());
    Label_Summary[i]->setTextFormat(Qt::PlainText);
    Label_Summary[i]->setGeometry(218, 7 + 22 * i, 230, 20);
  }
  FB_GROUP(GBox_MOSState, st, 8, 214, 440, 74);
  // Each lamp is 16 x 16 and sits 4 pixels below its row's y. Its label is placed 22 pixels to the
  // right (10 to 32).
  auto lamp = [](QWidget *parent, const char *name, int x, int y) {
    auto *shape = named<TShape>(parent, name);
    shape->setGeometry(x, y + 4, 16, 16);
    return shape;
  };
  Shape_CMos = lamp(GBox_MOSState, "Shape_CMos", 10, 20);
  FB_LABEL(Label_CMOS, GBox_MOSState, 32, 20);
  Shape_DMos = lamp(GBox_MOSState, "Shape_DMos", 150, 20);
  FB_LABEL(Label_DMOS, GBox_MOSState, 172, 20);
  Shape_Run = lamp(GBox_MOSState, "Shape_Run", 290, 20);
  FB_LABEL(Label_Run, GBox_MOSState, 312, 20);
  Shape_HMos = lamp(GBox_MOSState, "Shape_HMos", 10, 46);
  FB_LABEL(Label_HMos, GBox_MOSState, 32, 46);
  Shape_LCMos = lamp(GBox_MOSState, "Shape_LCMos", 150, 46);
  FB_LABEL(Label_LCMos, GBox_MOSState, 172, 46);
  // Each label is sized to fit this starting text.
  Label_HMos->setText(QStringLiteral("Heater: Off"));
  Label_HMos->adjustSize();
  Label_LCMos->setText(QStringLiteral("Limiter: Off"));
  Label_LCMos->adjustSize();
  FB_LABEL(Label_BmsSN, st, 10, 292);
  FB_LABEL(Label_CurAdrName, st, 10, 314);
  FB_LABEL(Label_CurAdr, st, 240, 314);
  FB_GRID(SGrid_AlarmStatus, st, 2, 2);
  FB_GRID(SGrid_ProtectStatus, st, 2, 2);

  FB_GRID(SGrid_CellInfo, SBox_CellInfo, 3, 38);
  // The window filters these boxes' events, as it does for the bottom panel's boxes.
  SBox_CellInfo->installEventFilter(this);
  SBox_BatInfoSetPar->installEventFilter(this);
  SBox_State->installEventFilter(this);

  // The multi-pack page builds its own controls once it is the second tab.
  Page_MultiPacks->Build();

  auto *recordLay = new QVBoxLayout(TabSheet_Record);
  recordLay->setContentsMargins(0, 0, 0, 0);
  FB_GRID(SGrid_Record, TabSheet_Record, 47, 101);
  recordLay->addWidget(SGrid_Record);

  // Work grids never show; they only carry the live values between the monitor's steps.
  FB_GRID(SGrid_SinglePackWork, this, 5, 100);
  // They are parented to the window, not to a page, and hidden at once, so they never show or take
  // space in a layout.
  SGrid_SinglePackWork->hide();
  FB_GRID(SGrid_MultiPacksWork, this, 18, 100);
  SGrid_MultiPacksWork->hide();
}
