// History page: construction, the signals, the language, the placement of its inputs, the
// configuration file, the store-information pass and the address option. Reading is in
// HistoryPageRead.cpp, the views and the viewer in HistoryPageView.cpp.
#include "HistoryPage.h"

#include "AnsiCodec.h"
#include "CommLink.h"
#include "GridCellDelegate.h"
#include "HDCfgOpen.h"
#include "PageLayout.h"
#include "UnlockPassword.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

HistoryPage::HistoryPage(PageHost &host, const HistoryPageHooks &hooks, QWidget *parent)
    : QWidget(parent), host_(host), hooks_(hooks) {}

QString HistoryPage::Tr(const char *zh, const char *en) const {
  return ServiceText(host_, zh, en);
}

void HistoryPage::Build() {
  if (built_)
    return;
  built_ = true;
  OpenDlg_HD_Cfg = host_.serviceFolder();
  BuildControls();
  SignalsConnect();
  Init();
  LanguageChange();
}

void HistoryPage::SignalsConnect() {
  History.Timer_StoreInfo = new QTimer(this);
  History.Timer_StoreInfo->setObjectName(QStringLiteral("Timer_StoreInfo"));
  History.Timer_HD_Coll = new QTimer(this);
  History.Timer_HD_Coll->setObjectName(QStringLiteral("Timer_HD_Coll"));
  connect(History.Timer_StoreInfo, &QTimer::timeout, this, [this] { Timer_StoreInfoTimer(); });
  connect(History.Timer_HD_Coll, &QTimer::timeout, this, [this] { Timer_HD_CollTimer(); });

  connect(But_HD_OpenCfgFile, &QPushButton::clicked, this, [this] { But_HD_OpenCfgFileClick(); });
  connect(CBox_HD_AppID, QOverload<int>::of(&QComboBox::activated), this, [this] { CBox_HD_AppIDChange(); });
  connect(But_HD_RBEStart, &QPushButton::clicked, this, [this] { But_HD_RBEStartClick(); });
  connect(But_HD_OCExecute, &QPushButton::clicked, this, [this] { But_HD_OCExecuteClick(); });
  connect(ChBox_RtdsWithAdr, &QCheckBox::clicked, this, [this] { ChBox_RtdsWithAdrClick(); });
  connect(CBox_TargetAdrH, QOverload<int>::of(&QComboBox::activated), this,
          [this] { CBox_TargetAdrHChange(); });
  connect(RBut_FromDev, &QRadioButton::clicked, this, [this] { RBut_FromDevClick(); });
  connect(RBut_FromFile, &QRadioButton::clicked, this, [this] { RBut_FromFileClick(); });
  connect(But_HD_OpenHDFile, &QPushButton::clicked, this, [this] { But_HD_OpenHDFileClick(); });
  connect(CBox_DispSeciton, QOverload<int>::of(&QComboBox::activated), this,
          [this] { CBox_DispSecitonChange(); });
  // Frames are dumped only while the box holds the unlock password; checked once per change, as
  // the check is deliberately slow.
  connect(Edit_HisDataPwd, &QLineEdit::textChanged, this, [this](const QString &typed) {
    History.dumpPasswordOk = UnlockPassword::matches(host_.serviceFolder(), typed);
  });

  SGrid_HistoricalData->setItemDelegate(new GridCellDelegate(
      &HDGridFocusFlg, [](int, int, const QColor &) { return QColor(Qt::black); }, SGrid_HistoricalData));
  SGrid_HistoricalData->setShowGrid(false);
  (new FocusFlagFilter(this))->watch(SGrid_HistoricalData, &HDGridFocusFlg);
  // The views follow the page's size.
  SBox_HistoricalData->installEventFilter(this);
}

void HistoryPage::Init() {
  // The address option as saved; the target address list, the item index being the address.
  const bool withAddress = AddressOption();
  {
    const QSignalBlocker block(ChBox_RtdsWithAdr);
    ChBox_RtdsWithAdr->setChecked(withAddress);
  }
  Label_TargetAdrH->setVisible(withAddress);
  CBox_TargetAdrH->setVisible(withAddress);
  PageNumberList(CBox_TargetAdrH, 0, 15, 1);

  // Hidden CSV store; the file controls hidden until "From file" is chosen.
  HDCsvMemo->hide();
  But_HD_OpenHDFile->hide();
  Label_HD_DispSection->hide();
  CBox_DispSeciton->hide();
}

void HistoryPage::LanguageChange() {
  if (!built_)
    return;
  CaptionsApply();
  OperationListFill();
  // The manual commands' entry range stays hidden.
  Edit_HD_MO_StartEntry->hide();
  Label_HD_MO_TO->hide();
  Edit_HD_MO_EndEntry->hide();
  CtrlPosAdj();
}

// Inputs after their labels' captions (each input is its label's buddy), the elapsed time as wide
// as its group, and the store-information boxes over the rest of their group's width, so whole
// values show (status texts, 24-bit counts).
void HistoryPage::CtrlPosAdj() {
  PlaceInputsAfterLabels(this, Codec());
  GrowToBoxEdge({Label_HD_ConsumeTime});
  for (QLineEdit *box : {Edit_HD_AppTQ, Edit_HD_CSApp, Edit_HD_SLS, Edit_HD_DTS, Edit_HD_CES, Edit_HD_NOVE,
                         Edit_HD_ADL, Edit_HD_MNOE})
    box->resize(qMax(46, box->parentWidget()->width() - box->x() - 8), box->height());
}

bool HistoryPage::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::Resize && watched == SBox_HistoricalData)
    HistoryLayout();
  return QWidget::eventFilter(watched, event);
}

void HistoryPage::HistoryStateFree() {
  if (!built_)
    return;
  // A read cut short by closing the window keeps what it collected, as a stop does.
  if (History.reader.running())
    HDReadStopAndSave();
  History.Timer_StoreInfo->stop();
  History.Timer_HD_Coll->stop();
}

HDLine HistoryPage::HistoryLine() {
  CommLink &link = host_.serviceLink();
  HDLine line{link, HDAddressing{AddressOption(), RtdsTgtAdr}, History.waitMs,
              link.frameLogOn && History.dumpPasswordOk};
  return line;
}

void HistoryPage::But_HD_OpenCfgFileClick() {
  host_.serviceGate();
  const QString path =
      host_.pageFileDialog(FileDialogKind::Open, Tr("打开配置文件", "Open configuration file"),
                           OpenDlg_HD_Cfg, QStringLiteral("*.txt (*.txt)"));
  if (path.isEmpty())
    return;
  if (History.reader.running())
    HDReadStopAndSave(HDStopReason::NewConfiguration);
  HDConfig loaded;
  const HDCfgOpenResult result = HDCfgFileOpen(host_, path, Codec(), loaded);
  if (!result.ok)
    return; // the configuration in use stays whole
  Edit_HD_CfgFile->setText(QDir::toNativeSeparators(path));
  History.cfg = std::move(loaded);
  HDAppCnt = static_cast<int>(History.cfg.apps.size());
  HDDataCnt = static_cast<int>(History.cfg.items.size());
  HDCfgLoadFlg = true;
  {
    const QSignalBlocker block(CBox_HD_AppID);
    CBox_HD_AppID->clear();
    for (int i = 0; i < HDAppCnt; ++i) {
      const HDAppInfo &app = History.cfg.apps[static_cast<size_t>(i)];
      CBox_HD_AppID->addItem(QString::number(i) + QLatin1Char('-') + Codec().decode(app.name));
      HDCfgAppBytesReport(host_, i, app.totalBytes);
    }
    CBox_HD_AppID->setCurrentIndex(0);
  }
  CBox_HD_AppIDChange();
  HDEscapeFileReport(host_, result.escapeStatus, result.escapePath);
}

void HistoryPage::CBox_HD_AppIDChange() {
  if (HDReady(host_, HDCfgLoadFlg))
    History.Timer_StoreInfo->start(100);
}

void HistoryPage::HDStoreInfoShow(const HDStoreInfo &info) {
  const bool zh = host_.serviceChinese();
  Edit_HD_AppTQ->setText(QString::number(info.appTotal));
  Edit_HD_CSApp->setText(QString::number(info.currentApp));
  Edit_HD_SLS->setText(HDLockStatusText(info.lockStatus, zh));
  Edit_HD_DTS->setText(HDTransferStatusText(info.transferStatus, zh));
  Edit_HD_CES->setText(HDEraseStatusText(info.eraseStatus, zh));
}

void HistoryPage::Timer_StoreInfoTimer() {
  History.Timer_StoreInfo->stop();
  const int app = CBox_HD_AppID->currentIndex();
  if (app < 0 || app >= HDAppCnt)
    return;
  HDLine line = HistoryLine();
  const HDStoreInfoTickResult r = History.storeInfo.onTick(host_, line, app, CBox_HD_AppID->currentText());
  if (r.validEntries)
    Edit_HD_NOVE->setText(QString::number(*r.validEntries));
  if (r.appDataLength)
    Edit_HD_ADL->setText(QString::number(*r.appDataLength));
  if (r.maxEntries)
    Edit_HD_MNOE->setText(QString::number(*r.maxEntries));
  if (r.storeInfo)
    HDStoreInfoShow(*r.storeInfo);
  if (r.timerOn)
    History.Timer_StoreInfo->start(100);
}

void HistoryPage::ChBox_RtdsWithAdrClick() {
  const bool withAddress = ChBox_RtdsWithAdr->isChecked();
  if (hooks_.addressOptionChanged)
    hooks_.addressOptionChanged(withAddress);
  Label_TargetAdrH->setVisible(withAddress);
  CBox_TargetAdrH->setVisible(withAddress);
}

void HistoryPage::CBox_TargetAdrHChange() {
  host_.serviceGate();
  RtdsTgtAdr = static_cast<uint8_t>(qBound(0, CBox_TargetAdrH->currentIndex(), 15));
}
