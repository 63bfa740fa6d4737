// Battery-information page: the sequence box, the state box and the cell grid of one pack, the
// multi-pack tab, the hidden record tab and the hidden work grids; the page's captions in both
// languages, its placement and FormCreate's settings.
#include "BatInfoPage.h"

#include "AnsiCodec.h"
#include "BatteryPicture.h"
#include "Captions.h"
#include "FormBuild.h"
#include "MsgKindColor.h"
#include "MultiPacksPage.h"
#include "PageLayout.h"
#include "Shape.h"

#include <QEvent>
#include <QFont>
#include <QListWidget>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>
#include <iterator>

using namespace formbuild;

namespace {
// The record tab is the third one added in BuildControls (single pack 0, multi-pack 1, record 2);
// PageInit hides it by this index, so the index must change if the addTab order changes.
constexpr int kRecordTabIndex = 2;

// Each row names a control by its object name and gives its Chinese and English captions;
// CaptionsApply passes the count from std::size, so adding a row needs no other change.
const CaptionRow kBatInfoPageCaptions[] = {
    {"TabSheet_SinglePack", "单组信息", "SinglePack"},
    {"TabSheet_Record", "记录", "Record"},
    {"Label_CurAdrName", "当前地址:", "Address of display information:"},
    {"Label_PacksNumber", "电池包数量:", "Packs Number:"},
    {"Label_StartAdr", "起始地址:", "Start Adr:"},
    {"But_SingleAddition", "单个添加", "Single Addition"},
    {"But_MultiAddition", "添加地址到序列", "Add address to sequence"},
    {"But_ClearSeq", "清空序列", "Clear sequence"},
    {"Label_AdrTest", "测试地址:", "Address for testing:"},
    {"Label_BmsSN", "SN: ", "SN: "},
    {"GBox_MOSState", "CMOS/DMOS 状态", "CMOS/DMOS state"},
    {"Label_CMOS", "CMOS: ", "CMOS: "},
    {"Label_DMOS", "DMOS: ", "DMOS: "},
    {"Label_Run", "状态: ", "State: "},
};
} // namespace

// monitor_ is taken from host and poll_ from monitor_, which holds only because the header
// declares host_, monitor_ and poll_ in that order; no control exists until Build().
BatInfoPage::BatInfoPage(PageHost &host, QWidget *parent)
    : QWidget(parent), host_(host), monitor_(host.pageMonitor()), poll_(monitor_.poll()) {
  setObjectName(QStringLiteral("TabSheet_BatInfo"));
}

QString BatInfoPage::Tr(const char *zh, const char *en) const {
  return ServiceText(host_, zh, en);
}

void BatInfoPage::StandingPicDecode() {
  // Only picture 0, the standing one, is decoded here; LiveViewInit decodes it itself only when
  // this step has not run.
  StandingPic = live::batteryPicture(0);
}

void BatInfoPage::Build() {
  // Build() runs once; built_ is set before the steps below, so a call made while they run also
  // returns at once.
  if (built_)
    return;
  built_ = true;
  // The order matters: every later step dereferences the control pointers made here, CtrlPosAdj
  // needs the captions CaptionsApply has just set, and PackSummaryDisp(1) writes the captions and
  // units without values.
  BuildControls();
  SignalsConnect();
  PageInit();
  CaptionsApply();
  CellGridsLayout();
  CtrlPosAdj();
  PackSummaryDisp(1);
}

void BatInfoPage::LanguageChange() {
  // Before Build() every control pointer is still null, so nothing can be relabelled.
  if (!built_)
    return;
  CaptionsApply();
  CellGridsLayout();
  // The status lists keep their items; their headings and "None" row take the new language.
  REditAlarmInfoDisp(alarmListText_);
  REditProtectInfoDisp(protectListText_);
  // Inputs placed after their labels, whose widths change with the language; summary labels
  // without values.
  CtrlPosAdj();
  PackSummaryDisp(1);
}

void BatInfoPage::CaptionsApply() {
  CaptionsApplyTo(this, kBatInfoPageCaptions, static_cast<int>(std::size(kBatInfoPageCaptions)),
                  host_.serviceChinese());
  // The multi-pack tab follows the same language flag, though its captions are not in this table.
  Page_MultiPacks->LanguageChange(host_.serviceChinese());
}

void BatInfoPage::CtrlPosAdj() {
  PlaceInputsAfterLabels(this, Codec());
  // The address value starts 8 px after where an input would start behind its name label, so it
  // moves when a longer or shorter caption changes that label's width.
  Label_CurAdr->move(InputLeftAfterLabel(Label_CurAdrName, Codec()) + 8, Label_CurAdr->y());
  GrowToBoxEdge({Label_BmsSN, Label_CurAdr});
}

void BatInfoPage::BuildControls() {
  // A 2 px margin all round; the tab widget fills the rest of the page.
  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(2, 2, 2, 2);
  PageCtrl_BatInfo = named<QTabWidget>(this, "PageCtrl_BatInfo");
  outer->addWidget(PageCtrl_BatInfo);
  TabSheet_SinglePack = box(PageCtrl_BatInfo, "TabSheet_SinglePack");
  // The multi-pack page is its own widget with the tab widget as parent; it becomes the second tab
  // below.
  Page_MultiPacks = new MultiPacksPage(PageCtrl_BatInfo);
  TabSheet_Record = box(PageCtrl_BatInfo, "TabSheet_Record");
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
  // Split_SetPar holds the sequence box and Split_State, and Split_State holds the state box and
  // the cell box; children cannot collapse below their minimum widths (200, 450, 200).
  FB_BOX(SBox_BatInfoSetPar, Split_SetPar);
  SBox_BatInfoSetPar->setMinimumWidth(200);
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
  // With stretch 0 for the first piece and 1 for the second, a wider window widens only the
  // right-hand piece in each splitter: first the state and cell pair, then the cell box.
  Split_SetPar->setStretchFactor(0, 0);
  Split_SetPar->setStretchFactor(1, 1);
  Split_State->setStretchFactor(0, 0);
  Split_State->setStretchFactor(1, 1);
  // Starting widths: 210 for the sequence box and 800 for the state and cell pair, split 460 and
  // 340.
  Split_SetPar->setSizes({210, 800});
  Split_State->setSizes({460, 340});

  QWidget *s = SBox_BatInfoSetPar;
  FB_LABEL(Label_PacksNumber, s, 8, 8);
  FB_COMBO(CBox_PacksNumber, s, 110, 8, 70);
  Label_PacksNumber->setBuddy(CBox_PacksNumber);
  FB_LABEL(Label_StartAdr, s, 8, 40);
  FB_COMBO(CBox_StartAdr, s, 110, 40, 70);
  Label_StartAdr->setBuddy(CBox_StartAdr);
  // The three buttons share one place; only But_MultiAddition is shown, and the other two stay
  // built so that their handlers and captions still work.
  FB_BUTTON(But_MultiAddition, s, 8, 74, 190);
  FB_BUTTON(But_SingleAddition, s, 8, 74, 190);
  But_SingleAddition->hide();
  FB_BUTTON(But_ClearSeq, s, 8, 74, 190);
  But_ClearSeq->hide();
  FB_LABEL(Label_AdrTest, s, 8, 118);
  CkLBox_TestAdr = named<QListWidget>(s, "CkLBox_TestAdr");
  // A starting geometry only; PageCtrl_BatInfoResize sets the list to fill its box below the
  // buttons.
  CkLBox_TestAdr->setGeometry(8, 150, 190, 300);

  QWidget *st = SBox_State;
  Ima_BatStatus = named<QLabel>(st, "Ima_BatStatus");
  Ima_BatStatus->setGeometry(8, 8, 200, 200);
  // Object names run from Label_Summary0 to Label_Summary8; row i sits at y = 7 + 22 * i, so the
  // last row spans 183 to 203, beside the 200 px picture.
  for (int i = 0; i < 9; ++i) {
    const QByteArray name = "Label_Summary" + QByteArray::number(i);
    Label_Summary[i] = named<QLabel>(st, name.constData());
    Label_Summary[i]->setTextFormat(Qt::PlainText);
    Label_Summary[i]->setGeometry(218, 7 + 22 * i, 230, 20);
  }
  FB_GROUP(GBox_MOSState, st, 8, 214, 440, 74);
  // Each lamp is a 16 x 16 shape placed 4 px below its label's y, so that it lines up with the
  // label text.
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
  // The heater and limiter labels have no caption row; they start with these texts until
  // HMOS_State or LCMOS_State writes them in the current language.
  Label_HMos->setText(QStringLiteral("Heater: Off"));
  Label_HMos->adjustSize();
  Label_LCMos->setText(QStringLiteral("Limiter: Off"));
  Label_LCMos->adjustSize();
  FB_LABEL(Label_BmsSN, st, 10, 292);
  FB_LABEL(Label_CurAdrName, st, 10, 314);
  FB_LABEL(Label_CurAdr, st, 240, 314);
  // Both status grids start at 2 x 2; LiveStatusListDisp sets their rows and
  // PageCtrl_BatInfoResize sets their place.
  FB_GRID(SGrid_AlarmStatus, st, 2, 2);
  FB_GRID(SGrid_ProtectStatus, st, 2, 2);

  // A heading row and 37 value rows; CellGridsLayout sets the same size again, and PackInfoDisp
  // changes the row count for each pack.
  FB_GRID(SGrid_CellInfo, SBox_CellInfo, 3, 38);
  // The page watches the three boxes' resizes through eventFilter, which places the grids and the
  // list inside them.
  SBox_CellInfo->installEventFilter(this);
  SBox_BatInfoSetPar->installEventFilter(this);
  SBox_State->installEventFilter(this);

  Page_MultiPacks->Build();

  auto *recordLay = new QVBoxLayout(TabSheet_Record);
  recordLay->setContentsMargins(0, 0, 0, 0);
  // One heading row and 100 numbered record rows across 47 columns, matching CellGridsLayout.
  FB_GRID(SGrid_Record, TabSheet_Record, 47, 101);
  recordLay->addWidget(SGrid_Record);
}

void BatInfoPage::PageInit() {
  // Address lists: the item index is the address.
  PageNumberList(CBox_PacksNumber, 1, 16, 0);
  PageNumberList(CBox_StartAdr, 0, 15, 1);
  But_SingleAddition->hide();

  // Test sequence; the battery pictures and the grids' cell drawing.
  TestSeqInit();
  LiveViewInit();

  // The record tab starts hidden.
  PageCtrl_BatInfo->setTabVisible(kRecordTabIndex, false);

  // Summary labels beside the battery picture.
  for (int i = 0; i < 9; ++i) {
    Label_Summary[i]->setFont(QFont(QString::fromUtf8("宋体"), 12));
    // Even rows (total voltage, highest cell, ...) are green and odd rows are blue.
    Label_Summary[i]->setStyleSheet(
        QStringLiteral("color: %1").arg(MsgKindColor(i % 2 ? MsgKind::Blue : MsgKind::Green).name()));
    Label_Summary[i]->move(218, 7 + 22 * i);
  }
  PageCtrl_BatInfo->setCurrentWidget(TabSheet_SinglePack);
}

bool BatInfoPage::eventFilter(QObject *watched, QEvent *event) {
  // Only resizes are acted on; the event always goes on to the base class, so the boxes still
  // resize normally.
  if (event->type() == QEvent::Resize) {
    if (watched == SBox_CellInfo)
      SBox_CellInfoResize();
    else if (watched == SBox_BatInfoSetPar || watched == SBox_State)
      PageCtrl_BatInfoResize();
  }
  return QWidget::eventFilter(watched, event);
}

// The sequence list fills its box below the buttons; both status lists share the bottom of the
// state box.
void BatInfoPage::PageCtrl_BatInfoResize() {
  // The list starts 150 px down and keeps 6 px below; its height never drops under 40 px.
  const int listTop = 150;
  CkLBox_TestAdr->setGeometry(8, listTop, SBox_BatInfoSetPar->width() - 16,
                              qMax(40, SBox_BatInfoSetPar->height() - 156));
  // Both status grids share what is left under the top 340 px of the state box: for a height of
  // 500, gridH = 80, so the protection grid sits at 418 and the alarm grid at 336.
  const int gridH = qMax(40, (SBox_State->height() - 340) / 2);
  const int gridW = SBox_State->width() - 8;
  SGrid_ProtectStatus->setGeometry(4, SBox_State->height() - gridH - 2, gridW, gridH);
  SGrid_AlarmStatus->setGeometry(4, SBox_State->height() - 2 * gridH - 4, gridW, gridH);
  for (QTableWidget *g : {SGrid_AlarmStatus, SGrid_ProtectStatus}) {
    // The number column is 38 px wide; the text column takes the rest less 68 px, at least 40 px.
    g->setColumnWidth(0, 38);
    g->setColumnWidth(1, qMax(40, gridW - 68));
  }
}

void BatInfoPage::SBox_CellInfoResize() {
  // For a box 344 px wide, w = 340 and the columns come to 170, 85 and 55 px.
  const int w = SBox_CellInfo->width() - 4;
  SGrid_CellInfo->setGeometry(0, 0, SBox_CellInfo->width(), SBox_CellInfo->height());
  SGrid_CellInfo->setColumnWidth(0, w / 2);
  SGrid_CellInfo->setColumnWidth(1, w / 4);
  SGrid_CellInfo->setColumnWidth(2, w / 4 - 30);
}
