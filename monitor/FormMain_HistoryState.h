#pragma once
// State of the history page: the configuration in use, the store-information pass, the read,
// the viewer's own lines, the page's timers and the waits tests shorten.
#include "HDConfig.h"
#include "HDReader.h"
#include "HDStoreInfo.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QTimer;

struct HistoryState {
  HDConfig cfg;                      // the configuration in use (valid while HDCfgLoadFlg)
  HDStoreInfoPass storeInfo;         // the store-information pass
  HDReadMachine reader;              // the read by entry; its lines are the reader's line store
  QList<QByteArray> viewerLines;     // the file shown by the viewer, header first
  QTimer *Timer_StoreInfo = nullptr; // 100 ms while a store-information pass runs
  QTimer *Timer_HD_Coll = nullptr;   // while a read runs: see collIntervalMs
  // The read's timer between ticks that wait (the start, the quiet after the terminate request);
  // an exchange follows the one before it at once, the event loop turning in between.
  int collIntervalMs = 10;
  int32_t waitMs = kHDReplyWaitMs; // wait for every history reply (tests shorten it)
  QString csvFolder;               // where CSV files go; empty: the process's current folder
  bool dumpPasswordOk = false;     // the password box holds the unlock password
};

class TForm_Main;
// The history line of the window: its link, the address option, the wait, the frame dump.
HDLine HistoryLine(TForm_Main &w);
// The five store-information boxes.
void HDStoreInfoShow(TForm_Main &w, const HDStoreInfo &info);
// Why a running read is stopped before its end.
enum class HDStopReason { Manual, NewConfiguration };
// A running read stops and keeps what it collected.
void HDReadStopAndSave(TForm_Main &w, HDStopReason reason = HDStopReason::Manual);
