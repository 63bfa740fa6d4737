// Configuration page: construction, the signals, FormCreate's settings, the language, the placement
// of its inputs, the frame log switch, the record-file settings the live monitor takes, the battery
// type and what the exit saves.
#include "ConfigPage.h"

#include "AnsiCodec.h"
#include "Captions.h"
#include "CommLink.h"
#include "LiveMonitor.h"
#include "PageLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

ConfigPage::ConfigPage(PageHost &host, QWidget *parent) : QWidget(parent), host_(host) {
  BuildControls();
  Timer_Start = new QTimer(this);
  Timer_Start->setObjectName(QStringLiteral("Timer_Start"));
  Timer_Start->setInterval(100);
  Timer_Start->setSingleShot(true);
  SignalsConnect();
  // The button's text follows every open and close of the port, wherever it happens.
  host_.pageConnectionWatch(this, [this] { But_ConnectStateDisp(); });
}

void ConfigPage::SignalsConnect() {
  connect(But_Refresh, &QPushButton::clicked, this, [this] { But_RefreshClick(); });
  connect(But_Connect, &QPushButton::clicked, this, [this] { But_ConnectClick(); });
  connect(CBox_ShowCommFrame, &QCheckBox::clicked, this, [this] { CBox_ShowCommFrameClick(); });
  connect(CBox_Language, QOverload<int>::of(&QComboBox::activated), this, [this] { CBox_LanguageChange(); });
  connect(CBox_BatType, QOverload<int>::of(&QComboBox::activated), this, [this] { CBox_BatTypeChange(); });
  connect(CBox_NumOfRF, QOverload<int>::of(&QComboBox::activated), this, [this] { CBox_NumOfRFChange(); });
  connect(ChBox_AutoSaveEn, &QCheckBox::toggled, this,
          [this](bool on) { host_.pageMonitor().setRecording(on); });
  connect(Timer_Start, &QTimer::timeout, this, [this] { Timer_StartTimer(); });
}

void ConfigPage::SettingsApply() {
  // Serial lists and the port list. Long lists go in at once: one model insertion instead of one
  // per item.
  QStringList byteIntervals;
  for (int i = 2; i <= 1000; ++i)
    byteIntervals << QString::number(i);
  CBox_ByteInt->addItems(byteIntervals);
  CBox_ByteInt->setCurrentIndex(58);
  for (uint32_t rate : kBaudTable) {
    CBox_Baud->addItem(QString::number(rate));
    CBox_BootBaud->addItem(QString::number(rate));
  }
  CBox_Baud->setCurrentIndex(2);
  CBox_BootBaud->setCurrentIndex(7);
  But_RefreshClick();

  const SavedConfig &saved = host_.pageSavedConfig();
  BatTypeIdx = saved.BatteryType;

  // Language: the saved one, English on an English system.
  {
    const QSignalBlocker block(CBox_Language);
    if (host_.pageEnglishOs()) {
      CBox_Language->setCurrentIndex(0);
      CBox_Language->setEnabled(false);
    } else {
      CBox_Language->setCurrentIndex(host_.serviceChinese() ? 1 : 0);
    }
  }

  // Saved port: the saved settings, and connect by itself shortly after start.
  if (saved.PortNum.isEmpty())
    return;
  const int portItem = CBox_Port->findText(saved.PortNum, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (portItem < 0)
    return;
  CBox_Baud->setCurrentIndex(saved.AppBaudrate);
  CBox_BootBaud->setCurrentIndex(saved.BootBaudrate);
  CBox_DataBit->setCurrentIndex(saved.DataBits);
  CBox_Verify->setCurrentIndex(saved.Parity);
  CBox_StopBit->setCurrentIndex(saved.StopBits);
  CBox_ByteInt->setCurrentIndex(saved.ByteInterval);
  CBox_Port->setCurrentIndex(portItem);
  Timer_Start->start();
}

void ConfigPage::LanguageChange() {
  CaptionsApply();
  CBox_ShowCommFrame->setText(CBox_ShowCommFrame->isChecked() ? Tr("显示", "Show") : Tr("隐藏", "Hide"));
  But_ConnectStateDisp();

  // Battery types: the type in use stays selected (and so does its CID1).
  if (CBox_BatType->currentIndex() >= 0)
    BatTypeIdx = CBox_BatType->currentIndex();
  {
    const QSignalBlocker block(CBox_BatType);
    CBox_BatType->clear();
    for (const CaptionRow &row : kBatTypeNames)
      CBox_BatType->addItem(Tr(row.zh, row.en));
    if (BatTypeIdx < 0 || BatTypeIdx >= CBox_BatType->count())
      BatTypeIdx = 0;
    CBox_BatType->setCurrentIndex(BatTypeIdx);
  }
  CtrlPosAdj();
}

void ConfigPage::CtrlPosAdj() {
  PlaceInputsAfterLabels(this, host_.pageCodec());
}

ConfigChoices ConfigPage::Choices() const {
  ConfigChoices c;
  c.AppBaudrate = CBox_Baud->currentIndex();
  c.BootBaudrate = CBox_BootBaud->currentIndex();
  c.DataBits = CBox_DataBit->currentIndex();
  c.Parity = CBox_Verify->currentIndex();
  c.StopBits = CBox_StopBit->currentIndex();
  c.ByteInterval = CBox_ByteInt->currentIndex();
  c.BatteryType = CBox_BatType->currentIndex() >= 0 ? CBox_BatType->currentIndex() : BatTypeIdx;
  return c;
}

void ConfigPage::CBox_LanguageChange() {
  host_.pageLanguageSet(CBox_Language->currentIndex() != 0);
}

void ConfigPage::CBox_BatTypeChange() {
  host_.serviceLink().ttCid1 = TtCid1ForBatType(CBox_BatType->currentIndex());
}

void ConfigPage::CBox_ShowCommFrameClick() {
  const bool on = CBox_ShowCommFrame->isChecked();
  CBox_ShowCommFrame->setText(on ? Tr("显示", "Show") : Tr("隐藏", "Hide"));
  host_.serviceLink().frameLogOn = on;
  emit frameLogShown(on);
}

void ConfigPage::RecordFilesInit() {
  {
    const QSignalBlocker block(CBox_NumOfRF);
    CBox_NumOfRF->clear();
    for (int n : live::kRecordsPerFileTable)
      CBox_NumOfRF->addItem(QString::number(n));
    CBox_NumOfRF->setCurrentIndex(live::kRecordsPerFileStartIndex);
  }
  host_.pageMonitor().recordsInit();
}

void ConfigPage::CBox_NumOfRFChange() {
  host_.pageMonitor().setRecordsPerFileItem(CBox_NumOfRF->currentIndex());
}
