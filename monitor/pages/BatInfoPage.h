#pragma once
// The battery-information page: the single-pack view (the test sequence, the battery picture, the
// summary labels, the MOS lamps, the alarm and protection lists, the cell grid), the multi-pack
// tab and the record view. The page is the tab's own widget; its controls are built on Build(), in
// one step. It observes the live monitor and shows what it publishes; it reaches the rest of the
// program only through the page host.
#include "LiveMonitor.h"
#include "MsgKind.h"
#include "PageHost.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

class AnsiCodec;
class QDateTime;
class QEvent;
class MultiPacksPage;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableWidget;
class TShape;

class BatInfoPage : public QWidget {
public:
  explicit BatInfoPage(PageHost &host, QWidget *parent = nullptr);

  // Decodes the standing battery picture, touching no control (the short first build step).
  void StandingPicDecode();
  // Builds the controls in the current language, with FormCreate's settings.
  void Build();
  bool Built() const { return built_; }
  // Captions, grid headings, lists and placement in the host's language (nothing before Build()).
  void LanguageChange();

  // ---- what the monitor's ticks show (observed from Build() on) ----
  // A polled index marked in the sequence list.
  void TickShow(const live::PollTick &tick);
  // A published pack: picture, summary, lists, lamps and the cell grid.
  void PublishShow(const live::PollTick &tick);
  // The stale pack's values cleared.
  void StaleClear();

  // ---- sequence handlers ----
  void But_MultiAdditionClick();
  void But_ClearSeqClick();
  void But_SingleAdditionClick();
  void CkLBoxAddItem(const QString &text);
  void CkLBoxItemOpr(int index);
  void MultiPacksGridClear();

  // ---- displays ----
  void PackSummaryDisp(int blank);
  void BatImageStatusDisp(uint8_t runState, double soc);
  void RunState(uint8_t state);
  void CMOS_State(uint8_t on);
  void DMOS_State(uint8_t on);
  void HMOS_State(uint8_t on);
  void LCMOS_State(uint8_t on);
  void REditAlarmInfoDisp(const QString &text);
  void REditProtectInfoDisp(const QString &text);
  // The cell grid and the current address for one index of the sequence (clear: the values
  // emptied).
  void PackInfoDisp(uint8_t clear);
  void CellGridsLayout();
  void PageCtrl_BatInfoResize();
  void SBox_CellInfoResize();

  // The battery pictures, decoded when first shown; what the picture shows (run state, SOC):
  // drawn again only when that changes.
  QImage StandingPic, ChargePic, DischargePic;
  int BatImageShownState = -1;
  double BatImageShownSoc = 0;
  bool CellInfoFocusFlg = false, RecordFocusFlg = false, AlarmStatusFocusFlg = false,
       ProtectStatusFocusFlg = false;

  // ---- controls ----
  QTabWidget *PageCtrl_BatInfo = nullptr;
  QWidget *TabSheet_SinglePack = nullptr, *TabSheet_Record = nullptr;
  MultiPacksPage *Page_MultiPacks = nullptr; // the multi-pack tab
  QSplitter *Split_SetPar = nullptr, *Split_State = nullptr;
  QWidget *SBox_BatInfoSetPar = nullptr, *SBox_State = nullptr, *SBox_CellInfo = nullptr;
  QLabel *Label_PacksNumber = nullptr, *Label_StartAdr = nullptr, *Label_AdrTest = nullptr;
  QComboBox *CBox_PacksNumber = nullptr, *CBox_StartAdr = nullptr;
  QPushButton *But_MultiAddition = nullptr, *But_SingleAddition = nullptr, *But_ClearSeq = nullptr;
  QListWidget *CkLBox_TestAdr = nullptr;
  QLabel *Ima_BatStatus = nullptr;
  QLabel *Label_Summary[9] = {};
  QGroupBox *GBox_MOSState = nullptr;
  TShape *Shape_CMos = nullptr, *Shape_DMos = nullptr, *Shape_HMos = nullptr, *Shape_LCMos = nullptr,
         *Shape_Run = nullptr;
  QLabel *Label_CMOS = nullptr, *Label_DMOS = nullptr, *Label_HMos = nullptr, *Label_LCMos = nullptr,
         *Label_Run = nullptr;
  QLabel *Label_BmsSN = nullptr, *Label_CurAdrName = nullptr, *Label_CurAdr = nullptr;
  QTableWidget *SGrid_AlarmStatus = nullptr, *SGrid_ProtectStatus = nullptr, *SGrid_CellInfo = nullptr,
               *SGrid_Record = nullptr;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QString Tr(const char *zh, const char *en) const;
  const AnsiCodec &Codec() const { return host_.pageCodec(); }
  void BuildControls(); // BatInfoPageBuild.cpp
  void SignalsConnect();
  void PageInit();     // FormCreate's settings: lists, sequence, cell drawing, pictures
  void TestSeqInit();  // the sequence holds address 1 ("Adr: 1")
  void LiveViewInit(); // grid focus flags clear, MaxCellRow 1, MinCellRow 3, lists "None"
  void CaptionsApply();
  void CtrlPosAdj(); // inputs after their labels, the address after its name, value labels to the edge
  void LiveStatusListDisp(QTableWidget *grid, const QString &text, bool protection);
  void LiveIndicator(TShape *shape, QLabel *label, const QColor &colour, const QString &text);

  PageHost &host_;
  live::LiveMonitor &monitor_;
  live::LivePoll &poll_; // the monitor's
  bool built_ = false;
  QString alarmListText_, protectListText_; // what the two lists show, for a language switch
};
