// History page: the page's state and signals, the configuration file, the store-information
// pass and the address option. Reading is in FormMain_HistoryRead.cpp, the viewer in
// FormMain_HistoryView.cpp.
#include "FormMain_HistoryState.h"
#include "MultiMonitor.h"

#include "AnsiCodec.h"
#include "GridCellDelegate.h"
#include "HDCfgOpen.h"
#include "UnlockPassword.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

// HistoryState is a complete type in this file, which the delete requires.
void TForm_Main::HistoryStateDeleter::operator()(HistoryState *s) const {
  delete s;
}

void TForm_Main::HistorySignalsConnect() {
  // The state must exist before the connections below, because every handler they reach
  // dereferences History. Both timers are children of the window.
  History.reset(new HistoryState);
  History->Timer_StoreInfo = new QTimer(this);
  History->Timer_StoreInfo->setObjectName(QStringLiteral("Timer_StoreInfo"));
  History->Timer_HD_Coll = new QTimer(this);
  History->Timer_HD_Coll->setObjectName(QStringLiteral("Timer_HD_Coll"));
  connect(History->Timer_StoreInfo, &QTimer::timeout, this, &TForm_Main::Timer_StoreInfoTimer);
  connect(History->Timer_HD_Coll, &QTimer::timeout, this, &TForm_Main::Timer_HD_CollTimer);

  connect(But_HD_OpenCfgFile, &QPushButton::clicked, this, &TForm_Main::But_HD_OpenCfgFileClick);
  connect(CBox_HD_AppID, QOverload<int>::of(&QComboBox::activated), this, &TForm_Main::CBox_HD_AppIDChange);
  connect(But_HD_RBEStart, &QPushButton::clicked, this, &TForm_Main::But_HD_RBEStartClick);
  connect(But_HD_OCExecute, &QPushButton::clicked, this, &TForm_Main::But_HD_OCExecuteClick);
  connect(ChBox_RtdsWithAdr, &QCheckBox::clicked, this, &TForm_Main::ChBox_RtdsWithAdrClick);
  connect(CBox_TargetAdrH, QOverload<int>::of(&QComboBox::activated), this,
          &TForm_Main::CBox_TargetAdrHChange);
  connect(RBut_FromDev, &QRadioButton::clicked, this, &TForm_Main::RBut_FromDevClick);
  connect(RBut_FromFile, &QRadioButton::clicked, this, &TForm_Main::RBut_FromFileClick);
  connect(But_HD_OpenHDFile, &QPushButton::clicked, this, &TForm_Main::But_HD_OpenHDFileClick);
  connect(CBox_DispSeciton, QOverload<int>::of(&QComboBox::activated), this,
          &TForm_Main::CBox_DispSecitonChange);
  // Frames are dumped only while the box holds the unlock password; checked once per change, as
  // the check is deliberately slow.
  connect(Edit_HisDataPwd, &QLineEdit::textChanged, this, [this](const QString &typed) {
    History->dumpPasswordOk = UnlockPassword::matches(ProgramDir(), typed);
  });

  // Every cell is painted black, and HDGridFocusFlg is the flag shared with the focus filter
  // watching the same grid.
  SGrid_HistoricalData->setItemDelegate(new GridCellDelegate(
      &HDGridFocusFlg, [](int, int, const QColor &) { return QColor(Qt::black); }, SGrid_HistoricalData));
  SGrid_HistoricalData->setShowGrid(false);
  (new FocusFlagFilter(this))->watch(SGrid_HistoricalData, &HDGridFocusFlg);
}

// The function returns at once if the state was never made. A running read is stopped and saved
// before the timers are stopped.
void TForm_Main::HistoryStateFree() {
  if (!History)
    return;
  // A read cut short by closing the window keeps what it collected, as a stop does.
  if (History->reader.running())
    HDReadStopAndSave(*this);
  History->Timer_StoreInfo->stop();
  History->Timer_HD_Coll->stop();
}

HDLine HistoryLine(TForm_Main &w) {
  // Frames are dumped only when the link's frame log is on and the password box matched. The
  // address option and the target address come from the window's fields.
  HDLine line{w.Context->Link, HDAddressing{w.RtdsWithAdrFlg, w.RtdsTgtAdr}, w.History->waitMs,
              w.Context->Link.frameLogOn && w.History->dumpPasswordOk};
  return line;
}

void TForm_Main::But_HD_OpenCfgFileClick() {
  // The battery poll is stopped before the dialog opens. A cancelled dialog gives an empty path
  // and leaves everything unchanged.
  Context->StopBatInfoReopenComm();
  const QString path = ShowFileDialog(FileDialogKind::Open, Tr("打开配置文件", "Open configuration file"),
                                      OpenDlg_HD_Cfg, QStringLiteral("*.txt (*.txt)"));
  if (path.isEmpty())
    return;
  if (History->reader.running())
    HDReadStopAndSave(*this, HDStopReason::NewConfiguration);
  HDConfig loaded;
  // The file is loaded into a local object and moved into the state only on success. Until then
  // the counts, the flag and the list keep describing the old configuration.
  const HDCfgOpenResult result = HDCfgFileOpen(*Context, path, Codec(), loaded);
  if (!result.ok)
    return; // the configuration in use stays whole
  Edit_HD_CfgFile->setText(QDir::toNativeSeparators(path));
  History->cfg = std::move(loaded);
  HDAppCnt = static_cast<int>(History->cfg.apps.size());
  HDDataCnt = static_cast<int>(History->cfg.items.size());
  HDCfgLoadFlg = true;
  {
    // The list's signals stay quiet while it is refilled, and the change handler is then called
    // once, explicitly, after the block ends.
    const QSignalBlocker block(CBox_HD_AppID);
    CBox_HD_AppID->clear();
    for (int i = 0; i < HDAppCnt; ++i) {
      const HDAppInfo &app = History->cfg.apps[static_cast<size_t>(i)];
      // Items read "index-name", such as "0-" followed by the decoded name of application 0.
      CBox_HD_AppID->addItem(QString::number(i) + QLatin1Char('-') + Codec().decode(app.name));
      HDCfgAppBytesReport(*Context, i, app.totalBytes);
    }
    // With no applications the list stays empty and its index remains -1, which the timer handler
    // rejects.
    CBox_HD_AppID->setCurrentIndex(0);
  }
  CBox_HD_AppIDChange();
  HDEscapeFileReport(*Context, result.escapeFound);
}

void TForm_Main::CBox_HD_AppIDChange() {
  // The store-information pass starts only when HDReady allows it, ticking after 100 ms.
  if (HDReady(*Context, HDCfgLoadFlg))
    History->Timer_StoreInfo->start(100);
}

void HDStoreInfoShow(TForm_Main &w, const HDStoreInfo &info) {
  const bool zh = w.Context->LanguageFlg;
  w.Edit_HD_AppTQ->setText(QString::number(info.appTotal));
  w.Edit_HD_CSApp->setText(QString::number(info.currentApp));
  w.Edit_HD_SLS->setText(HDLockStatusText(info.lockStatus, zh));
  w.Edit_HD_DTS->setText(HDTransferStatusText(info.transferStatus, zh));
  w.Edit_HD_CES->setText(HDEraseStatusText(info.eraseStatus, zh));
}

void TForm_Main::Timer_StoreInfoTimer() {
  // The timer stops at every tick and is restarted only when the result asks for it, so each tick
  // finishes before the next is armed. A missing or out-of-range application ends the pass.
  History->Timer_StoreInfo->stop();
  const int app = CBox_HD_AppID->currentIndex();
  if (app < 0 || app >= HDAppCnt)
    return;
  HDLine line = HistoryLine(*this);
  const HDStoreInfoTickResult r =
      History->storeInfo.onTick(*Context, line, app, CBox_HD_AppID->currentText());
  // Each box is updated only when the tick returns that value; otherwise it keeps its previous
  // text.
  if (r.validEntries)
    Edit_HD_NOVE->setText(QString::number(*r.validEntries));
  if (r.appDataLength)
    Edit_HD_ADL->setText(QString::number(*r.appDataLength));
  if (r.maxEntries)
    Edit_HD_MNOE->setText(QString::number(*r.maxEntries));
  if (r.storeInfo)
    HDStoreInfoShow(*this, *r.storeInfo);
  if (r.timerOn)
    History->Timer_StoreInfo->start(100);
}

void TForm_Main::ChBox_RtdsWithAdrClick() {
  // The target-address list and its label are shown only while the address option is on.
  RtdsWithAdrFlg = ChBox_RtdsWithAdr->isChecked();
  Label_TargetAdrH->setVisible(RtdsWithAdrFlg);
  CBox_TargetAdrH->setVisible(RtdsWithAdrFlg);
}

void TForm_Main::CBox_TargetAdrHChange() {
  Context->StopBatInfoReopenComm();
  // The index is clamped to the range 0 to 15, so an empty list's -1 becomes address 0.
  RtdsTgtAdr = static_cast<uint8_t>(qBound(0, CBox_TargetAdrH->currentIndex(), 15));
}
