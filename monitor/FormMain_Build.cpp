// The window's frame: the page control, the splitter and the bottom panel.
#include "FormMain_Build.h"

#include "MultiMonitor.h"

#include "ConfigPage.h"

#include <QIcon>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace formbuild;

// The icon resource lives in this static library; referencing it keeps it linked.
static void initFormMainIcons() {
  Q_INIT_RESOURCE(FormMain_Icons);
}

void TForm_Main::WindowIconSet() {
  setWindowIcon(QIcon(QStringLiteral(":/icons/Orvane.png")));
}

void TForm_Main::BuildWindow() {
  initFormMainIcons();
  setObjectName(QStringLiteral("Form_Main"));
  setMinimumSize(1024, 720);
  // The icon's first load (the image readers are looked up then) waits for the first frame when
  // the hidden pages do: no one sees the title bar's icon before it.
  if (!Context->Env.deferHiddenPages)
    WindowIconSet();
  // One compact size for every control, as the form was laid out for. Latin text and symbols come
  // from DejaVu Sans where it is installed, before the system's family: the usual Chinese desktop
  // font (WenQuanYi Micro Hei) has an empty "℃" glyph. Chinese characters still fall back to the
  // CJK font. "宋体" (the labels and grid cells) is absent here and is looked up the same way.
  const QString latinFamily = QStringLiteral("DejaVu Sans");
  QFont::insertSubstitution(QString::fromUtf8("宋体"), latinFamily);
  QFont formFont = font();
  formFont.setFamilies({latinFamily, formFont.family()});
  formFont.setPointSize(9);
  setFont(formFont);
  resize(1280, 800);

  Split_Main = named<QSplitter>(this, "Split_Main");
  Split_Main->setOrientation(Qt::Vertical);
  Split_Main->setHandleWidth(2);
  Split_Main->setChildrenCollapsible(false);
  setCentralWidget(Split_Main);

  PageCtrl_Config = named<QTabWidget>(Split_Main, "PageCtrl_Config");
  Page_Config = new ConfigPage(*Context, PageCtrl_Config);
  Page_Config->setObjectName(QStringLiteral("TabSheet_Config"));
  PageCtrl_Config->addTab(Page_Config, QString());
  TabSheet_Config = Page_Config;
  TabSheet_BatInfo = BatInfoPageCreate();
  PageCtrl_Config->addTab(TabSheet_BatInfo, QString());
  TabSheet_SetPar = ParamPageCreate();
  TabSheet_SetPar->setObjectName(QStringLiteral("TabSheet_SetPar"));
  PageCtrl_Config->addTab(TabSheet_SetPar, QString());
  TabSheet_HistroyData = HistoryPageCreate();
  TabSheet_HistroyData->setObjectName(QStringLiteral("TabSheet_HistroyData"));
  PageCtrl_Config->addTab(TabSheet_HistroyData, QString());
  TabSheet_CalibrationData = DevicePageCreate();
  TabSheet_CalibrationData->setObjectName(QStringLiteral("TabSheet_CalibrationData"));
  PageCtrl_Config->addTab(TabSheet_CalibrationData, QString());
  TabSheet_ProgramUpgrade = UpgradePageCreate();
  TabSheet_ProgramUpgrade->setObjectName(QStringLiteral("TabSheet_ProgramUpgrade"));
  PageCtrl_Config->addTab(TabSheet_ProgramUpgrade, QString());
  Split_Main->addWidget(PageCtrl_Config);

  // The other pages' controls come later (BatInfoPageEnsure, ServicePagesEnsure).
  BuildBottomPanel();

  Split_Main->setStretchFactor(0, 1);
  Split_Main->setStretchFactor(1, 0);

  auto timer = [this](const char *name, int ms, bool singleShot) {
    auto *t = new QTimer(this);
    t->setObjectName(QString::fromLatin1(name));
    t->setInterval(ms);
    t->setSingleShot(singleShot);
    return t;
  };
  Timer_Hint = timer("Timer_Hint", 500, false);
  Timer_HintStamp = timer("Timer_HintStamp", 100, false);
  Timer_Time = timer("Timer_Time", 500, false);
}

// Bottom panel, top to bottom: frame log, status box, information box.
void TForm_Main::BuildBottomPanel() {
  SBox_CommDisp = box(Split_Main, "SBox_CommDisp");
  Split_Main->addWidget(SBox_CommDisp);
  auto *lay = new QVBoxLayout(SBox_CommDisp);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(1);
  FB_PANE(REdit_CommFrame, SBox_CommDisp);
  REdit_CommFrame->setMinimumHeight(40);
  lay->addWidget(REdit_CommFrame, 1);

  SBox_Status = box(SBox_CommDisp, "SBox_Status");
  SBox_Status->setFixedHeight(24);
  SBox_Status->setAutoFillBackground(true);
  lay->addWidget(SBox_Status);

  SBox_Info = box(SBox_CommDisp, "SBox_Info");
  SBox_Info->setFixedHeight(24);
  lay->addWidget(SBox_Info);
  SBox_Info->installEventFilter(this);
  SBox_CommDisp->installEventFilter(this);
}
